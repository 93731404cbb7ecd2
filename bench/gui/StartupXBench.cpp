// The editor's start on a real X display (a virtual one, Xvfb): from the
// process start to the main window mapped on the screen, every file in the
// page cache from an earlier start. The splash, mapped first, is told apart
// by its window type.
#include <benchmark/benchmark.h>
#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <cstring>
#include <memory>
#include <poll.h>

namespace {

// A virtual screen of its own, taken on the first free display.
class TXServer {
 public:
  bool Start() {
    FServer.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
    QElapsedTimer clock;
    clock.start();
    QByteArray number;
    while (clock.elapsed() < 20000 && FServer.state() != QProcess::NotRunning) {
      FServer.waitForReadyRead(200);
      number += FServer.readAllStandardOutput();
      if (number.contains('\n')) {
        Display = ":" + QString::fromLatin1(number).trimmed();
        return true;
      }
    }
    return false;
  }
  ~TXServer() {
    FServer.terminate();
    if (!FServer.waitForFinished(3000)) FServer.kill();
    FServer.waitForFinished(3000);
  }
  QString Display;

 private:
  QProcess FServer;
};

class TMapWatch {
 public:
  explicit TMapWatch(const QString& display) {
    FConnection = xcb_connect(display.toLocal8Bit().constData(), nullptr);
    if (xcb_connection_has_error(FConnection)) return;
    FRoot = xcb_setup_roots_iterator(xcb_get_setup(FConnection)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(FConnection, FRoot, XCB_CW_EVENT_MASK, &mask);
    FType = Atom("_NET_WM_WINDOW_TYPE");
    FNormal = Atom("_NET_WM_WINDOW_TYPE_NORMAL");
    FProtocols = Atom("WM_PROTOCOLS");
    FDelete = Atom("WM_DELETE_WINDOW");
    xcb_flush(FConnection);
  }
  ~TMapWatch() { xcb_disconnect(FConnection); }
  bool Ok() const { return !xcb_connection_has_error(FConnection); }

  // Waits for a normal top-level window to be mapped; false after the time given.
  bool WaitForNormalWindow(int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
      while (xcb_generic_event_t* e = xcb_poll_for_event(FConnection)) {
        std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> owned(e, &std::free);
        if ((e->response_type & 0x7f) != XCB_MAP_NOTIFY) continue;
        const xcb_window_t w = reinterpret_cast<xcb_map_notify_event_t*>(e)->window;
        if (IsNormal(w)) {
          FMapped = w;
          return true;
        }
      }
      pollfd p{xcb_get_file_descriptor(FConnection), POLLIN, 0};
      poll(&p, 1, 50);
    }
    return false;
  }

 // Asks the window last mapped to close, as a window manager's close button does.
  void CloseMapped() {
    xcb_client_message_event_t m{};
    m.response_type = XCB_CLIENT_MESSAGE;
    m.format = 32;
    m.window = FMapped;
    m.type = FProtocols;
    m.data.data32[0] = FDelete;
    m.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(FConnection, 0, FMapped, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&m));
    xcb_flush(FConnection);
  }

 private:
  xcb_atom_t Atom(const char* name) {
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(FConnection, xcb_intern_atom(FConnection, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = r ? r->atom : XCB_ATOM_NONE;
    std::free(r);
    return atom;
  }
  bool IsNormal(xcb_window_t w) {
    xcb_get_property_reply_t* r =
        xcb_get_property_reply(FConnection, xcb_get_property(FConnection, 0, w, FType, XCB_ATOM_ATOM, 0, 8), nullptr);
    bool normal = false;
    if (r) {
      const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(r));
      const int n = xcb_get_property_value_length(r) / int(sizeof(xcb_atom_t));
      for (int i = 0; i < n; ++i) normal = normal || atoms[i] == FNormal;
    }
    std::free(r);
    return normal;
  }
  xcb_connection_t* FConnection = nullptr;
  xcb_window_t FRoot = 0;
  xcb_window_t FMapped = 0;
  xcb_atom_t FType = XCB_ATOM_NONE, FNormal = XCB_ATOM_NONE, FProtocols = XCB_ATOM_NONE, FDelete = XCB_ATOM_NONE;
};

// One screen, one settings folder for every run; the first start, not
// counted, fills the page cache.
struct TXStart {
  TXServer Server;
  std::unique_ptr<TMapWatch> Watch;
  QTemporaryDir Dir;
  QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
  bool Ready = false;

  TXStart() {
    if (!Server.Start()) return;
    Watch = std::make_unique<TMapWatch>(Server.Display);
    if (!Watch->Ok()) return;
    Env.insert("QT_QPA_PLATFORM", "xcb");
    Env.insert("DISPLAY", Server.Display);
    Env.insert("XDG_RUNTIME_DIR", Dir.path());
    Env.insert("XDG_CONFIG_HOME", Dir.path());
    Ready = Once(nullptr);
  }
  // A start up to the main window mapped; the time after it is not counted.
  bool Once(benchmark::State* state) {
    QProcess p;
    p.setProcessEnvironment(Env);
    p.start(QD_PROGRAM, {"-ini:" + Dir.path() + "/q.ini"});
    const bool mapped = Watch->WaitForNormalWindow(20000);
    if (state) state->PauseTiming();
    // Asked to close as a window manager asks; ended when it lingers.
    if (mapped) Watch->CloseMapped();
    if (!p.waitForFinished(3000)) p.kill();
    p.waitForFinished(3000);
    if (state) state->ResumeTiming();
    return mapped;
  }
};

void BM_Startup_ProcessToMainWindowX(benchmark::State& state) {
  static TXStart start;
  if (!start.Ready) {
    state.SkipWithError("no virtual screen or no main window");
    return;
  }
  for (auto _ : state) {
    if (!start.Once(&state)) {
      state.SkipWithError("no main window");
      break;
    }
  }
}

}  // namespace

// Single starts, many of them: the median is the figure.
BENCHMARK(BM_Startup_ProcessToMainWindowX)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(21)
    ->ReportAggregatesOnly(true);
