#pragma once
// What the program asks of a scanner, in the order it asks it: load the
// source manager, open it, count and select sources, open the default source,
// set its transfer and pixel type, then enable it with its own user
// interface; pictures and transfer errors come back as events on the
// interface thread. A back end talks to the real devices (SANE); tests
// install a fake through the scoped installer.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ScopedInstall.h"

class QWidget;
class TBitmap;

// Pixel types of a source; anything above ptPalette (CMY, CMYK, halftone...) is switched to RGB.
constexpr int ptBlackWhite = 0;
constexpr int ptGray = 1;
constexpr int ptRGB = 2;
constexpr int ptPalette = 3;
constexpr int ptCMYK = 5;

// Units of a source's resolution.
constexpr int unInches = 0;
constexpr int unCentimetres = 1;

// A resolution as the source states it: a signed whole part and a 16-bit fraction.
struct TScanFix32 {
  int16_t Whole = 0;
  uint16_t Frac = 0;
};
TScanFix32 ToScanFix32(double Value);

class TScanner {
 public:
  virtual ~TScanner() = default;

  // Events, called on the interface thread. Setting Cancel ends the transfer.
  std::function<void(TBitmap& Picture, bool& Cancel)> OnImageReceived;
  std::function<void(int Code, int Detail)> OnAcquireError;
  // The source manager's parent window.
  QWidget* Parent = nullptr;
  // The source chosen last (kept by the program between runs); empty: the first one.
  std::string DefaultSourceName;

  virtual bool LoadSourceManager() = 0;
  virtual void UnloadSourceManager() = 0;
  virtual bool OpenSourceManager() = 0;
  virtual void CloseSourceManager() = 0;
  virtual int SourceCount() = 0;
  // The selection dialog; a chosen source becomes DefaultSourceName. False when cancelled.
  virtual bool SelectSource() = 0;
  // The default source's name, empty when there is none.
  virtual std::string DefaultSource() = 0;
  virtual bool OpenSource() = 0;
  virtual void SetMemoryTransfer() = 0;
  virtual int PixelType() = 0;
  virtual std::vector<int> PixelTypes() = 0;
  virtual bool SetPixelType(int Type) = 0;
  // Shows the source's own interface and returns when it is closed (Modal);
  // with CloseAfterTransfer it closes by itself once a transfer is over.
  virtual void Enable(bool ShowUserInterface, bool Modal, bool CloseAfterTransfer) = 0;
  // The open source's horizontal resolution and its unit; false when unknown.
  virtual bool Resolution(TScanFix32& Value, int& Unit) = 0;
};

// A scanner put in place of the real back end (tests); null: the back end.
void InstallScanner(TScanner* Scanner);
TScanner* CurrentScanner();
using TScopedScanner = TScopedInstall<TScanner, InstallScanner, CurrentScanner>;

// The back end on the machine's devices.
std::unique_ptr<TScanner> NewSaneScanner();
