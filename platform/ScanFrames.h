#pragma once
// Builds a 24-bit picture from the frames a scanner sends: one grey or
// red-green-blue frame, or three single-colour frames (three-pass devices),
// with 1-, 8- or 16-bit samples and a line count that may be unknown (hand
// scanners). Every size a device states is checked against the bytes that
// really arrive and against the pixel cap: a bad frame is an error, never a
// read outside the data.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Bitmap.h"

// Frame formats, numbered as the scanner library numbers them.
enum TScanFrameFormat : int { sffGray = 0, sffRGB = 1, sffRed = 2, sffGreen = 3, sffBlue = 4 };

struct TScanFrameParams {
  int Format = sffGray;
  bool LastFrame = true;
  int BytesPerLine = 0;
  int PixelsPerLine = 0;
  int Lines = 0;  // -1: unknown until the frame ends
  int Depth = 8;  // bits per sample: 1, 8 or 16
};

constexpr int ScanMaxSide = 65535;
constexpr int64_t ScanMaxPixels = int64_t(1) << 28;

class TScanAssembler {
 public:
  explicit TScanAssembler(int64_t MaxPixels = ScanMaxPixels) : FMaxPixels(MaxPixels) {}

  // A frame starts; false when its parameters cannot make a picture or do not
  // match the frames before it.
  bool BeginFrame(const TScanFrameParams& Params);
  // Bytes of the current frame; false when more arrive than it can hold.
  bool Feed(const uint8_t* Data, size_t Size);
  // The device said the frame is over; false when it is short or a partial
  // line is left. True with Done() when the picture is whole.
  bool EndFrame();
  bool Done() const { return FDone; }
  // The whole picture (24-bit); empty before Done(). Starts the next picture.
  TBitmap TakePicture();
  // Why the last call failed.
  const std::string& Error() const { return FError; }

 private:
  bool Fail(const std::string& Why);
  void StoreLine(const uint8_t* Line, int Y);

  int64_t FMaxPixels;
  TScanFrameParams FFrame{};
  bool FInFrame = false, FDone = false;
  int FWidth = 0, FHeight = -1;  // of the picture, fixed by its first frame (height -1: unknown)
  unsigned FChannelsSeen = 0;    // bits 0..2: red, green, blue of a three-pass picture
  std::vector<uint8_t> FPixels;  // B, G, R per pixel, rows packed
  std::vector<uint8_t> FPartial; // the bytes of a line not yet whole
  int FLine = 0;                 // lines of the current frame stored
  std::string FError;
};
