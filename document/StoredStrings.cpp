#include "document/StoredStrings.h"

#include <cstdint>

#include "platform/Exceptions.h"
#include "platform/Text.h"

namespace {
// Enough source bytes for 255 bytes of text in either encoding; the rest of a
// longer field is skipped.
constexpr int64_t kKeptBytes = 1024;
}  // namespace

void WriteStoredString(TStream& Stream, const std::string& Text) {
  const std::string s = Utf8ToLegacyText(Text, MaxStoredStringBytes);
  WriteI32LE(Stream, int32_t(s.size()));
  Stream.WriteBuffer(s.data(), int64_t(s.size()));
}

std::string ReadStoredString(TStream& Stream) {
  const int32_t n = ReadI32LE(Stream);
  if (n < 0 || n > Stream.Remaining()) throw EReadError("Stored string length out of range");
  const int64_t kept = n > kKeptBytes ? kKeptBytes + 1 : n;
  std::string raw(size_t(kept), '\0');
  Stream.ReadBuffer(raw.data(), kept);
  if (n > kept) Stream.Seek(n - kept, soCurrent);
  if (const size_t zero = raw.find('\0'); zero != std::string::npos) raw.resize(zero);
  // A field cut here must not end inside a character, or valid UTF-8 would read as Windows-1252.
  if (n > kKeptBytes) raw = TruncateUtf8(raw, size_t(kKeptBytes));
  // 255 stored bytes: as many characters in Windows-1252, fewer in UTF-8.
  if (IsValidUtf8(raw)) return TruncateUtf8(raw, MaxStoredStringBytes);
  return Cp1252ToUtf8(raw.substr(0, MaxStoredStringBytes));
}
