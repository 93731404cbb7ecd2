#pragma once
// A native path file (.qdv) as a picture: the path in black on white, full
// size or shrunk into the thumbnail box (never enlarged).
#include <vector>

#include "document/PathControl.h"
#include "platform/Bitmap.h"
#include "platform/Graphic.h"

constexpr int QdvThumbnailBox = 200;

class TQdvImage : public TGraphic {
 public:
  static constexpr const char* ClassName = "TQdvImage";

  bool ThumbnailMode = false;
  bool Bezier = false;
  bool Closed = false;
  std::vector<TPathVertexData> Vertices;
  // The path's bounds as read, before any fitting.
  int Width = 0;
  int Height = 0;
  TBitmap Bitmap;

  // A wrong signature, fewer than 2 vertices, or a thumbnail of a path one
  // pixel wide or high raises EReadError without text.
  void LoadFromStream(TStream& Stream) override;
  int GetWidth() const override { return Bitmap.Width(); }
  int GetHeight() const override { return Bitmap.Height(); }
  int SourceWidth() const override { return Width; }
  int SourceHeight() const override { return Height; }
  void AssignTo(TBitmap& Dest) const override { Dest.Assign(Bitmap); }
};
