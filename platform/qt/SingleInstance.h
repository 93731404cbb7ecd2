#pragma once
// One running instance per user: the first start listens on a local socket;
// a later start connects, hands over its arguments (file names made absolute
// against its own working folder) and ends once the first has read them.
// A socket left behind by a killed instance is detected and replaced.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QLocalServer;
class QLocalSocket;

// At most this many arguments are handed over.
constexpr int MaxForwardedArguments = 20;

class TSingleInstance : public QObject {
  Q_OBJECT
 public:
  // name: a plain name (placed in PrivateFolder()) or an absolute socket path.
  explicit TSingleInstance(const QString& name, QObject* parent = nullptr);
  ~TSingleInstance() override;

  // The program's socket name: its file name + ".instance".
  static QString DefaultName();
  // The user's runtime folder when it is private, else a folder of the user's
  // own (mode 0700) in the temporary folder, made when missing; empty when
  // neither is safe, and the start then runs as a first instance without
  // listening.
  static QString PrivateFolder();

  // Looks for a running first instance. When one answers, hands it the
  // arguments and answers true (this start is a second instance). Otherwise
  // starts listening and answers false. Each wait is bounded by timeoutMs.
  bool HandOverOrListen(const QStringList& arguments, int timeoutMs = 10000);
  bool IsListening() const;
  QString SocketPath() const { return FPath; }

  // The first instance receives each hand-over here (on the UI thread).
  std::function<void(const QStringList& arguments)> OnArguments;

  // Options stay as given; any other argument becomes an absolute path.
  static QStringList AbsoluteArguments(const QStringList& arguments, const QString& workingFolder);

 private:
  bool TryHandOver(const QStringList& arguments, int timeoutMs);
  bool Listen();
  void NewConnection();

  QString FPath;
  std::unique_ptr<QLocalServer> FServer;
};
