#pragma once
// Inflates one zlib stream of a known output size, band by band on every core
// where the band writer (BandDeflate.h) made it: after every BandOut bytes of
// output its deflate data reaches a sync point (an empty stored block) behind
// which nothing refers. Each band is inflated on its own and checked: it ends
// where it was cut, gives exactly its bytes, and the bands' checksums combine
// into the trailer's. A stream of any other writer, or any doubt, is inflated
// in one pass, which alone decides the errors.
#include <cstddef>
#include <cstdint>
#include <functional>

struct TBandInflateJob {
  const uint8_t* Data = nullptr;  // the stream, possibly followed by other bytes
  size_t Size = 0;
  size_t OutSize = 0;  // the exact output
  size_t BandOut = 1;  // output bytes between two of the writer's sync points
  // Receives the output in pieces covering [0, OutSize): offsets are multiples
  // of BandOut, sizes BandOut but the last. Called on several threads at once;
  // the bytes are gone after the call. A band-by-band attempt given up is
  // placed again whole, after every earlier call has returned.
  std::function<void(size_t offset, const uint8_t* bytes, size_t size)> Place;
};

enum class TInflateResult { Ok, Short, Long, Corrupt, NoMemory };

struct TInflateOutcome {
  TInflateResult Result = TInflateResult::Corrupt;
  size_t Used = 0;     // the bytes of the stream, trailer included, when Ok
  bool Split = false;  // inflated band by band
};

TInflateOutcome InflateBands(const TBandInflateJob& job);
