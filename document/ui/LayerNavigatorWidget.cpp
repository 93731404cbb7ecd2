/*
 * Shows a document's layers as a scrolling column of rows and turns clicks, drags and the list
 * menu into selection and reordering. Layer 0 is the bottom of the stack, while rows count from
 * the top, so geometry, painting and hit testing convert with Count - 1 - Index. FThumbnails is a
 * cache indexed by layer; the model's calls edit it or mark it stale through FNeedsRebuild, and
 * the next paintEvent rebuilds it. The thumbnail sizes must be computed before the rows are laid
 * out, because RowHeight depends on them.
 */
#include "document/ui/LayerNavigatorWidget.h"

#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <algorithm>

#include "document/MyCustomImage.h"
#include "platform/Clock.h"
#include "platform/Numerics.h"
#include "platform/qt/QtBitmap.h"
#include "platform/qt/QtCursors.h"
#include "raster/composite/LayerDraw24.h"
#include "raster/effects/GreyMasks24.h"
#include "raster/effects/Shadows24.h"
#include "raster/kernels/Filtres24.h"
#include "raster/pixels/ColorUtils.h"
#include "raster/resample/Resize24.h"
#include "widgets/Decorations.h"
#include "widgets/FoncUtils.h"
#include "widgets/MenuDrawing.h"
#include "widgets/PrevNextButton.h"

namespace {

constexpr TResizeQuality Bilinear = 1;
constexpr TResizeQuality Bicubic = 2;
constexpr uint64_t MenuReopenDelay = 300;  // milliseconds

void FillRect(TCanvas& C, const TRect& R, TColor Color) {
  C.Brush = TBrush{ColorToRGB(Color), bsSolid, nullptr};
  C.FillRect(R);
}

// Grows inward: R is the outer edge, and each further ring lies one pixel inside the last.
void FrameRect(TCanvas& C, TRect R, TColor Color, int Width) {
  for (int i = 0; i < Width; ++i) {
    C.Brush = TBrush{ColorToRGB(Color), bsSolid, nullptr};
    C.FrameRect(R);
    InflateRect(R, -1, -1);
  }
}

// The program-wide marks of locked, hidden, text and settings layers.
struct TMarks {
  TBitmap Lock{16, 16}, Hide{16, 16}, Text{32, 28}, Params{32, 28};
  std::unique_ptr<TBitmap> Checker = CreateCheckerBitmap(4);

  TMarks() {
    Lock.FillColor(clWhite);
    TCanvas L(Lock);
    L.Pen = TPen{0x404040, 2, psSolid, pmCopy};
    L.Brush.Style = bsClear;
    L.RoundRect(4, 1, 12, 11, 6, 6);
    FillRect(L, TRect(2, 7, 14, 15), 0x2090D0);
    FrameRect(L, TRect(2, 7, 14, 15), 0x204060, 1);
    FillRect(L, TRect(7, 9, 9, 13), 0x204060);

    Hide.FillColor(clWhite);
    TCanvas H(Hide);
    H.Pen = TPen{0x000000, 1, psSolid, pmCopy};
    H.Brush.Style = bsClear;
    H.Ellipse(1, 4, 15, 12);
    FillRect(H, TRect(6, 6, 10, 10), 0x000000);
    H.Pen = TPen{0x0000D0, 2, psSolid, pmCopy};
    H.MoveTo(2, 14);
    H.LineTo(14, 2);

    Text.FillColor(clWhite);
    TCanvas T(Text);
    FrameRect(T, TRect(0, 0, 32, 28), 0x808080, 1);
    FillRect(T, TRect(7, 5, 25, 9), 0x303030);
    FillRect(T, TRect(14, 9, 18, 23), 0x303030);

    Params.FillColor(clWhite);
    TCanvas P(Params);
    FrameRect(P, TRect(0, 0, 32, 28), 0x808080, 1);
    FillRect(P, TRect(5, 5, 28, 23), 0xE0E0E0);
    FrameRect(P, TRect(4, 4, 29, 24), 0x303030, 1);
  }
};

const TMarks& Marks() {
  static const TMarks M;
  return M;
}

// Keeps tiny layers visible: 5 pixels at scale 20 give 0.25, which rounds to 0 and is raised to 1.
int RoundAtLeast1(double V) { return std::max<int>(1, int(Round(V))); }

}  // namespace

TLayerNavigatorWidget::TLayerNavigatorWidget(TLayerNavigator& Navigator, QWidget* Parent)
    : QWidget(Parent), Navigator(Navigator) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(false);
  FUp = new TPrevNextButton(this, "");
  FUp->SetStyle(stUp);
  FUp->SetClickMode(cmMulti);
  FUp->OnClick = [this] { ScrollRows(-1); };
  FDown = new TPrevNextButton(this, "");
  FDown->SetStyle(stDown);
  FDown->SetClickMode(cmMulti);
  FDown->OnClick = [this] { ScrollRows(1); };
  FList = new TPrevNextButton(this, "");
  FList->SetStyle(stRight);
  FList->SetClickMode(cmUp);
  FList->OnClick = [this] { ShowLayerMenu(); };
  FUp->hide();
  FDown->hide();
  FList->hide();
  Navigator.View = this;
  // The parameter hides the member of the same name, hence this->Navigator inside the callback.
  Navigator.Document.OnLayerPicked = [this](TMyImageLayered&, TLayerItem*) {
    this->Navigator.SyncActiveLayer();
    ScrollToActive();
  };
}

TLayerNavigatorWidget::~TLayerNavigatorWidget() {
  if (Navigator.View == this) Navigator.View = nullptr;
  // The callback captures this widget, so it must not outlive it.
  Navigator.Document.OnLayerPicked = nullptr;
}

void TLayerNavigatorWidget::SetBorderStyle(TBorderStyle Value) {
  if (Value == FBorderStyle) return;
  FBorderStyle = Value;
  update();
}

void TLayerNavigatorWidget::SetShowText(bool Value) {
  if (Value == FShowText) return;
  FShowText = Value;
  RefreshLayers(false);
}

void TLayerNavigatorWidget::SetShowThumb(bool Value) {
  if (Value == FShowThumb) return;
  FShowThumb = Value;
  RefreshLayers(false);
}

void TLayerNavigatorWidget::SetShowNumbers(bool Value) {
  if (Value == FShowNumbers) return;
  FShowNumbers = Value;
  // Numbers are appended to the names in paintEvent; the cached thumbnails do not contain them.
  update();
}

void TLayerNavigatorWidget::SetUseFilmBorder(bool Value) {
  if (Value == FUseFilmBorder) return;
  FUseFilmBorder = Value;
  if (FUseFilmBorder)
    RebuildFilmTile();
  else
    FFilmTile = TBitmap();
  update();
}

void TLayerNavigatorWidget::SetColor(TColor Value) {
  FColor = Value;
  // The tile has FColor baked into its pixels.
  if (FUseFilmBorder) RebuildFilmTile();
  update();
}

// --- geometry ---

int TLayerNavigatorWidget::RowHeight() const {
  if (!FShowThumb) return Marks().Hide.Height() + 2 * Margin + 1;
  int H = FListHeight + ShadowSize + 2 * Margin + 2;
  if (FShowText) H += fontMetrics().height();
  return std::max(1, H);
}

// isVisible is also false while the widget itself is hidden, so the band then counts as zero.
int TLayerNavigatorWidget::ButtonBandHeight() const { return FList->isVisible() ? FList->height() : 0; }

int TLayerNavigatorWidget::VisibleRows() const {
  // Counts whole rows: 250 free pixels and rows of 60 give 4. At least 1 is reported, even when
  // the space is too small for a row.
  return std::max(1, (height() - TopMargin - ButtonBandHeight()) / RowHeight());
}

int TLayerNavigatorWidget::LastVisibleRow() const {
  // With no layers this is -1, so the loop in PaintRows does not run.
  return std::min(FFirstVisible + VisibleRows() - 1, Navigator.Document.Layers.GetCount() - 1);
}

TRect TLayerNavigatorWidget::RowRect(int Index) const {
  const int Count = Navigator.Document.Layers.GetCount();
  // With 5 layers and FFirstVisible 1, layer 3 gets row 0 and layer 0 row 3; layer 4 gets row -1
  // and a rectangle above the visible rows.
  const int Row = Count - 1 - Index - FFirstVisible;
  const int Top = TopMargin + Row * RowHeight();
  return TRect(FilmWidth(), Top, width() - FilmWidth(), Top + RowHeight());
}

int TLayerNavigatorWidget::RowAt(int X, int Y) const {
  const int Count = Navigator.Document.Layers.GetCount();
  // Inverse of RowRect, giving -1 for the top margin, the button band and the blank space below
  // the last row. With 5 layers and FFirstVisible 1, a point in the second row shown is row 2,
  // which is layer 2.
  if (X < 0 || X >= width() || Y < TopMargin || Y >= height() - ButtonBandHeight()) return -1;
  const int Row = (Y - TopMargin) / RowHeight() + FFirstVisible;
  if (Row > LastVisibleRow()) return -1;
  const int Index = Count - 1 - Row;
  return Index >= 0 && Index < Count ? Index : -1;
}

int TLayerNavigatorWidget::GetContentHeight() const {
  // The bevels of this control are a right edge at most: no top or bottom edge.
  return Navigator.Document.Layers.GetCount() * RowHeight() + TopMargin;
}

void TLayerNavigatorWidget::ComputeThumbSizes(const TBitmap& Picture) {
  if (!FShowThumb) {
    FListWidth = FListHeight = FThumbWidth = FThumbHeight = 1;
    FScale = 1;
    return;
  }
  FListWidth = std::max(7, width() - 2 * Margin - ShadowSize - 2 * FilmWidth() - 2);
  FListHeight = std::max(7, FListWidth * 3 / 4);
  const int W = std::max(1, Picture.Width()), H = std::max(1, Picture.Height());
  // Fits the picture by width first, and by height if that comes out too tall. For a cell of
  // 100x75, an 801x401 picture gives width 94, scale 800 / 94 = 8.51 and height 47, which fits in
  // 69. An 801x801 one would be 94 high, so it is redone with height 69, scale 11.59 and width 69.
  bool ByHeight = W < H;
  if (!ByHeight) {
    FThumbWidth = FListWidth - 6;
    FScale = double(W - 1) / FThumbWidth;
    // A 1x1 picture has scale 0 here; the test for H == 1 avoids dividing by it.
    FThumbHeight = H == 1 ? 1 : RoundAtLeast1(H / FScale);
    if (FThumbHeight > FListHeight - 6) ByHeight = true;
  }
  if (ByHeight) {
    FThumbHeight = FListHeight - 6;
    FScale = double(H - 1) / FThumbHeight;
    FThumbWidth = W == 1 ? 1 : RoundAtLeast1(W / FScale);
  }
  // Small pictures are not enlarged: one of 41x31 keeps its size at scale 1.
  if (FScale < 1) {
    FScale = 1;
    FThumbWidth = W;
    FThumbHeight = H;
  }
}

TBitmap TLayerNavigatorWidget::DrawThumbnail(int Index) const {
  TBitmap Out(FListWidth, FListHeight);
  Out.FillColor(clWhite);
  // The blank cell keeps one cache entry per layer when thumbnails are off.
  if (!FShowThumb || Index < 0 || Index >= Navigator.Document.Layers.GetCount()) return Out;
  const TLayerItem& L = Navigator.Document.Layers.GetItem(Index);
  TCanvas C(Out);
  const TMarks& M = Marks();
  if (L.Kind == lkText || L.Kind == lkAdjustment || L.Kind == lkColorFill) {
    TBitmap Mark = L.Kind == lkText ? M.Text : M.Params;
    if (L.Kind == lkColorFill) {
      TCanvas MC(Mark);
      FillRect(MC, TRect(5, 5, 28, 23), L.FillColor);
    }
    C.Draw((FListWidth - Mark.Width()) / 2, (FListHeight - Mark.Height()) / 2, Mark);
  } else {
    // Layers share the scale found from one picture, so their sizes and offsets stay in
    // proportion. At scale 8, a 200x80 layer at (40, -16) becomes 25x10 at (5, -2); what falls
    // beyond the thumbnail is not shown.
    const int W = RoundAtLeast1(L.Image.Width() / FScale), H = RoundAtLeast1(L.Image.Height() / FScale);
    const int X = int(Round(L.Position.X / FScale)), Y = int(Round(L.Position.Y / FScale));
    TBitmap Image, Mask;
    if (!L.Image.Empty()) ResizeBitmapTo(W, H, Bicubic, Image, L.Image);
    if (!L.Mask.Empty()) {
      ResizeBitmapTo(W, H, Bilinear, Mask, L.Mask);
    } else if (L.Image.Transparent() && !L.Image.Empty()) {
      // A layer without a mask but with a transparent colour gets a mask made from that colour at
      // full size, then reduced to W x H like the image.
      TBitmap Key;
      const TRect All(0, 0, L.Image.Width(), L.Image.Height());
      MaskFromColor(L.Image, Key, L.Image.TransparentColor() & 0xFFFFFF, 0, true, All);
      GrowShrinkMask(Key, -1, All);
      ResizeBitmapTo(W, H, Bilinear, Mask, Key);
    }
    TBitmap Thumb(FThumbWidth, FThumbHeight);
    Thumb.FillColor(clWhite);
    TCanvas TC(Thumb);
    TileBitmap(TC, TRect(0, 0, FThumbWidth, FThumbHeight), *M.Checker);
    if (!Image.Empty())
      DrawLayerNormal(Image, Thumb, X, Y, TRect(0, 0, FThumbWidth, FThumbHeight), L.Opacity,
                      Mask.Empty() ? nullptr : &Mask);
    const int TX = (FListWidth - FThumbWidth) / 2, TY = (FListHeight - FThumbHeight) / 2;
    C.Draw(TX, TY, Thumb);
    FrameRect(C, TRect(TX - 1, TY - 1, TX + FThumbWidth + 1, TY + FThumbHeight + 1), 0xC0C0C0, 1);
  }
  // Drawn last, so the marks lie over the picture. A 16-pixel mark placed 22 from the edge leaves
  // a gap of 6.
  if (L.Locked) C.Draw(FListWidth - 22, FListHeight - 22, M.Lock);
  if (!L.Visible) C.Draw(4, FListHeight - 22, M.Hide);
  return Out;
}

void TLayerNavigatorWidget::RebuildFilmTile() {
  // One period of the film strip: the sides and rows 4 to 9 take FColor, leaving openings 8 wide
  // and 4 high at top and bottom. Stacked tiles join these into holes of 8x8.
  FFilmTile = TBitmap(14, 14);
  FFilmTile.FillColor(ColorToRGB(ParentColor));
  TCanvas C(FFilmTile);
  FillRect(C, TRect(0, 0, 3, 14), FColor);
  FillRect(C, TRect(11, 0, 14, 14), FColor);
  FillRect(C, TRect(0, 4, 14, 10), FColor);
  const TColor Edge = MixColors(ColorToRGB(FColor), clWhite, 12);
  FillRect(C, TRect(0, 0, 1, 14), Edge);
  FillRect(C, TRect(13, 0, 14, 14), Edge);
  KernelBlur3x3(FFilmTile, 69, true, TRect(0, 0, 14, 14));
}

// --- the view of the model ---

void TLayerNavigatorWidget::ClearThumbnails() {
  FThumbnails.clear();
  update();
}

void TLayerNavigatorWidget::InsertThumbnail(int Index) {
  // The layer must already be in the document at Index. An index outside the cache's insertion
  // range or the document leads to a full rebuild at the next paint.
  if (Index < 0 || Index > int(FThumbnails.size()) || Index >= Navigator.Document.Layers.GetCount()) {
    RefreshLayers(false);
    return;
  }
  // With an empty cache, the new layer's image sets the sizes that later thumbnails use.
  if (FThumbnails.empty()) ComputeThumbSizes(Navigator.Document.Layers.GetItem(Index).Image);
  FThumbnails.insert(FThumbnails.begin() + Index, DrawThumbnail(Index));
  update();
}

void TLayerNavigatorWidget::DeleteThumbnail(int Index) {
  if (Index >= 0 && Index < int(FThumbnails.size())) FThumbnails.erase(FThumbnails.begin() + Index);
  update();
}

void TLayerNavigatorWidget::MoveThumbnail(int From, int To) {
  const int N = int(FThumbnails.size());
  if (From < 0 || From >= N || To < 0 || To >= N || From == To) return;
  TBitmap Moved = std::move(FThumbnails[From]);
  FThumbnails.erase(FThumbnails.begin() + From);
  // To is the position after the removal: moving 0 to 2 in A B C D gives B C A D.
  FThumbnails.insert(FThumbnails.begin() + To, std::move(Moved));
}

void TLayerNavigatorWidget::UpdateThumbnail(int Index) {
  if (FShowThumb && Index >= 0 && Index < int(FThumbnails.size()) &&
      Index < Navigator.Document.Layers.GetCount())
    FThumbnails[Index] = DrawThumbnail(Index);
  // Repaints even without a new thumbnail, since names, and in rows without thumbnails the marks,
  // are read from the layer at paint time.
  update();
}

void TLayerNavigatorWidget::RefreshLayers(bool Now) {
  // Without Now the work waits for paintEvent, so several changes in a row cost one rebuild.
  FNeedsRebuild = true;
  if (Now) RebuildNow();
  update();
}

void TLayerNavigatorWidget::RebuildNow() {
  // Cleared first, so that a RefreshLayers call made from OnSelectLayer below is kept for the next
  // paint.
  FNeedsRebuild = false;
  FThumbnails.clear();
  TMyImageLayered& Doc = Navigator.Document;
  const int Count = Doc.Layers.GetCount();
  if (Count > 0) {
    // Layer 0's image sets the scale for the whole list.
    ComputeThumbSizes(Doc.Layers.GetItem(0).Image);
    for (int i = 0; i < Count; ++i) FThumbnails.push_back(DrawThumbnail(i));
  }
  Navigator.ActiveIndex = Doc.ActiveIndex;
  LayoutButtons();
  if (Navigator.OnSelectLayer) Navigator.OnSelectLayer(Navigator);
}

void TLayerNavigatorWidget::Repaint() { update(); }

void TLayerNavigatorWidget::ScrollToActive() {
  const int Count = Navigator.Document.Layers.GetCount();
  const int Active = Navigator.ActiveIndex;
  if (Active < 0 || Active >= Count) return;
  const int Row = Count - 1 - Active;
  if (Row >= FFirstVisible && Row <= FFirstVisible + VisibleRows() - 1) return;
  // Makes the active row the last one shown, or starts at 0 if it is near the top. With 10 layers
  // and 4 rows, layer 2 is row 7, so rows 4 to 7 appear.
  FFirstVisible = std::max(0, Row - VisibleRows() + 1);
  LayoutButtons();
  update();
}

void TLayerNavigatorWidget::LayoutButtons() {
  const int Count = Navigator.Document.Layers.GetCount();
  // Compared with the full height, as the button band is needed only when the rows overflow it.
  if (TopMargin + Count * RowHeight() <= height()) {
    FUp->hide();
    FDown->hide();
    FList->hide();
    FFirstVisible = 0;
    update();
    return;
  }
  const int H = std::max(8, style()->pixelMetric(QStyle::PM_ScrollBarExtent));
  const int Top = height() - H;
  const int ListLeft = width() - FilmWidth() - (H + 3);
  FList->setGeometry(ListLeft, Top, H + 3, H);
  // An odd pixel goes to FDown: width 120, no film and H 16 put FList at 101, so FUp gets 50 and
  // FDown 51.
  const int UpWidth = (ListLeft - FilmWidth()) / 2;
  FUp->setGeometry(FilmWidth(), Top, UpWidth, H);
  FDown->setGeometry(FilmWidth() + UpWidth, Top, ListLeft - FilmWidth() - UpWidth, H);
  FUp->show();
  FDown->show();
  FList->show();
  // Must follow FList->show(): VisibleRows subtracts the button band, which is 0 while FList is
  // hidden.
  FFirstVisible = std::max(0, std::min(FFirstVisible, Count - VisibleRows()));
  FUp->setEnabled(FFirstVisible > 0);
  FDown->setEnabled(LastVisibleRow() < Count - 1);
  FList->setEnabled(true);
  update();
}

void TLayerNavigatorWidget::ScrollRows(int Delta) {
  const int Count = Navigator.Document.Layers.GetCount();
  const int Next = std::max(0, std::min(FFirstVisible + Delta, Count - VisibleRows()));
  if (Next == FFirstVisible) return;
  FFirstVisible = Next;
  LayoutButtons();
}

// --- painting ---

void TLayerNavigatorWidget::PaintRows(TBitmap& Buffer, std::vector<std::pair<TRect, int>>& Texts) {
  TMyImageLayered& Doc = Navigator.Document;
  const int Count = Doc.Layers.GetCount();
  TCanvas C(Buffer);
  const TMarks& M = Marks();
  const bool Framed = Count >= 2;
  for (int Row = FFirstVisible; Row <= LastVisibleRow(); ++Row) {
    const int Index = Count - 1 - Row;
    const TRect R = RowRect(Index);
    // VisibleRows reports at least one row, which may not fit; a row starting inside the button
    // band is left out.
    if (R.Top >= Buffer.Height() - ButtonBandHeight()) break;
    const TLayerItem& L = Doc.Layers.GetItem(Index);
    const bool Active = Framed && Index == Navigator.ActiveIndex;
    if (FShowThumb) {
      const int X = R.Left + Margin + 1, Y = R.Top + Margin + 1;
      const TRect T(X, Y, X + FListWidth, Y + FListHeight);
      if (Index < int(FThumbnails.size())) C.Draw(X, Y, FThumbnails[Index]);
      if (Active) {
        TRect F = T;
        InflateRect(F, 2, 2);
        // Growing by 2 and drawing 2 inward fills the ring around the thumbnail without covering
        // it.
        FrameRect(C, F, DragColor, 2);
      } else {
        DrawCanvasShadow(C, T, ShadowSize, 70, ColorToRGB(FColor), true, false);
        TRect F = T;
        InflateRect(F, 1, 1);
        if (FUseFilmBorder)
          Frame3D(C, F, ColorToRGB(FColor), ColorToRGB(FColor), 1);
        else
          Frame3D(C, F, 0xCDCDCD, 0x575757, 1);
      }
      // Names are only collected here; paintEvent writes them with QPainter once the buffer is on
      // the widget.
      if (FShowText) Texts.emplace_back(TRect(R.Left, T.Bottom + ShadowSize + 1, R.Right, R.Bottom), Index);
    } else {
      const TColor Toward = FUseFilmBorder ? clWhite : clBlack;
      DrawGradientBar(C, TRect(R.Left, R.Top + 1, R.Right, R.Bottom - 1), MixColors(ColorToRGB(FColor), Toward, 33),
                      ColorToRGB(FColor), true);
      int X = R.Left + Margin;
      const int Y = R.Top + Margin;
      if (!L.Visible) {
        C.Draw(X, Y, M.Hide);
        X += M.Hide.Width() + 2;
      }
      if (L.Locked) {
        C.Draw(X, Y, M.Lock);
        X += M.Lock.Width() + 2;
      }
      Texts.emplace_back(TRect(X, R.Top, R.Right - Margin, R.Bottom), Index);
      if (Active) FrameRect(C, R, DragColor, 2);
    }
  }
}

void TLayerNavigatorWidget::DrawDropMarker(TBitmap& Buffer) {
  if (FDragState != 2 || FDragTo == FDragFrom || FDragTo < 0) return;
  TCanvas C(Buffer);
  const TRect R = RowRect(FDragTo);
  // A lower layer index is further down the list. In MoveThumbnail's order, layer 4 dropped on 2
  // takes index 2 and pushes the old one up, so it ends below that row and the marker goes near
  // its bottom; layer 2 dropped on 4 ends above, with the marker at the top.
  const bool Down = FDragTo < FDragFrom;
  int Y;
  if (FShowThumb)
    Y = Down ? R.Top + Margin + 1 + FListHeight + 2 : R.Top + Margin - 3;
  else
    Y = Down ? R.Bottom - 2 : R.Top;
  const int L = R.Left + Margin, Rt = R.Right - Margin;
  FillRect(C, TRect(L, Y, Rt, Y + 2), DragColor);
  FillRect(C, TRect(L, Y - 1, L + 2, Y + 3), DragColor);
  FillRect(C, TRect(Rt - 2, Y - 1, Rt, Y + 3), DragColor);
}

void TLayerNavigatorWidget::paintEvent(QPaintEvent*) {
  // Comes before anything uses the geometry, since the rebuild may change the thumbnail sizes and
  // the first visible row.
  if (FNeedsRebuild) RebuildNow();
  if (width() <= 0 || height() <= 0) return;
  TBitmap Buffer(width(), height());
  TCanvas C(Buffer);
  FillRect(C, TRect(0, 0, width(), height()), FColor);
  std::vector<std::pair<TRect, int>> Texts;
  PaintRows(Buffer, Texts);
  const int Band = ButtonBandHeight();
  if (Band > 0)
    FillRect(C, TRect(0, height() - Band, width(), height()),
             FlatLook ? MixColors(ColorToRGB(clBtnFace), clWhite, 47) : FColor);
  if (FUseFilmBorder && !FFilmTile.Empty()) {
    TileBitmap(C, TRect(0, 0, 14, height() - Band), FFilmTile);
    TileBitmap(C, TRect(width() - 14, 0, width(), height() - Band), FFilmTile);
  }
  if (BevelRight) {
    FillRect(C, TRect(width() - 2, 0, width() - 1, height()), clBtnShadow);
    FillRect(C, TRect(width() - 1, 0, width(), height()), clBtnHighlight);
  }
  if (FBorderStyle == bsSingle) FrameRect(C, TRect(0, 0, width(), height()), clBtnShadow, 1);
  DrawDropMarker(Buffer);

  QPainter P(this);
  P.drawImage(0, 0, BitmapImageView(static_cast<const TBitmap&>(Buffer)));
  P.setPen(QColor(GetRValue(ColorToRGB(FontColor)), GetGValue(ColorToRGB(FontColor)), GetBValue(ColorToRGB(FontColor))));
  const int Count = Navigator.Document.Layers.GetCount();
  for (const auto& [R, Index] : Texts) {
    std::string Name = Navigator.Document.Layers.GetItem(Index).GetDisplayName();
    if (FShowNumbers && Index > 0) Name += " (" + std::to_string(Index) + ")";
    QFont F = font();
    F.setUnderline(FShowThumb && Count >= 2 && Index == Navigator.ActiveIndex);
    P.setFont(F);
    const QRect QR(R.Left, R.Top, R.Width(), R.Height());
    const int Flags = (FShowThumb ? Qt::AlignHCenter | Qt::AlignTop : Qt::AlignLeft | Qt::AlignVCenter);
    P.drawText(QR, Flags, P.fontMetrics().elidedText(QString::fromStdString(Name), Qt::ElideRight, QR.width()));
  }
}

void TLayerNavigatorWidget::resizeEvent(QResizeEvent* Event) {
  // Thumbnail sizes derive from the width, not the height; a change of height just lays the
  // buttons out again.
  if (FShowThumb && Event->oldSize().width() != width()) FNeedsRebuild = true;
  LayoutButtons();
}

// --- the mouse ---

int TLayerNavigatorWidget::PressRow(QPoint P) {
  // Runs for presses outside the rows too, and a press with any button selects the row's layer.
  if (OnMouseDown) OnMouseDown();
  const int Index = RowAt(P.x(), P.y());
  if (Index >= 0 && Index != Navigator.ActiveIndex) {
    Navigator.Document.SetActiveIndex(Index);
    Navigator.SyncActiveLayer();
  }
  return Index;
}

void TLayerNavigatorWidget::mousePressEvent(QMouseEvent* Event) {
  if (FDragState == 2) {
    unsetCursor();
    update();
  }
  FDragState = 0;
  const QPoint P = Event->position().toPoint();
  const int Index = PressRow(P);
  // Layer 0 does not move, and with two layers the other one has no place to go, so a drag needs
  // at least three.
  if (Event->button() == Qt::LeftButton && Index > 0 && Navigator.Document.Layers.GetCount() >= 3) {
    FDragState = 1;
    FPressPoint = P;
  }
  QWidget::mousePressEvent(Event);
}

void TLayerNavigatorWidget::mouseDoubleClickEvent(QMouseEvent* Event) {
  // The second press of a double click arms no drag.
  FDragState = 0;
  const int Index = PressRow(Event->position().toPoint());
  if (Event->button() == Qt::LeftButton && OnDblClick) OnDblClick(Index);
}

void TLayerNavigatorWidget::SetTarget(int Target) {
  // Off the list or over layer 0 the target returns to the drag's source, so a drop there moves
  // nothing.
  if (Target < 0 || Target == 0) Target = FDragFrom;
  if (Target == FDragTo) return;
  FDragTo = Target;
  update();
}

void TLayerNavigatorWidget::mouseMoveEvent(QMouseEvent* Event) {
  const QPoint P = Event->position().toPoint();
  if (FDragState == 1) {
    // Up to 3 pixels of movement still count as a click; 4 along either axis start the drag.
    if (std::abs(P.x() - FPressPoint.x()) > 3 || std::abs(P.y() - FPressPoint.y()) > 3) {
      FDragState = 2;
      FDragFrom = FDragTo = RowAt(P.x(), P.y());
    }
  }
  if (FDragState == 2) {
    setCursor(ToQCursor(rect().contains(P) ? crDrag : crNoDrop));
    SetTarget(RowAt(P.x(), P.y()));
  }
  QWidget::mouseMoveEvent(Event);
}

void TLayerNavigatorWidget::EndDrag() {
  FDragState = 0;
  unsetCursor();
  update();
}

void TLayerNavigatorWidget::mouseReleaseEvent(QMouseEvent* Event) {
  if (FDragState == 2) {
    const int From = FDragFrom, To = FDragTo;
    // Ends the drag before the move, so a repaint caused by it shows no drop marker.
    EndDrag();
    // A drop where it started moves nothing and records nothing.
    if (From != To) Navigator.MoveLayer(From, To, true);
  }
  FDragState = 0;
  QWidget::mouseReleaseEvent(Event);
}

// --- the layer menu ---

void TLayerNavigatorWidget::ShowLayerMenu() {
  const uint64_t Now = TickCount64();
  // A further call within 300 ms of the last opening is dropped. FMenuShownOnce lets the first
  // call through whatever FLastPopupTime holds.
  if (FMenuShownOnce && Now - FLastPopupTime < MenuReopenDelay) return;
  FMenuShownOnce = true;
  FLastPopupTime = Now;
  if (FMenu) FMenu->deleteLater();
  FMenu = new QMenu(this);
  QMenu* Menu = FMenu;
  if (OwnerDrawMenus) InstallPopupMenuDrawing(Menu);
  connect(Menu, &QMenu::aboutToHide, this, [this, Menu] {
    // An older menu hiding late must not clear the pointer to its successor.
    if (FMenu == Menu) FMenu = nullptr;
    // Deferred, because QMenu can emit an action's triggered signal after aboutToHide.
    Menu->deleteLater();
  });
  TMyImageLayered& Doc = Navigator.Document;
  const int Count = Doc.Layers.GetCount();
  auto AddItem = [&](int Index, const std::string& Text) {
    // Qt reads a single & in an action's text as a mnemonic marker.
    QAction* A = Menu->addAction(QString::fromStdString(EscapeAmpersands(Text)));
    if (Index == Navigator.ActiveIndex) Menu->setDefaultAction(A);
    connect(A, &QAction::triggered, this, [this, Index] {
      // The document may have lost layers while the menu was open.
      if (Index >= Navigator.Document.Layers.GetCount()) return;
      Navigator.Document.SetActiveIndex(Index);
      Navigator.SyncActiveLayer();
      ScrollToActive();
    });
  };
  for (int i = Count - 1; i >= 1; --i)
    AddItem(i, std::to_string(i) + ". " + Doc.Layers.GetItem(i).GetDisplayName());
  if (Count > 0) {
    Menu->addSeparator();
    AddItem(0, Doc.Layers.GetItem(0).GetDisplayName());
  }
  QPoint At = FList->mapToGlobal(QPoint(FList->width(), FList->height()));
  // Opens upward from the button's lower right corner; a menu taller than the space above is moved
  // down to the screen's top edge.
  At.ry() -= Menu->sizeHint().height();
  const QScreen* S = screen();
  if (S && At.y() < S->geometry().top()) At.setY(S->geometry().top());
  Menu->popup(At);
}
