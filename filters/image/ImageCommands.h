#pragma once
// The Image menu's items as rows of the command registry, with the toolbar
// buttons and pop-up items that share them: the colour modes, duplication,
// the geometry dialogs, the flips and quarter turns, the crops, and the
// background's transparency. Each row carries the item's availability rule
// and, for the modes, its check mark.
#include <span>

#include "document/Commands.h"

class TEditContext;

// Every row added here, in menu order.
std::span<const TCommand> ImageMenuCommands();
// Adds them to the registry; InstallFilterCommands calls it.
void InstallImageMenuCommands();

// The rule most items share: no tool dialog holds the main window, the
// background is not locked and some layer is visible.
bool ImageItemsAvailable(const TEditContext& Ctx);
