#include <gtest/gtest.h>

#include "platform/Exceptions.h"
#include "platform/Files.h"
#include "platform/Streams.h"

TEST(Streams, ReadBufferPastEndRaises) {
  TMemoryStream m;
  WriteU32LE(m, 0x01020304);
  m.SetPosition(0);
  EXPECT_EQ(ReadU16LE(m), 0x0304);
  uint8_t buf[4];
  EXPECT_THROW(m.ReadBuffer(buf, 4), EReadError);
  m.SetPosition(0);
  EXPECT_EQ(ReadU32BE(m), 0x04030201u);
}

TEST(Streams, SafeFileStreamKeepsOldFileUntilCommit) {
  const std::string path = TempFilePath("safe.bin");
  SaveFileBytes(path, "old", 3);
  {
    TSafeFileStream s(path);
    s.WriteBuffer("new content", 11);
    // No commit: the write is abandoned.
  }
  auto bytes = LoadFileBytes(path);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "old");
  {
    TSafeFileStream s(path);
    s.WriteBuffer("new", 3);
    s.Commit();
  }
  bytes = LoadFileBytes(path);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "new");
  EXPECT_EQ(ListFolder(TempFolder(), "*safe*", lfFiles | lfHidden).size(), 1u);  // no temporary left
}

TEST(Streams, OpeningMissingFileRaises) {
  EXPECT_THROW(TFileStream("/nonexistent/dir/x", fmOpenRead), EFOpenError);
  EXPECT_THROW(TFileStream("/nonexistent/dir/x", fmCreate), EFCreateError);
}
