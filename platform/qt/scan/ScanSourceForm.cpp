/*
 * Shows a SANE device's main options as controls and runs the transfer on a worker thread.
 * StartScan writes the control values to the device and starts Transfer, which reads frames,
 * assembles pages and queues Received, Failed and, last, Finished to the interface thread. A
 * joinable FWorker means a scan is under way, and stays so until Join has run. Both threads share
 * FCancel, while FReceived and the controls belong to the interface thread.
 */
#include "platform/qt/scan/ScanSourceForm.h"

#include <sane/saneopts.h>

#include <QCloseEvent>
#include <QDoubleSpinBox>
#include <algorithm>
#include <cstring>

#include "platform/ScanFrames.h"
#include "platform/qt/Controls.h"

namespace {

// The options the form offers, in the order they are set (a source or a mode
// may change what the others allow).
constexpr const char* Offered[] = {SANE_NAME_SCAN_SOURCE, SANE_NAME_SCAN_MODE, SANE_NAME_SCAN_RESOLUTION,
                                   SANE_NAME_SCAN_TL_X,   SANE_NAME_SCAN_TL_Y, SANE_NAME_SCAN_BR_X,
                                   SANE_NAME_SCAN_BR_Y};

// A SANE_Fixed word holds the value times 65536: 98304 reads as 1.5, and ToSane turns 1.5 back
// into 98304.
double FromSane(SANE_Value_Type Type, SANE_Word W) { return Type == SANE_TYPE_FIXED ? SANE_UNFIX(W) : double(W); }
SANE_Word ToSane(SANE_Value_Type Type, double V) { return Type == SANE_TYPE_FIXED ? SANE_FIX(V) : SANE_Word(V); }

bool IsFeeder(const std::string& Source) {
  std::string L = Source;
  // The unsigned char parameter matters: tolower is undefined for negative values, which bytes
  // above 127 would give where char is signed.
  std::transform(L.begin(), L.end(), L.begin(), [](unsigned char C) { return char(std::tolower(C)); });
  return L.find("feeder") != std::string::npos || L.find("adf") != std::string::npos;
}

}  // namespace

int FindSaneOption(SANE_Handle H, const char* Name) {
  // Option 0 holds the number of options, so the search starts at 1; the null descriptor past the
  // last option ends it.
  for (int I = 1;; ++I) {
    const SANE_Option_Descriptor* D = sane_get_option_descriptor(H, I);
    if (!D) return -1;
    if (D->name && std::strcmp(D->name, Name) == 0) return I;
  }
}

std::string SaneStringOption(SANE_Handle H, int Index) {
  const SANE_Option_Descriptor* D = sane_get_option_descriptor(H, Index);
  if (!D || D->type != SANE_TYPE_STRING) return "";
  // One zero byte more than the option's size, so the text is terminated even if the device fills
  // the whole buffer.
  std::vector<char> Buf(size_t(std::max<SANE_Int>(D->size, 1)) + 1, 0);
  if (sane_control_option(H, Index, SANE_ACTION_GET_VALUE, Buf.data(), nullptr) != SANE_STATUS_GOOD) return "";
  return std::string(Buf.data());
}

TScanSourceForm::TScanSourceForm(QWidget* Parent, SANE_Handle Device, bool CloseAfterTransfer)
    : TForm(Parent), FDevice(Device), FCloseAfterTransfer(CloseAfterTransfer) {
  setObjectName("ScanSourceForm");
  setWindowTitle(QStr("Numériser"));
  BuildControls();
  // The buttons go below the rows BuildControls made, so it has to run first. Seven rows give Top
  // 212, buttons at 224 and a height of 265.
  const int Top = 16 + int(FControls.size()) * 28;
  BtnScan = new TButton(this, "BtnScan");
  BtnScan->SetCaption("Numériser");
  BtnScan->Default = true;
  BtnScan->OnClick = [this] { StartScan(); };
  SetBounds(BtnScan, 16, Top + 12, 96, 25);
  BtnCancel = new TButton(this, "BtnCancel");
  BtnCancel->SetCaption("Annuler");
  BtnCancel->setEnabled(false);
  BtnCancel->OnClick = [this] { CancelScan(); };
  SetBounds(BtnCancel, 120, Top + 12, 96, 25);
  BtnClose = new TButton(this, "BtnClose");
  BtnClose->SetCaption("Fermer");
  BtnClose->Cancel = true;
  BtnClose->ModalResult = mrClose;
  SetBounds(BtnClose, 224, Top + 12, 96, 25);
  SetClientSize(336, Top + 53);
}

TScanSourceForm::~TScanSourceForm() {
  // Cancelling first makes a blocked read return early, so Join does not wait for the whole page.
  // Destroying a std::thread that is still joinable would end the program.
  CancelScan();
  Join();
}

void TScanSourceForm::BuildControls() {
  int Top = 16;
  for (const char* Name : Offered) {
    const int Index = FindSaneOption(FDevice, Name);
    const SANE_Option_Descriptor* D = Index > 0 ? sane_get_option_descriptor(FDevice, Index) : nullptr;
    if (!D || !SANE_OPTION_IS_ACTIVE(D->cap) || !SANE_OPTION_IS_SETTABLE(D->cap) || D->size < 1) continue;
    // A numeric option must be exactly one word, because its value is read into and written from a
    // single SANE_Word; an array option would overrun it.
    if (D->type != SANE_TYPE_STRING && ((D->type != SANE_TYPE_INT && D->type != SANE_TYPE_FIXED) || D->size != sizeof(SANE_Word)))
      continue;
    auto* Label = new TLabel(this, (std::string("Lbl") + Name).c_str());
    Label->SetCaption(D->title ? D->title : Name);
    SetBounds(Label, 16, Top + 3, 140, 17);
    QWidget* Control = nullptr;
    if (D->type == SANE_TYPE_STRING && D->constraint_type == SANE_CONSTRAINT_STRING_LIST) {
      auto* Combo = new TComboBox(this, Name);
      std::vector<std::string> Items;
      for (const SANE_String_Const* S = D->constraint.string_list; S && *S; ++S) Items.emplace_back(*S);
      Combo->SetItems(Items);
      const std::string Now = SaneStringOption(FDevice, Index);
      const auto At = std::find(Items.begin(), Items.end(), Now);
      // A current value missing from the device's own list selects the first entry, which
      // ApplyControls then sends.
      Combo->SetItemIndex(At == Items.end() ? 0 : int(At - Items.begin()));
      Control = Combo;
    } else if (D->type != SANE_TYPE_STRING && D->constraint_type == SANE_CONSTRAINT_WORD_LIST &&
               D->constraint.word_list[0] > 0) {
      // A device that takes only some values (resolutions, mostly) offers just those.
      SANE_Word W = 0;
      sane_control_option(FDevice, Index, SANE_ACTION_GET_VALUE, &W, nullptr);
      auto* Combo = new TComboBox(this, Name);
      // Element 0 of a word list is its length and the values follow: {3, 150, 300, 600} offers
      // three.
      for (SANE_Int I = 1; I <= D->constraint.word_list[0]; ++I) {
        const SANE_Word Value = D->constraint.word_list[I];
        // The raw word travels as item data, so ApplyControls sends back exactly what the device
        // listed and never parses the shown text.
        Combo->addItem(QString::number(FromSane(D->type, Value)), Value);
        if (Value == W) Combo->SetItemIndex(Combo->count() - 1);
      }
      Control = Combo;
    } else if (D->type != SANE_TYPE_STRING) {
      SANE_Word W = 0;
      sane_control_option(FDevice, Index, SANE_ACTION_GET_VALUE, &W, nullptr);
      auto* Spin = new QDoubleSpinBox(this);
      Spin->setObjectName(Name);
      // Decimals and range come before the value, since a QDoubleSpinBox rounds and clips what it
      // is given; its default range stops at 99.99.
      Spin->setDecimals(D->type == SANE_TYPE_FIXED ? 1 : 0);
      if (D->constraint_type == SANE_CONSTRAINT_RANGE) {
        Spin->setRange(FromSane(D->type, D->constraint.range->min), FromSane(D->type, D->constraint.range->max));
      } else {
        Spin->setRange(-1e6, 1e6);
      }
      if (D->unit == SANE_UNIT_MM) Spin->setSuffix(QStr(" mm"));
      if (D->unit == SANE_UNIT_DPI) Spin->setSuffix(QStr(" dpi"));
      Spin->setValue(FromSane(D->type, W));
      Control = Spin;
    } else {
      continue;
    }
    SetBounds(Control, 160, Top, 160, 21);
    FControls.push_back({Index, D->type, Control});
    Top += 28;
  }
}

void TScanSourceForm::ApplyControls() {
  for (const TOptionControl& C : FControls) {
    // The descriptor is fetched afresh because setting an earlier option may have made this one
    // inactive or changed its size.
    const SANE_Option_Descriptor* D = sane_get_option_descriptor(FDevice, C.Index);
    if (!D || !SANE_OPTION_IS_ACTIVE(D->cap)) continue;
    auto* Combo = qobject_cast<TComboBox*>(C.Control);
    if (Combo && C.Type != SANE_TYPE_STRING) {
      SANE_Word W = Combo->currentData().toInt();
      sane_control_option(FDevice, C.Index, SANE_ACTION_SET_VALUE, &W, nullptr);
    } else if (Combo) {
      // The buffer has the option's full size, zero filled. Copying at most size - 1 bytes keeps
      // the terminator: with size 8, "Flatbed" just fits.
      std::vector<char> Value(size_t(std::max<SANE_Int>(D->size, 1)), 0);
      const std::string Text = Combo->Text();
      std::memcpy(Value.data(), Text.data(), std::min(Text.size(), Value.size() - 1));
      sane_control_option(FDevice, C.Index, SANE_ACTION_SET_VALUE, Value.data(), nullptr);
    } else if (auto* Spin = qobject_cast<QDoubleSpinBox*>(C.Control)) {
      SANE_Word W = ToSane(C.Type, Spin->value());
      sane_control_option(FDevice, C.Index, SANE_ACTION_SET_VALUE, &W, nullptr);
    }
  }
}

void TScanSourceForm::StartScan() {
  // Assigning to a std::thread that is still joinable would end the program, so a second start is
  // ignored until Finished has joined the first.
  if (Scanning()) return;
  ApplyControls();
  std::string Source;
  // The source is read back from the device after ApplyControls, so the feeder decision follows
  // what the device took, not what the combo shows.
  if (const int I = FindSaneOption(FDevice, SANE_NAME_SCAN_SOURCE); I > 0) Source = SaneStringOption(FDevice, I);
  FCancel = false;
  FReceived = 0;
  BtnScan->setEnabled(false);
  BtnCancel->setEnabled(true);
  FWorker = std::thread([this, Feeder = IsFeeder(Source)] { Transfer(Feeder); });
}

void TScanSourceForm::CancelScan() {
  if (!Scanning()) return;
  // The flag is set before sane_cancel, so a worker woken by the cancelled call already sees it.
  // This does not wait for the worker.
  FCancel = true;
  sane_cancel(FDevice);
}

void TScanSourceForm::Join() {
  // The test lets Join run twice, as when closeEvent has joined and the queued Finished arrives
  // later.
  if (FWorker.joinable()) FWorker.join();
}

// Off the interface thread: pages until the feeder is empty (one without a
// feeder), frames until the picture is whole.
void TScanSourceForm::Transfer(bool Feeder) {
  TScanAssembler Frames;
  std::vector<uint8_t> Buffer(64 * 1024);
  int Pages = 0;
  // Queued, so the handler runs on the interface thread. A blocking call would deadlock while that
  // thread waits in Join.
  auto Fail = [this](int Code, int Detail) {
    QMetaObject::invokeMethod(this, [this, Code, Detail] { Failed(Code, Detail); }, Qt::QueuedConnection);
  };
  while (!FCancel) {
    SANE_Status S = sane_start(FDevice);
    // No documents after at least one page is the normal end of a stack; on the first page it is
    // reported as an error.
    if (S == SANE_STATUS_NO_DOCS && Feeder && Pages > 0) break;  // the feeder is empty
    bool Ok = S == SANE_STATUS_GOOD;
    if (!Ok && S != SANE_STATUS_CANCELLED) Fail(S, ScanErrorDevice);
    while (Ok && !FCancel) {
      SANE_Parameters P{};
      if ((S = sane_get_parameters(FDevice, &P)) != SANE_STATUS_GOOD) {
        Fail(S, ScanErrorDevice);
        Ok = false;
        break;
      }
      if (!Frames.BeginFrame({int(P.format), P.last_frame != 0, P.bytes_per_line, P.pixels_per_line, P.lines,
                              P.depth})) {
        Fail(SANE_STATUS_INVAL, ScanErrorFrame);
        Ok = false;
        break;
      }
      for (;;) {
        SANE_Int Len = 0;
        S = sane_read(FDevice, Buffer.data(), SANE_Int(Buffer.size()), &Len);
        // End of file closes one frame, not necessarily the page: a three-pass device sends three
        // frames for each picture.
        if (S == SANE_STATUS_EOF) break;
        if (S != SANE_STATUS_GOOD) {
          if (S != SANE_STATUS_CANCELLED) Fail(S, ScanErrorDevice);
          Ok = false;
          break;
        }
        if (Len < 0 || Len > SANE_Int(Buffer.size()) || !Frames.Feed(Buffer.data(), size_t(Len))) {
          Fail(SANE_STATUS_INVAL, ScanErrorFrame);
          Ok = false;
          break;
        }
      }
      if (!Ok) break;
      if (!Frames.EndFrame()) {
        Fail(SANE_STATUS_INVAL, ScanErrorFrame);
        Ok = false;
        break;
      }
      if (Frames.Done()) {
        // The picture is moved into the queued call, so the worker can go on to the next page
        // without sharing it.
        QMetaObject::invokeMethod(this, [this, B = Frames.TakePicture()]() mutable { Received(std::move(B)); },
                                  Qt::QueuedConnection);
        ++Pages;
        break;
      }
      // The next pass of a three-pass picture.
      if ((S = sane_start(FDevice)) != SANE_STATUS_GOOD) {
        if (S != SANE_STATUS_CANCELLED) Fail(S, ScanErrorDevice);
        Ok = false;
      }
    }
    // Without a feeder one picture is enough; another sane_start would scan the same sheet again.
    if (!Ok || !Feeder) break;
  }
  // SANE expects this call after a normal end too: it finishes the batch and leaves the device
  // ready for new options.
  sane_cancel(FDevice);
  // Queued last, so it arrives after the pictures and errors queued before it, and FReceived is
  // then complete.
  QMetaObject::invokeMethod(this, [this] { Finished(); }, Qt::QueuedConnection);
}

void TScanSourceForm::Received(TBitmap Picture) {
  // Pages that were already queued when the user cancelled are dropped here.
  if (FCancel) return;
  ++FReceived;
  bool Cancel = false;
  if (OnImageReceived) OnImageReceived(Picture, Cancel);
  if (Cancel) CancelScan();
}

void TScanSourceForm::Failed(int Code, int Detail) {
  if (OnAcquireError) OnAcquireError(Code, Detail);
}

void TScanSourceForm::Finished() {
  // Joining comes first: only then does Scanning() turn false and let the re-enabled button start
  // a new scan.
  Join();
  BtnScan->setEnabled(true);
  BtnCancel->setEnabled(false);
  // A transfer that delivered no picture leaves the form open, so the user can change the values
  // and try again.
  if (FCloseAfterTransfer && FReceived > 0) SetModalResult(mrOk);
}

void TScanSourceForm::closeEvent(QCloseEvent* Event) {
  // The worker must have stopped using the device before the form closes, as the caller may close
  // the handle once the form is gone.
  CancelScan();
  Join();
  TForm::closeEvent(Event);
}
