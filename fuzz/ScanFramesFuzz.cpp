// The scan frame assembler fed as a device feeds it: frame parameters, then
// the frame's bytes in pieces of any size, frame after frame.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/ScanFrames.h"

namespace {

struct TReader {
  const uint8_t* Data;
  size_t Size;
  template <class T>
  T Take() {
    T V{};
    const size_t N = Size < sizeof V ? Size : sizeof V;
    std::memcpy(&V, Data, N);
    Data += N;
    Size -= N;
    return V;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  TReader R{Data, Size};
  // A small cap keeps each run quick; the checks are the same at any cap.
  TScanAssembler A(int64_t(1) << 20);
  while (R.Size > 0) {
    TScanFrameParams P;
    P.Format = R.Take<uint8_t>() % 6;
    P.LastFrame = R.Take<uint8_t>() & 1;
    P.BytesPerLine = R.Take<int32_t>();
    P.PixelsPerLine = R.Take<int32_t>();
    P.Lines = R.Take<int32_t>();
    P.Depth = R.Take<uint8_t>();
    if (A.BeginFrame(P)) {
      // Pieces of the stated length, as long as bytes are left; a zero length ends the frame.
      while (R.Size > 0) {
        const size_t Piece = R.Take<uint16_t>();
        if (Piece == 0) break;
        const size_t N = Piece < R.Size ? Piece : R.Size;
        const bool Fed = A.Feed(R.Data, N);
        R.Data += N;
        R.Size -= N;
        if (!Fed) break;
      }
      A.EndFrame();
    }
    if (A.Done()) {
      const TBitmap B = A.TakePicture();
      if (B.Width() > 0 && B.Height() > 0) {
        volatile uint8_t Sink = B.ScanLine(B.Height() - 1)[B.Width() * 3 - 1];
        (void)Sink;
      }
    }
  }
  return 0;
}
