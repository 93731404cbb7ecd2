/*
 * Turns scanner data into one picture: BeginFrame checks and records a frame's parameters, Feed
 * cuts the bytes into lines whatever the chunk sizes, StoreLine converts each line to 8-bit
 * samples, and EndFrame decides whether the picture is whole. A three-pass picture repeats this
 * sequence for each colour, filling the same FPixels. Every failure goes through Fail, which
 * discards the partial picture, so the caller must start again with BeginFrame.
 */
#include "platform/ScanFrames.h"

#include <algorithm>
#include <cstring>

namespace {

int ChannelsOf(int Format) { return Format == sffRGB ? 3 : 1; }

// Bytes that PixelsPerLine samples need, or -1 past any sane line.
int64_t NeededBytes(const TScanFrameParams& P) {
  // Rounds up to whole bytes: 10 RGB pixels at 1 bit are 30 bits, hence 4 bytes.
  return (int64_t(P.PixelsPerLine) * ChannelsOf(P.Format) * P.Depth + 7) / 8;
}

// One sample as 8 bits; a 1-bit grey sample of 1 is black, a colour one full.
inline uint8_t Sample(const uint8_t* Line, int Index, int Depth, bool Gray) {
  switch (Depth) {
    case 1: {
      // The leftmost sample sits in the top bit: index 10 is byte 1 shifted right by 5.
      const bool Set = (Line[Index >> 3] >> (7 - (Index & 7))) & 1;
      return Set == Gray ? 0 : 255;
    }
    case 16: {
      uint16_t V;
      std::memcpy(&V, Line + size_t(Index) * 2, 2);  // the host's byte order
      return uint8_t(V >> 8);
    }
    default:
      return Line[Index];
  }
}

}  // namespace

bool TScanAssembler::Fail(const std::string& Why) {
  FError = Why;
  FInFrame = FDone = false;
  FWidth = 0;
  FHeight = -1;
  FChannelsSeen = 0;
  FPixels.clear();
  FPartial.clear();
  FLine = 0;
  return false;
}

bool TScanAssembler::BeginFrame(const TScanFrameParams& P) {
  if (FInFrame) return Fail("a frame started inside another");
  // Drops a finished picture nobody took and resets the size, so this frame starts a new one.
  if (FDone) TakePicture();
  if (P.Format < sffGray || P.Format > sffBlue) return Fail("unknown frame format");
  if (P.Depth != 1 && P.Depth != 8 && P.Depth != 16) return Fail("unsupported sample depth");
  if (P.PixelsPerLine < 1 || P.PixelsPerLine > ScanMaxSide) return Fail("bad line width");
  if (P.Lines != -1 && (P.Lines < 1 || P.Lines > ScanMaxSide)) return Fail("bad line count");
  const int64_t Needed = NeededBytes(P);
  // Padding after the samples is allowed; StoreLine never reads it.
  if (P.BytesPerLine < Needed || P.BytesPerLine > Needed + 65536) return Fail("bytes per line do not fit the width");
  if (P.Lines > 0 && int64_t(P.PixelsPerLine) * P.Lines > FMaxPixels) return Fail("picture too large");
  const bool Pass = P.Format >= sffRed;
  if (FChannelsSeen) {
    // The next pass of a three-pass picture: a colour not seen yet, the same size.
    if (!Pass || (FChannelsSeen & (1u << (P.Format - sffRed)))) return Fail("frame does not continue the picture");
    // A later pass may leave its line count unknown; EndFrame still holds it to the first pass's
    // height.
    if (P.PixelsPerLine != FWidth || (P.Lines != -1 && P.Lines != FHeight))
      return Fail("frame size differs from the first frame");
  } else {
    FWidth = P.PixelsPerLine;
    FHeight = P.Lines;
    // Grown as lines arrive: memory follows the data, not what a device claims.
    FPixels.clear();
  }
  FFrame = P;
  FInFrame = true;
  FLine = 0;
  FPartial.clear();
  FError.clear();
  return true;
}

void TScanAssembler::StoreLine(const uint8_t* Line, int Y) {
  const size_t Row = size_t(FWidth) * 3;
  // New rows start at zero, so colours whose pass has not come yet read as 0. Later passes find
  // their rows already there.
  if (size_t(Y + 1) * Row > FPixels.size()) FPixels.resize(size_t(Y + 1) * Row, 0);
  uint8_t* Out = FPixels.data() + size_t(Y) * Row;
  const int D = FFrame.Depth;
  switch (FFrame.Format) {
    case sffGray:
      for (int X = 0; X < FWidth; ++X) Out[X * 3] = Out[X * 3 + 1] = Out[X * 3 + 2] = Sample(Line, X, D, true);
      break;
    case sffRGB:
      for (int X = 0; X < FWidth; ++X) {
        Out[X * 3 + 2] = Sample(Line, X * 3, D, false);
        Out[X * 3 + 1] = Sample(Line, X * 3 + 1, D, false);
        Out[X * 3] = Sample(Line, X * 3 + 2, D, false);
      }
      break;
    default: {
      const int Offset = FFrame.Format == sffRed ? 2 : FFrame.Format == sffGreen ? 1 : 0;
      for (int X = 0; X < FWidth; ++X) Out[X * 3 + Offset] = Sample(Line, X, D, false);
    }
  }
}

bool TScanAssembler::Feed(const uint8_t* Data, size_t Size) {
  if (!FInFrame) return Fail("data outside a frame");
  const size_t Bpl = size_t(FFrame.BytesPerLine);
  // Lines this frame may still take: its own count, the first pass's, or the cap.
  const int64_t CapLines = FHeight > 0 ? FHeight : std::min<int64_t>(ScanMaxSide, FMaxPixels / FWidth);
  while (Size > 0) {
    if (FLine >= CapLines) return Fail("more data than the frame holds");
    // Whole lines skip the buffer, but only while it is empty, or bytes would be stored out of
    // order.
    if (FPartial.empty() && Size >= Bpl) {
      StoreLine(Data, FLine++);
      Data += Bpl;
      Size -= Bpl;
      continue;
    }
    // With 100-byte lines and 30 bytes held, a chunk of 250 gives 70 to finish that line, 100 for
    // a direct one, and leaves 80 waiting.
    const size_t Take = std::min(Size, Bpl - FPartial.size());
    FPartial.insert(FPartial.end(), Data, Data + Take);
    Data += Take;
    Size -= Take;
    if (FPartial.size() == Bpl) {
      StoreLine(FPartial.data(), FLine++);
      FPartial.clear();
    }
  }
  return true;
}

bool TScanAssembler::EndFrame() {
  if (!FInFrame) return Fail("frame end outside a frame");
  if (!FPartial.empty()) return Fail("the frame ends inside a line");
  if (FLine == 0) return Fail("empty frame");
  if (FHeight > 0 && FLine != FHeight) return Fail("short frame");
  // Fixes the height that any further colour passes must match.
  if (FHeight < 0) FHeight = FLine;
  FInFrame = false;
  if (FFrame.Format < sffRed) {
    FDone = true;
    return true;
  }
  FChannelsSeen |= 1u << (FFrame.Format - sffRed);
  if (FFrame.LastFrame) {
    // 7 means all three colour bits are set.
    if (FChannelsSeen != 7) return Fail("a colour pass is missing");
    FDone = true;
  }
  return true;
}

TBitmap TScanAssembler::TakePicture() {
  TBitmap B;
  if (FDone) {
    B = TBitmap(FWidth, FHeight, pf24bit);
    const size_t Row = size_t(FWidth) * 3;
    for (int Y = 0; Y < FHeight; ++Y) std::memcpy(B.ScanLine(Y), FPixels.data() + size_t(Y) * Row, Row);
  }
  // The reset also runs when no picture was done, so a call in mid-frame abandons that frame.
  FDone = FInFrame = false;
  FWidth = 0;
  FHeight = -1;
  FChannelsSeen = 0;
  FPixels.clear();
  FPartial.clear();
  FLine = 0;
  return B;
}
