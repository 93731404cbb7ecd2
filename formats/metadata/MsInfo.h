#pragma once
// Camera maker notes: the EXIF MakerNote of Nikon, Olympus, Casio, Fuji,
// Canon, Seiko, Sanyo and Minolta cameras decoded with the maker's tag table
// into entries of the parent's tag list and lines of its maker-note text.
#include <cstdint>
#include <string>

class TImageInfo;

class TmsInfo {
 public:
  // The note is the parent's MakerNote, found at its MakerNotePos.
  TmsInfo(bool isTiff, TImageInfo& parent);
  // True when the maker is known and its note was read.
  bool DecodeMakerNote();

  std::string MakerName;  // the camera make, once the maker is known

 private:
  bool FIsTiff;
  TImageInfo& FParent;
  uint64_t FPosition;
};
