/*
 * Holds the installed explorer link, not owned, null until set.
 */
#include "shell/ExplorerLink.h"

namespace {
TExplorerLink* Link = nullptr;
}

void InstallExplorerLink(TExplorerLink* L) { Link = L; }
TExplorerLink* CurrentExplorerLink() { return Link; }
