// The selection file (.qds): text lines for predefined shapes and point lists,
// a binary body for pixel outlines. The reader takes untrusted bytes: every
// count is checked against the bytes that are there, coordinates are computed
// in 64 bits and capped, and the outline changes only once the whole file has
// been read.
#include <algorithm>
#include <new>

#include "document/InvalidData.h"
#include "document/ShapeManager.h"
#include "platform/Exceptions.h"
#include "platform/Text.h"
#include "raster/pixels/RectUtils.h"

namespace {
const std::string HeaderLine = "Quadrivelle Selection";
const std::string VectorialLine = "Vectorial";
const std::string BinaryLine = "Binary";
constexpr size_t MaxLineText = 254;
// Three 32-bit values per point, in the order X, flags, Y. ReadFile multiplies by it to bound the
// count, so it must follow any change to WriteBinaryPoint.
constexpr int BinaryRecordBytes = 12;
// A point line is at least "0;0" and every line but the last has an end.
constexpr int MinPointLineBytes = 4;
// Added on writing and taken off on reading, so both sides must use the same values. A point (0,
// 0) with flags 5 is stored as 33, 82, 77.
constexpr int32_t BinaryXBias = 33, BinaryFlagsBias = 77, BinaryYBias = 77;

[[noreturn]] void InvalidShapeFile() { throw EReadError(InvalidDataMessage); }

// Takes 64 bits so that a caller can remove a bias before the range test without overflow. Both
// limits themselves are accepted.
int32_t CheckedCoordinate(int64_t V) {
  if (V < -MaxShapeCoordinate || V > MaxShapeCoordinate) InvalidShapeFile();
  return int32_t(V);
}

// A conversion error is turned into EReadError, so a malformed number ends the load in the same
// way as a bad count.
int ParseNumber(const std::string& Text) {
  if (Text.empty()) InvalidShapeFile();
  try {
    return StrToInt(Text);
  } catch (const EConvertError&) {
    InvalidShapeFile();
  }
}

// The result of ReadTextLine can be ignored: at the end of the data Line stays empty, and
// ParseNumber refuses empty text.
int ReadNumberLine(TStream& Stream) {
  std::string Line;
  ReadTextLine(Stream, Line);
  return ParseNumber(Line);
}

void ShowShapeFileError() {
  if (ShowShapeFileErrors) ShowInvalidDataFileError();
}
}  // namespace

void WriteTextLine(TStream& Stream, const std::string& Text) {
  const std::string Line = TruncateUtf8(Text, MaxLineText) + "\r\n";
  Stream.WriteBuffer(Line.data(), int64_t(Line.size()));
}

// A last line without an end still counts as a line and gives true. Text is cleared first, so it
// never keeps the previous line when nothing could be read.
bool ReadTextLine(TStream& Stream, std::string& Text) {
  Text.clear();
  uint8_t b;
  if (Stream.Read(&b, 1) != 1) return false;
  do {
    if (b == '\r' || b == '\n') {
      uint8_t Next;
      // The second byte of a pair is swallowed; any other byte begins the next line and is put
      // back. A blank line can vanish this way: "12", LF, LF, "7" reads as "12" and then "7".
      if (Stream.Read(&Next, 1) == 1 && Next != '\r' && Next != '\n') Stream.Seek(-1, soCurrent);
      return true;
    }
    Text.push_back(char(b));
  } while (Stream.Read(&b, 1) == 1);
  return true;
}

void WriteBinaryPoint(TStream& Stream, TPoint P, uint8_t Flags) {
  // Wrapping sums: the bias must not overflow for any stored coordinate.
  WriteI32LE(Stream, int32_t(uint32_t(P.X) + uint32_t(BinaryXBias)));
  WriteI32LE(Stream, int32_t(Flags) + BinaryFlagsBias);
  WriteI32LE(Stream, int32_t(uint32_t(P.Y) + uint32_t(BinaryYBias)));
}

void ReadBinaryPoint(TStream& Stream, TPoint& P, uint8_t& Flags) {
  // The reads must stay in the order of writing. Each value is widened before its bias is
  // subtracted, since a stored value near the lower limit would overflow in 32 bits.
  const int64_t X = int64_t(ReadI32LE(Stream)) - BinaryXBias;
  const int64_t F = int64_t(ReadI32LE(Stream)) - BinaryFlagsBias;
  const int64_t Y = int64_t(ReadI32LE(Stream)) - BinaryYBias;
  P = TPoint(CheckedCoordinate(X), CheckedCoordinate(Y));
  Flags = uint8_t(F & 0xFF);
}

// Kind picks one of three layouts. R matters only for predefined shapes, whose size is stored; the
// other two store Points and ignore it. An exception while building leaves Stream untouched,
// because the only write to it comes last.
bool TShapeManager::SaveToStream(TStream& Stream, TMyShape Kind, const TRect& R) {
  try {
    // Built in memory and written in one piece.
    TMemoryStream Out;
    WriteTextLine(Out, HeaderLine);
    if (Kind == ssBitmap) {
      WriteTextLine(Out, BinaryLine);
      // The count field is a signed 32-bit value and ReadFile refuses negative ones. The loop
      // stops at the same cap, so count and records agree.
      WriteI32LE(Out, int32_t(std::min<size_t>(Points.size(), INT32_MAX)));
      // A point that has no entry in EdgeFlags is written with flags 0.
      for (size_t i = 0; i < Points.size() && i < size_t(INT32_MAX); ++i)
        WriteBinaryPoint(Out, Points[i], i < EdgeFlags.size() ? EdgeFlags[i] : uint8_t(0));
    } else if (Kind == ssPolygon || Kind == ssPolyline) {
      WriteTextLine(Out, VectorialLine);
      WriteTextLine(Out, IntToStr(int64_t(Points.size())));
      for (const TPoint& P : Points) WriteTextLine(Out, IntToStr(P.X) + ";" + IntToStr(P.Y));
    } else {
      WriteTextLine(Out, VectorialLine);
      // The code is negative, while a point list has its count at this place, so the sign tells
      // the two apart. An ellipse of 40 by 30 gives the lines -2, 40 and 30.
      WriteTextLine(Out, IntToStr(ShapeKindCode(Kind)));
      WriteTextLine(Out, IntToStr(RectWidth(R)));
      WriteTextLine(Out, IntToStr(RectHeight(R)));
    }
    Stream.WriteBuffer(Out.Memory(), int64_t(Out.Data().size()));
    return true;
  } catch (const Exception&) {
  } catch (const std::bad_alloc&) {
  }
  ShowShapeFileError();
  return false;
}

// Narrows the layout down step by step: the header line, then the second line, then the sign of
// the first number. Raises on bad content; Kind and R are set only on the paths that succeed.
void TShapeManager::ReadFile(TStream& Stream, TMyShape& Kind, TRect& R) {
  const int64_t Start = Stream.Position();
  std::string Line;
  bool Binary = false;
  ReadTextLine(Stream, Line);
  if (Line != HeaderLine) {
    // The older layout has no header lines.
    Stream.SetPosition(Start);
  } else {
    ReadTextLine(Stream, Line);
    // Any second line other than BinaryLine selects the text layout.
    Binary = Line == BinaryLine;
  }

  TShapePointArray Pts;
  TShapeByteArray Flags;
  if (Binary) {
    const int32_t n = ReadI32LE(Stream);
    // The product is taken in 64 bits, and the test comes before the reserve so that a huge count
    // cannot ask for memory. A count of 100 needs 1200 remaining bytes.
    if (n < 0 || int64_t(n) * BinaryRecordBytes > Stream.Remaining()) InvalidShapeFile();
    Pts.reserve(size_t(n));
    Flags.reserve(size_t(n));
    for (int32_t i = 0; i < n; ++i) {
      TPoint P;
      uint8_t F;
      ReadBinaryPoint(Stream, P, F);
      Pts.push_back(P);
      Flags.push_back(F);
    }
  } else {
    const int n = ReadNumberLine(Stream);
    if (n < 0) {
      if (!IsShapeKindCode(n)) InvalidShapeFile();
      const int W = ReadNumberLine(Stream);
      const int H = ReadNumberLine(Stream);
      if (W < 1 || H < 1 || W > MaxShapeCoordinate || H > MaxShapeCoordinate) InvalidShapeFile();
      Kind = ShapeKindFromCode(n);
      R = TRect(0, 0, W, H);
      return;
    }
    // One byte less because the last line may lack its end: two points "0;0" with one LF between
    // them take 7 bytes, 2 * 4 - 1. A count of 0 passes here and is refused as an empty list
    // below.
    if (int64_t(n) * MinPointLineBytes - 1 > Stream.Remaining()) InvalidShapeFile();
    Pts.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
      ReadTextLine(Stream, Line);
      const size_t Semi = Line.find(';');
      // A semicolon in front means a missing X. A missing Y leaves empty text, which ParseNumber
      // refuses.
      if (Semi == std::string::npos || Semi == 0) InvalidShapeFile();
      const int X = ParseNumber(Line.substr(0, Semi));
      const int Y = ParseNumber(Line.substr(Semi + 1));
      Pts.emplace_back(CheckedCoordinate(X), CheckedCoordinate(Y));
    }
  }
  if (Pts.empty()) InvalidShapeFile();

  int32_t MinX = Pts[0].X, MinY = Pts[0].Y, MaxX = MinX, MaxY = MinY;
  for (const TPoint& P : Pts) {
    MinX = std::min(MinX, P.X);
    MinY = std::min(MinY, P.Y);
    MaxX = std::max(MaxX, P.X);
    MaxY = std::max(MaxY, P.Y);
  }
  // Moves the smallest coordinates to 0. With both ends capped at 2^20 in size, a difference is at
  // most 2^21 and fits 32 bits.
  for (TPoint& P : Pts) P = TPoint(P.X - MinX, P.Y - MinY);
  // Must come before the moves, or it would wipe the new outline. It also drops Placed, which
  // belonged to the old points.
  Clear();
  Points = std::move(Pts);
  EdgeFlags = std::move(Flags);
  Bounds = TRect(0, 0, MaxX - MinX, MaxY - MinY);
  Kind = Binary ? ssBitmap : ssPolygon;
  // Bounds holds the largest coordinates, R has exclusive sides and is one larger. Points (5, 7)
  // and (9, 7) become (0, 0) and (4, 0), with Bounds (0, 0, 4, 0) and R (0, 0, 5, 1).
  R = TRect(0, 0, MaxX - MinX + 1, MaxY - MinY + 1);
}

bool TShapeManager::LoadFromStream(TStream& Stream, TMyShape& Kind, TRect& R) {
  try {
    // ReadFile works on copies, so the caller's Kind and R change only after it has returned
    // normally.
    TMyShape K = Kind;
    TRect Rect = R;
    ReadFile(Stream, K, Rect);
    Kind = K;
    R = Rect;
    return true;
  } catch (const Exception&) {
  } catch (const std::bad_alloc&) {
  }
  ShowShapeFileError();
  return false;
}

bool TShapeManager::SaveToFile(const std::string& FileName, TMyShape Kind, const TRect& R) {
  TSafeFileStream File(FileName);
  // Returns before Commit when the content could not be written. SaveToStream has then shown its
  // message already, so only a failing Commit reports below.
  if (!SaveToStream(File, Kind, R)) return false;
  try {
    File.Commit();
  } catch (const Exception&) {
    ShowShapeFileError();
    return false;
  }
  return true;
}

bool TShapeManager::LoadFromFile(const std::string& FileName, TMyShape& Kind, TRect& R) {
  // Read whole: the line reader takes one byte at a time.
  TMemoryStream Data;
  Data.LoadFromFile(FileName);
  return LoadFromStream(Data, Kind, R);
}
