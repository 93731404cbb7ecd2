/*
 * Decodes the maker note that a camera puts in its EXIF data, a TIFF-like directory whose tag
 * numbers depend on the make. DecodeMakerNote picks a tag table, the start of the directory and
 * the base of its value offsets from the camera make and the first bytes of the note. It passes
 * these to ReadMakerDirectory, which reads the entries with the note standing in as the parent's
 * buffer and adds to MakerNoteText and Tags. Byte order and buffer are shared state of the parent
 * TImageInfo, so both are changed for a while and put back on every way out.
 */
#include "formats/metadata/MsInfo.h"

#include <algorithm>

#include "formats/metadata/ImageInfo.h"
#include "platform/Exceptions.h"
#include "platform/Text.h"

namespace {

// For notes that begin with "Nikon" and have their directory at 8. The numbers mean other things
// than in NikonTable2: 0x0003 is Quality here and ColorMode there, so the choice of table decides
// whether the labels are right. In these tables a row named "Skip" makes ReadMakerDirectory ignore
// the tag, while a tag with no row is still shown as "Unknown".
const std::vector<TTagEntry>& NikonTable1() {
  static const std::vector<TTagEntry> table = MakeTagTable({
      {0x0002, "FamilyID"},
      {0x0003, "Quality", "", "1:Vga Basic,2:Vga Normal,3:Vga Fine,4:SXGA Basic,5:SXGA Normal,6:SXGA Fine,10:2 Mpixel Basic,11:2 Mpixel Normal,12:2 Mpixel Fine"},
      {0x0004, "ColorMode", "", "1:Color,2:Monochrome"},
      {0x0005, "ImageAdjustment", "", "0:Normal,1:Bright+,2:Bright-,3:Contrast+,4:Contrast-"},
      {0x0006, "ISOSpeed", "", "0:ISO80,2:ISO160,4:ISO320,5:ISO100"},
      {0x0007, "WhiteBalance", "", "0:Auto,1:Preset,2:Daylight,3:Incandescense,4:Fluorescence,5:Cloudy,6:SpeedLight"},
      {0x0008, "Focus"},
      {0x0009, "Skip"},
      {0x000A, "DigitalZoom"},
      {0x000B, "Converter", "", "0:Not used,1:Used"},
      {0x0F00, "Skip"},
  }, false);
  return table;
}

// Some names stand under two numbers, such as ImageAdjustment at 0x0080 and 0x0081. A note with
// both tags yields two entries of that name, so a name does not identify a row. The lens and the
// second colour mode row name a formatter that rewrites their text.
const std::vector<TTagEntry>& NikonTable2() {
  static const std::vector<TTagEntry> table = MakeTagTable({
      {0x0001, "FamilyID", "Family ID"},
      {0x0002, "ISOSpeed", "ISO Speed"},
      {0x0003, "ColorMode", "Color Mode"},
      {0x0004, "Quality"},
      {0x0005, "WhiteBalance", "White Balance"},
      {0x0006, "ImageSharpening", "Image Sharpening"},
      {0x0007, "FocusMode", "Focus Mode"},
      {0x0008, "FlashSetting", "Flash Setting"},
      {0x0009, "AutoFlashMode", "Auto Flash Mode"},
      {0x000A, "Skip"},
      {0x000B, "WhiteBiasValue", "White Bias Value"},
      {0x000F, "DigitalZoom", "Digital Zoom"},
      {0x0010, "Skip"},
      {0x0011, "Skip"},
      {0x0080, "ImageAdjustment", "Image Adjustment"},
      {0x0081, "ImageAdjustment", "Image Adjustment"},
      {0x0082, "Adapter"},
      {0x0084, "LensInformation", "Lens information", "", "", tfNikonLens},
      {0x0085, "ManualFocusDistance", "Manual Focus Distance"},
      {0x0086, "DigitalZoom", "Digital Zoom"},
      {0x0088, "FocusArea", "Focus Area"},
      {0x0089, "Mode"},
      {0x008D, "ColorMode", "Color Mode", "", "", tfNikonColorMode},
      {0x008F, "SceneMode", "Scene Mode"},
      {0x0092, "HueAdjustment", "Hue Adjustment"},
      {0x0094, "Saturation"},
      {0x0095, "NoiseReduction", "Noise Reduction"},
      {0x0F00, "Skip"},
  }, false);
  return table;
}

// The code lists pair a decimal value with its label: a JpegQual of 2 stands for "HQ". Rows
// without a list have their value shown as a number or as text.
const std::vector<TTagEntry>& OlympusTable() {
  static const std::vector<TTagEntry> table = MakeTagTable({
      {0x0200, "SpecialMode"},
      {0x0201, "JpegQual", "", "1:SQ,2:HQ,3:SHQ,4:Raw"},
      {0x0202, "Macro", "", "0:Normal,1:Macro"},
      {0x0203, "Skip"},
      {0x0204, "DigiZoom", "Digital Zoom Ratio"},
      {0x0205, "Skip"},
      {0x0206, "Skip"},
      {0x0207, "Firmware"},
      {0x0208, "PictInfo", "Picture Info"},
      {0x0209, "CameraID", "Camera ID"},
      {0x0F00, "Skip"},
      {0x1004, "FlashMode", "Flash Mode"},
      {0x1006, "Bracket"},
      {0x100B, "FocusMode", "Focus Mode"},
      {0x100C, "FocusDistance", "Focus Distance"},
      {0x100D, "Zoom"},
      {0x100E, "MacroFocus", "Macro Focus"},
      {0x100F, "Sharpness"},
      {0x1011, "ColorMatrix", "Color Matrix"},
      {0x1012, "BlackLevel", "Black Level"},
      {0x1015, "WhiteBalance", "White Balance"},
      {0x1017, "RedBias", "Red Bias"},
      {0x1018, "BlueBias", "Blue Bias"},
      {0x101A, "SerialNumber"},
      {0x1023, "FlashBias", "Flash Bias"},
      {0x1029, "Contrast"},
      {0x102A, "SharpnessFactor", "Sharpness Factor"},
      {0x102B, "ColorControl", "Color Control"},
      {0x102C, "ValidBits", "Valid Bits"},
      {0x102D, "Coring", "Coring Filter"},
      {0x102E, "FinalWidth", "Final Width"},
      {0x102F, "FinalHeight", "Final Height"},
      {0x1034, "CompressionRatio", "Compression Ratio"},
  }, false);
  return table;
}

// For Casio notes without the "QVC" start. The same numbers have other meanings in CasioTable2,
// where 0x0002 is the thumbnail's dimensions and not the quality.
const std::vector<TTagEntry>& CasioTable1() {
  static const std::vector<TTagEntry> table = MakeTagTable({
      {0x0001, "RecordingMode", "", "1:Single Shutter,2:Panorama,3:Night Scene,4:Portrait,5:Landscape"},
      {0x0002, "Quality", "", "1:Economy,2:Normal,3:Fine"},
      {0x0003, "FocusingMode", "", "2:Macro,3:Auto Focus,4:Manual Focus,5:Infinity"},
      {0x0004, "FlashMode", "", "1:Auto,2:On,3:Off,4:Red Eye Reduction"},
      {0x0005, "FlashIntensity", "", "11:Weak,13:Normal,15:Strong"},
      {0x0006, "ObjectDistance"},
      {0x0007, "WhiteBalance", "", "1:Auto,2:Tungsten,3:Daylight,4:Fluorescent,5:Shade,129:Manual"},
      {0x0008, "Skip"},
      {0x0009, "Skip"},
      {0x000A, "DigitalZoom", "", "65536:Off,65537:2X Digital Zoom"},
      {0x000B, "Sharpness", "", "0:Normal,1:Soft,2:Hard"},
      {0x000C, "Contrast", "", "0:Normal,1:Low,2:High"},
      {0x000D, "Saturation", "", "0:Normal,1:Low,2:High"},
      {0x000E, "Skip"},
      {0x000F, "Skip"},
      {0x0010, "Skip"},
      {0x0011, "Skip"},
      {0x0012, "Skip"},
      {0x0013, "Skip"},
      {0x0014, "CCDSensitivity", "", "64:Normal,125:+1.0,250:+2.0,244:+3.0,80:Normal,100:High"},
      {0x0015, "Skip"},
      {0x0016, "Skip"},
      {0x0017, "Skip"},
      {0x0018, "Skip"},
      {0x0019, "Skip"},
      {0x001A, "Skip"},
  }, false);
  return table;
}

// For Casio notes that begin with "QVC". The search runs from the top and compares only numbers,
// so 0x2013 standing before 0x2012 does no harm; rows need not be sorted.
const std::vector<TTagEntry>& CasioTable2() {
  static const std::vector<TTagEntry> table = MakeTagTable({
      {0x0002, "ThumbnailDimensions", "Thumbnail Dimensions"},
      {0x0003, "ThumbnailSize", "Thumbnail Size"},
      {0x0004, "ThumbnailOffset", "Thumbnail OffSet"},
      {0x0008, "Quality", "", "1:Fine,2:Super Fine"},
      {0x0009, "ImageSize", "", "0:640 x 480,4:1600 x 1200,5:2048 x 1536,20:2288 x 1712,21:2592 x 1944,22:2304 x 1728,36:3008 x 2008"},
      {0x000D, "FocusMode", "", "0:Normal,1:Macro"},
      {0x0014, "IsoSensitivity", "", "3:50,4:64,6:100,9:200"},
      {0x0019, "WhiteBalance", "", "0:Auto,1:Daylight,2:Shade,3:Tungsten,4:Fluorescent,5:Manual"},
      {0x001D, "FocalLength", "Focal Length (.1 mm)"},
      {0x001F, "Saturation", "", "0:-1,1:Normal,2:+1"},
      {0x0020, "Contrast", "", "0:-1,1:Normal,2:+1"},
      {0x0021, "Sharpness", "", "0:-1,1:Normal,2:+1"},
      {0x0E00, "PIM", "\tPrint Image Matching Info"},
      {0x2000, "Skip"},
      {0x2001, "Skip"},
      {0x2002, "Skip"},
      {0x2003, "Skip"},
      {0x2011, "WhiteBalanceBias", "White Balance Bias"},
      {0x2013, "Skip"},
      {0x2012, "WhiteBalance", "White Balance", "0:Manual,1:Auto,4:Flash,12:Flash"},
      {0x2021, "Skip"},
      {0x2022, "ObjectDistance", "Object Distance (mm)"},
      {0x2023, "Skip"},
      {0x2031, "Skip"},
      {0x2032, "Skip"},
      {0x2033, "Skip"},
      {0x2034, "FlashDistance", "Flash Distance"},
      {0x3000, "RecordMode", "Record Mode", "2:Normal"},
      {0x3001, "SelfTimer", "Self Timer", "0:Off,1:On"},
      {0x3002, "Quality", "", "1:Economy,2:Normal,3:Fine"},
      {0x3003, "FocusMode", "Focus Mode", "1:Fixed,3:Auto Focus,6:Multi-Area Auto Focus"},
      {0x3005, "Skip"},
      {0x3006, "TimeZone", "Time Zone"},
      {0x3007, "BestshotMode", "Bestshot Mode", "0:Off,1:On"},
      {0x3011, "Skip"},
      {0x3012, "Skip"},
      {0x3013, "Skip"},
      {0x3014, "CCDSensitivity", "CCD Sensitivity"},
      {0x3015, "ColorMode", "Color Mode", "0:Off,1:On"},
      {0x3016, "Enhancement", "", "0:Off,1:On"},
      {0x3017, "Filter", "", "0:Off,1:On"},
      {0x3018, "Skip"},
      {0x3019, "Skip"},
      {0x301A, "Skip"},
      {0x301B, "Skip"},
  }, false);
  return table;
}

// Tag numbers are hexadecimal but the code lists are decimal: a Color value of 0x0100 is looked up
// as 256 and labelled "High".
const std::vector<TTagEntry>& FujiTable() {
  static const std::vector<TTagEntry> table = MakeTagTable({
      {0x0000, "Version"},
      {0x1000, "Quality"},
      {0x1001, "Sharpness", "", "1:Soft,2:Soft,3:Normal,4:Hard,5:Hard"},
      {0x1002, "WhiteBalance", "", "0:Auto,256:Daylight,512:Cloudy,768:DaylightColor-fluorescence,769:DaywhiteColor-fluorescence,770:White-fluorescence,1024:Incandenscense,3840:Custom white balance."},
      {0x1003, "Color", "", "0:Normal,256:High,512:Low"},
      {0x1004, "Tone", "", "0:Normal,256:High,512:Low"},
      {0x1010, "FlashMode", "", "0:Auto,1:On,2:Off,3:Red-eye reduction"},
      {0x1011, "FlashStrength"},
      {0x1020, "Macro", "", "0:Off,1:On"},
      {0x1021, "Focusmode", "", "0:Auto Focus,1:Manual Focus"},
      {0x1030, "SlowSync", "", "0:Off,1:On"},
      {0x1031, "PictureMode", "", "0:Auto,1:Portrait scene,2:Landscape scene,4:Sports scene,5:Night scene,6:Program AE,256:Aperture prior AE,512:Shutter prior AE,768:Manual exposure"},
      {0x1032, "Skip"},
      {0x1100, "ContTake/Bracket", "", "0:Off,1:On"},
      {0x1200, "Skip"},
      {0x1300, "BlurWarning", "", "0:No blur warning,1:Blur warning"},
      {0x1301, "FocusWarning", "", "0:Auto Focus good,1:Out of focus"},
      {0x1302, "AEWarning", "", "0:AE good,1:Over exposure"},
  }, false);
  return table;
}

// Three rows hold lists of numbers packed under one tag. Their formatters split them into separate
// captioned lines, using the field tables further down.
const std::vector<TTagEntry>& CanonTable() {
  static const std::vector<TTagEntry> table = MakeTagTable({
      {0x0000, "Skip"},
      {0x0001, "ExposureInfo1", "", "", "", tfCanonCameraSettings},
      {0x0002, "Skip"},
      {0x0003, "Skip"},
      {0x0004, "ExposureInfo2", "", "", "", tfCanonShotInfo},
      {0x0006, "ImageType"},
      {0x0007, "FirmwareVersion"},
      {0x0008, "ImageNumber"},
      {0x0009, "OwnerName"},
      {0x000A, "Skip"},
      {0x000B, "Skip"},
      {0x000C, "CameraSerialNumber"},
      {0x000D, "Skip"},
      {0x000E, "Skip"},
      {0x000F, "CustomFunctions", "", "", "", tfCanonCustomFunctions},
      {0x0010, "Skip"},
  }, false);
  return table;
}

// The last row is spelled "skip" in lower case and still counts as a skip row, because names are
// compared without regard to case.
const std::vector<TTagEntry>& SeikoTable() {
  static const std::vector<TTagEntry> table = MakeTagTable({
      {0x0200, "Special Mode"},
      {0x0201, "JpegQuality"},
      {0x0202, "Macro"},
      {0x0203, "Skip"},
      {0x0204, "DigiZoom"},
      {0x0209, "CameraID"},
      {0x020A, "Comments"},
      {0x020B, "Width"},
      {0x020C, "Height"},
      {0x020D, "SoftRelease"},
      {0x0300, "??"},
      {0x0F00, "skip"},
  }, false);
  return table;
}

const std::vector<TTagEntry>& SanyoTable() {
  static const std::vector<TTagEntry> table = MakeTagTable({
      {0x0200, "Special Mode"},
      {0x0201, "JpegQuality"},
      {0x0202, "Macro"},
      {0x0203, "Skip"},
      {0x0204, "DigiZoom"},
      {0x0F00, "DataDump"},
  }, false);
  return table;
}

// With only two rows, the other tags of such a note appear in the text as "Unknown" and get no
// entry in Tags.
const std::vector<TTagEntry>& MinoltaTable() {
  static const std::vector<TTagEntry> table = MakeTagTable({
      {0x0000, "ModelID"},
      {0x0E00, "PIMdata"},
  }, false);
  return table;
}

// A Canon sub-field: the number at a 1-based position of the value list,
// labelled from its list, or shown as it is when the list is empty.
struct TCanonField {
  // Position 1 is the first number of the list, so {5, "Flash Mode"} labels the fifth number, and
  // a 2 there gives "On".
  int Position;
  const char* Caption;
  const char* Codes;
};

// The numbers are read as unsigned 16-bit values, so -1 arrives as 65535; that is why "Low" stands
// under 65535 for contrast, saturation and sharpness.
const TCanonField kCameraSettings[] = {
    {2, "Macro mode", "1:Macro,2:Normal"},
    {3, "Self Timer", ""},
    {4, "Compression Rate", "0:SuperFine,1:Fine,2:Normal,3:Basic,5:SuperFine"},
    {5, "Flash Mode", "0:Not fired,1:Auto,2:On,3:Red-eye,4:Slow sync,5:Auto+red-eye,6:On+red eye,16:External flash"},
    {6, "Drive Mode", "0:Single,1:Continuous"},
    {8, "Focus Mode", "0:One-Shot,1:AI Servo,2:AI Focus,3:MF,4:Single,5:Continuous,6:MF"},
    {11, "Image Size", "0:Large,1:Medium,2:Small,4:5MPixel,5:2 MPixel,6:1.5 MPixel"},
    {12, "Easy Shoot",
     "0:Full Auto,1:Manual,2:Landscape,3:Fast Shutter,4:Slow Shutter,5:Night,6:B&W,7:Sepia,8:Portrait,9:Sports,"
     "10:Macro/Close-Up,11:Pan Focus"},
    {14, "Contrast", "65535:Low,0:Normal,1:High"},
    {15, "Saturation", "65535:Low,0:Normal,1:High"},
    {16, "Sharpness", "65535:Low,0:Normal,1:High"},
    {17, "CCD ISO", "0:Not used,15:auto,16:50,17:100,18:200,19:400"},
    {18, "Metering Mode", ""},
    {20, "AF Point", ""},
    {21, "Exposure Mode", ""},
    {24, "Long focal", ""},
    {25, "Short focal", ""},
    {26, "Focal Units", ""},
    {29, "Flash Details", ""},
    {33, "Focus Mode", ""},
};

// Flash bias counts 32 to one EV, with negative values wrapped at 65536: 65504 is 65536 - 32,
// labelled -1 EV, and 64 is 2 EV.
const TCanonField kShotInfo[] = {
    {8, "White balance", "0:Auto,1:Sunny,2:Cloudy,3:Tungsten,4:Flourescent,5:Flash,6:Custom"},
    {9, "Sequence Number", ""},
    {11, "OpticalZoom Step", ""},
    {14, "AF point", ""},
    {16, "Flash bias",
     "65472:-2 EV,65484:-1.67 EV,65488:-1.50 EV,65492:-1.33 EV,65504:-1 EV,65516:-0.67 EV,65520:-0.50 EV,"
     "65524:-0.33 EV,0:0 EV,12:0.33 EV,16:0.50 EV,20:0.67 EV,32:1 EV,44:1.33 EV,48:1.50 EV,52:1.67 EV,64:2 EV"},
    {19, "Distance", ""},
};

// Custom functions 1 to 15: caption and the labels of settings 0, 1, ...,
// leading spaces as they stand.
struct TCanonFunction {
  const char* Caption;
  std::vector<const char*> Labels;
};

// The place in this array is the function number minus one and the place in Labels is the setting,
// so neither may be reordered. CanonCustomFunctions accepts functions 1 to 15, which must match
// the 15 rows here.
const TCanonFunction kCustomFunctions[] = {
    {"Noise Reduction", {" Off", " On"}},
    {"Shutter AE Lock Button", {"AF/AE lock", "AE lock/AF", "AF/AF lock", "AE+release/AE+AF"}},
    {"Mirror Lockup", {"Disable", "Enable"}},
    {"Exposure Level", {"1/2 stop", "1/3 stop"}},
    {"AF Assist", {"On (auto)", "Off"}},
    {"AV Shutter Speed", {"Automatic", " 1/200 (fixed)"}},
    {"AEB Sequence", {"0, -, + / Enabled", " 0, -, + / Disabled", " -, 0, + / Enabled", " -, 0, + / Disabled"}},
    {"Shutter Sync", {"1st-curtain sync", " 2nd-curtain sync"}},
    {"Lens AF Button", {"AF stop", "Operate AF", "Lock AE and start timer"}},
    {"Fill Flash Reduction", {"Enable", "Disable"}},
    {"Menu Return", {"Top", "Previous (volatile)", "Previous"}},
    {"Set Button", {"Not assigned", "Change quality", "Change ISO speed", "Select parameters"}},
    {"Sensor Cleaning", {"Disable", "Enable"}},
    {"Superimposed Display", {" On", " Off"}},
    {"Shutter Release w/o CF Card", {"Enable", "Disable"}},
};

// The position is tested against the size before the subtraction, which would wrap for a note
// shorter than pos. A short note simply gives false.
bool HasTextAt(const std::string& note, size_t pos, const char* text) {
  const size_t n = std::char_traits<char>::length(text);
  return pos <= note.size() && note.size() - pos >= n && note.compare(pos, n, text) == 0;
}

// Puts one sub-field in two places: as a custom tag of the parent and as a line of the text being
// built. Blank text leaves no trace in either. Each line begins with its own line break, so the
// pieces can be joined without separators.
void AddLine(TImageInfo& parent, std::string& lines, const std::string& caption, const std::string& text) {
  if (Trim(text).empty()) return;
  parent.AddCustomTag(caption, text, 2);
  lines += "\r\n" + caption + " = " + text;
}

template <size_t N>
std::string CanonFields(const TCanonField (&fields)[N], const std::string& text, TImageInfo& parent) {
  std::string lines;
  for (const TCanonField& f : fields) {
    const std::string number = ListItem(text, f.Position);
    // A list shorter than the position gives an empty item, so older or shorter notes just yield
    // fewer lines.
    if (number.empty()) continue;
    bool found = true;
    // Fields with an empty code list show the number itself; the others show what CodeLabel
    // returns for it.
    const std::string result = *f.Codes ? CodeLabel(f.Codes, number, found) : number;
    AddLine(parent, lines, f.Caption, result);
  }
  return lines;
}

std::string CanonCustomFunctions(const std::string& text, TImageInfo& parent) {
  std::string lines;
  // The loop has no count of its own and ends at the first empty item, so an empty item in the
  // middle hides those behind it.
  for (int n = 1;; ++n) {
    const std::string item = ListItem(text, n);
    if (item.empty()) break;
    const int64_t value = StrToInt64Def(item, -1);
    // Text that is no number becomes -1 and is passed over here. The upper limit is 15 * 256 + 255
    // = 4095, the largest value whose function number is at most 15.
    if (value < 0 || value > 4095) continue;
    // The high byte is the function and the low byte the setting: 513 is 2 * 256 + 1, function 2
    // with setting 1, shown as "Shutter AE Lock Button = AE lock/AF". Values below 256 give
    // function 0 and are passed over.
    const int64_t function = value / 256, setting = value % 256;
    if (function < 1 || function > 15) continue;
    const TCanonFunction& f = kCustomFunctions[function - 1];
    // A setting without a label adds no line; the check also keeps the index inside Labels.
    if (size_t(setting) < f.Labels.size()) AddLine(parent, lines, f.Caption, f.Labels[size_t(setting)]);
  }
  return lines;
}

// Expects four numbers: the shortest and longest focal length, then the aperture at each. 18, 55,
// 3.5 and 5.6 give "18.0-55.0(mm)  F3.5-F5.6". A question mark anywhere in the list makes the
// whole result "?".
std::string LensText(const std::string& text) {
  if (text.find('?') != std::string::npos) return "?";
  return Format("%0.1f-%0.1f(mm)  F%0.1f-F%0.1f", {FractionValue(ListItem(text, 1)), FractionValue(ListItem(text, 2)),
                                                  FractionValue(ListItem(text, 3)), FractionValue(ListItem(text, 4))});
}

std::string ColorModeText(const std::string& text) {
  // Text values arrive in quotes, so the first character is passed over and the next five are
  // compared: "MODE1a" in quotes gives MODE1. The min keeps substr from raising on empty text.
  const std::string mode = text.substr(std::min<size_t>(1, text.size()), 5);
  if (mode == "MODE1") return "Mode1 (sRGB)";
  if (mode == "MODE2") return "Mode 2 (Adobe RGB)";
  if (mode == "MODE3") return "Mode 3 (sRGB): higher saturation";
  return mode;
}

}  // namespace

// The note's position is taken here, so the parent must have its MakerNotePos set before this
// object is made.
TmsInfo::TmsInfo(bool isTiff, TImageInfo& parent) : FIsTiff(isTiff), FParent(parent), FPosition(parent.MakerNotePos) {}

bool TmsInfo::DecodeMakerNote() {
  TImageInfo& info = FParent;
  const std::string& note = info.MakerNote;
  // Five letters are enough to tell the makes apart and absorb longer spellings: "NIKON
  // CORPORATION" gives "NIKON" and "FUJIFILM" gives "FUJIF".
  const std::string maker = AnsiUpperCase(info.CameraMake.substr(0, 5));
  // Where TIFF offset 0 stands in the note, for values that count from the
  // TIFF header of the EXIF block.
  const int64_t tiffRelative = int64_t(info.FTiffBase) - int64_t(FPosition);
  const bool order = info.MotorolaOrder;
  // The Nikon and Fuji branches change the parent's byte order. The destructor puts it back even
  // when an exception leaves the method, so later EXIF reads use the order of the file.
  struct TRestoreOrder {
    TImageInfo& Info;
    bool Order;
    ~TRestoreOrder() { Info.MotorolaOrder = Order; }
  } restore{info, order};

  if (maker == "NIKON") {
    const size_t space = info.CameraModel.find(' ');
    // True for a model name with a "D" right after its first space, such as "NIKON D100".
    const bool dModel = space != std::string::npos && space + 1 < info.CameraModel.size() &&
                        info.CameraModel[space + 1] == 'D';
    // Versions are strings of four digits, so comparing them as text orders them like numbers:
    // "0220" is above "0210". An empty version is not above it, and then a TIFF file from a D
    // model is taken for this layout as well.
    if (info.ExifVersion > "0210" || (info.ExifVersion.empty() && dModel && FIsTiff)) {
      // The note carries a TIFF header of its own at 10: offsets count from
      // there, in the byte order it states.
      if (HasTextAt(note, 10, "MM")) info.MotorolaOrder = true;
      if (HasTextAt(note, 10, "II")) info.MotorolaOrder = false;
      // The inner header at 10 is 8 bytes long, so the directory is read from 18. With the base at
      // 10, a value offset of 100 means position 110 in the note.
      info.ReadMakerDirectory(note, NikonTable2(), 10, 18);
    } else if (!HasTextAt(note, 0, "Nikon")) {
      // A note without the "Nikon" text has no header, so its directory starts at the first byte.
      info.ReadMakerDirectory(note, NikonTable2(), tiffRelative, 0);
    } else {
      info.ReadMakerDirectory(note, NikonTable1(), tiffRelative, 8);
    }
  } else if (maker == "OLYMP") {
    info.ReadMakerDirectory(note, OlympusTable(), tiffRelative, 8);
  } else if (maker == "CASIO") {
    // The "QVC" layout has 6 bytes in front of its directory; the other starts with the directory
    // at once.
    if (HasTextAt(note, 0, "QVC"))
      info.ReadMakerDirectory(note, CasioTable2(), tiffRelative, 6);
    else
      info.ReadMakerDirectory(note, CasioTable1(), tiffRelative, 0);
  } else if (maker == "FUJIF") {
    // Fuji notes are read as little-endian whatever the order of the EXIF block, and their value
    // offsets count from the start of the note, hence the base of 0.
    info.MotorolaOrder = false;
    info.ReadMakerDirectory(note, FujiTable(), 0, 12);
  } else if (maker == "CANON") {
    info.ReadMakerDirectory(note, CanonTable(), tiffRelative, 0);
  } else if (maker == "SEIKO") {
    info.ReadMakerDirectory(note, SeikoTable(), tiffRelative, 8);
  } else if (maker == "SANYO") {
    info.ReadMakerDirectory(note, SanyoTable(), tiffRelative, 8);
  } else if (maker == "MINOL") {
    info.ReadMakerDirectory(note, MinoltaTable(), tiffRelative, 0);
  } else {
    // For any other make nothing is read, and MakerName keeps the value it had.
    return false;
  }
  MakerName = info.CameraMake;
  // True means that the make was recognised. A directory that breaks off is not reported here,
  // because ReadMakerDirectory catches that error and adds it to the error text.
  return true;
}

// valueBase is added to an entry's offset to give a position in the note, and dirStart is the
// position of the entry count. Both depend on the maker's layout and are worked out by
// DecodeMakerNote.
void TImageInfo::ReadMakerDirectory(const std::string& note, const std::vector<TTagEntry>& table, int64_t valueBase,
                                    size_t dirStart) {
  // The note's bytes stand as the buffer for the time of the read.
  struct TRestoreBuffer {
    // The reading helpers work on FData and FSize, so these must point at the EXIF buffer again
    // when the method ends, also after an exception. Until then the note's bytes must not be
    // changed or moved.
    TImageInfo& Info;
    const uint8_t* Data;
    size_t Size;
    ~TRestoreBuffer() {
      Info.FData = Data;
      Info.FSize = Size;
    }
  } restore{*this, FData, FSize};
  FData = reinterpret_cast<const uint8_t*>(note.data());
  FSize = note.size();
  try {
    uint32_t count = Get16At(dirStart);
    // The stated count is cut to the whole 12-byte entries that fit: a note of 200 bytes with its
    // directory at 8 has room for (200 - 8 - 2) / 12 = 15.
    count = uint32_t(std::min<uint64_t>(count, (FSize - dirStart - 2) / 12));
    for (uint32_t i = 0; i < count && FEntriesLeft > 0; ++i) {
      const uint8_t* e = FData + dirStart + 2 + 12 * size_t(i);
      const uint16_t tag = Get16(e);
      const uint16_t format = Get16(e + 2);
      // The product is formed in 64 bits, because a 32-bit count times the size of a type can
      // exceed 32 bits.
      const uint64_t bytes = uint64_t(Get32(e + 4)) * uint64_t(TiffTypeSize(format));
      std::string raw;
      // As in any TIFF directory, a value of up to 4 bytes stands in the entry itself, and a
      // longer one is reached through an offset in the same place.
      if (bytes <= 4) {
        raw.assign(reinterpret_cast<const char*>(e + 8), size_t(bytes));
      } else {
        const uint32_t offset = Get32(e + 8);
        const int64_t inNote = valueBase + int64_t(offset);
        // A value outside the note is looked for in the whole EXIF block, with the offset counted
        // from its TIFF header. An entry that fits in neither place is passed over, and the
        // reading goes on with the next.
        const uint64_t inBlock = FTiffBase + offset;
        if (inNote >= 0 && Fits(uint64_t(inNote), bytes))
          raw.assign(reinterpret_cast<const char*>(FData + inNote), size_t(bytes));
        else if (inBlock <= FBuffer.size() && bytes <= FBuffer.size() - inBlock)
          raw = FBuffer.substr(size_t(inBlock), size_t(bytes));
        else
          continue;
      }
      const auto row = std::find_if(table.begin(), table.end(), [tag](const TTagEntry& r) { return r.TagNumber == tag; });
      const bool listed = row != table.end();
      // This comes before the budget is charged, so skipped tags use none of it.
      if (listed && SameText(row->TagName, "Skip")) continue;
      // Bit 4 of BuildMode switches the decoding of maker tags on. The budget is asked only when
      // the bit is set, and an entry it refuses is left out of both the text and Tags.
      if (!(BuildMode & 4) || !TakeBudget(2 * bytes)) continue;

      std::string text;
      // TIFF types 2 (ASCII) and 7 (undefined) are shown as quoted text. ColorModeText relies on
      // the opening quote being there.
      if (format == 2 || format == 7) {
        text = '"' + LegacyTextToUtf8(raw) + '"';
      } else {
        try {
          // A value that cannot be formatted falls back to quoted text, so one bad entry does not
          // end the directory.
          text = listed ? FormatValue(raw, format, row->Codes, row->FormatPattern) : FormatValue(raw, format, "", "");
        } catch (const Exception&) {
          text = '"' + LegacyTextToUtf8(raw) + '"';
        }
      }
      const std::string caption = listed ? row->Caption : std::string("Unknown");
      std::string display;
      // The formatters get the full text and not the shortened one, since cutting it could lose
      // numbers at the end of a Canon list. The Canon ones also add custom tags to this object
      // while they build their lines.
      switch (listed ? row->Formatter : tfNone) {
        case tfNikonLens: display = LensText(text); break;
        case tfNikonColorMode: display = ColorModeText(text); break;
        case tfCanonCameraSettings: display = CanonFields(kCameraSettings, text, *this); break;
        case tfCanonShotInfo: display = CanonFields(kShotInfo, text, *this); break;
        case tfCanonCustomFunctions: display = CanonCustomFunctions(text, *this); break;
        default: display = CutDisplayText(text); break;
      }
      // Canon results already consist of lines that each begin with a line break. They are added
      // as they are, followed by one line with the row's caption and the undivided list; the other
      // tags get a single line with their display text.
      const bool ownLines = listed && (row->Formatter == tfCanonCameraSettings || row->Formatter == tfCanonShotInfo ||
                                       row->Formatter == tfCanonCustomFunctions);
      if (ownLines)
        MakerNoteText += display + "\r\n" + caption + " = " + text;
      else
        MakerNoteText += "\r\n" + caption + " = " + display;
      // Tags without a row appear only in MakerNoteText. Listed ones are copied from the table row
      // and completed with what was read, so the shared static table stays unchanged.
      if (listed) {
        TTagEntry entry = *row;
        entry.Origin = 1;
        entry.Format = format;
        entry.ByteCount = uint32_t(bytes);
        entry.DisplayText = display;
        // The bytes are moved because this is their last use in the loop; code that needs raw must
        // stand before this.
        entry.RawBytes = std::move(raw);
        Tags.push_back(std::move(entry));
      }
    }
  } catch (const Exception& e) {
    // An error ends the directory here, but the entries and text gathered before it stay, and the
    // caller carries on as after a full reading.
    ErrorText() += "Error Detected = " + e.Message();
  }
}
