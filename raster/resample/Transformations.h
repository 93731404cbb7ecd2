#pragma once
// Point mappings of a source rectangle onto the plane (affine or four-corner
// projective) and the rendering of a picture through them.
//
// Matrices are 3 x 3, row-major, with points as row vectors:
// (x', y', w') = (x, y, 1) x Matrix. Composition appends: Matrix := Matrix x Step.
#include <array>
#include <cstdint>

#include "platform/Bitmap.h"
#include "platform/Types.h"
#include "raster/pixels/BmpData24.h"

using TFloatMatrix = std::array<std::array<double, 3>, 3>;

class TTransformation {
 public:
  virtual ~TTransformation() = default;

  // True and the geometry copied when Source is of the same class.
  virtual bool Assign(const TTransformation& Source) = 0;
  // Computes InverseMatrix; nothing when Prepared.
  virtual void Prepare() = 0;
  virtual void TransformPoint(int X, int Y, double& DstX, double& DstY) const = 0;
  virtual void InverseTransformPoint(int X, int Y, double& SrcX, double& SrcY) const = 0;
  virtual void GetTransformedBounds(TRect& R) const = 0;
  // Top-left, top-right, bottom-right, bottom-left.
  virtual void GetTransformedCorners(TPoint (&P)[4]) const = 0;
  virtual void Translate(int DX, int DY) = 0;

  void SetSourceRect(const TRect& R);
  const TRect& SourceRect() const { return FSourceRect; }
  bool Prepared() const { return FPrepared; }
  // After Prepare: the mapping collapses the plane (its determinant is
  // negligible against its scale) or the source rectangle is empty. Nothing is
  // rendered through such a transformation.
  bool Singular() const { return FSingular; }

  // Translates so that the transformed bounds start at (0, 0).
  void MoveToOrigin();
  // The transformed corners form an axis-parallel rectangle; mirrors and half
  // turns pass too (see KeepsCornerOrder).
  bool IsAxisAligned() const;
  // Axis-aligned with bounds of the source rectangle's size.
  bool IsTranslation() const;

  TFloatMatrix Matrix{};         // forward
  TFloatMatrix InverseMatrix{};  // valid while Prepared

 protected:
  // Inverts Matrix into InverseMatrix (identity and Singular when it collapses).
  void InvertMatrix();

  TRect FSourceRect;
  bool FPrepared = false;
  bool FSingular = false;
};

// The transformed top-left corner stays left of top-right and above bottom-left:
// no mirror, no half turn. Only then may a fast path copy the source rectangle
// scaled instead of sampling it.
bool KeepsCornerOrder(const TTransformation& T);

class TAffineTransformation : public TTransformation {
 public:
  TAffineTransformation();

  bool Assign(const TTransformation& Source) override;  // copies Matrix only
  void Prepare() override;
  void TransformPoint(int X, int Y, double& DstX, double& DstY) const override;
  void InverseTransformPoint(int X, int Y, double& SrcX, double& SrcY) const override;
  void GetTransformedBounds(TRect& R) const override;
  void GetTransformedCorners(TPoint (&P)[4]) const override;
  void Translate(int DX, int DY) override;

  void Clear();
  void TranslateF(double DX, double DY);
  // Angle in degrees; positive turns anticlockwise as seen (y down), about (CX, CY).
  void Rotate(double CX, double CY, double Angle);
  void Scale(double SX, double SY);
  // x' = x + FX y, y' = FY x + y.
  void Skew(double FX, double FY);

 private:
  void Append(const TFloatMatrix& Step);
};

class TProjectiveTransformation : public TTransformation {
 public:
  TProjectiveTransformation();

  bool Assign(const TTransformation& Source) override;  // copies the corners
  // A quadrilateral that is not clockwise with every corner turning by at least
  // 0.2 radian is first replaced by its bounding rectangle (the corners change).
  void Prepare() override;
  // A zero homogeneous weight gives (-9999, -9999).
  void TransformPoint(int X, int Y, double& DstX, double& DstY) const override;
  void InverseTransformPoint(int X, int Y, double& SrcX, double& SrcY) const override;
  void GetTransformedBounds(TRect& R) const override;
  void GetTransformedCorners(TPoint (&P)[4]) const override;
  void Translate(int DX, int DY) override;

  void SetTopLeft(TPoint P) { SetCorner(0, P); }
  void SetTopRight(TPoint P) { SetCorner(1, P); }
  void SetBottomRight(TPoint P) { SetCorner(2, P); }
  void SetBottomLeft(TPoint P) { SetCorner(3, P); }
  TPoint GetTopLeft() const { return {CornerX[0], CornerY[0]}; }
  TPoint GetTopRight() const { return {CornerX[1], CornerY[1]}; }
  TPoint GetBottomRight() const { return {CornerX[2], CornerY[2]}; }
  TPoint GetBottomLeft() const { return {CornerX[3], CornerY[3]}; }
  // Reversed: the quadrilateral is mapped back onto the rectangle (perspective correction).
  void SetReversed(bool Value);
  bool Reversed() const { return FReversed; }

  int32_t CornerX[4] = {};
  int32_t CornerY[4] = {};

 private:
  void SetCorner(int I, TPoint P);
  bool IsValidQuad() const;
  void ResetToBounds();

  bool FReversed = false;
};

// Renders the image of the transformation's source rectangle of Source into
// Target (which keeps its size) by inverse mapping at pixel centres with the
// sampling mode (0 nearest, 1 bilinear, 2 bicubic, 3 Mitchell, 4 Lagrange).
// Target pixels whose source point lies outside the sampling range stay; samples
// that reach past the source blend with what Target shows.
void TransformBitmap(const TBitmap& Source, TBitmap& Target, TTransformation& Transformation, TSamplingMode SamplingMode);
