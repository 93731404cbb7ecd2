/*
 * Moves bytes between callers and a stdio file, a growable memory block or a fixed block owned
 * elsewhere. The helpers in TStream rest on the virtual Read, Write and Seek, so they serve every
 * kind of stream and move its one position. The integer helpers and CopyFrom go through ReadBuffer
 * and WriteBuffer, which turn a short transfer into an exception. A safe file write is
 * constructed, filled and then committed; without Commit it is discarded.
 */
#include "platform/Streams.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/Exceptions.h"
#include "platform/FileOpenWatch.h"
#include "platform/Files.h"

// Read is called once and a short result counts as failure, though part of the buffer may be
// filled by then. A count of 0 succeeds without touching the stream.
void TStream::ReadBuffer(void* buffer, int64_t count) {
  if (count < 0 || (count != 0 && Read(buffer, count) != count)) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, int64_t count) {
  if (count < 0 || (count != 0 && Write(buffer, count) != count)) throw EWriteError("Stream write error");
}

// Measures by seeking to the end and back, so no other thread may use the stream's position
// meanwhile.
int64_t TStream::Size() {
  const int64_t pos = Seek(0, soCurrent);
  const int64_t size = Seek(0, soEnd);
  Seek(pos, soBeginning);
  return size;
}

// With count 0 the source is rewound first; otherwise copying starts at its present position.
// Blocks of at most 1 MiB bound the memory: 2.5 MiB moves as 1, 1 and 0.5. If the source runs out,
// the blocks already written stay.
int64_t TStream::CopyFrom(TStream& source, int64_t count) {
  if (count == 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  std::vector<uint8_t> buf(size_t(std::min<int64_t>(count, 1 << 20)));
  int64_t left = count;
  while (left > 0) {
    const int64_t n = std::min<int64_t>(left, int64_t(buf.size()));
    source.ReadBuffer(buf.data(), n);
    WriteBuffer(buf.data(), n);
    left -= n;
  }
  return count;
}

// ---- TFileStream

namespace {
TFileOpenWatch* gFileOpenWatch = nullptr;
}  // namespace

void InstallFileOpenWatch(TFileOpenWatch* watch) { gFileOpenWatch = watch; }
TFileOpenWatch* CurrentFileOpenWatch() { return gFileOpenWatch; }

TFileStream::TFileStream(const std::string& fileName, TFileMode mode) : FFileName(fileName) {
  // The watch is told before the open is tried, so it also hears of attempts that then fail.
  if (gFileOpenWatch) gFileOpenWatch->FileOpening(fileName, mode);
  // r+b needs an existing file and keeps its content, whereas w+b empties it.
  const char* how = mode == fmCreate ? "w+b" : mode == fmOpenRead ? "rb" : "r+b";
  FFile = std::fopen(fileName.c_str(), how);
  if (!FFile) {
    const std::string why = std::strerror(errno);
    if (mode == fmCreate) throw EFCreateError("Cannot create file \"" + fileName + "\". " + why);
    throw EFOpenError("Cannot open file \"" + fileName + "\". " + why);
  }
}

TFileStream::~TFileStream() {
  if (FFile) std::fclose(FFile);
}

int64_t TFileStream::Read(void* buffer, int64_t count) {
  if (count <= 0) return 0;
  return int64_t(std::fread(buffer, 1, size_t(count), FFile));
}

int64_t TFileStream::Write(const void* buffer, int64_t count) {
  if (count <= 0) return 0;
  // Set before the write and not cleared again: fwrite may hold bytes in its buffer, where the
  // pread in ReadAt would miss them.
  FWritten = true;
  return int64_t(std::fwrite(buffer, 1, size_t(count), FFile));
}

bool TFileStream::ReadAt(int64_t position, void* buffer, int64_t count) {
  if (FWritten || position < 0 || count < 0) return false;
  auto* to = static_cast<uint8_t*>(buffer);
  // pread uses its own offset and may return less than asked, so the loop runs until count is used
  // up. A result of 0 means end of file and gives false, with the buffer perhaps partly filled.
  while (count > 0) {
    const ssize_t n = pread(fileno(FFile), to, size_t(std::min<int64_t>(count, int64_t(1) << 30)), off_t(position));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    to += n;
    position += n;
    count -= n;
  }
  return true;
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
  const int whence = origin == soBeginning ? SEEK_SET : origin == soCurrent ? SEEK_CUR : SEEK_END;
  if (fseeko(FFile, off_t(offset), whence) != 0) return -1;
  return int64_t(ftello(FFile));
}

void TFileStream::SetSize(int64_t size) {
  // Buffered bytes go out first; written after the cut, they could lengthen the file again.
  std::fflush(FFile);
  if (ftruncate(fileno(FFile), off_t(size)) != 0) throw EWriteError("Stream write error");
}

void TFileStream::Flush() {
  if (std::fflush(FFile) != 0 || std::ferror(FFile)) throw EWriteError("Stream write error");
}

// ---- TSafeFileStream

TSafeFileStream::TSafeFileStream(const std::string& targetName)
    : TFileStream(SafeWriteTempName(targetName), fmCreate), FTarget(targetName) {}

TSafeFileStream::~TSafeFileStream() {
  // Closing here and clearing FFile keeps the base destructor from closing the same handle twice.
  if (!FCommitted && FFile) {
    std::fclose(FFile);
    FFile = nullptr;
    std::remove(FFileName.c_str());
  }
}

// The order matters: flush, fsync, close, then rename, so the target is replaced by a file whose
// bytes are already stored. Afterwards FFile is null, so no read, write or seek may follow. If
// Flush raises, the destructor still removes the temporary file.
void TSafeFileStream::Commit() {
  if (FCommitted) return;
  Flush();
  const bool synced = fsync(fileno(FFile)) == 0;
  const bool closed = std::fclose(FFile) == 0;
  FFile = nullptr;
  if (!synced || !closed || !CommitSafeWrite(FFileName, FTarget)) {
    std::remove(FFileName.c_str());
    FCommitted = true;  // nothing left to clean
    throw EWriteError("Cannot write file \"" + FTarget + "\"");
  }
  FCommitted = true;
}

// ---- TMemoryStream

int64_t TMemoryStream::Read(void* buffer, int64_t count) {
  if (count <= 0 || FPos >= int64_t(FData.size())) return 0;
  const int64_t n = std::min<int64_t>(count, int64_t(FData.size()) - FPos);
  std::memcpy(buffer, FData.data() + FPos, size_t(n));
  FPos += n;
  return n;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
  if (count <= 0) return 0;
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  // Bytes past the end are appended, not zeroed first and then overwritten.
  if (FPos > int64_t(FData.size())) FData.resize(size_t(FPos));
  // Splits the write at the old end: with 4 bytes stored, position 2 and count 5, over is 2 and
  // the other 3 are appended, giving 7. The buffer must not point into FData, which can move as it
  // grows.
  const size_t over = size_t(std::min<int64_t>(count, int64_t(FData.size()) - FPos));
  if (over) std::memcpy(FData.data() + FPos, bytes, over);
  FData.insert(FData.end(), bytes + over, bytes + count);
  FPos += count;
  return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
  const int64_t base = origin == soBeginning ? 0 : origin == soCurrent ? FPos : int64_t(FData.size());
  // Positions before the start become 0, but those past the end are kept: Read then gives 0 bytes
  // and Write fills the gap with zeros.
  FPos = std::max<int64_t>(0, base + offset);
  return FPos;
}

void TMemoryStream::SetSize(int64_t size) {
  FData.resize(size_t(std::max<int64_t>(0, size)));
  // Unlike Seek, shrinking pulls the position back to the new end.
  FPos = std::min<int64_t>(FPos, int64_t(FData.size()));
}

const uint8_t* TMemoryStream::Peek(int64_t count) {
  // Comparing count with what remains avoids an overflow in FPos + count. The pointer holds until
  // FData is resized or replaced.
  return count >= 0 && FPos <= int64_t(FData.size()) && count <= int64_t(FData.size()) - FPos ? FData.data() + FPos
                                                                                               : nullptr;
}

void TMemoryStream::Clear() {
  FData.clear();
  FPos = 0;
}

void TMemoryStream::LoadFromStream(TStream& source) {
  source.SetPosition(0);
  const int64_t size = source.Size();
  // The old content is lost from here on, even if the read then raises.
  FData.resize(size_t(size));
  source.ReadBuffer(FData.data(), size);
  FPos = 0;
}

void TMemoryStream::LoadFromFile(const std::string& fileName) {
  FData = LoadFileBytes(fileName);
  FPos = 0;
}

void TMemoryStream::SaveToStream(TStream& dest) { dest.WriteBuffer(FData.data(), int64_t(FData.size())); }

void TMemoryStream::SaveToFile(const std::string& fileName) { SaveFileBytes(fileName, FData.data(), FData.size()); }

// ---- TBytesReadStream

int64_t TBytesReadStream::Read(void* buffer, int64_t count) {
  if (count <= 0 || FPos >= FSize) return 0;
  const int64_t n = std::min(count, FSize - FPos);
  std::memcpy(buffer, FData + FPos, size_t(n));
  FPos += n;
  return n;
}

int64_t TBytesReadStream::Write(const void*, int64_t) { return 0; }

int64_t TBytesReadStream::Seek(int64_t offset, TSeekOrigin origin) {
  const int64_t base = origin == soBeginning ? 0 : origin == soCurrent ? FPos : FSize;
  FPos = std::max<int64_t>(0, base + offset);
  return FPos;
}

void TBytesReadStream::SetSize(int64_t) { throw EWriteError("Stream write error"); }

const uint8_t* TBytesReadStream::Peek(int64_t count) {
  return count >= 0 && FPos <= FSize && count <= FSize - FPos ? FData + FPos : nullptr;
}

// ---- little-endian helpers

namespace {
template <typename T, int N, bool BigEndian>
T ReadInt(TStream& s) {
  uint8_t b[N];
  s.ReadBuffer(b, N);
  uint64_t v = 0;
  // i counts from the least significant byte. Bytes 12 34 give 0x3412 in little-endian order and
  // 0x1234 in big-endian order, whatever the machine's own order.
  for (int i = 0; i < N; ++i) v |= uint64_t(b[BigEndian ? N - 1 - i : i]) << (8 * i);
  return T(v);
}
template <int N, bool BigEndian>
void WriteInt(TStream& s, uint64_t v) {
  uint8_t b[N];
  for (int i = 0; i < N; ++i) b[BigEndian ? N - 1 - i : i] = uint8_t(v >> (8 * i));
  s.WriteBuffer(b, N);
}
}  // namespace

uint8_t ReadU8(TStream& s) { return ReadInt<uint8_t, 1, false>(s); }
uint16_t ReadU16LE(TStream& s) { return ReadInt<uint16_t, 2, false>(s); }
uint32_t ReadU32LE(TStream& s) { return ReadInt<uint32_t, 4, false>(s); }
int16_t ReadI16LE(TStream& s) { return ReadInt<int16_t, 2, false>(s); }
int32_t ReadI32LE(TStream& s) { return ReadInt<int32_t, 4, false>(s); }
int64_t ReadI64LE(TStream& s) { return ReadInt<int64_t, 8, false>(s); }
uint16_t ReadU16BE(TStream& s) { return ReadInt<uint16_t, 2, true>(s); }
uint32_t ReadU32BE(TStream& s) { return ReadInt<uint32_t, 4, true>(s); }
double ReadF64LE(TStream& s) {
  const uint64_t bits = ReadInt<uint64_t, 8, false>(s);
  double d;
  std::memcpy(&d, &bits, 8);
  return d;
}
void WriteU8(TStream& s, uint8_t v) { WriteInt<1, false>(s, v); }
void WriteU16LE(TStream& s, uint16_t v) { WriteInt<2, false>(s, v); }
void WriteU32LE(TStream& s, uint32_t v) { WriteInt<4, false>(s, v); }
void WriteI16LE(TStream& s, int16_t v) { WriteInt<2, false>(s, uint16_t(v)); }
void WriteI32LE(TStream& s, int32_t v) { WriteInt<4, false>(s, uint32_t(v)); }
void WriteI64LE(TStream& s, int64_t v) { WriteInt<8, false>(s, uint64_t(v)); }
void WriteU16BE(TStream& s, uint16_t v) { WriteInt<2, true>(s, v); }
void WriteU32BE(TStream& s, uint32_t v) { WriteInt<4, true>(s, v); }
void WriteF64LE(TStream& s, double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, 8);
  WriteInt<8, false>(s, bits);
}

std::vector<uint8_t> LoadFileBytes(const std::string& fileName) {
  TFileStream f(fileName, fmOpenRead);
  const int64_t size = f.Size();
  if (size < 0) throw EReadError("Stream read error");
  std::vector<uint8_t> data(static_cast<size_t>(size));
  f.ReadBuffer(data.data(), size);
  return data;
}

void SaveFileBytes(const std::string& fileName, const void* data, size_t size) {
  TSafeFileStream f(fileName);
  f.WriteBuffer(data, int64_t(size));
  f.Commit();
}
