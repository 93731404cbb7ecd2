/*
 * Parses an EXIF or TIFF block into tag entries, display texts and a few fields kept ready, such
 * as camera, date and picture size. The block is copied into a buffer, directories are walked
 * recursively from the first one, and an entry's value is matched with a tag table row that says
 * how to show it. Read positions are checked against the buffer and charged to a budget before
 * anything is copied. BuildMode decides whether the running text, the tag list or both are
 * collected. The lookups by name work on the tag list, so without it they find nothing.
 */
#include "formats/metadata/ImageInfo.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "formats/metadata/ExifUtils.h"
#include "formats/metadata/ImgData.h"
#include "formats/metadata/MsInfo.h"
#include "platform/Exceptions.h"
#include "platform/Numerics.h"
#include "platform/Text.h"

namespace {

// An EXIF block comes from outside: directories nest at most kMaxDepth deep,
// each is read once, a count above kMaxDirEntries reads as none, and one block
// gives at most kMaxEntries entries and kMaxValueBytes bytes of values and
// texts, whatever its links and counts say.
constexpr int kMaxDepth = 8;
// A larger count empties the directory instead of cutting it short, since such a number suggests
// that the offset points at something else.
constexpr uint32_t kMaxDirEntries = 333;
constexpr size_t kMaxEntries = 8192;
constexpr uint64_t kMaxValueBytes = 16u << 20;

// Tells which table names a directory's tags, and whether its entries may set fields such as
// Width.
constexpr int kKindExif = 1;
constexpr int kKindGps = 2;

// Handed out by GetTagByIndex when there is no such entry, so callers never keep an older value.
const TTagEntry kEmptyEntry{};

// Used on BuildMode: bit 2 collects InfoText, bit 4 collects Tags, and 6 does both.
bool Has(int mode, int bit) { return (mode & bit) != 0; }

// Rounded into an int, whatever a FLOAT or DOUBLE value says.
int RoundedInt(double v) {
  // Written as a negated comparison so that NaN, for which every comparison is false, also ends
  // here. Without the limits the cast to int would be undefined for a value such as 3e9, which now
  // gives 2147483647.
  if (!(v > INT32_MIN)) return INT32_MIN;
  if (v > INT32_MAX) return INT32_MAX;
  return int(Round(v));
}

std::string WithoutFirstChars(const std::string& text, size_t n) {
  // Counts code points rather than bytes, so a multibyte character is not split. A text of n or
  // fewer characters leaves nothing.
  const std::u32string s = Utf8ToUtf32(text);
  return s.size() > n ? Utf32ToUtf8(s.substr(n)) : std::string();
}

std::string FirstChars(const std::string& text, size_t n) {
  const std::u32string s = Utf8ToUtf32(text);
  return s.size() > n ? Utf32ToUtf8(s.substr(0, n)) : text;
}

std::string ComponentsText(const std::string& text) {
  static const char* const kNames[] = {"", "Y", "Cb", "Cr", "R", "G", "B"};
  std::string out;
  // The value arrives in quotes, so the four component codes stand at index 1 to 4. Bytes 1, 2, 3,
  // 0 give "YCbCr": 0 means no component and adds nothing.
  for (size_t i = 1; i <= 4 && i < text.size(); ++i) {
    const auto c = uint8_t(text[i]);
    if (c >= 1 && c <= 6) out += kNames[c];
  }
  return out;
}

std::string ShutterSpeedText(const std::string& text) {
  // An APEX shutter value v stands for 2^-v seconds. "8/1" gives 0.00390625, shown as "0.0039 sec
  // (1/256)". Exposures above half a second get no fraction.
  const double t = std::pow(2.0, -FractionValue(text));
  std::string out = Format("%4.4f sec", {t});
  // Absurd speeds of hostile blocks keep only the seconds.
  if (t <= 0.5 && t > 0 && 1 / t < 9e15) out += Format(" (1/%d)", {Round(1 / t)});
  return out;
}

// An APEX aperture value v is the f-number 2^(v/2).
std::string ApertureText(const std::string& text) {
  // "5/1" gives 2^2.5 = 5.66 and so "F5.7".
  return Format("F%0.1f", {std::pow(2.0, FractionValue(text) / 2)});
}

std::string FlashText(const std::string& text) {
  // The number is a set of bits: 1 for fired, 2 and 4 together for the strobe return, 8 and 16
  // together for the mode, then 32 and 64 as single flags. 89 is 64 + 16 + 8 + 1 and reads "On,
  // auto mode, red-eye reduction".
  const int64_t f = StrToInt64Def(ListItem(text, 1), 0);
  std::string out = (f & 1) ? "On" : "Off";
  switch (f & 6) {
    case 2: out += ", UNKNOWN"; break;
    case 4: out += ", no strobe return"; break;
    case 6: out += ", strobe return"; break;
    default: break;
  }
  switch (f & 24) {
    case 8: out += ", forced"; break;
    case 16: out += ", surpressed"; break;
    case 24: out += ", auto mode"; break;
    default: break;
  }
  if (f & 32) out += ", no flash function";
  if (f & 64) out += ", red-eye reduction";
  return out;
}

// The low bytes of a UTF-16 text given as its byte values.
std::string WideText(const std::string& text) {
  std::u32string out;
  // Steps over the odd items, which are the low bytes of little-endian pairs: "72, 0, 105, 0"
  // gives "Hi". The high bytes are not looked at. The first empty item ends the loop, and zero
  // values, such as the terminator, are dropped.
  for (int n = 1;; n += 2) {
    const std::string item = ListItem(text, n);
    if (item.empty()) break;
    const int64_t c = StrToInt64Def(item, 0);
    if (c > 0 && c < 256) out += char32_t(c);
  }
  return Utf32ToUtf8(out);
}

std::string DegreesText(const std::string& text) {
  const double d = FractionValue(ListItem(text, 1));
  double m = FractionValue(ListItem(text, 2));
  double s = FractionValue(ListItem(text, 3));
  // Some writers put the seconds into the fraction of the minutes. With 30.75 minutes and 0
  // seconds this gives 0.75 * 60 = 45 seconds and 30 whole minutes; otherwise the minutes would be
  // rounded to 31.
  if (s == 0) {
    s = Frac(m) * 60;
    m = std::trunc(m);
  }
  return Format("%0.0f Degrees %0.0f Minutes %0.0f Seconds", {d, m, s});
}

std::string TimeText(const std::string& text) {
  return Format("%0.0f:%0.0f:%0.0f",
                {FractionValue(ListItem(text, 1)), FractionValue(ListItem(text, 2)), FractionValue(ListItem(text, 3))});
}

// Formatters work on the text that FormatValue or the quoting in ReadEntry made, not on raw bytes.
// The four that calculate stop at a '?', because FractionValue would read it as 0 and a shutter
// speed would then appear as a full second.
std::string ApplyFormatter(TTagFormatter formatter, const std::string& text) {
  switch (formatter) {
    case tfComponents: return ComponentsText(text);
    case tfFlash: return FlashText(text);
    case tfUserComment: return WithoutFirstChars(text, 8);
    case tfWideText: return WideText(text);
    case tfShutterSpeed:
    case tfAperture:
    case tfDegrees:
    case tfTime:
      // A value with a zero denominator stays unknown.
      if (text.find('?') != std::string::npos) return "?";
      return formatter == tfShutterSpeed ? ShutterSpeedText(text)
             : formatter == tfAperture   ? ApertureText(text)
             : formatter == tfDegrees    ? DegreesText(text)
                                         : TimeText(text);
    default: return text;
  }
}

// The first row with the tag wins. The closing "Unknown" row carries number 0 and is passed over
// by name, so tag 0 of an EXIF directory reaches the fallback the same way as a number that is not
// in the table.
const TTagEntry& RowOf(const std::vector<TTagEntry>& table, uint16_t tag, const TTagEntry& unknown) {
  for (const TTagEntry& row : table)
    if (row.TagNumber == tag && row.TagName != "Unknown") return row;
  return unknown;
}

}  // namespace

std::vector<TTagEntry> MakeTagTable(std::initializer_list<TTagRow> rows, bool splitCaptions) {
  std::vector<TTagEntry> table;
  table.reserve(rows.size());
  for (const TTagRow& r : rows) {
    TTagEntry e;
    e.TagNumber = r.Tag;
    e.TagName = r.Name;
    // A caption given in the row wins; otherwise it comes from the name, split at its capitals on
    // request. Caption is dereferenced, so a row must give at least an empty string and not null.
    e.Caption = *r.Caption ? std::string(r.Caption) : splitCaptions ? SplitCamelCaseName(r.Name) : std::string(r.Name);
    e.Codes = r.Codes;
    e.FormatPattern = r.Pattern;
    e.Formatter = r.Formatter;
    table.push_back(std::move(e));
  }
  return table;
}

const std::vector<TTagEntry>& ExifTagTable() {
  // Built once, at the first call. The "Unknown" row has to stay last, because ReadEntry takes the
  // table's last row as its fallback. Labels are split at commas and at the first colon, so a
  // label cannot contain a comma. Two rows may share a name, as "FlashEnergy" does for 0x920B and
  // 0xA20B; a search by name finds the earlier one.
  static const std::vector<TTagEntry> table = MakeTagTable({
    {0x0001, "InteroperabilityIndex"},
    {0x0002, "InteroperabilityVersion"},
    {0x000B, "ACDComment"},
    {0x00FE, "NewSubfileType"},
    {0x00FF, "SubfileType"},
    {0x0100, "ImageWidth"},
    {0x0101, "ImageLength"},
    {0x0102, "BitsPerSample"},
    {0x0103, "Compression", "", "6:Jpeg,3:Uncompressed,1:TIFF", ""},
    {0x0106, "PhotometricInterpretation", "", "1:Monochrome, 2:RGB, 6:YCbCr", ""},
    {0x010A, "FillOrder"},
    {0x010D, "DocumentName"},
    {0x010E, "ImageDescription"},
    {0x010F, "Make"},
    {0x0110, "Model"},
    {0x0111, "StripOffsets"},
    {0x0112, "Orientation", "", "1:Normal,3:Rotated 180°,6:CounterClockwise 90°,8:Clockwise 90°", ""},
    {0x0115, "SamplesPerPixel"},
    {0x0116, "RowsPerStrip"},
    {0x0117, "StripByteCounts"},
    {0x0118, "MinSampleValue"},
    {0x0119, "MaxSampleValue"},
    {0x011A, "XResolution", "", "", "%5.2f"},
    {0x011B, "YResolution", "", "", "%5.2f"},
    {0x011C, "PlanarConfiguration"},
    {0x011D, "PageName"},
    {0x011E, "XPosition"},
    {0x011F, "YPosition"},
    {0x0120, "FreeOffsets"},
    {0x0121, "FreeByteCounts"},
    {0x0122, "GrayReponseUnit"},
    {0x0123, "GrayReponseCurve"},
    {0x0124, "T4Options"},
    {0x0125, "T6Options"},
    {0x0128, "ResolutionUnit", "", "1:None Specified,2:Inch,3:Centimeter", ""},
    {0x0129, "PageNumber"},
    {0x012D, "TransferFunction"},
    {0x0131, "Software"},
    {0x0132, "DateTime"},
    {0x013B, "Artist"},
    {0x013C, "HostComputer"},
    {0x013D, "Predictor"},
    {0x013E, "WhitePoint"},
    {0x013F, "PrimaryChromaticities"},
    {0x0140, "ColorMap"},
    {0x0141, "HalfToneHints"},
    {0x0142, "TileWidth"},
    {0x0143, "TileLength"},
    {0x0144, "TileOffsets"},
    {0x0145, "TileByteCounts"},
    {0x014A, "SubIFDs"},
    {0x014C, "InkSet"},
    {0x014D, "InkNames"},
    {0x014E, "NumberOfInks"},
    {0x0150, "DotRange"},
    {0x0151, "TargetPrinter"},
    {0x0152, "ExtraSample"},
    {0x0153, "SampleFormat"},
    {0x0154, "SMinSampleValue"},
    {0x0155, "SMaxSampleValue"},
    {0x0156, "TransferRange"},
    {0x0157, "ClipPath"},
    {0x0158, "XClipPathUnits"},
    {0x0159, "YClipPathUnits"},
    {0x015A, "Indexed"},
    {0x015B, "JPEGTables"},
    {0x015F, "OPIProxy"},
    {0x0200, "JPEGProc"},
    {0x0201, "JPEGInterchangeFormat"},
    {0x0202, "JPEGInterchangeFormatLength"},
    {0x0203, "JPEGRestartInterval"},
    {0x0205, "JPEGLosslessPredictors"},
    {0x0206, "JPEGPointTransforms"},
    {0x0207, "JPEGQTables"},
    {0x0208, "JPEGDCTables"},
    {0x0209, "JPEGACTables"},
    {0x0211, "YCbCrCoefficients"},
    {0x0212, "YCbCrSubSampling"},
    {0x0213, "YCbCrPositioning", "", "1:Centered,2:Co-sited", ""},
    {0x0214, "ReferenceBlackWhite"},
    {0x02BC, "ExtensibleMetadataPlatform"},
    {0x0301, "Gamma"},
    {0x0302, "ICCProfileDescriptor"},
    {0x0303, "SRGBRenderingIntent"},
    {0x0304, "ImageTitle"},
    {0x1000, "RelatedImageFileFormat"},
    {0x1001, "RelatedImageWidth"},
    {0x1002, "RelatedImageHeight"},
    {0x5001, "ResolutionXUnit"},
    {0x5002, "ResolutionYUnit"},
    {0x5003, "ResolutionXLengthUnit"},
    {0x5004, "ResolutionYLengthUnit"},
    {0x5005, "PrintFlags"},
    {0x5006, "PrintFlagsVersion"},
    {0x5007, "PrintFlagsCrop"},
    {0x5008, "PrintFlagsBleedWidth"},
    {0x5009, "PrintFlagsBleedWidthScale"},
    {0x500A, "HalftoneLPI"},
    {0x500B, "HalftoneLPIUnit"},
    {0x500C, "HalftoneDegree"},
    {0x500D, "HalftoneShape"},
    {0x500E, "HalftoneMisc"},
    {0x500F, "HalftoneScreen"},
    {0x5010, "JPEGQuality"},
    {0x5011, "GridSize"},
    {0x5012, "ThumbnailFormat"},
    {0x5013, "ThumbnailWidth"},
    {0x5014, "ThumbnailHeight"},
    {0x5015, "ThumbnailColorDepth"},
    {0x5016, "ThumbnailPlanes"},
    {0x5017, "ThumbnailRawBytes"},
    {0x5018, "ThumbnailSize"},
    {0x5019, "ThumbnailCompressedSize"},
    {0x501A, "ColorTransferFunction"},
    {0x501B, "ThumbnailData"},
    {0x5020, "ThumbnailImageWidth"},
    {0x5021, "ThumbnailImageHeight"},
    {0x5022, "ThumbnailBitsPerSample"},
    {0x5023, "ThumbnailCompression"},
    {0x5024, "ThumbnailPhotometricInterp"},
    {0x5025, "ThumbnailImageDescription"},
    {0x5026, "ThumbnailEquipMake"},
    {0x5027, "ThumbnailEquipModel"},
    {0x5028, "ThumbnailStripOffsets"},
    {0x5029, "ThumbnailOrientation"},
    {0x502A, "ThumbnailSamplesPerPixel"},
    {0x502B, "ThumbnailRowsPerStrip"},
    {0x502C, "ThumbnailStripBytesCount"},
    {0x502D, "ThumbnailResolutionX"},
    {0x502E, "ThumbnailResolutionY"},
    {0x502F, "ThumbnailPlanarConfig"},
    {0x5030, "ThumbnailResolutionUnit"},
    {0x5031, "ThumbnailTransferFunction"},
    {0x5032, "ThumbnailSoftwareUsed"},
    {0x5033, "ThumbnailDateTime"},
    {0x5034, "ThumbnailArtist"},
    {0x5035, "ThumbnailWhitePoint"},
    {0x5036, "ThumbnailPrimaryChromaticities"},
    {0x5037, "ThumbnailYCbCrCoefficients"},
    {0x5038, "ThumbnailYCbCrSubsampling"},
    {0x5039, "ThumbnailYCbCrPositioning"},
    {0x503A, "ThumbnailRefBlackWhite"},
    {0x503B, "ThumbnailCopyRight"},
    {0x5090, "LuminanceTable"},
    {0x5091, "ChrominanceTable"},
    {0x5100, "FrameDelay"},
    {0x5101, "LoopCount"},
    {0x5110, "PixelUnit"},
    {0x5111, "PixelPerUnitX"},
    {0x5112, "PixelPerUnitY"},
    {0x5113, "PaletteHistogram"},
    {0x800D, "ImageID"},
    {0x80E3, "Matteing"},
    {0x80E4, "DataType"},
    {0x80E5, "ImageDepth"},
    {0x80E6, "TileDepth"},
    {0x828D, "CFARepeatPatternDim"},
    {0x828E, "CFAPattern"},
    {0x828F, "BatteryLevel"},
    {0x8298, "Copyright"},
    {0x829A, "ExposureTime", "", "", "%s sec"},
    {0x829D, "FNumber", "", "", "F%0.1f"},
    {0x83BB, "IPTC/NAA", "IPTC/NAA", "", ""},
    {0x84E3, "IT8RasterPadding"},
    {0x84E5, "IT8ColorTable"},
    {0x8649, "ImageResourceInformation"},
    {0x8769, "ExifOffset"},
    {0x8773, "InterColorProfile"},
    {0x8822, "ExposureProgram", "", "0:Unidentified,1:Manual,2:Normal,3:Aperture priority,4:Shutter priority,5:Creative(slow),6:Action(high-speed),7:Portrait mode,8:Landscape mode", ""},
    {0x8824, "SpectralSensitivity"},
    {0x8825, "GPSInfo"},
    {0x8827, "ISOSpeedRatings"},
    {0x8828, "OECF"},
    {0x8829, "Interlace"},
    {0x882A, "TimeZoneOffset"},
    {0x882B, "SelfTimerMode"},
    {0x9000, "ExifVersion"},
    {0x9003, "DateTimeOriginal"},
    {0x9004, "DateTimeDigitized"},
    {0x9101, "ComponentsConfiguration", "", "", "", tfComponents},
    {0x9102, "CompressedBitsPerPixel"},
    {0x9201, "ShutterSpeedValue", "", "", "", tfShutterSpeed},
    {0x9202, "ApertureValue", "", "", "", tfAperture},
    {0x9203, "BrightnessValue"},
    {0x9204, "ExposureBiasValue"},
    {0x9205, "MaxApertureValue", "", "", "", tfAperture},
    {0x9206, "SubjectDistance"},
    {0x9207, "MeteringMode", "", "0:Unknown,1:Average,2:Center,3:Spot,4:MultiSpot,5:MultiSegment,6:Partial", ""},
    {0x9208, "LightSource", "", "0:Unidentified,1:Daylight,2:Fluorescent,3:Tungsten,10:Flash,17:Std A,18:Std B,19:Std C", ""},
    {0x9209, "Flash", "", "", "", tfFlash},
    {0x920A, "FocalLength", "", "", "%5.2f mm"},
    {0x920B, "FlashEnergy"},
    {0x920C, "SpatialFrequencyResponse"},
    {0x920D, "Noise"},
    {0x920E, "FocalPlaneXResolution"},
    {0x920F, "FocalPlaneYResolution"},
    {0x9210, "FocalPlaneResolutionUnit", "", "1:None Specified,2:Inch,3:Centimeter", ""},
    {0x9211, "ImageNumber"},
    {0x9212, "SecurityClassification"},
    {0x9213, "ImageHistory"},
    {0x9214, "SubjectLocation"},
    {0x9215, "ExposureIndex"},
    {0x9216, "TIFF/EPStandardID"},
    {0x9217, "SensingMethod"},
    {0x923F, "StoNits"},
    {0x927C, "MakerNote"},
    {0x9286, "UserComment", "", "", "", tfUserComment},
    {0x9290, "SubSecTime"},
    {0x9291, "SubSecTimeOriginal"},
    {0x9292, "SubSecTimeDigitized"},
    {0x953C, "ImageSourceData"},
    {0x9C9B, "Title", "", "", "", tfWideText},
    {0x9C9C, "Comments", "", "", "", tfWideText},
    {0x9C9D, "Author", "", "", "", tfWideText},
    {0x9C9E, "Keywords", "", "", "", tfWideText},
    {0x9C9F, "Subject", "", "", "", tfWideText},
    {0xA000, "FlashPixVersion"},
    {0xA001, "ColorSpace", "", "0:sBW,1:sRGB", ""},
    {0xA002, "ExifImageWidth"},
    {0xA003, "ExifImageLength"},
    {0xA004, "RelatedSoundFile"},
    {0xA005, "InteroperabilityOffset"},
    {0xA20B, "FlashEnergy"},
    {0xA20C, "SpatialFrequencyResponse"},
    {0xA20E, "FocalPlaneXResolution"},
    {0xA20F, "FocalPlaneYResolution"},
    {0xA210, "FocalPlaneResolutionUnit", "", "1:None Specified,2:Inch,3:Centimeter", ""},
    {0xA211, "ImageNumber"},
    {0xA212, "SecurityClassification"},
    {0xA213, "ImageHistory"},
    {0xA214, "SubjectLocation"},
    {0xA215, "ExposureIndex"},
    {0xA216, "TIFF/EPStandardID", "TIFF/EPStandardID", "", ""},
    {0xA217, "SensingMethod", "", "0:Unknown,1:MonochromeArea,2:OneChipColorArea,3:TwoChipColorArea,4:ThreeChipColorArea,5:ColorSequentialArea,6:MonochromeLinear,7:TriLinear,8:ColorSequentialLinear", ""},
    {0xA300, "FileSource", "", "1:Unknown,3:Digital Still Camera", ""},
    {0xA301, "SceneType", "", "0:Unknown,1:Directly Photographed", ""},
    {0xA302, "CFAPattern"},
    {0xA401, "CustomRendered", "", "0:Normal process,1:Custom process", ""},
    {0xA402, "ExposureMode", "", "0:Auto,1:Manual,2:Auto bracket", ""},
    {0xA403, "WhiteBalance", "", "0:Auto,1:Manual", ""},
    {0xA404, "DigitalZoomRatio"},
    {0xA405, "FocalLengthin35mmFilm", "Focal Length in 35mm Film", "", "%5.2f mm"},
    {0xA406, "SceneCaptureType", "", "0:Standard,1:Landscape,2:Portrait,3:Night scene", ""},
    {0xA407, "GainControl", "", "0:None,1:Low gain up,2:High gain up,3:Low gain down,4:High gain down", ""},
    {0xA408, "Contrast", "", "0:Normal,1:Soft,2:Hard", ""},
    {0xA409, "Saturation", "", "0:Normal,1:Low,2:High", ""},
    {0xA40A, "Sharpness", "", "0:Normal,1:Soft,2:Hard", ""},
    {0xA40B, "DeviceSettingDescription"},
    {0xA40C, "SubjectDistanceRange", "", "0:Unknown,1:Macro,2:Close view,3:Distant view", ""},
    {0xA420, "ImageUniqueID"},
    {0x0000, "Unknown"},
  }, true);
  return table;
}

const std::vector<TTagEntry>& GpsTagTable() {
  // Kept apart from the EXIF table because the numbers overlap: 0x0001 is GPSLatitudeRef here and
  // InteroperabilityIndex there.
  static const std::vector<TTagEntry> table = MakeTagTable({
    {0x00, "GPSVersionID"},
    {0x01, "GPSLatitudeRef"},
    {0x02, "GPSLatitude", "", "", "", tfDegrees},
    {0x03, "GPSLongitudeRef"},
    {0x04, "GPSLongitude", "", "", "", tfDegrees},
    {0x05, "GPSAltitudeRef", "", "0:Sealevel"},
    {0x06, "GPSAltitude"},
    {0x07, "GPSTimeStamp", "", "", "", tfTime},
    {0x08, "GPSSatellites"},
    {0x09, "GPSStatus"},
    {0x0A, "GPSMeasureMode"},
    {0x0B, "GPSDOP"},
    {0x0C, "GPSSpeedRef"},
    {0x0D, "GPSSpeed"},
    {0x0E, "GPSTrackRef"},
    {0x0F, "GPSTrack"},
    {0x10, "GPSImageDirectionRef"},
    {0x11, "GPSImageDirection"},
    {0x12, "GPSMapDatum"},
    {0x13, "GPSDestLatitudeRef"},
    {0x14, "GPSDestLatitude", "", "", "", tfDegrees},
    {0x15, "GPSDestLongitudeRef"},
    {0x16, "GPSDestLongitude", "", "", "", tfDegrees},
    {0x17, "GPSDestBearingkRef"},
    {0x18, "GPSDestBearing"},
    {0x19, "GPSDestDistanceRef"},
    {0x1A, "GPSDestDistance"},
    {0x1B, "GPSProcessingMode"},
    {0x1C, "GPSAreaInformation"},
    {0x1D, "GPSDateStamp"},
    {0x1E, "GPSDifferential"},
  }, true);
  return table;
}

std::string CutDisplayText(const std::string& text) {
  // Cut by code points, to 50 at most, so no UTF-8 sequence is broken. Control characters become
  // dots, which keeps a value on one line of InfoText.
  std::u32string s = Utf8ToUtf32(text);
  if (s.size() > 50) s.resize(50);
  for (char32_t& c : s)
    if (c < 32) c = U'.';
  return Utf32ToUtf8(s);
}

int TiffTypeSize(uint16_t format) {
  // Indexed by the TIFF type number, 1 to 12. Type 0 and anything from 13 up have size 0, which
  // makes ReadEntry skip the entry.
  static const int kSizes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
  return format < 13 ? kSizes[format] : 0;
}

int TableIndexOfName(const std::string& name) {
  // Gives a position in the EXIF table, not in a picture's Tags; LookupTagByName does the latter.
  const std::vector<TTagEntry>& table = ExifTagTable();
  for (size_t i = 0; i < table.size(); ++i)
    if (SameText(table[i].TagName, name)) return int(i);
  return -1;
}

double ExifDateValue(const std::string& text) {
  if (text.size() < 19) return 0;
  // Fields are taken by fixed position and the separators are not checked. A field that is no
  // number becomes -1 and fails the range test below, so the answer is 0.
  auto field = [&text](size_t at, size_t n) { return StrToIntDef(text.substr(at, n), -1); };
  const int y = field(0, 4), mo = field(5, 2), d = field(8, 2), h = field(11, 2), mi = field(14, 2), s = field(17, 2);
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (y < 1 || mo < 1 || mo > 12 || d < 1 || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59) return 0;
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  if (d > kDays[mo - 1] + (mo == 2 && leap ? 1 : 0)) return 0;
  // Days from the civil date (proleptic Gregorian), then from 1899-12-30.
  const int yy = mo <= 2 ? y - 1 : y;
  const int era = yy / 400;
  const int yoe = yy - era * 400;
  const int doy = (153 * (mo + (mo > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const int64_t days = int64_t(era) * 146097 + doe - 719468;  // since 1970-01-01
  // 25569 days lie between 1899-12-30 and 1970-01-01. Noon on 2000-01-01 is 10957 + 25569 + 0.5 =
  // 36526.5.
  return double(days + 25569) + (h * 3600 + mi * 60 + s) / 86400.0;
}

double FractionValue(const std::string& text) {
  const std::string s = Trim(text);
  const size_t slash = s.find('/');
  double v = 0;
  // Without a slash the text is a plain number; one that cannot be read counts as 0, the same as a
  // real zero.
  if (slash == std::string::npos) return TryStrToFloat(s, v) ? v : 0;
  double a = 0, b = 0, c = 0;
  std::string left = Trim(s.substr(0, slash));
  const size_t space = left.find(' ');
  // A space before the slash marks a mixed number: "1 1/2" has a = 1, b = 1, c = 2 and gives (1 *
  // 2 + 1) / 2 = 1.5. For "10/4" a stays 0 and the result is 2.5.
  if (space != std::string::npos) {
    if (!TryStrToFloat(left.substr(0, space), a)) return 0;
    left = left.substr(space + 1);
  }
  if (!TryStrToFloat(left, b) || !TryStrToFloat(s.substr(slash + 1), c) || c == 0) return 0;
  return (a * c + b) / c;
}

std::string ListItem(const std::string& text, int n, char sep) {
  // Items count from 1 and come back trimmed. A number past the last item gives an empty text, so
  // a caller cannot tell it from an item that is empty.
  size_t start = 0;
  for (int i = 1; i < n; ++i) {
    const size_t next = text.find(sep, start);
    if (next == std::string::npos) return std::string();
    start = next + 1;
  }
  if (n < 1 || start > text.size()) return std::string();
  const size_t end = text.find(sep, start);
  return Trim(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
}

std::string CodeLabel(const std::string& codes, const std::string& value, bool& found) {
  const std::string wanted = Trim(value);
  size_t start = 0;
  while (start <= codes.size()) {
    // The last entry has no comma behind it, so its end is the text's length; start then moves
    // past that length and the loop ends.
    const size_t end = std::min(codes.find(',', start), codes.size());
    const std::string entry = Trim(codes.substr(start, end - start));
    const size_t colon = entry.find(':');
    // The whole part before the colon has to match, so value "1" finds "1:Daylight" and not
    // "10:Flash".
    if (colon != std::string::npos && entry.compare(0, colon, wanted) == 0 && colon == wanted.size()) {
      found = true;
      return entry.substr(colon + 1);
    }
    start = end + 1;
  }
  found = false;
  return std::string();
}

// ---- tEndInd

uint16_t tEndInd::Get16(const uint8_t* p) const {
  // Reads two bytes with no bounds check, so the caller must know that they exist. Get16At and
  // Get32At are the checked forms and raise when the data ends first.
  return MotorolaOrder ? uint16_t((p[0] << 8) | p[1]) : uint16_t(p[0] | (p[1] << 8));
}

uint32_t tEndInd::Get32(const uint8_t* p) const {
  return MotorolaOrder ? (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]
                       : uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

uint16_t tEndInd::Get16At(uint64_t pos) const {
  if (!Fits(pos, 2)) throw EReadError("EXIF data ends too early");
  return Get16(FData + pos);
}

uint32_t tEndInd::Get32At(uint64_t pos) const {
  if (!Fits(pos, 4)) throw EReadError("EXIF data ends too early");
  return Get32(FData + pos);
}

// ---- TImageInfo

TImageInfo::TImageInfo(TimgData* owner, int buildMode) : Owner(owner), BuildMode(buildMode) {}

// With an owner the message is stored there, so parser and owner share one error text and
// FErrorText is used only by a TImageInfo that stands alone.
const std::string& TImageInfo::ErrorText() const { return Owner ? Owner->ErrorText : FErrorText; }
std::string& TImageInfo::ErrorText() { return Owner ? Owner->ErrorText : FErrorText; }

void TImageInfo::Clear() {
  Tags.clear();
  MotorolaOrder = false;
  ExifVersion.clear();
  CameraMake.clear();
  CameraModel.clear();
  DateTime.clear();
  Width = Height = 0;
  WidthPos = HeightPos = 0;
  FWidthFormat = FHeightFormat = 0;
  // -1 tells "no flash tag read" apart from the real value 0, flash not fired.
  FlashUsed = -1;
  ThumbnailStartOffset = 0;
  ThumbnailSize = 0;
  Comments.clear();
  CommentPosition = CommentSize = 0;
  DateTimePos = DateTimeOriginalPos = DateTimeDigitizedPos = 0;
  MakerNote.clear();
  MakerNotePos = 0;
  MakerNoteDecoded = false;
  TiffFmt = false;
  InfoText.clear();
  MakerNoteText.clear();
  FBuffer.clear();
  FData = nullptr;
  FSize = 0;
  FTiffBase = 0;
  // Directories seen and the budget belong to one block. Without this reset a second block would
  // find its offsets already visited and start with what the first one left over. A new field that
  // parsing fills has to be reset in this method too.
  FVisited.clear();
  FEntriesLeft = kMaxEntries;
  FBytesLeft = kMaxValueBytes;
}

void TImageInfo::ReadExifBlock(const std::string& block) {
  Clear();
  // The block starts with its two length bytes, so the mark stands at 2 and the TIFF header at 8.
  if (block.size() < 6 || block.compare(2, 4, "Exif") != 0) {
    ErrorText() = "Incorrect Exif header";
    return;
  }
  if (block.size() < 10 || !(block.compare(8, 2, "II") == 0 || block.compare(8, 2, "MM") == 0)) {
    ErrorText() = "Invalid Exif alignment marker";
    return;
  }
  // The copy keeps FData valid after the caller's string is gone. It must be made before FData is
  // taken, and the byte order must be known before the first number is read.
  FBuffer = block;
  FData = reinterpret_cast<const uint8_t*>(FBuffer.data());
  FSize = FBuffer.size();
  MotorolaOrder = block[8] == 'M';
  FTiffBase = 8;
  try {
    const uint32_t first = Get32At(12);
    // Offsets inside the block count from the TIFF header, so a first directory at offset 8 lies
    // at byte 16. An offset of 0 is read as 8, the place directly behind the header.
    ReadDirectory(FTiffBase + (first == 0 ? 8 : first), FTiffBase, kKindExif, 0);
  } catch (const Exception&) {
    // What was read so far stays.
  }
  if (!ErrorText().empty()) AddFocalLength35mm();
}

void TImageInfo::ReadTiffBlock(const std::string& buffer) {
  Clear();
  if (buffer.size() < 8 || !(buffer.compare(0, 2, "II") == 0 || buffer.compare(0, 2, "MM") == 0)) return;
  FBuffer = buffer;
  FData = reinterpret_cast<const uint8_t*>(FBuffer.data());
  FSize = FBuffer.size();
  MotorolaOrder = buffer[0] == 'M';
  TiffFmt = true;
  try {
    // Here the buffer begins with the TIFF header, so offsets count from 0. TiffFmt is set before
    // the walk because ReadDirectory looks at it and then records no thumbnail.
    ReadDirectory(Get32At(4), 0, kKindExif, 0);
  } catch (const Exception&) {
  }
  AddFocalLength35mm();
}

bool TImageInfo::TakeBudget(uint64_t bytes) {
  // Charges one entry and its bytes together or nothing at all: a value too large is refused, yet
  // smaller ones after it can still be read.
  if (FEntriesLeft == 0 || bytes > FBytesLeft) return false;
  --FEntriesLeft;
  FBytesLeft -= bytes;
  return true;
}

void TImageInfo::ReadDirectory(uint64_t start, uint64_t base, int kind, int depth) {
  // The visited set ends cycles, such as a sub-directory that points back to its parent, and the
  // depth limit bounds the recursion for long chains of different offsets. The first directory has
  // depth 0.
  if (depth > kMaxDepth || !FVisited.insert(start).second) return;
  uint32_t count = Get16At(start);
  if (count > kMaxDirEntries) count = 0;
  // Two bytes of count, then 12 for each entry. Checking the whole span here is what lets
  // ReadEntry read its 12 bytes directly.
  const uint64_t end = start + 2 + 12 * uint64_t(count);
  if (!Fits(start, end - start)) {
    ErrorText() = "Illegally sized directory";
    return;
  }
  const bool main = depth == 0 && kind == kKindExif;
  if (main && !TiffFmt && Fits(end, 4)) {
    // The link behind the main directory's entries leads to the directory of the thumbnail. It is
    // recorded, not followed, and the size is everything from there to the end: 10000 bytes with
    // base 8 and link 2000 give 7992.
    ThumbnailStartOffset = Get32At(end);
    ThumbnailSize = int64_t(FSize - base) - int64_t(ThumbnailStartOffset);
  }
  for (uint32_t i = 0; i < count && FEntriesLeft > 0; ++i) ReadEntry(start + 2 + 12 * uint64_t(i), base, kind, depth);
}

void TImageInfo::ReadEntry(uint64_t at, uint64_t base, int kind, int depth) {
  const uint8_t* e = FData + at;
  const uint16_t tag = Get16(e);
  const uint16_t format = Get16(e + 2);
  // Worked out in 64 bits so that a large count cannot wrap round to a small size: 0x20000000
  // rationals of 8 bytes would come to 0 in 32 bits. An unknown type or a zero count ends here, so
  // raw below is never empty.
  const uint64_t bytes = uint64_t(Get32(e + 4)) * uint64_t(TiffTypeSize(format));
  if (bytes == 0) return;
  // Values of up to 4 bytes stand in the entry itself, at its offset 8; longer ones are reached
  // through the offset stored there. One SHORT takes 2 bytes and is inline, one RATIONAL takes 8
  // and is not.
  const uint64_t valueAt = bytes <= 4 ? at + 8 : base + Get32(e + 8);
  // Charged twice the size, for the raw copy and the text made from it, and before either is
  // allocated.
  if (!Fits(valueAt, bytes) || !TakeBudget(2 * bytes)) return;

  const std::vector<TTagEntry>& exif = ExifTagTable();
  const TTagEntry& row = RowOf(kind == kKindGps ? GpsTagTable() : exif, tag, exif.back());
  TTagEntry entry = row;
  // The row may be the "Unknown" one with number 0, so the number from the file is put back.
  // ValuePosition counts from the start of the buffer, including what precedes the TIFF header,
  // which lets writers index the same block with it.
  entry.TagNumber = tag;
  entry.Format = format;
  entry.ByteCount = uint32_t(bytes);
  entry.ValuePosition = uint32_t(valueAt);
  entry.RawBytes.assign(reinterpret_cast<const char*>(FData + valueAt), size_t(bytes));
  const std::string& raw = entry.RawBytes;

  std::string text;
  if (format == 2)
    // The terminating NUL goes; a writer that left it out loses nothing.
    text = LegacyTextToUtf8(raw.back() == '\0' ? raw.substr(0, raw.size() - 1) : raw);
  else if (format == 7)
    text = '"' + LegacyTextToUtf8(raw) + '"';
  else
    text = FormatValue(raw, format, row.Codes, row.FormatPattern);
  // Number 0 stands for an unknown tag, which has no formatter to apply. Only texts without a
  // formatter are cut to 50 characters.
  if (row.TagNumber != 0 && row.Formatter != tfNone)
    text = ApplyFormatter(row.Formatter, text);
  else
    text = CutDisplayText(text);
  entry.DisplayText = text;
  if (Has(BuildMode, 2)) InfoText += "\r\n" + row.Caption + " = " + text;

  // GPS entries are listed like the others but do not set the fields below, whatever their
  // numbers.
  if (kind == kKindExif) {
    switch (tag) {
      case 0x9286:
        // The first 8 bytes of a user comment name its character set and are not part of the text.
        // Position and size therefore describe what follows them: 20 raw bytes give 12 of comment,
        // starting 8 further on.
        if (raw.size() > 8) {
          Comments = Trim(LegacyTextToUtf8(raw.substr(8)));
          CommentPosition = uint32_t(valueAt + 8);
          CommentSize = uint32_t(raw.size() - 8);
        }
        entry.DisplayText = Comments;
        break;
      case 0x0100:
      case 0xA002:
        // Two tags can give the width, and the one read last wins. Its position and type are kept
        // with it so that AdjustImageSize rewrites that same value.
        Width = RoundedInt(NumericValue(raw, format));
        WidthPos = entry.ValuePosition;
        FWidthFormat = format;
        break;
      case 0x0101:
      case 0xA003:
        Height = RoundedInt(NumericValue(raw, format));
        HeightPos = entry.ValuePosition;
        FHeightFormat = format;
        break;
      case 0x010F: CameraMake = FirstChars(text, 32); break;
      case 0x0110: CameraModel = FirstChars(text, 40); break;
      case 0x0132:
        DateTime = FirstChars(text, 20);
        DateTimePos = entry.ValuePosition;
        break;
      case 0x9003:
        DateTimeOriginalPos = entry.ValuePosition;
        // DateTime is shared with tag 0x0132 and the later one read stays. In the usual tag order
        // the pointer to the EXIF sub-directory comes after 0x0132, so the time of the exposure
        // replaces the time of the last change.
        DateTime = FirstChars(text, 20);
        break;
      case 0x9004: DateTimeDigitizedPos = entry.ValuePosition; break;
      case 0x9000: ExifVersion = raw.substr(0, 6); break;
      case 0x9209: FlashUsed = RoundedInt(NumericValue(raw, format)); break;
      case 0x927C: {
        MakerNote = raw;
        MakerNotePos = entry.ValuePosition;
        // The decoder works on this object, so the raw note and its position are stored before it
        // starts.
        TmsInfo note(TiffFmt, *this);
        MakerNoteDecoded = note.DecodeMakerNote();
        break;
      }
      case 0x014A:
      case 0x8769:
      case 0xA005:
      case 0x8825:
        // A link must be a SHORT or LONG. NumericValue takes the first value only, so of several
        // sub-directories listed under 0x014A just the first is followed.
        if (format == 3 || format == 4) {
          try {
            ReadDirectory(base + uint64_t(NumericValue(raw, format)), base, tag == 0x8825 ? kKindGps : kKindExif,
                          depth + 1);
          } catch (const Exception&) {
            // Ends that sub-directory only.
          }
        }
        break;
      default: break;
    }
  }
  // Comes after the switch because raw refers into entry and would be lost by the move. It also
  // means that a sub-directory's tags stand in the list before the entry that points to them.
  if (Has(BuildMode, 4)) Tags.push_back(std::move(entry));
}

void TImageInfo::AddFocalLength35mm() {
  if (LookupTagByName("FocalLengthin35mmFilm") >= 0) return;
  int64_t unit = GetIntegerTagValue("FocalPlaneResolutionUnit");
  // The focal plane's own unit is preferred; the picture's unit serves when that one is absent or
  // 0. Unit 2 is the inch, 3 the centimetre, and with anything else the sensor size is unknown.
  if (unit <= 0) unit = GetIntegerTagValue("ResolutionUnit");
  const double mmPerUnit = unit == 2 ? 25.4 : unit == 3 ? 10 : 0;
  const double focal = GetNumericTagValue("FocalLength");
  if (mmPerUnit == 0 || focal == 0) return;
  double w = 0, h = 0;
  const double xRes = GetNumericTagValue("FocalPlaneXResolution");
  const double yRes = GetNumericTagValue("FocalPlaneYResolution");
  // Pixels divided by pixels per unit give the sensor's size: 3600 pixels at 5080 per inch are 18
  // mm, and 2400 are 12 mm.
  if (xRes > 0) w = Width * mmPerUnit / xRes;
  if (yRes > 0) h = Height * mmPerUnit / yRes;
  if (!(w > 0 && h > 0)) return;
  // 43.27 mm is the diagonal of a 36 x 24 mm frame. An 18 x 12 mm sensor has 21.63, so the factor
  // is 2 and a 50 mm lens is shown as 100.00.
  const double factor = 43.26661531 / std::sqrt(w * w + h * h);
  // The row has to be found, since -1 would index far outside the table. The spelling here differs
  // from the table's in one capital, so this depends on SameText ignoring case.
  TTagEntry entry = ExifTagTable()[size_t(TableIndexOfName("FocalLengthIn35mmFilm"))];
  // Only the display text is set. RawBytes stays empty, so GetNumericTagValue returns 0 for this
  // entry.
  entry.DisplayText = Format("%5.2f", {focal * factor});
  entry.FormatPattern = "%s mm";
  entry.Format = 10;
  if (Has(BuildMode, 2)) InfoText += "\r\n" + entry.Caption + " = " + entry.DisplayText;
  if (Has(BuildMode, 4)) Tags.push_back(std::move(entry));
}

std::string TImageInfo::FormatValue(const std::string& raw, uint16_t format, const std::string& codes,
                                    const std::string& pattern) const {
  const int size = TiffTypeSize(format);
  if (size == 0) return "0";
  // At most 128 values are put into words, however long the array is; a remainder shorter than one
  // value is ignored.
  const size_t count = std::min<size_t>(raw.size() / size_t(size), 128);
  const auto* p = reinterpret_cast<const uint8_t*>(raw.data());
  std::string text;
  bool firstUnknown = false;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* v = p + i * size_t(size);
    std::string item;
    bool found = false;
    switch (format) {
      case 2:
      case 7: item = "?"; break;
      case 5:
      case 10: {
        // Rationals are shown as the stored fraction, not reduced. A zero denominator shows as
        // '?', and one in first place also decides the result for numeric patterns below.
        const uint32_t num = Get32(v), den = Get32(v + 4);
        if (den == 0) {
          item = "?";
          firstUnknown = firstUnknown || i == 0;
        } else if (format == 5) {
          item = Format("%d/%d", {int64_t(num), int64_t(den)});
        } else {
          item = Format("%d/%d", {int64_t(int32_t(num)), int64_t(int32_t(den))});
        }
        if (!codes.empty()) item += CodeLabel(codes, item, found);
        break;
      }
      case 11:
      case 12: item = "-9999.99"; break;
      default: {
        item = IntToStr(int64_t(ValueAt(v, format)));
        // For whole numbers the label takes the place of the number, while a label for a fraction
        // would be appended to it.
        if (!codes.empty()) item = CodeLabel(codes, item, found);
        break;
      }
    }
    if (i > 0) text += ", ";
    text += item;
  }
  if (pattern.empty()) return text;
  // A "%s" pattern wraps the whole list, so 1/60 with "%s sec" gives "1/60 sec". Other patterns
  // format the first value as a number: 28/10 with "F%0.1f" gives "F2.8".
  if (pattern.find("%s") != std::string::npos) return Format(pattern, {text});
  if (firstUnknown) return "?";
  return Format(pattern, {NumericValue(raw, format)});
}

double TImageInfo::NumericValue(const std::string& raw, uint16_t format) const {
  const int size = TiffTypeSize(format);
  // Only the first value is read, and a text shorter than one value counts as 0.
  if (size == 0 || raw.size() < size_t(size)) return 0;
  return ValueAt(reinterpret_cast<const uint8_t*>(raw.data()), format);
}

double TImageInfo::ValueAt(const uint8_t* p, uint16_t format) const {
  switch (format) {
    case 1: return p[0];
    case 6: return int8_t(p[0]);
    case 3: return Get16(p);
    case 8: return int16_t(Get16(p));
    case 4: return Get32(p);
    case 9: return int32_t(Get32(p));
    case 5:
    case 10: {
      const uint32_t num = Get32(p), den = Get32(p + 4);
      // A zero denominator reads as 0 here, whereas FormatValue shows it as '?'. Callers that need
      // to tell the two apart have to look at the text.
      if (den == 0) return 0;
      return format == 5 ? double(num) / double(den) : double(int32_t(num)) / double(int32_t(den));
    }
    case 11: {
      // The bits are put together in the file's byte order and then copied into the float, which
      // avoids both alignment and aliasing trouble. Infinities and NaN become 0, so later
      // arithmetic works with finite numbers.
      const uint32_t bits = Get32(p);
      float f;
      std::memcpy(&f, &bits, 4);
      return std::isfinite(f) ? double(f) : 0;
    }
    case 12: {
      // In Motorola order the first four bytes are the high half, in Intel order the low half.
      const uint64_t bits = MotorolaOrder ? (uint64_t(Get32(p)) << 32) | Get32(p + 4)
                                          : (uint64_t(Get32(p + 4)) << 32) | Get32(p);
      double d;
      std::memcpy(&d, &bits, 8);
      return std::isfinite(d) ? d : 0;
    }
    default: return 0;
  }
}

int TImageInfo::LookupTagByName(const std::string& name) const {
  // The first match wins when a name occurs more than once. The result is an index into Tags and
  // goes stale once entries are removed or inserted before it.
  for (size_t i = 0; i < Tags.size(); ++i)
    if (SameText(Tags[i].TagName, name)) return int(i);
  return -1;
}

std::string TImageInfo::GetTagValueText(const std::string& name) const {
  const int i = LookupTagByName(name);
  return i < 0 ? std::string() : Tags[size_t(i)].DisplayText;
}

bool TImageInfo::GetTagByIndex(int index, TTagEntry& entry) const {
  const bool ok = index >= 0 && size_t(index) < Tags.size();
  entry = ok ? Tags[size_t(index)] : kEmptyEntry;
  return ok;
}

bool TImageInfo::FindExifTag(const std::string& name, TTagEntry& entry) const {
  // An unknown name arrives as index -1, which GetTagByIndex answers with false and a blank entry.
  return GetTagByIndex(LookupTagByName(name), entry);
}

double TImageInfo::GetNumericTagValue(const std::string& name) const {
  const int i = LookupTagByName(name);
  // An absent tag and a stored 0 give the same answer; LookupTagByName tells them apart.
  return i < 0 ? 0 : NumericValue(Tags[size_t(i)].RawBytes, Tags[size_t(i)].Format);
}

int64_t TImageInfo::GetIntegerTagValue(const std::string& name) const {
  const double v = GetNumericTagValue(name);
  return std::fabs(v) < 9e18 ? Round(v) : 0;  // no FLOAT value beyond 64 bits
}

void TImageInfo::AddCustomTag(const std::string& name, const std::string& text, uint16_t format) {
  // Such an entry has no place in the block: Origin 1 marks it, and its text doubles as raw bytes.
  // It is not charged to the parsing budget.
  if (!Has(BuildMode, 4)) return;
  TTagEntry entry;
  entry.Origin = 1;
  entry.TagName = entry.Caption = name;
  entry.DisplayText = entry.RawBytes = text;
  entry.ByteCount = uint32_t(text.size());
  entry.Format = format;
  Tags.push_back(std::move(entry));
}

void TImageInfo::Put(std::string& block, uint32_t position, uint16_t format, uint32_t value) const {
  // Only SHORT and LONG values are written, in their own width.
  if (format != 3 && format != 4) return;
  const size_t bytes = format == 3 ? 2 : 4;
  // The position comes from an earlier parse, so it is checked against the block given now, and a
  // value that would run past the end is not written.
  if (size_t(position) + bytes > block.size()) return;
  auto* p = reinterpret_cast<uint8_t*>(block.data()) + position;
  for (size_t k = 0; k < bytes; ++k) {
    // Picks the byte order of the parsed block: 640 (0x0280) as a SHORT becomes 02 80 in Motorola
    // order and 80 02 in Intel order.
    const size_t shift = MotorolaOrder ? (bytes - 1 - k) * 8 : k * 8;
    p[k] = uint8_t(value >> shift);
  }
}

void TImageInfo::AdjustImageSize(std::string& block, int height, int width) {
  // Height comes before width in the parameters. Nothing is done when the block gave no size or
  // already has the wanted one. The block must have the layout that was parsed, since both
  // positions index into it.
  if (Width <= 0 || Height <= 0 || (Width == width && Height == height)) return;
  Put(block, WidthPos, FWidthFormat, uint32_t(width));
  Put(block, HeightPos, FHeightFormat, uint32_t(height));
  Width = width;
  Height = height;
}
