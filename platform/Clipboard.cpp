/*
 * Keeps a plain pointer to the installed clipboard, which it never deletes, and answers through
 * it.
 */
#include "platform/Clipboard.h"

namespace {
TClipboard* Installed = nullptr;
}  // namespace

void InstallClipboard(TClipboard* Clipboard) { Installed = Clipboard; }

TClipboard* CurrentClipboard() { return Installed; }

bool ClipboardHasPicture() { return Installed && (Installed->HasBitmap() || Installed->HasMetafile()); }
