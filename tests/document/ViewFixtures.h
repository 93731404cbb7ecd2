#pragma once
// A window stand-in for views under test (screen updates, cursor, mouse
// position, timers that tick on demand) and small helpers shared by the
// shape-drawing and selection-control suites.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/MyImage.h"

class TFakeTimer;

class TFakeHost : public TImageViewHost {
 public:
  void UpdateScreen(const TRect& R) override { Updates.push_back(R); }
  void ScrollBarsChanged() override {}
  void ShowCursor(TCursor Cursor) override { Shown = Cursor; }
  bool MousePosition(TPoint& P) override {
    P = Mouse;
    return true;
  }
  bool IsShowing() override { return true; }
  std::unique_ptr<TViewTimer> CreateTimer(std::function<void()> OnTick) override;

  std::vector<TRect> Updates;
  TCursor Shown = crDefault;
  TPoint Mouse{-1, -1};
  std::vector<TFakeTimer*> Timers;
};

class TFakeTimer : public TViewTimer {
 public:
  TFakeTimer(TFakeHost& Host, std::function<void()> OnTick) : Host(Host), Tick(std::move(OnTick)) {
    Host.Timers.push_back(this);
  }
  ~TFakeTimer() override { std::erase(Host.Timers, this); }
  void SetInterval(int Milliseconds) override {
    Interval = Milliseconds;
    ++IntervalSets;
  }
  void SetEnabled(bool On) override { Enabled = On; }

  TFakeHost& Host;
  std::function<void()> Tick;
  int Interval = 0, IntervalSets = 0;
  bool Enabled = false;
};

inline std::unique_ptr<TViewTimer> TFakeHost::CreateTimer(std::function<void()> OnTick) {
  return std::make_unique<TFakeTimer>(*this, std::move(OnTick));
}

// One OnSelection call.
struct TSelStep {
  TRect R;
  TSelOption Option;
  friend bool operator==(const TSelStep&, const TSelStep&) = default;
};

// A W x H mid-grey picture (so exclusive-or drawings show) in a client area
// of CW x CH, painted once; the image starts at the margin (8, 8).
inline void ShowGrey(TMyCustomImage& V, TFakeHost& Host, int W, int H, int CW, int CH) {
  V.Picture = TBitmap(W, H, pf24bit);
  V.Picture.FillColor(0x808080);
  V.PictureChanged();
  V.SetHost(&Host);
  V.SetClientSize(CW, CH);
  V.PaintPending();
}

// The screen buffer's pixels, to compare before and after.
inline std::vector<uint8_t> Pixels(TMyCustomImage& V) {
  TBitmap& B = V.ScreenBuffer();
  std::vector<uint8_t> P;
  for (int y = 0; y < B.Height(); ++y) P.insert(P.end(), B.ScanLine(y), B.ScanLine(y) + 4 * B.Width());
  return P;
}

inline TShiftState Shifted(bool Shift, bool Left = true) {
  TShiftState S;
  if (Shift) S.Include(ssShift);
  if (Left) S.Include(ssLeft);
  return S;
}

// A press at A, moves through the points, a release at the last one.
inline void Drag(TMyCustomImage& V, TPoint A, std::initializer_list<TPoint> Path, bool Shift = false) {
  V.HostMouseDown(mbLeft, Shifted(Shift, false), A.X, A.Y);
  TPoint Last = A;
  for (TPoint P : Path) {
    V.HostMouseMove(Shifted(Shift), P.X, P.Y);
    Last = P;
  }
  V.HostMouseUp(mbLeft, Shifted(Shift, false), Last.X, Last.Y);
}
