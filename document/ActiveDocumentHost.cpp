/*
 * Keeps one process-wide host pointer, null until installed and not deleted here.
 */
#include "document/ActiveDocumentHost.h"

namespace {
TActiveDocumentHost* Installed = nullptr;
}  // namespace

void InstallActiveDocumentHost(TActiveDocumentHost* Host) { Installed = Host; }

TActiveDocumentHost* CurrentActiveDocumentHost() { return Installed; }
