#pragma once
// The scrolling, zooming picture view the layered document derives from: one
// picture at a zoom factor with a margin around it, border, drop shadow,
// checkerboard under transparent pictures and a grid. It draws into its own
// screen buffer of the client size; the window hosting it (TImageViewHost)
// copies that buffer to the screen and feeds it size, scrolling and input.
// Scrolling shifts the buffer and draws only the uncovered strips.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/Canvas.h"
#include "platform/Input.h"
#include "platform/Types.h"
#include "raster/resample/ImgZoom.h"

enum TOptimizeMode { omNone, omReduction, omAllways };
enum TDrawStage { dsStart, dsEnd };
enum TImageScrollStage { isStart, isEnd };

class TMyCustomImage;
using TDrawEvent = std::function<void(TMyCustomImage& Sender, TDrawStage Stage)>;
using TImagePaintEvent = std::function<void(TMyCustomImage& Sender, TCanvas& ACanvas)>;
using TImageScrollEvent = std::function<void(TMyCustomImage& Sender, TImageScrollStage Stage)>;
using TImageMouseEvent = std::function<void(TMyCustomImage& Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TImageMouseMoveEvent = std::function<void(TMyCustomImage& Sender, TShiftState Shift, int X, int Y)>;
using TImageNotifyEvent = std::function<void(TMyCustomImage& Sender)>;

// What the view asks of the window showing it.
class TImageViewHost {
 public:
  virtual ~TImageViewHost() = default;
  // The screen should show the buffer anew in R (client coordinates); before
  // copying, the host lets the view draw what is pending (PaintPending).
  virtual void UpdateScreen(const TRect& R) = 0;
  // Scroll ranges or positions changed; the host may answer with SetClientSize.
  virtual void ScrollBarsChanged() = 0;
  virtual void ShowCursor(TCursor Cursor) = 0;
  // The mouse position in client coordinates; false when unknown.
  virtual bool MousePosition(TPoint& P) = 0;
  virtual bool IsShowing() = 0;
};

// A 2N x 2N tile, white with the top-left and bottom-right N x N squares $C3C3C3.
std::unique_ptr<TBitmap> CreateCheckerBitmap(int N);

class TMyCustomImage {
 public:
  TMyCustomImage();
  virtual ~TMyCustomImage();
  TMyCustomImage(const TMyCustomImage&) = delete;
  TMyCustomImage& operator=(const TMyCustomImage&) = delete;

  // --- the window ---
  void SetHost(TImageViewHost* Host) { FHost = Host; }
  TImageViewHost* Host() const { return FHost; }
  int ClientWidth() const { return FClientWidth; }
  int ClientHeight() const { return FClientHeight; }
  TRect ClientRect() const { return TRect(0, 0, FClientWidth, FClientHeight); }
  // The host's viewport changed size: the buffer follows and is drawn anew.
  void SetClientSize(int Width, int Height);
  // The screen buffer (32-bit, the fourth byte 255) and the view's canvas on it.
  TBitmap& ScreenBuffer() { return FBuffer; }
  TCanvas& Canvas() { return FBuffer.Canvas(); }
  // Draws the parts of the buffer that wait for a paint; the host calls it
  // before it copies the buffer to the screen.
  void PaintPending();
  bool HasPendingPaint() const { return !FDirty.IsEmpty(); }
  // Asks for a paint of a client rectangle / the whole client area, and the same at once.
  void Invalidate();
  void InvalidateRect(const TRect& R);
  void Repaint();

  // --- scrolling (positions of the scroll bars, ranges the content size) ---
  int HorzPosition() const { return FHorzPos; }
  int VertPosition() const { return FVertPos; }
  int HorzRange() const { return FHorzRange; }
  int VertRange() const { return FVertRange; }
  // Largest position: range minus client size, 0 when the content fits.
  int HorzMax() const;
  int VertMax() const;
  // The user moved a scroll bar (or the wheel did): the scroll event around
  // the move, the notification and an immediate update.
  void UserScroll(int HorzPos, int VertPos);
  void ScrollBy(int DX, int DY);
  void CenterOnRect(const TRect& R);

  // --- properties ---
  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  double GetZoom() const { return FZoomEngine.Zoom(); }
  void SetZoom(double Z);
  void FitInto(int W, int H);
  void FitToWindow();
  int Marge() const { return FMarge; }
  void SetMarge(int M);
  TCursor DefaultCursor() const { return FDefaultCursor; }
  void SetDefaultCursor(TCursor Value);
  TCursor ImgCursor() const { return FImgCursor; }
  void SetImgCursor(TCursor Value);
  // The cursor shown over the view now.
  TCursor Cursor() const { return FCursor; }
  TOptimizeMode OptimizeMode() const { return FOptimizeMode; }
  void SetOptimizeMode(TOptimizeMode Value);
  TColor BorderColor() const { return FBorderColor; }
  void SetBorderColor(TColor Value);
  int ShadowSize() const { return FShadowSize; }
  // Values outside 0..7 are stored as 0.
  void SetShadowSize(int Value);

  // Drawing always goes through the screen buffer, so this changes nothing seen.
  bool DoubleBuffer = false;
  int GridWidth = 16;
  bool GridAlign = false;
  TColor GridColor = 0xC0C0C0;
  int GridUnit = 0;  // 0 pixels, 1 centimetres, other values inches
  bool ShowGrid = false;
  double ResolutionX = 72.0, ResolutionY = 72.0;
  std::string Comment;
  bool KeyScroll = true;
  // 2 to 256, 16777216 for true colour, -1 not yet known; 0 until set.
  int ColorCount = 0;
  int CheckerSize = 4;

  TDrawEvent OnDraw;
  TImagePaintEvent OnPaint;
  TImageScrollEvent OnScroll;
  TImageMouseEvent OnMouseDown, OnMouseUp;
  TImageMouseMoveEvent OnMouseMove;
  TImageNotifyEvent OnDblClick;

  // The picture shown; call PictureChanged after changing its size.
  TBitmap Picture;
  void PictureChanged();
  TImageZoom& ZoomEngine() { return FZoomEngine; }
  int PaintLock() const { return FPaintLock; }
  bool LayoutPending() const { return FLayoutPending; }
  const TRect& LastPaintRect() const { return FLastPaintRect; }

  // --- geometry ---
  TRect GetImageScreenRect();
  TRect GetVisibleImageRect();
  bool PtInVisibleImage(TPoint P);
  TRect ScreenToImageRect(TRect R);
  TRect ImageToScreenRect(TRect R);
  TPoint ScreenToImagePoint(TPoint P);
  TPoint ImageToScreenPoint(TPoint P);
  void SnapToGrid(TRect& R);
  double GridStep() const;
  void GrowForZoom(TRect& R) const;
  void InvalidateImageRect(TRect R);
  void LockPaint(bool Lock) { FPaintLock += Lock ? 1 : -1; }
  void UpdateCursor();
  void UpdateLayout();
  void PlaceImage();

  // --- overridable ---
  virtual void PrepareBuffer() {}
  virtual void PaintImage();
  virtual void DrawImage(bool WithFrame);
  virtual void DrawWithEvents(bool WithFrame);
  virtual void RepaintScreenRect(TRect R);
  virtual void ImageScrolled(int DX, int DY) { (void)DX, (void)DY; }
  virtual void UpdateCursorAt(int X, int Y);
  // Input from the host (and from overlays through the Dispatch functions).
  virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual void MouseMove(TShiftState Shift, int X, int Y);
  virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual void DblClick();
  // Key is a virtual key code; a handler that consumes it may set it to 0.
  virtual void KeyDown(uint16_t& Key, TShiftState Shift) { (void)Key, (void)Shift; }
  virtual void KeyUp(uint16_t& Key, TShiftState Shift) { (void)Key, (void)Shift; }

  void DrawFrame(TCanvas& C);
  void DrawChecker(TCanvas& C);
  void DrawGrid(TCanvas& C, int OffX, int OffY);
  TPoint GridPoint(double X, double Y);
  void DoPaint(const TRect& R);
  void UpdateScrollPos(bool Notify);

 protected:
  // Shows Cursor over the view at once.
  void ShowCursorNow(TCursor Cursor);

 private:
  void SetScrollPositions(int HorzPos, int VertPos);
  void SetScrollRanges(int Horz, int Vert);
  // Moves the buffer's pixels with the content; the uncovered strips wait for a paint.
  void ShiftBuffer(int DX, int DY);
  void AddDirty(const TRect& R);
  void UpdateNow();

  TImageViewHost* FHost = nullptr;
  TBitmap FBuffer{0, 0, pf32bit};
  int FClientWidth = 0, FClientHeight = 0;
  TRect FDirty;
  TImageZoom FZoomEngine;
  std::unique_ptr<TBitmap> FCheckerTile;
  TColor FColor = clBtnFace;
  int FMarge = 8;
  TCursor FDefaultCursor = crDefault, FImgCursor = crDefault, FCursor = crDefault;
  TOptimizeMode FOptimizeMode = omNone;
  TColor FBorderColor = clNone;
  int FShadowSize = 0;
  int FPaintLock = 0;
  bool FLayoutPending = false;
  int FLastPictureWidth = 0, FLastPictureHeight = 0;
  int FHorzPos = 0, FVertPos = 0, FHorzRange = 0, FVertRange = 0;
  int FLastHorzPos = 0, FLastVertPos = 0;
  TSize FExtent{-1, -1};  // the far corner of the content, relative to the scroll origin
  TRect FLastPaintRect;
};

// Call the control's own handlers; overlays pass their events on with them.
void DispatchMouseMove(TMyCustomImage& Control, TShiftState Shift, int X, int Y);
void DispatchMouseDown(TMyCustomImage& Control, TMouseButton Button, TShiftState Shift, int X, int Y);
