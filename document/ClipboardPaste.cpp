/*
 * Holds the installed paste source without owning it; while it is null, queries fall back to
 * ClipboardData().
 */
#include "document/ClipboardPaste.h"

#include "document/ClipboardData.h"

namespace {
TClipboardPasteSource* Installed = nullptr;
}  // namespace

void InstallClipboardPasteSource(TClipboardPasteSource* Value) { Installed = Value; }

TClipboardPasteSource* CurrentClipboardPasteSource() { return Installed ? Installed : &ClipboardData(); }
