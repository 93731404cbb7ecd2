#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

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

// Writes into, across and beyond the end of a memory stream: a gap left by a
// seek past the end reads as zeros.
TEST(Streams, MemoryStreamWritesAnywhere) {
  const struct {
    int64_t At;
    std::string Written, After;
  } cases[] = {{0, "xy", "xycdef"},       {2, "XY", "abXYef"},     {4, "WXYZ", "abcdWXYZ"},
               {6, "!", "abcdef!"},       {8, "!", std::string("abcdef\0\0!", 9)}, {3, "", "abcdef"}};
  for (const auto& c : cases) {
    TMemoryStream m;
    m.WriteBuffer("abcdef", 6);
    m.SetPosition(c.At);
    m.WriteBuffer(c.Written.data(), int64_t(c.Written.size()));
    EXPECT_EQ(std::string(m.Data().begin(), m.Data().end()), c.After) << c.At << " " << c.Written;
    EXPECT_EQ(m.Position(), c.At + int64_t(c.Written.size()));
  }
}

// Writes at the end, past it (the gap reads as zeros) and over the middle
// running past the end.
TEST(Streams, MemoryStreamWritesAppendOverwriteAndFillGaps) {
  TMemoryStream m;
  m.WriteBuffer("abc", 3);
  m.SetPosition(5);
  m.WriteBuffer("xy", 2);
  EXPECT_EQ(m.Data(), (std::vector<uint8_t>{'a', 'b', 'c', 0, 0, 'x', 'y'}));
  m.SetPosition(6);
  m.WriteBuffer("PQR", 3);
  EXPECT_EQ(m.Data(), (std::vector<uint8_t>{'a', 'b', 'c', 0, 0, 'x', 'P', 'Q', 'R'}));
  m.SetPosition(1);
  m.WriteBuffer("Z", 1);
  EXPECT_EQ(m.Position(), 2);
  EXPECT_EQ(m.Data(), (std::vector<uint8_t>{'a', 'Z', 'c', 0, 0, 'x', 'P', 'Q', 'R'}));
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

// A save killed mid-way leaves its temporary beside the target; the next save
// to that target removes those of processes that are gone, and nothing else.
TEST(Streams, SaveRemovesStaleTemporariesOfDeadProcessesOnly) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(0);
  ASSERT_EQ(waitpid(child, nullptr, 0), child);
  const std::string dead = std::to_string(child), ours = std::to_string(getpid());
  const std::string folder = TempFilePath("stale/");
  ASSERT_TRUE(ForceDirectories(folder));
  const std::string target = folder + "pic.png";
  const std::vector<std::string> stale = {".pic.png.tmp" + dead + "-0", ".pic.png.tmp" + dead + "-17"};
  const std::vector<std::string> kept = {
      ".pic.png.tmp" + ours + "-3",  // a save of a running process
      ".pic.png.tmp1-0",             // init runs
      // names the saves never give
      ".pic.png.tmp" + dead + "-x", ".pic.png.tmp" + dead, "pic.png.tmp" + dead + "-0",
      ".pic.png.tmp" + dead + "-0.bak",
  };
  for (const std::string& name : stale) SaveFileBytes(folder + name, "x", 1);
  for (const std::string& name : kept) SaveFileBytes(folder + name, "x", 1);
  const std::string otherStale = folder + ".other.png.tmp" + dead + "-0";
  SaveFileBytes(otherStale, "x", 1);
  ASSERT_TRUE(ForceDirectories(folder + ".pic.png.tmp" + dead + "-5"));  // a folder is never removed

  {
    TSafeFileStream s(folder + "other.png");
    s.WriteBuffer("o", 1);
    s.Commit();
  }
  EXPECT_FALSE(FileExists(otherStale));
  for (const std::string& name : stale) EXPECT_TRUE(FileExists(folder + name)) << "another target's save: " << name;
  {
    TSafeFileStream s(target);
    s.WriteBuffer("new", 3);
    s.Commit();
  }
  for (const std::string& name : stale) EXPECT_FALSE(FileExists(folder + name)) << name;
  for (const std::string& name : kept) EXPECT_TRUE(FileExists(folder + name)) << name;
  EXPECT_TRUE(DirectoryExists(folder + ".pic.png.tmp" + dead + "-5"));
  EXPECT_TRUE(FileExists(target));
}

TEST(Streams, OpeningMissingFileRaises) {
  EXPECT_THROW(TFileStream("/nonexistent/dir/x", fmOpenRead), EFOpenError);
  EXPECT_THROW(TFileStream("/nonexistent/dir/x", fmCreate), EFCreateError);
}

// Streams over memory give their next bytes in place, only as many as remain,
// and stay where they are; a file stream gives none.
TEST(Streams, PeekGivesTheNextBytesInMemoryOnly) {
  const std::vector<uint8_t> bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  TMemoryStream memory(bytes);
  TBytesReadStream view(bytes.data(), bytes.size());
  for (TStream* s : std::initializer_list<TStream*>{&memory, &view}) {
    s->SetPosition(2);
    const uint8_t* p = s->Peek(8);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[0], 3);
    EXPECT_EQ(p[7], 10);
    EXPECT_EQ(s->Position(), 2);
    EXPECT_EQ(s->Peek(9), nullptr);
    EXPECT_EQ(s->Peek(-1), nullptr);
    s->SetPosition(12);  // past the end
    EXPECT_EQ(s->Peek(0), nullptr);
  }
  const std::string name = TempFilePath("peek.bin");
  {
    TFileStream f(name, fmCreate);
    f.WriteBuffer(bytes.data(), int64_t(bytes.size()));
    f.SetPosition(0);
    EXPECT_EQ(f.Peek(4), nullptr);
  }
  std::remove(name.c_str());
}

// Positional reads come from the file itself, from several threads at once,
// without moving the stream; never past the end, never once the stream wrote,
// and not from streams of other kinds.
TEST(Streams, FileReadAtReadsAtPositionsFromSeveralThreads) {
  std::vector<uint8_t> bytes(1 << 16);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 7 + (i >> 8));
  const std::string name = TempFilePath("readat.bin");
  SaveFileBytes(name, bytes.data(), bytes.size());
  {
    TFileStream f(name, fmOpenRead);
    f.SetPosition(5);
    std::vector<uint8_t> got(bytes.size());
    std::vector<std::thread> readers;
    std::vector<int> ok(8, 0);
    const size_t part = bytes.size() / 8;
    for (int t = 0; t < 8; ++t)
      readers.emplace_back([&, t] { ok[size_t(t)] = f.ReadAt(int64_t(part * size_t(t)), got.data() + part * size_t(t), int64_t(part)); });
    for (std::thread& r : readers) r.join();
    EXPECT_EQ(ok, std::vector<int>(8, 1));
    EXPECT_EQ(got, bytes);
    EXPECT_EQ(f.Position(), 5);
    uint8_t b[4];
    EXPECT_TRUE(f.ReadAt(int64_t(bytes.size()) - 4, b, 4));
    EXPECT_FALSE(f.ReadAt(int64_t(bytes.size()) - 3, b, 4)) << "past the end";
    EXPECT_FALSE(f.ReadAt(-1, b, 1));
    EXPECT_EQ(f.Position(), 5);
  }
  {
    TFileStream f(name, fmOpenReadWrite);
    uint8_t b = 0;
    EXPECT_TRUE(f.ReadAt(0, &b, 1));
    f.WriteBuffer("x", 1);
    EXPECT_FALSE(f.ReadAt(0, &b, 1)) << "the written byte may still be in the stream's buffer";
  }
  TMemoryStream memory(bytes);
  uint8_t b = 0;
  EXPECT_FALSE(memory.ReadAt(0, &b, 1));
  std::remove(name.c_str());
}
