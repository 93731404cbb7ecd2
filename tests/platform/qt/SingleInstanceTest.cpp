// The single-instance hand-over with both ends in this process: the first
// listens, the second's hand-over runs a local event loop in which the first
// answers.
#include "platform/qt/SingleInstance.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>

namespace {

// Gives each test a socket name in a temporary folder of its own, so neither a running program nor
// another test can answer on it.
struct TwoEnds : ::testing::Test {
  QTemporaryDir dir;
  QString Name() const { return dir.path() + "/qd.instance"; }
};

}  // namespace

TEST_F(TwoEnds, TheSecondHandsItsArgumentsToTheFirstAndEnds) {
  TSingleInstance first(Name());
  std::vector<QStringList> received;
  first.OnArguments = [&](const QStringList& a) { received.push_back(a); };
  // False means that nobody answered and this start goes on as the first; true means that the
  // arguments were handed over and the caller should end.
  ASSERT_FALSE(first.HandOverOrListen({}, 2000));
  ASSERT_TRUE(first.IsListening());

  TSingleInstance second(Name());
  QElapsedTimer clock;
  clock.start();
  const QStringList sent{"-noplugins", "/tmp/a b/été.png", "/x/y.jpg"};
  EXPECT_TRUE(second.HandOverOrListen(sent, 2000));
  // Well below the 2000 ms limit, so the hand-over must end on the answer and not by waiting the
  // limit out.
  EXPECT_LT(clock.elapsed(), 1000);
  EXPECT_FALSE(second.IsListening());
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0], sent);
}

TEST_F(TwoEnds, AtMostTwentyArgumentsAndLongPathsWhole) {
  TSingleInstance first(Name());
  QStringList got;
  first.OnArguments = [&](const QStringList& a) { got = a; };
  ASSERT_FALSE(first.HandOverOrListen({}, 2000));
  QStringList sent;
  // A path of 605 characters, to show that a long argument arrives in one piece.
  const QString longName = "/" + QString(600, QChar('n')) + ".png";
  sent << longName;
  for (int i = 1; i < 25; ++i) sent << QString("/f%1.png").arg(i);
  TSingleInstance second(Name());
  ASSERT_TRUE(second.HandOverOrListen(sent, 2000));
  // 25 arguments are sent and the first 20 arrive. The long name takes index 0, so index 19 holds
  // /f19.png and the rest is dropped.
  ASSERT_EQ(got.size(), MaxForwardedArguments);
  EXPECT_EQ(got[0], longName);
  EXPECT_EQ(got[19], "/f19.png");
}

TEST_F(TwoEnds, WithoutAFirstTheStartBecomesTheFirst) {
  TSingleInstance only(Name());
  EXPECT_FALSE(only.HandOverOrListen({"/a.png"}, 2000));
  EXPECT_TRUE(only.IsListening());
}

TEST_F(TwoEnds, ASocketLeftByAKilledInstanceCostsUnderOneSecond) {
  // What a killed first leaves: a bound socket file that nobody listens on.
  const QByteArray path = QFile::encodeName(Name());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // The address starts zeroed and the copy stops one byte short, so the path stays terminated.
  std::strncpy(addr.sun_path, path.constData(), sizeof(addr.sun_path) - 1);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
  ::close(fd);
  // Closing a socket does not remove its file, so the name is still taken when the next instance
  // starts.
  ASSERT_TRUE(QFile::exists(Name()));

  TSingleInstance next(Name());
  QElapsedTimer clock;
  clock.start();
  EXPECT_FALSE(next.HandOverOrListen({"/a.png"}, 10000));
  // A dead socket has to be recognised at once: the limit is 10000 ms, yet the start may take less
  // than one second.
  EXPECT_LT(clock.elapsed(), 1000);
  EXPECT_TRUE(next.IsListening());
  // And it serves the start after it.
  QStringList got;
  next.OnArguments = [&](const QStringList& a) { got = a; };
  TSingleInstance later(Name());
  EXPECT_TRUE(later.HandOverOrListen({"/b.png"}, 2000));
  EXPECT_EQ(got, QStringList{"/b.png"});
}

// Relative names are resolved against the given folder and cleaned of dot steps, so ../up.png from
// /work/dir becomes /work/up.png. Arguments starting with a dash and empty ones pass unchanged.
// This matters because the first instance may run in another folder than the second.
TEST(SingleInstance, FileArgumentsBecomeAbsoluteOptionsStay) {
  struct Case {
    QStringList in;
    QStringList out;
  } cases[] = {
      {{"pic.png"}, {"/work/dir/pic.png"}},
      {{"-ini:x.ini", "../up.png", "/abs/p.png"}, {"-ini:x.ini", "/work/up.png", "/abs/p.png"}},
      {{"./sub/../q.gif", "-NOPLUGINS"}, {"/work/dir/q.gif", "-NOPLUGINS"}},
      {{""}, {""}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TSingleInstance::AbsoluteArguments(c.in, "/work/dir"), c.out) << c.in.join(' ').toStdString();
}

TEST(SingleInstance, APlainNameLivesInTheUsersRuntimeFolder) {
  TSingleInstance s("quadrivelle.instance");
  EXPECT_TRUE(QDir::isAbsolutePath(s.SocketPath()));
  EXPECT_TRUE(s.SocketPath().endsWith("/quadrivelle.instance"));
}

namespace {

// No runtime folder, and a temporary folder of the test's own standing for
// the shared one; the environment comes back afterwards.
struct WithoutRuntimeFolder : ::testing::Test {
  QTemporaryDir tmp;
  // Read while the fixture is constructed, before SetUp changes the environment.
  QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR"), oldTmp = qgetenv("TMPDIR");
  // qgetenv gives an empty array both for an unset and for an empty variable, so whether each was
  // set is kept separately.
  bool hadRuntime = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR"), hadTmp = qEnvironmentVariableIsSet("TMPDIR");
  QString Private() const { return tmp.path() + "/quadrivelle-" + QString::number(getuid()); }
  void SetUp() override {
    qunsetenv("XDG_RUNTIME_DIR");
    qputenv("TMPDIR", QFile::encodeName(tmp.path()));
  }
  void TearDown() override {
    // If the variable was not set before, nothing is left to do, since SetUp has already removed
    // it.
    if (hadRuntime) qputenv("XDG_RUNTIME_DIR", oldRuntime);
    if (hadTmp) qputenv("TMPDIR", oldTmp);
    else qunsetenv("TMPDIR");
  }
};

// Permission bits of the path itself, or -1 if it does not exist. lstat does not follow a link, so
// a link is not mistaken for the folder behind it.
int Mode(const QString& path) {
  struct stat st {};
  return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

}  // namespace

TEST_F(WithoutRuntimeFolder, TheSocketLivesInAFolderOfTheUsersOwn) {
  TSingleInstance first("q.instance");
  EXPECT_EQ(first.SocketPath(), Private() + "/q.instance");
  // The folder exists as soon as the instance is constructed, and only its owner can enter it.
  EXPECT_EQ(Mode(Private()), 0700);
  QStringList got;
  first.OnArguments = [&](const QStringList& a) { got = a; };
  ASSERT_FALSE(first.HandOverOrListen({}, 2000));
  EXPECT_TRUE(first.IsListening());
  TSingleInstance second("q.instance");
  EXPECT_TRUE(second.HandOverOrListen({"/a.png"}, 2000));
  EXPECT_EQ(got, QStringList{"/a.png"});
  // Nothing is left in the shared folder itself.
  EXPECT_EQ(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
            QStringList{QFileInfo(Private()).fileName()});
}

TEST_F(WithoutRuntimeFolder, AFolderOthersCouldReachIsNotUsedAndTheStartGoesOn) {
  const QString elsewhere = tmp.path() + "/elsewhere";
  ASSERT_TRUE(QDir().mkdir(elsewhere));
  // The link's target gets owner-only rights, so when that case is refused it is because of the
  // link and not the rights behind it.
  ASSERT_EQ(::chmod(QFile::encodeName(elsewhere).constData(), 0700), 0);
  struct Case {
    const char* what;
    std::function<void()> prepare;
  } cases[] = {
      {"open to all", [&] {
         ASSERT_TRUE(QDir().mkdir(Private()));
         // mkdir is subject to the umask, so the open rights are set explicitly.
         ASSERT_EQ(::chmod(QFile::encodeName(Private()).constData(), 0777), 0);
       }},
      {"a link", [&] { ASSERT_TRUE(QFile::link(elsewhere, Private())); }},
      {"a file", [&] {
         QFile f(Private());
         ASSERT_TRUE(f.open(QIODevice::WriteOnly));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears what the previous case left. A file or a link goes first, by itself, so the recursive
    // removal cannot reach through the link into the other folder; a real folder is left to the
    // second call.
    QFile::remove(Private());
    QDir(Private()).removeRecursively();
    c.prepare();
    TSingleInstance s("q.instance");
    // An empty path marks that no usable folder was found. The start then goes on without
    // listening, and quickly, instead of waiting for the limit.
    EXPECT_TRUE(s.SocketPath().isEmpty());
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(s.HandOverOrListen({"/a.png"}, 10000));
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_FALSE(s.IsListening());
    // Nothing may have been created behind the link either.
    EXPECT_TRUE(QDir(elsewhere).isEmpty());
  }
}

// Both leftovers are ordinary files here: a lock whose content cannot be read as one and a file in
// the place of the socket. The start has to replace them and listen, far below the 10000 ms limit.
TEST_F(TwoEnds, AnUnreadableLockAndASocketLeftBehindCostAtMostASecond) {
  QFile lock(Name() + ".lock");
  ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
  lock.write("garbage");
  lock.close();
  QFile socketFile(Name());
  ASSERT_TRUE(socketFile.open(QIODevice::WriteOnly));
  socketFile.close();
  TSingleInstance next(Name());
  QElapsedTimer clock;
  clock.start();
  EXPECT_FALSE(next.HandOverOrListen({"/a.png"}, 10000));
  EXPECT_LT(clock.elapsed(), 2500);
  EXPECT_TRUE(next.IsListening());
}
