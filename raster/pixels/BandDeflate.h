#pragma once
// One zlib stream deflated several bands at a time: each band is compressed on
// its own and the pieces are joined at byte boundaries, so any inflater reads
// them as a single stream. Band boundaries, not the thread count, decide the
// bytes written.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

struct TBandDeflateJob {
  size_t Bands = 1;  // at least one; an empty stream is one empty band
  // Fills the band's uncompressed bytes; called for different bands at once on
  // the pixel-loop pool, never twice for one band.
  std::function<void(size_t band, std::vector<uint8_t>& bytes)> Produce;
  // Receives the compressed stream in order, on the calling thread: the
  // header, then one piece per band, then the trailer. It may be called from
  // within the pool's loop, while other threads compress the next bands.
  std::function<void(const uint8_t* data, size_t size)> Sink;
  // Optional: the count of bands written so far, now and then, on the calling
  // thread outside the pool's loop (where progress may be reported).
  std::function<void(size_t bands)> Written;
  int Level = 6;         // zlib's scale, 0..9
  int Strategy = 0;      // Z_DEFAULT_STRATEGY; for the header and the zlib bands
  unsigned Threads = 0;  // bands in memory: four times this; 0 for the pool's threads
  // Tests: the bands to deflate with zlib, as when a fast piece cannot be joined.
  std::function<bool(size_t band)> ForceZlib;
};

// Raises the zlib failure through Fail (which must not return); any exception
// of Produce or Sink is passed on after every band under way has stopped.
void DeflateBands(const TBandDeflateJob& job, const std::function<void(int zlibCode)>& fail);
