#pragma once
// Finds where the blocks of a raw deflate stream begin and end, without
// producing its output: enough to reopen a finished stream and append to it.
// Meant for our own compressor's output; it refuses anything doubtful and
// never reads outside the buffer.
#include <cstddef>
#include <cstdint>
#include <vector>

struct TDeflateBlocks {
  std::vector<uint64_t> Starts;  // bit position of each block header, in order
  uint64_t End = 0;              // bit position just after the final block
};

// False when the stream is not a complete, well-formed deflate stream whose
// final block ends in its last byte.
bool WalkDeflate(const uint8_t* data, size_t size, TDeflateBlocks& blocks);
