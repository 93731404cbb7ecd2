#pragma once
// Byte streams with the classic Read/Write/Seek contract; ReadBuffer and
// WriteBuffer raise when fewer bytes move than asked.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

enum TSeekOrigin { soBeginning = 0, soCurrent = 1, soEnd = 2 };

class TStream {
 public:
  virtual ~TStream() = default;
  virtual int64_t Read(void* buffer, int64_t count) = 0;
  virtual int64_t Write(const void* buffer, int64_t count) = 0;
  virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;
  virtual void SetSize(int64_t size) = 0;
  // The next count bytes, where the stream holds them in memory, for reading in
  // place; null otherwise or when fewer remain. The position does not move.
  virtual const uint8_t* Peek(int64_t /*count*/) { return nullptr; }
  // Count bytes from Position without moving the position, callable from
  // several threads at once; false where the stream cannot (the default) or
  // when fewer bytes are there.
  virtual bool ReadAt(int64_t /*position*/, void* /*buffer*/, int64_t /*count*/) { return false; }

  void ReadBuffer(void* buffer, int64_t count);
  void WriteBuffer(const void* buffer, int64_t count);
  int64_t Position() { return Seek(0, soCurrent); }
  void SetPosition(int64_t pos) { Seek(pos, soBeginning); }
  int64_t Size();
  int64_t Remaining() { return Size() - Position(); }
  // Copies count bytes from source (all of it from its start when count is 0).
  int64_t CopyFrom(TStream& source, int64_t count);
};

// fmCreate replaces or creates the file; the others open an existing one.
enum TFileMode { fmOpenRead = 0, fmOpenWrite = 1, fmOpenReadWrite = 2, fmCreate = 0xFF00 };

class TFileStream : public TStream {
 public:
  TFileStream(const std::string& fileName, TFileMode mode);
  ~TFileStream() override;
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;
  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  void SetSize(int64_t size) override;
  // Reads the file itself: not once anything was written through the stream.
  bool ReadAt(int64_t position, void* buffer, int64_t count) override;
  const std::string& FileName() const { return FFileName; }
  // Flushes to the file; raises EWriteError when the data could not be written.
  void Flush();

 protected:
  std::FILE* FFile = nullptr;
  std::string FFileName;
  bool FWritten = false;
};

// Writes to a temporary file beside the target and renames it over the target
// on Commit, so a failed write never destroys the old file. Without Commit the
// temporary file is removed and the target stays as it was.
class TSafeFileStream : public TFileStream {
 public:
  explicit TSafeFileStream(const std::string& targetName);
  ~TSafeFileStream() override;
  void Commit();
  const std::string& TargetName() const { return FTarget; }

 private:
  std::string FTarget;
  bool FCommitted = false;
};

class TMemoryStream : public TStream {
 public:
  TMemoryStream() = default;
  explicit TMemoryStream(std::vector<uint8_t> data) : FData(std::move(data)) {}
  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  void SetSize(int64_t size) override;
  const uint8_t* Peek(int64_t count) override;
  void Clear();
  uint8_t* Memory() { return FData.data(); }
  const uint8_t* Memory() const { return FData.data(); }
  const std::vector<uint8_t>& Data() const { return FData; }
  std::vector<uint8_t>& Data() { return FData; }
  void LoadFromStream(TStream& source);
  void LoadFromFile(const std::string& fileName);
  void SaveToStream(TStream& dest);
  // Written through a temporary file and renamed over the target.
  void SaveToFile(const std::string& fileName);

 private:
  std::vector<uint8_t> FData;
  int64_t FPos = 0;
};

// A read-only view of memory owned elsewhere.
class TBytesReadStream : public TStream {
 public:
  TBytesReadStream(const void* data, size_t size) : FData(static_cast<const uint8_t*>(data)), FSize(int64_t(size)) {}
  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  void SetSize(int64_t size) override;
  const uint8_t* Peek(int64_t count) override;

 private:
  const uint8_t* FData;
  int64_t FSize;
  int64_t FPos = 0;
};

// Little-endian helpers; reads raise EReadError at the end of the data.
uint8_t ReadU8(TStream& s);
uint16_t ReadU16LE(TStream& s);
uint32_t ReadU32LE(TStream& s);
int16_t ReadI16LE(TStream& s);
int32_t ReadI32LE(TStream& s);
int64_t ReadI64LE(TStream& s);
uint16_t ReadU16BE(TStream& s);
uint32_t ReadU32BE(TStream& s);
double ReadF64LE(TStream& s);
void WriteU8(TStream& s, uint8_t v);
void WriteU16LE(TStream& s, uint16_t v);
void WriteU32LE(TStream& s, uint32_t v);
void WriteI16LE(TStream& s, int16_t v);
void WriteI32LE(TStream& s, int32_t v);
void WriteI64LE(TStream& s, int64_t v);
void WriteU16BE(TStream& s, uint16_t v);
void WriteU32BE(TStream& s, uint32_t v);
void WriteF64LE(TStream& s, double v);

// Little-endian access to raw bytes.
inline uint16_t GetU16LE(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t GetU32LE(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline uint16_t GetU16BE(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }
inline uint32_t GetU32BE(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
inline void PutU16LE(uint8_t* p, uint16_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); }
inline void PutU32LE(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); p[2] = uint8_t(v >> 16); p[3] = uint8_t(v >> 24);
}
inline void PutU16BE(uint8_t* p, uint16_t v) { p[0] = uint8_t(v >> 8); p[1] = uint8_t(v); }
inline void PutU32BE(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24); p[1] = uint8_t(v >> 16); p[2] = uint8_t(v >> 8); p[3] = uint8_t(v);
}

// Whole-file helpers; the writer goes through a temporary file and a rename.
std::vector<uint8_t> LoadFileBytes(const std::string& fileName);
void SaveFileBytes(const std::string& fileName, const void* data, size_t size);
