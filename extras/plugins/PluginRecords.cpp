/*
 * Copies the plug-in's header and glyph records into host types and writes its language record,
 * checking sizes and ranges before any result is used.
 */
#include "extras/plugins/PluginRecords.h"

#include <cstring>

#include "extras/plugin/HostInterface.h"
#include "platform/Text.h"

namespace {

// A text field: up to its first zero or the end of its buffer, UTF-8 or Windows-1252.
std::string Field(const char* Buffer, size_t Size) {
  return LegacyTextToUtf8(std::string(Buffer, strnlen(Buffer, Size)));
}

}  // namespace

bool ReadPluginHeader(const void* Header, TPluginItem& Item) {
  if (!Header) return false;
  TPluginHeader H;
  std::memcpy(&H, Header, sizeof H);
  // Checked before Item is touched, so a refused header leaves Item unchanged.
  if (H.Kind < pkFilter || H.Kind > pkTool) return false;
  Item.Name = Field(H.Name, sizeof H.Name);
  Item.Version = Field(H.Version, sizeof H.Version);
  Item.Kind = H.Kind;
  Item.Author = Field(H.Author, sizeof H.Author);
  Item.Description = Field(H.Description, sizeof H.Description);
  Item.HostVersion = Field(H.HostVersion, sizeof H.HostVersion);
  Item.Flags = H.Flags;
  return true;
}

std::vector<uint32_t> ReadPluginGlyphPixels(const void* Record) {
  if (!Record) return {};
  TPluginGlyph G;
  std::memcpy(&G, Record, sizeof G);
  constexpr int N = PluginGlyphSize;
  if (G.Width != N || G.Height != N || G.Stride < N * 3 || G.Stride > MaxPluginGlyphStride || !G.Rows) return {};
  std::vector<uint32_t> Out(size_t(N) * N);
  // The last pixel of the last row gives the transparent colour: with a stride of 60 it lies at 18
  // * 60 + 18 * 3 = 1134.
  const uint8_t* Key = G.Rows + size_t(N - 1) * size_t(G.Stride) + size_t(N - 1) * 3;
  for (int y = 0; y < N; ++y) {
    const uint8_t* P = G.Rows + size_t(y) * size_t(G.Stride);
    for (int x = 0; x < N; ++x, P += 3) {
      const bool Clear = P[0] == Key[0] && P[1] == Key[1] && P[2] == Key[2];
      // The bytes come as blue, green, red. A transparent pixel keeps its colour and only loses
      // its alpha.
      Out[size_t(y) * N + size_t(x)] =
          (Clear ? 0u : 0xFF000000u) | uint32_t(P[2]) << 16 | uint32_t(P[1]) << 8 | uint32_t(P[0]);
    }
  }
  return Out;
}

void WritePluginLanguage(void* Record, const std::string& Code, const std::string& Name) {
  if (!Record) return;
  // Zero-filled, and the texts are cut one byte short of their fields, so both end in a zero.
  TPluginLanguage L{};
  const std::string C = Utf8ToLegacyText(Code, sizeof L.Code - 1);
  const std::string T = Utf8ToLegacyText(Name, sizeof L.Name - 1);
  std::memcpy(L.Code, C.data(), C.size());
  std::memcpy(L.Name, T.data(), T.size());
  std::memcpy(Record, &L, sizeof L);
}

