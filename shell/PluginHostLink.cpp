/*
 * Holds the installed plug-in link, not owned, null until set.
 */
#include "shell/PluginHostLink.h"

namespace {
TPluginHostLink* Link = nullptr;
}

void InstallPluginHostLink(TPluginHostLink* L) { Link = L; }
TPluginHostLink* CurrentPluginHostLink() { return Link; }
