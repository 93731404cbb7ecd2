// The run-length and deflate decoders of the foreign formats on their own:
// byte 0 picks the decoder, bytes 1 and 2 the size of each output row, the
// rest is the stored data, decoded row after row into buffers of exactly the
// row's size.
#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "formats/foreign/GraphicCompression.h"

namespace {

int TargaDepth(uint8_t pick) {
  static const int depths[] = {8, 15, 16, 24, 32};
  return depths[(pick / 9) % 5];
}

std::unique_ptr<TDecoder> MakeDecoder(uint8_t pick) {
  switch (pick % 9) {
    case 0: return std::make_unique<TTargaRLEDecoder>(TargaDepth(pick));
    case 1: return std::make_unique<TPackbitsRLEDecoder>();
    case 2: return std::make_unique<TPCXRLEDecoder>();
    case 3: return std::make_unique<TSGIRLEDecoder>(uint8_t(8));
    case 4: return std::make_unique<TSGIRLEDecoder>(uint8_t(16));
    case 5: return std::make_unique<TCUTRLEDecoder>();
    case 6: return std::make_unique<TPSPRLEDecoder>();
    case 7: return std::make_unique<TRLADecoder>();
    default: return std::make_unique<TLZ77Decoder>((pick / 9) % 2 ? Z_FINISH : Z_SYNC_FLUSH, (pick / 18) % 2);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  auto decoder = MakeDecoder(data[0]);
  const uint32_t units = uint32_t(data[1] | (data[2] << 8)) % 2048 + 1;
  // Targa rows count pixels.
  const size_t unitBytes = data[0] % 9 == 0 ? size_t((TargaDepth(data[0]) + 1) / 8) : size_t(1);
  const uint8_t* in = data + 3;
  const uint8_t* const end = data + size;
  try {
    decoder->DecodeInit();
    for (int row = 0; row < 64; ++row) {
      std::vector<uint8_t> out(units * unitBytes);
      const uint8_t* before = in;
      uint8_t* dest = out.data();
      decoder->Decode(in, dest, uint32_t(end - in), units);
      if (in < before || in > end || dest < out.data() || dest > out.data() + out.size()) __builtin_trap();
      if (in == before) in += std::min<ptrdiff_t>(end - in, 16);  // decoders that keep their source
      if (in == end) break;
    }
    decoder->DecodeEnd();
  } catch (const EGraphicCompression&) {
  }
  return 0;
}
