#include "document/ClipboardPaste.h"

namespace {
TClipboardPasteSource* Installed = nullptr;
}  // namespace

void InstallClipboardPasteSource(TClipboardPasteSource* Value) { Installed = Value; }

TClipboardPasteSource* CurrentClipboardPasteSource() { return Installed; }
