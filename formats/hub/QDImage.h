#pragma once
// The header of a native layered file, for the format helpers, the image
// explorer and the properties dialog (the document reads the whole file).
#include <cstdint>
#include <string>

struct TQDProperties {
  int32_t Version = 0;
  int32_t Width = 0;
  int32_t Height = 0;
  double Resolution = 0;  // dots per inch: the stored thousandths / 1000
  std::string Comment;
  int32_t ColorCount = 0;  // -1 when the file stores none
};

class TQDImage {
 public:
  TQDProperties Properties;
  // A wrong signature or version raises EReadError "Invalid data !"; a file
  // that cannot be opened raises the file error.
  void ReadQdiHeader(const std::string& FileName);
};
