#pragma once
// The tags of an EXIF block: the main directory and the EXIF, interoperability
// and GPS directories it links to, each entry named from the tag tables with
// its display text, its raw value bytes and where those bytes stand (so callers
// can read numbers and patch them in place), plus the camera maker note.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

class TimgData;

// Turns a display text into another (see the tag tables).
enum TTagFormatter : uint8_t {
  tfNone,
  tfComponents,
  tfShutterSpeed,
  tfFlash,
  tfUserComment,
  tfWideText,
  tfDegrees,
  tfTime,
  tfNikonLens,
  tfNikonColorMode,
  tfCanonCameraSettings,
  tfCanonShotInfo,
  tfCanonCustomFunctions,
  tfAperture,
};

struct TTagEntry {
  uint32_t Origin = 0;      // 1 for entries added by AddCustomTag and maker notes
  uint16_t Format = 0;      // TIFF field type, 1 BYTE ... 12 DOUBLE
  uint16_t IptcRecord = 0;  // IPTC datasets only
  uint16_t TagNumber = 0;
  std::string TagName;
  std::string Caption;
  std::string Codes;  // "code:label" pairs separated by commas
  std::string DisplayText;
  std::string RawBytes;        // the value's bytes as stored
  uint32_t ValuePosition = 0;  // offset of those bytes in the block read
  std::string FormatPattern;
  uint32_t ByteCount = 0;
  TTagFormatter Formatter = tfNone;
};

// One row of a tag table as written in the source.
struct TTagRow {
  uint16_t Tag;
  const char* Name;
  const char* Caption = "";
  const char* Codes = "";
  const char* Pattern = "";
  TTagFormatter Formatter = tfNone;
};
// splitCaptions: an empty caption is made from the name (ExposureTime gives
// Exposure Time), else it is the name itself.
std::vector<TTagEntry> MakeTagTable(std::initializer_list<TTagRow> rows, bool splitCaptions);

// Bytes of one value of a TIFF field type; 0 for an unknown type.
int TiffTypeSize(uint16_t format);
// The EXIF table (main, EXIF and interoperability directories; its last row
// "Unknown" stands for every other tag) and the GPS table.
const std::vector<TTagEntry>& ExifTagTable();
const std::vector<TTagEntry>& GpsTagTable();
// Row of the EXIF table of that name, without regard to case; -1 when absent.
int TableIndexOfName(const std::string& name);
// "YYYY:MM:DD HH:MM:SS" as days since 1899-12-30 (fraction: the time of
// day); 0 for anything else.
double ExifDateValue(const std::string& text);

// Text helpers of the value formatters. A fraction text is "b/c", "a b/c" or a
// plain number; anything else, and a zero denominator, gives 0.
double FractionValue(const std::string& text);
// Item n (1-based) of text split at sep, trimmed; empty when there is none.
std::string ListItem(const std::string& text, int n, char sep = ',');
// Characters below 32 become '.', then the text is cut to 50 characters.
std::string CutDisplayText(const std::string& text);
// The label of value in a code list, trimmed entries split at commas; found
// tells whether the value is listed.
std::string CodeLabel(const std::string& codes, const std::string& value, bool& found);

// Reads numbers in the byte order of the block at hand.
class tEndInd {
 public:
  bool MotorolaOrder = false;

 protected:
  uint16_t Get16(const uint8_t* p) const;
  uint32_t Get32(const uint8_t* p) const;
  // At a position of the buffer being read; EReadError beyond its end.
  uint16_t Get16At(uint64_t pos) const;
  uint32_t Get32At(uint64_t pos) const;
  bool Fits(uint64_t pos, uint64_t bytes) const { return pos <= FSize && bytes <= FSize - pos; }

  const uint8_t* FData = nullptr;
  size_t FSize = 0;
};

class TImageInfo : public tEndInd {
 public:
  // owner receives the error texts; without one they are kept here.
  explicit TImageInfo(TimgData* owner = nullptr, int buildMode = 255);
  TImageInfo(const TImageInfo&) = delete;
  TImageInfo& operator=(const TImageInfo&) = delete;

  void Clear();
  // block: the data of a JPEG APP1 section, its 2 length bytes first.
  void ReadExifBlock(const std::string& block);
  // buffer: the first bytes of a TIFF file, its header first.
  void ReadTiffBlock(const std::string& buffer);

  // Index of the first tag of that name, without regard to case; -1 when absent.
  int LookupTagByName(const std::string& name) const;
  std::string GetTagValueText(const std::string& name) const;
  // A copy of the entry; the empty entry (and false) when there is none.
  bool GetTagByIndex(int index, TTagEntry& entry) const;
  bool FindExifTag(const std::string& name, TTagEntry& entry) const;
  // The first value of the named tag; 0 when absent.
  double GetNumericTagValue(const std::string& name) const;
  int64_t GetIntegerTagValue(const std::string& name) const;
  void AddCustomTag(const std::string& name, const std::string& text, uint16_t format);

  // Writes a new picture size into block at the positions of the EXIF width
  // and height values, when both are stored above 0 and differ.
  void AdjustImageSize(std::string& block, int height, int width);

  // The display text of raw values of a numeric format (see the tag tables).
  std::string FormatValue(const std::string& raw, uint16_t format, const std::string& codes,
                          const std::string& pattern) const;
  // The first value of raw bytes as a number; 0 when there is none or its
  // denominator is 0.
  double NumericValue(const std::string& raw, uint16_t format) const;

  // One maker-note directory (MsInfo.cpp): note's bytes, the maker's table,
  // the note position of value offset 0 and where the directory starts.
  void ReadMakerDirectory(const std::string& note, const std::vector<TTagEntry>& table, int64_t valueBase,
                          size_t dirStart);

  const std::string& ErrorText() const;
  std::string& ErrorText();

  TimgData* Owner;
  int BuildMode;  // 2 the info text, 4 the tag list, 255 both
  std::vector<TTagEntry> Tags;

  std::string ExifVersion;  // up to 6 characters
  std::string CameraMake;   // up to 32
  std::string CameraModel;  // up to 40
  std::string DateTime;     // up to 20
  int Width = 0, Height = 0;
  uint32_t WidthPos = 0, HeightPos = 0;
  int FlashUsed = -1;
  uint32_t ThumbnailStartOffset = 0;
  int64_t ThumbnailSize = 0;
  std::string Comments;
  uint32_t CommentPosition = 0, CommentSize = 0;
  uint32_t DateTimePos = 0, DateTimeOriginalPos = 0, DateTimeDigitizedPos = 0;
  std::string MakerNote;
  uint32_t MakerNotePos = 0;
  bool MakerNoteDecoded = false;
  bool TiffFmt = false;
  std::string InfoText;       // "\r\n" + caption + " = " + text per tag
  std::string MakerNoteText;  // the same for the maker note

 private:
  friend class TmsInfo;
  void ReadDirectory(uint64_t start, uint64_t base, int kind, int depth);
  void ReadEntry(uint64_t at, uint64_t base, int kind, int depth);
  void AddFocalLength35mm();
  double ValueAt(const uint8_t* p, uint16_t format) const;
  bool TakeBudget(uint64_t bytes);
  void Put(std::string& block, uint32_t position, uint16_t format, uint32_t value) const;

  std::string FBuffer;   // the block read
  uint64_t FTiffBase = 0;  // its TIFF header
  std::string FErrorText;
  uint16_t FWidthFormat = 0, FHeightFormat = 0;
  std::set<uint64_t> FVisited;  // directory starts read
  size_t FEntriesLeft = 0;
  uint64_t FBytesLeft = 0;
};
