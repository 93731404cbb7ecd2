#pragma once
// The picture-class model of the toolkit: every picture format is a class
// derived from TGraphic that loads itself from a stream and can hand its
// picture over as a bitmap. A class reference (TGraphicClass) stands for the
// class itself, so registries can map file extensions to classes and create a
// fresh picture object of the right kind for each file.
#include <memory>
#include <string>

class TBitmap;
class TStream;

// The common base of pictures and documents: what load and save events carry,
// told apart by their class (dynamic_cast).
class TPersistent {
 public:
  TPersistent() = default;
  virtual ~TPersistent() = default;
  TPersistent(const TPersistent&) = delete;
  TPersistent& operator=(const TPersistent&) = delete;
};

class TGraphic : public TPersistent {
 public:
  // Replaces the picture by the one that starts at the stream's position;
  // raises the class's error on data it cannot read.
  virtual void LoadFromStream(TStream& stream) = 0;
  // The base raises EInvalidGraphicOperation: most classes only read.
  virtual void SaveToStream(TStream& stream);
  // Open the file and load from / save to it; saving goes through a
  // temporary file renamed over the target when complete.
  virtual void LoadFromFile(const std::string& fileName);
  virtual void SaveToFile(const std::string& fileName);

  virtual int GetWidth() const = 0;
  virtual int GetHeight() const = 0;
  virtual bool GetEmpty() const { return GetWidth() <= 0 || GetHeight() <= 0; }
  // The size the file states, which a reduced preview may not have.
  virtual int SourceWidth() const { return GetWidth(); }
  virtual int SourceHeight() const { return GetHeight(); }

  // The picture as a bitmap at the depth the class delivers.
  virtual void AssignTo(TBitmap& dest) const = 0;
  // As AssignTo, for a reader about to go: a class that can hands its pixels
  // over instead of copying them and is left empty.
  virtual void MoveTo(TBitmap& dest) { AssignTo(dest); }
  // Takes a bitmap as the picture to write; the base raises EInvalidGraphicOperation.
  virtual void Assign(const TBitmap& source);

  // Set before loading: decode a reduced preview where the format offers one
  // (quiet opens for thumbnails); classes without one ignore it.
  bool PreviewMode = false;
};

// A class reference: the class's name and how to make an empty object of it.
struct TGraphicClassInfo {
  std::string ClassName;
  std::unique_ptr<TGraphic> (*Creator)(const TGraphicClassInfo& info);
  std::unique_ptr<TGraphic> Create() const { return Creator(*this); }
};
using TGraphicClass = const TGraphicClassInfo*;

// The class reference of T, one per class in the program; T names itself
// with a static member ClassName.
template <class T>
TGraphicClass GraphicClassOf() {
  static const TGraphicClassInfo info{
      T::ClassName, [](const TGraphicClassInfo&) -> std::unique_ptr<TGraphic> { return std::make_unique<T>(); }};
  return &info;
}
