#pragma once
// What a plug-in library hands back, read without trusting it: the header
// and glyph records within their stated sizes, texts up to their first zero
// or their buffer's end. No Qt: the fuzz target reads records through it.
#include <cstdint>
#include <string>
#include <vector>

enum TPluginKind { pkFilter = 0, pkImage = 1, pkImport = 2, pkExport = 3, pkTool = 4 };

// The generic glyph's index, for plug-ins without a glyph of their own; the
// plug-ins' glyphs follow from PluginGlyphBase.
constexpr int GenericPluginGlyph = 77;
constexpr int PluginGlyphBase = 1000;
constexpr int PluginGlyphSize = 19;
// A longer glyph row is refused: no 19-pixel picture needs it.
constexpr int MaxPluginGlyphStride = 1024;

struct TPluginItem {
  std::string FileName;  // with its folder
  std::string Name, Version;
  int Kind = pkFilter;
  std::string Author, Description, HostVersion;
  uint32_t Flags = 0;
  int ImageIndex = GenericPluginGlyph;
};

// Fills Item's texts (UTF-8 or Windows-1252, read as UTF-8), kind and
// flags from a 712-byte header; false for a null header or a kind outside 0 to 4.
bool ReadPluginHeader(const void* Header, TPluginItem& Item);
// The 19 x 19 picture of a glyph record as 0xAARRGGBB, row by row, its
// bottom-right colour transparent (alpha 0); empty unless the record is
// 19 x 19 with rows and a stride of 57 to MaxPluginGlyphStride bytes.
std::vector<uint32_t> ReadPluginGlyphPixels(const void* Record);
// Code (3 characters at most) and name (63 at most), zero-terminated.
void WritePluginLanguage(void* Record, const std::string& Code, const std::string& Name);
