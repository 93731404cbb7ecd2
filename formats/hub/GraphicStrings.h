#pragma once
// The format names of the picture-class registry; a language library may
// replace them at start-up, before the registrations are made again.
#include <string>

extern std::string gsAllImages;         // "Toutes les images"
extern std::string gsBitmap;            // "BMP"
extern std::string gsRunLengthBitmap;   // "RLE"
extern std::string gsDeviceIndependentBitmap;  // "DIB"
extern std::string gsMetafile;          // "Metafile"
extern std::string gsEnhancedMetafile;  // "Metafile"
extern std::string gsIcon;              // "Icône"
extern std::string gsJpegCommon;        // "JPEG", four texts
extern std::string gsJpeg;
extern std::string gsJpe;
extern std::string gsJpg;
extern std::string gsTarga;             // "Targa"
extern std::string gsTiff;              // "TIFF"
extern std::string gsSgiCommon;         // "SGI", four texts
extern std::string gsSgi;
extern std::string gsSgiRgba;
extern std::string gsSgiRgb;
extern std::string gsSgiBw;
extern std::string gsPcxCommon;         // "Paintbrush", two texts
extern std::string gsPcxScr;
extern std::string gsRla;               // "Alias/Wavefront"
extern std::string gsPhotoshop;         // "Photoshop"
extern std::string gsPortableMapCommon; // "Portable map", three texts
extern std::string gsPortableMap;
extern std::string gsPortableGreymap;
extern std::string gsPortableBitmap;    // "Portable images"
extern std::string gsAutodesk;          // "Autodesk"
extern std::string gsPhotoCd;           // "Photo-CD"
extern std::string gsGif;               // "GIF"
extern std::string gsDrHalo;            // "Dr. Halo"
extern std::string gsPaintshopPro;      // "Paintshop Pro"
extern std::string gsPng;               // "PNG"
