// The single-instance hand-over with both ends in this process: the first
// listens, the second's hand-over runs a local event loop in which the first
// answers.
#include "platform/qt/SingleInstance.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

namespace {

struct TwoEnds : ::testing::Test {
  QTemporaryDir dir;
  QString Name() const { return dir.path() + "/qd.instance"; }
};

}  // namespace

TEST_F(TwoEnds, TheSecondHandsItsArgumentsToTheFirstAndEnds) {
  TSingleInstance first(Name());
  std::vector<QStringList> received;
  first.OnArguments = [&](const QStringList& a) { received.push_back(a); };
  ASSERT_FALSE(first.HandOverOrListen({}, 2000));
  ASSERT_TRUE(first.IsListening());

  TSingleInstance second(Name());
  QElapsedTimer clock;
  clock.start();
  const QStringList sent{"-noplugins", "/tmp/a b/été.png", "/x/y.jpg"};
  EXPECT_TRUE(second.HandOverOrListen(sent, 2000));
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
  const QString longName = "/" + QString(600, QChar('n')) + ".png";
  sent << longName;
  for (int i = 1; i < 25; ++i) sent << QString("/f%1.png").arg(i);
  TSingleInstance second(Name());
  ASSERT_TRUE(second.HandOverOrListen(sent, 2000));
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
  std::strncpy(addr.sun_path, path.constData(), sizeof(addr.sun_path) - 1);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
  ::close(fd);
  ASSERT_TRUE(QFile::exists(Name()));

  TSingleInstance next(Name());
  QElapsedTimer clock;
  clock.start();
  EXPECT_FALSE(next.HandOverOrListen({"/a.png"}, 10000));
  EXPECT_LT(clock.elapsed(), 1000);
  EXPECT_TRUE(next.IsListening());
  // And it serves the start after it.
  QStringList got;
  next.OnArguments = [&](const QStringList& a) { got = a; };
  TSingleInstance later(Name());
  EXPECT_TRUE(later.HandOverOrListen({"/b.png"}, 2000));
  EXPECT_EQ(got, QStringList{"/b.png"});
}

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
