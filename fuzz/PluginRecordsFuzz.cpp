// A plug-in's header, language and glyph records from any bytes, read and
// registered as a library's are: the header (712 bytes), the language record
// (68), then the glyph's width, height and stride and its rows.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "extras/plugin/HostInterface.h"
#include "extras/plugins/PluginRecords.h"

namespace {

// The next Size bytes, zero-padded past the input's end.
std::vector<uint8_t> Take(const uint8_t*& Data, size_t& Left, size_t Size) {
  std::vector<uint8_t> Out(Size, 0);
  const size_t N = Left < Size ? Left : Size;
  if (N) std::memcpy(Out.data(), Data, N);
  Data += N;
  Left -= N;
  return Out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  std::vector<uint8_t> Header = Take(Data, Size, sizeof(TPluginHeader));
  std::vector<uint8_t> Language = Take(Data, Size, sizeof(TPluginLanguage));
  const std::vector<uint8_t> Dims = Take(Data, Size, 12);
  TPluginGlyph Glyph{};
  std::memcpy(&Glyph.Width, Dims.data(), 4);
  std::memcpy(&Glyph.Height, Dims.data() + 4, 4);
  std::memcpy(&Glyph.Stride, Dims.data() + 8, 4);
  // A plug-in keeps its rows alive for the glyph it describes; so does this
  // target, up to the longest stride the reader takes.
  const int64_t Stride = Glyph.Stride > 0 && Glyph.Stride <= MaxPluginGlyphStride ? Glyph.Stride : 0;
  std::vector<uint8_t> Rows = Take(Data, Size, size_t(Stride * PluginGlyphSize));
  Glyph.Rows = Rows.empty() ? nullptr : Rows.data();
  TPluginItem Item;
  if (ReadPluginHeader(Header.data(), Item)) {
    Item.FileName = "fuzz.qdl";
    const std::vector<uint32_t> Pixels = ReadPluginGlyphPixels(&Glyph);
    if (!Pixels.empty()) Item.ImageIndex = PluginGlyphBase;
  }
  WritePluginLanguage(Language.data(), Item.Name, Item.Author);
  return 0;
}
