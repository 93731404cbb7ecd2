#pragma once
// Which format a file is (by its extension, lower-cased, with the dot from the
// last dot of the name: ".DIB" is a BMP, "bmp" without a dot is nothing),
// which resolution it declares and which comment it carries.
#include <string>

#include "platform/Numerics.h"

class TGIFImage;
class TGraphicExGraphic;
class TStream;

bool IsBmpFile(const std::string& fileName);  // .bmp .dib
bool IsRleFile(const std::string& fileName);
bool IsQdiFile(const std::string& fileName);
bool IsGifFile(const std::string& fileName);
bool IsQdsFile(const std::string& fileName);
bool IsQdvFile(const std::string& fileName);
bool IsPcxFile(const std::string& fileName);  // .pcx .pcc .scr
bool IsPspFile(const std::string& fileName);
bool IsTgaFile(const std::string& fileName);
bool IsIcoFile(const std::string& fileName);
bool IsMetafileFile(const std::string& fileName);  // .wmf .emf
// The lower-cased extension with its dot, "" when the name has none.
std::string LowerFileExt(const std::string& fileName);

// Dots per inch; 0 when none was found.
double GetBmpResolution(const std::string& fileName);
double GetBmpResolution(TStream& bytes);
// The horizontal resolution of a reader's header scan of the bytes.
double GetHeaderResolution(TGraphicExGraphic& reader, TStream& bytes);
// Writes the pixels-per-metre fields (offsets 38 and 42) in place.
bool SetBmpResolution(const std::string& fileName, double dpi);
double GetQdiResolution(const std::string& fileName);
double GetPcxResolution(const std::string& fileName);
double GetPspResolution(const std::string& fileName);
// Any supported file, rounded to a tenth; 72 when none or below 10.
double GetImageResolution(const std::string& fileName);
// The same from the bytes of the file, read already.
double GetImageResolution(TStream& bytes, const std::string& fileName);

// Comments; empty when none.
std::string GetQdiComment(const std::string& fileName);
std::string GetGifComment(const std::string& fileName);
std::string GetGifComment(TGIFImage& gif);
void SetGifComment(TGIFImage& gif, const std::string& text);
// The comment of a PNG, GIF or native layered file; empty when none.
std::string GetImageComment(const std::string& fileName);
