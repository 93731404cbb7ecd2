#pragma once
// The main window's one adapter from "the active image window" to an edit
// context: only the shell asks it, to run a command on what the person is
// looking at. Everything below the shell takes the context it is given.
#include <memory>

#include "platform/ScopedInstall.h"

class TEditContext;

class TActiveDocumentHost {
 public:
  virtual ~TActiveDocumentHost() = default;
  // A context over the active image window's document, its palette and
  // history, with the window's settings and before-copies; null when no
  // image window is open.
  virtual std::unique_ptr<TEditContext> ActiveEditContext() = 0;
};

void InstallActiveDocumentHost(TActiveDocumentHost* Host);
TActiveDocumentHost* CurrentActiveDocumentHost();
using TScopedActiveDocumentHost =
    TScopedInstall<TActiveDocumentHost, InstallActiveDocumentHost, CurrentActiveDocumentHost>;
