#include "platform/qt/SingleInstance.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QTimer>
#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The hand-over on the wire: a 32-bit count, then each argument as a
// length-prefixed UTF-8 string (QDataStream); the first answers one byte.
constexpr char Acknowledge = 'K';
constexpr int LockWaitMs = 1000;

QByteArray Encode(const QStringList& arguments) {
  QByteArray data;
  QDataStream out(&data, QIODevice::WriteOnly);
  out.setVersion(QDataStream::Qt_6_0);
  const int count = std::min<int>(int(arguments.size()), MaxForwardedArguments);
  out << qint32(count);
  for (int i = 0; i < count; ++i) out << arguments[i].toUtf8();
  QByteArray framed;
  QDataStream frame(&framed, QIODevice::WriteOnly);
  frame << quint32(data.size());
  framed += data;
  return framed;
}

// True once the whole frame is in buffer; arguments then holds it.
bool Decode(const QByteArray& buffer, QStringList& arguments) {
  if (buffer.size() < 4) return false;
  QDataStream head(buffer);
  quint32 size = 0;
  head >> size;
  if (quint64(buffer.size()) < 4 + quint64(size)) return false;
  QDataStream in(buffer.mid(4, int(size)));
  in.setVersion(QDataStream::Qt_6_0);
  qint32 count = 0;
  in >> count;
  arguments.clear();
  for (int i = 0; i < count && i < MaxForwardedArguments && in.status() == QDataStream::Ok; ++i) {
    QByteArray text;
    in >> text;
    if (in.status() != QDataStream::Ok) break;
    arguments << QString::fromUtf8(text);
  }
  return true;
}

// Runs the event loop until done() or the time is up; events of this thread
// (a first instance in the same process included) keep being handled.
bool WaitFor(const std::function<bool()>& done, int timeoutMs) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() >= timeoutMs) return false;
    QEventLoop loop;
    QTimer::singleShot(5, &loop, &QEventLoop::quit);
    loop.exec();
  }
  return true;
}

// A real folder (no link) of this user's that nobody else may read or enter.
bool IsPrivateFolder(const QByteArray& path) {
  struct stat st {};
  return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() &&
         (st.st_mode & 077) == 0;
}

}  // namespace

TSingleInstance::TSingleInstance(const QString& name, QObject* parent) : QObject(parent) {
  if (QDir::isAbsolutePath(name)) {
    FPath = name;
  } else {
    const QString folder = PrivateFolder();
    if (!folder.isEmpty()) FPath = folder + "/" + name;
  }
}

TSingleInstance::~TSingleInstance() {
  if (FServer) FServer->close();
}

QString TSingleInstance::DefaultName() {
  QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
  if (program.isEmpty()) program = QStringLiteral("quadrivelle");
  return program + QStringLiteral(".instance");
}

QString TSingleInstance::PrivateFolder() {
  const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
  if (!runtime.isEmpty() && IsPrivateFolder(runtime)) return QFile::decodeName(runtime);
  // The temporary folder is shared: the socket goes into a folder of this
  // user's own, which nobody else may have made or entered.
  const QByteArray folder = QFile::encodeName(QDir::tempPath() + "/quadrivelle-" + QString::number(getuid()));
  ::mkdir(folder.constData(), 0700);
  return IsPrivateFolder(folder) ? QFile::decodeName(folder) : QString();
}

QStringList TSingleInstance::AbsoluteArguments(const QStringList& arguments, const QString& workingFolder) {
  QStringList result;
  const QDir base(workingFolder);
  for (const QString& a : arguments) {
    if (a.startsWith('-') || a.isEmpty())
      result << a;
    else
      result << QDir::cleanPath(base.absoluteFilePath(a));
  }
  return result;
}

bool TSingleInstance::IsListening() const { return FServer && FServer->isListening(); }

bool TSingleInstance::HandOverOrListen(const QStringList& arguments, int timeoutMs) {
  // Without a private place to meet, this start runs on its own.
  if (FPath.isEmpty()) return false;
  // Two starts at the same moment must not both become first: the lock
  // serialises the look-up and the listen. A dead holder's lock is stale at
  // once; one held longer than a look-up takes is a leftover and the start goes on.
  QLockFile lock(FPath + ".lock");
  lock.setStaleLockTime(30000);
  const bool locked = lock.tryLock(std::min(timeoutMs, LockWaitMs));
  const bool handed = TryHandOver(arguments, timeoutMs);
  if (!handed) Listen();
  if (locked) lock.unlock();
  return handed;
}

bool TSingleInstance::TryHandOver(const QStringList& arguments, int timeoutMs) {
  QLocalSocket socket;
  socket.connectToServer(FPath);
  // A socket file without a listener refuses at once (a killed instance).
  if (!WaitFor([&] { return socket.state() == QLocalSocket::ConnectedState ||
                            socket.state() == QLocalSocket::UnconnectedState; },
               timeoutMs) ||
      socket.state() != QLocalSocket::ConnectedState)
    return false;
  socket.write(Encode(arguments));
  socket.flush();
  const bool answered = WaitFor(
      [&] { return socket.bytesAvailable() > 0 || socket.state() == QLocalSocket::UnconnectedState; }, timeoutMs);
  if (!answered || socket.bytesAvailable() <= 0) return false;
  char c = 0;
  socket.getChar(&c);
  socket.disconnectFromServer();
  return c == Acknowledge;
}

bool TSingleInstance::Listen() {
  FServer = std::make_unique<QLocalServer>();
  FServer->setSocketOptions(QLocalServer::UserAccessOption);
  connect(FServer.get(), &QLocalServer::newConnection, this, &TSingleInstance::NewConnection);
  if (FServer->listen(FPath)) return true;
  // What is left is a socket without a listener: nobody answered above.
  QLocalServer::removeServer(FPath);
  return FServer->listen(FPath);
}

void TSingleInstance::NewConnection() {
  while (QLocalSocket* socket = FServer->nextPendingConnection()) {
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    auto read = [this, socket, buffer] {
      *buffer += socket->readAll();
      QStringList arguments;
      if (!Decode(*buffer, arguments)) return;
      buffer->clear();
      socket->putChar(Acknowledge);
      socket->flush();
      if (OnArguments) OnArguments(arguments);
    };
    connect(socket, &QLocalSocket::readyRead, this, read);
    if (socket->bytesAvailable() > 0) read();
  }
}
