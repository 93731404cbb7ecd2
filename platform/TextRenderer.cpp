/*
 * Holds the current renderer in one plain pointer that it never deletes.
 */
#include "platform/TextRenderer.h"

namespace {
TTextRenderer* Installed = nullptr;
}  // namespace

void InstallTextRenderer(TTextRenderer* Renderer) { Installed = Renderer; }

TTextRenderer* CurrentTextRenderer() { return Installed; }
