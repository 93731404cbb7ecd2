#pragma once
// What the person is looking at, as an edit context: the menus, buttons and
// dialogs of the shell, tools, filters and extras run their commands on it.
// The main window is the adapter (a test installs its own); code below the
// shell never asks for it and takes the context it is given.
#include <memory>

#include "document/EditContext.h"

// Null when no image window is open.
std::unique_ptr<TEditContext> ActiveEditContext();
