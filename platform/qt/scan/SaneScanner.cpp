// The scanner interface over SANE: the library is the source manager, its
// devices the sources, the "mode" option the pixel type and the
// "resolution" option (dots per inch) the resolution.
#include <sane/sane.h>
#include <sane/saneopts.h>

#include <QDialog>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>
#include <cstring>

#include "platform/Bitmap.h"
#include "platform/qt/Controls.h"
#include "platform/qt/scan/ScanSourceForm.h"
#include "platform/qt/scan/Scanner.h"

namespace {

// Only a pointer is kept, without ownership: whoever installs a scanner must keep it alive while
// it is installed.
TScanner* Installed = nullptr;

struct TDevice {
  std::string Name, Label;
};

// Names are compared exactly, including case, and whatever is not recognised ends up as ptCMYK.
int TypeOfMode(const std::string& Mode) {
  if (Mode.empty()) return ptRGB;  // unreadable: left as it is
  if (Mode == SANE_VALUE_SCAN_MODE_LINEART || Mode == "Binary") return ptBlackWhite;
  if (Mode == SANE_VALUE_SCAN_MODE_GRAY) return ptGray;
  if (Mode == SANE_VALUE_SCAN_MODE_COLOR) return ptRGB;
  return ptCMYK;  // halftone, CMYK and the like: none of the kept types
}

// The calls build on each other: LoadSourceManager starts SANE, OpenSourceManager lists the
// devices, OpenSource opens one, and the option calls and Enable need its handle. Without a handle
// PixelType answers ptRGB, PixelTypes an empty list, SetPixelType and Resolution false, and Enable
// does nothing.
class TSaneScanner final : public TScanner {
 public:
  ~TSaneScanner() override {
    CloseSourceManager();
    UnloadSourceManager();
  }

  bool LoadSourceManager() override {
    if (FLoaded) return true;
    SANE_Int Version = 0;
    FLoaded = sane_init(&Version, nullptr) == SANE_STATUS_GOOD;
    return FLoaded;
  }
  void UnloadSourceManager() override {
    if (!FLoaded) return;
    // SANE wants its devices closed before sane_exit, after which no handle may be used.
    CloseSourceManager();
    sane_exit();
    FLoaded = false;
  }
  bool OpenSourceManager() override {
    if (!FLoaded) return false;
    const SANE_Device** List = nullptr;
    // SANE_FALSE asks for network devices as well as local ones. On failure the previous list
    // stays, because it is cleared only afterwards.
    if (sane_get_devices(&List, SANE_FALSE) != SANE_STATUS_GOOD) return false;
    FDevices.clear();
    for (int I = 0; List && List[I]; ++I) {
      const SANE_Device* D = List[I];
      std::string Label = std::string(D->vendor ? D->vendor : "") + " " + (D->model ? D->model : "");
      // The strings are copied because the list belongs to SANE and lasts only until the next
      // sane_get_devices or sane_exit. The device name in brackets tells two scanners of the same
      // model apart.
      FDevices.push_back({D->name ? D->name : "", Label + " (" + (D->name ? D->name : "") + ")"});
    }
    return true;
  }
  void CloseSourceManager() override {
    if (FHandle) sane_close(FHandle);
    // Resetting the handle makes a second call harmless, which the destructor relies on: it closes
    // here and again through UnloadSourceManager.
    FHandle = nullptr;
    FDevices.clear();
  }
  int SourceCount() override { return int(FDevices.size()); }
  bool SelectSource() override {
    QDialog Dialog(Parent);
    Dialog.setObjectName("ScanSelectSource");
    Dialog.setWindowTitle(QStr("Sélectionner la source"));
    auto* List = new QListWidget(&Dialog);
    List->setObjectName("LstSources");
    // Rows are added in the order of FDevices, so a row number serves below as an index into it.
    for (const TDevice& D : FDevices) List->addItem(QStr(D.Label));
    const std::string Now = DefaultSource();
    for (size_t I = 0; I < FDevices.size(); ++I)
      if (FDevices[I].Name == Now) List->setCurrentRow(int(I));
    auto* Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &Dialog);
    Buttons->button(QDialogButtonBox::Ok)->setText(QStr("Ok"));
    Buttons->button(QDialogButtonBox::Cancel)->setText(QStr("Annuler"));
    QObject::connect(Buttons, &QDialogButtonBox::accepted, &Dialog, &QDialog::accept);
    QObject::connect(Buttons, &QDialogButtonBox::rejected, &Dialog, &QDialog::reject);
    QObject::connect(List, &QListWidget::itemDoubleClicked, &Dialog, &QDialog::accept);
    auto* Layout = new QVBoxLayout(&Dialog);
    Layout->addWidget(List);
    Layout->addWidget(Buttons);
    if (Dialog.exec() != QDialog::Accepted || List->currentRow() < 0) return false;
    // The name is remembered rather than the row, so the choice still holds when the devices are
    // listed again in another order.
    DefaultSourceName = FDevices[size_t(List->currentRow())].Name;
    return true;
  }
  // The remembered device counts only while it is listed; otherwise the first device stands in,
  // and an empty string means there is none.
  std::string DefaultSource() override {
    for (const TDevice& D : FDevices)
      if (D.Name == DefaultSourceName) return D.Name;
    return FDevices.empty() ? std::string() : FDevices.front().Name;
  }
  bool OpenSource() override {
    const std::string Name = DefaultSource();
    if (Name.empty()) return false;
    // sane_open overwrites FHandle, so a device still open is closed first or its handle would be
    // lost.
    if (FHandle) sane_close(FHandle);
    FHandle = nullptr;
    return sane_open(Name.c_str(), &FHandle) == SANE_STATUS_GOOD;
  }
  // SANE hands every picture over in memory.
  void SetMemoryTransfer() override {}
  int PixelType() override {
    const int I = ModeOption();
    if (I < 0) return ptRGB;  // a device without modes scans as it scans
    return TypeOfMode(SaneStringOption(FHandle, I));
  }
  // One entry per mode in the device's order, so a type can occur twice, for instance when both
  // "Lineart" and "Binary" are offered.
  std::vector<int> PixelTypes() override {
    std::vector<int> Out;
    const int I = ModeOption();
    if (I < 0) return Out;
    const SANE_Option_Descriptor* D = sane_get_option_descriptor(FHandle, I);
    // The constraint is a union: string_list may be read only when the type says so, and it ends
    // with a null pointer.
    if (D->constraint_type == SANE_CONSTRAINT_STRING_LIST)
      for (const SANE_String_Const* S = D->constraint.string_list; S && *S; ++S) Out.push_back(TypeOfMode(*S));
    return Out;
  }
  bool SetPixelType(int Type) override {
    const int I = ModeOption();
    // The range check also protects the Names index below, whose order must follow the type values
    // from ptBlackWhite to ptRGB.
    if (I < 0 || Type < ptBlackWhite || Type > ptRGB) return false;
    const char* Names[] = {SANE_VALUE_SCAN_MODE_LINEART, SANE_VALUE_SCAN_MODE_GRAY, SANE_VALUE_SCAN_MODE_COLOR};
    const SANE_Option_Descriptor* D = sane_get_option_descriptor(FHandle, I);
    // SANE expects a buffer of the option's full size, not just the length of the text. For "Gray"
    // and a size of 12 this makes 12 bytes, with the zero fill ending the string; a smaller size
    // still leaves room for the 5 bytes needed.
    std::vector<char> Value(size_t(std::max<SANE_Int>(D->size, int(std::strlen(Names[Type])) + 1)), 0);
    std::memcpy(Value.data(), Names[Type], std::strlen(Names[Type]));
    return sane_control_option(FHandle, I, SANE_ACTION_SET_VALUE, Value.data(), nullptr) == SANE_STATUS_GOOD;
  }
  void Enable(bool, bool Modal, bool CloseAfterTransfer) override {
    if (!FHandle) return;
    // The form is a local object, so either way of showing it must not return before the form is
    // finished. The callbacks are handed over first, so that they are in place when scanning
    // starts.
    TScanSourceForm Form(Parent, FHandle, CloseAfterTransfer);
    Form.OnImageReceived = OnImageReceived;
    Form.OnAcquireError = OnAcquireError;
    if (Modal)
      Form.ShowModal();
    else
      Form.ShowAndRunUntilHidden();
  }
  bool Resolution(TScanFix32& Value, int& Unit) override {
    if (!FHandle) return false;
    const int I = FindSaneOption(FHandle, SANE_NAME_SCAN_RESOLUTION);
    // Option 0 in SANE holds the number of options, so a real option has an index above 0.
    const SANE_Option_Descriptor* D = I > 0 ? sane_get_option_descriptor(FHandle, I) : nullptr;
    if (!D || D->size < SANE_Int(sizeof(SANE_Word)) || (D->type != SANE_TYPE_INT && D->type != SANE_TYPE_FIXED))
      return false;
    // The size is in bytes and may cover several words; the buffer holds them all, though only the
    // first is used.
    std::vector<SANE_Word> W(size_t(D->size) / sizeof(SANE_Word), 0);
    if (sane_control_option(FHandle, I, SANE_ACTION_GET_VALUE, W.data(), nullptr) != SANE_STATUS_GOOD) return false;
    // SANE's fixed type is already 16.16, so the word is just split: 300.5 dpi is stored as 300 *
    // 65536 + 32768 and gives Whole 300, Frac 32768.
    Value = D->type == SANE_TYPE_FIXED ? TScanFix32{int16_t(W[0] >> 16), uint16_t(W[0] & 0xFFFF)}
                                       : ToScanFix32(double(W[0]));
    Unit = unInches;
    return true;
  }

 private:
  int ModeOption() { return FHandle ? FindSaneOption(FHandle, SANE_NAME_SCAN_MODE) : -1; }

  bool FLoaded = false;
  std::vector<TDevice> FDevices;
  SANE_Handle FHandle = nullptr;
};

}  // namespace

// Rounding down keeps the fraction positive for negative values too: -1.25 becomes Whole -2 and
// Frac 49152, that is -2 + 0.75. Both parts are clamped because casting a double outside the
// target type's range is undefined.
TScanFix32 ToScanFix32(double Value) {
  const double Whole = std::floor(Value);
  TScanFix32 F;
  F.Whole = int16_t(std::clamp(Whole, -32768.0, 32767.0));
  F.Frac = uint16_t(std::clamp((Value - Whole) * 65536.0, 0.0, 65535.0));
  return F;
}

void InstallScanner(TScanner* Scanner) { Installed = Scanner; }
TScanner* CurrentScanner() { return Installed; }

// The new scanner is neither installed nor loaded: the caller owns it and makes those calls
// itself.
std::unique_ptr<TScanner> NewSaneScanner() { return std::make_unique<TSaneScanner>(); }
