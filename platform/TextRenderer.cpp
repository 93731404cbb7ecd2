#include "platform/TextRenderer.h"

namespace {
std::unique_ptr<TTextRenderer>& Slot() {
  static std::unique_ptr<TTextRenderer> renderer;
  return renderer;
}
}  // namespace

void InstallTextRenderer(std::unique_ptr<TTextRenderer> renderer) { Slot() = std::move(renderer); }
TTextRenderer* CurrentTextRenderer() { return Slot().get(); }
