// printer-emulator: a stand-in label printer. It listens on TCP (127.0.0.1:9100 by default) or on
// a pseudo-terminal, answers the open handshake and the status query, and lists every command it
// receives, one per line, with non-printable bytes escaped. Raster pictures are saved as PNG.
#include <arpa/inet.h>
#include <fcntl.h>
#include <limits.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "responder.h"

namespace {

struct Options {
  int port = 9100;
  bool pty = false;
  std::string link;  // symlink to the pty's device, for "COM1:"-style names
  std::string listing;
  std::string pngDir = ".";
  std::string portFile;
  std::string model = "KV4 EMULATOR";  // CR LF is added
  int codeTable = 0;
  int status = 0;
  bool once = false;
};

const char kUsage[] =
    "usage: printer-emulator [--port N | --pty [--link PATH]] [--listing FILE] [--png-dir DIR]\n"
    "                        [--port-file FILE] [--model TEXT] [--code-table N] [--status N] [--once]\n";

void Help() {
  std::printf(
      "%s"
      "\n"
      "A stand-in label printer: answers the open handshake, the model, code-table and status\n"
      "queries, and lists every command it receives, one per line, with non-printable bytes\n"
      "escaped (\\xHH, long runs as \\xHH*count). Raster pictures are saved as PNG files.\n"
      "\n"
      "  --port N          listen on TCP 127.0.0.1 port N, 0 to 65535 (default 9100; 0 takes a\n"
      "                    free port, see --port-file)\n"
      "  --pty             listen on a new pseudo-terminal instead of TCP\n"
      "  --link PATH       with --pty: make PATH a symbolic link to the terminal, so that a port\n"
      "                    name such as COM1: reaches it; an old link there is replaced, any other\n"
      "                    file is refused; the link is removed when the emulator stops\n"
      "  --listing FILE    write the listing to FILE (replaced) instead of standard output\n"
      "  --png-dir DIR     save raster pictures in DIR (default: the current folder) as\n"
      "                    picture-N.png, numbered on from the highest N already there; no file\n"
      "                    is ever replaced\n"
      "  --port-file FILE  once listening, write the TCP port, or the terminal's path (the link\n"
      "                    when given), to FILE\n"
      "  --model TEXT      answer the model query with TEXT and CR LF (default \"KV4 EMULATOR\")\n"
      "  --code-table N    answer the code-table query with the byte N, 0 to 255 (default 0)\n"
      "  --status N        answer the status query with the byte N, 0 to 255 (default 0)\n"
      "  --once            TCP: stop when the first connection ends\n"
      "  --help            show this help and exit\n"
      "\n"
      "SIGINT and SIGTERM stop it: what is pending is listed, the link removed, and then it ends\n"
      "by that signal. Otherwise the exit status is 0 (--help, or --once after its connection),\n"
      "1 when it cannot listen, write the listing or make the link or port file, 2 for a wrong\n"
      "option or value.\n",
      kUsage);
}

// A decimal number from 0 to max, digits only: "80000", "-1", "abc", "12x" and "" are refused
// rather than wrapped or read as 0.
bool ParseNumber(const std::string& text, int max, int& out) {
  if (text.empty()) return false;
  long value = 0;
  for (char ch : text) {
    if (ch < '0' || ch > '9') return false;
    value = value * 10 + (ch - '0');
    if (value > max) return false;
  }
  out = static_cast<int>(value);
  return true;
}

enum class Parsed { kRun, kHelp, kWrong };

Parsed Wrong(const std::string& message) {
  std::fprintf(stderr, "printer-emulator: %s\n%stry 'printer-emulator --help'\n", message.c_str(), kUsage);
  return Parsed::kWrong;
}

Parsed Parse(int argc, char** argv, Options& o) {
  const struct {
    const char* name;
    int* field;
    int max;
  } numbers[] = {{"--port", &o.port, 65535}, {"--code-table", &o.codeTable, 255}, {"--status", &o.status, 255}};
  const struct {
    const char* name;
    std::string* field;
  } texts[] = {{"--link", &o.link},
               {"--listing", &o.listing},
               {"--png-dir", &o.pngDir},
               {"--port-file", &o.portFile},
               {"--model", &o.model}};
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") return Parsed::kHelp;
    if (a == "--pty") {
      o.pty = true;
      continue;
    }
    if (a == "--once") {
      o.once = true;
      continue;
    }
    bool known = false;
    for (const auto& n : numbers) {
      if (a != n.name) continue;
      known = true;
      if (i + 1 >= argc) return Wrong(a + " needs a value");
      const std::string v = argv[++i];
      if (!ParseNumber(v, n.max, *n.field))
        return Wrong(a + " wants a whole number from 0 to " + std::to_string(n.max) + ", not \"" + v + "\"");
    }
    for (const auto& t : texts) {
      if (a != t.name) continue;
      known = true;
      if (i + 1 >= argc) return Wrong(a + " needs a value");
      *t.field = argv[++i];
      if (t.field == &o.link && o.link.empty()) return Wrong("--link needs a path");
    }
    if (!known) return Wrong("unknown option \"" + a + "\"");
  }
  if (!o.link.empty() && !o.pty) return Wrong("--link works with --pty only");
  o.model += "\r\n";
  return Parsed::kRun;
}

// Set by SIGINT and SIGTERM. They are blocked except inside ppoll, so a stop is seen at the next
// wait, never between a check and the wait.
volatile sig_atomic_t g_stop = 0;

void OnStop(int sig) { g_stop = sig; }

sigset_t g_waitMask;

// Catches the stop signals, unless the emulator was started with one ignored (as a shell does for
// a background job's SIGINT): that one stays ignored.
void CatchStopSignals() {
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  sigprocmask(SIG_BLOCK, &stop, &g_waitMask);
  sigdelset(&g_waitMask, SIGINT);
  sigdelset(&g_waitMask, SIGTERM);
  for (int sig : {SIGINT, SIGTERM}) {
    struct sigaction old {};
    sigaction(sig, nullptr, &old);
    if (old.sa_handler == SIG_IGN) continue;
    struct sigaction sa {};
    sa.sa_handler = OnStop;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
  }
}

// Waits until fd has something to read (or has hung up); false once a stop signal came.
bool WaitReadable(int fd) {
  pollfd p{fd, POLLIN, 0};
  while (g_stop == 0) {
    const int r = ppoll(&p, 1, nullptr, &g_waitMask);
    if (r > 0) return true;
    if (r < 0 && errno != EINTR) {
      std::perror("printer-emulator: poll");
      return false;
    }
  }
  return false;
}

// write may take only part of the data, so the rest is sent in further rounds; an interrupted call
// is repeated. False means the other side can no longer be written to.
bool WriteAll(int fd, const void* data, std::size_t n) {
  const auto* p = static_cast<const char*>(data);
  while (n > 0) {
    const ssize_t w = write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

// Tells a script where to connect. Written whole under a temporary name, so that a reader never
// sees half of it.
bool WritePortFile(const Options& o, const std::string& endpoint) {
  if (o.portFile.empty()) return true;
  const std::string tmp = o.portFile + ".tmp";
  std::FILE* f = std::fopen(tmp.c_str(), "we");
  bool ok = f != nullptr && std::fprintf(f, "%s\n", endpoint.c_str()) > 0;
  if (f != nullptr && std::fclose(f) != 0) ok = false;
  if (ok && std::rename(tmp.c_str(), o.portFile.c_str()) == 0) return true;
  std::fprintf(stderr, "printer-emulator: --port-file %s: %s\n", o.portFile.c_str(), std::strerror(errno));
  std::remove(tmp.c_str());
  return false;
}

// The --link symlink to the pty, removed again when the emulator stops, but only while it still
// points at this emulator's terminal.
class Link {
 public:
  Link(std::string path, std::string target) : path_(std::move(path)), target_(std::move(target)) {}
  ~Link() {
    if (!made_) return;
    char buf[PATH_MAX];
    const ssize_t n = readlink(path_.c_str(), buf, sizeof buf);
    if (n >= 0 && target_.compare(0, std::string::npos, buf, static_cast<std::size_t>(n)) == 0) unlink(path_.c_str());
  }
  Link(const Link&) = delete;
  Link& operator=(const Link&) = delete;

  // An old link at the path (one left by a killed run) is replaced; any other file stays.
  bool Make() {
    struct stat st {};
    if (lstat(path_.c_str(), &st) == 0) {
      if (!S_ISLNK(st.st_mode)) {
        std::fprintf(stderr, "printer-emulator: --link %s: exists and is not a symbolic link\n", path_.c_str());
        return false;
      }
      if (unlink(path_.c_str()) != 0 && errno != ENOENT) return Failed();
    }
    if (symlink(target_.c_str(), path_.c_str()) != 0) return Failed();
    made_ = true;
    return true;
  }

 private:
  bool Failed() const {
    std::fprintf(stderr, "printer-emulator: --link %s: %s\n", path_.c_str(), std::strerror(errno));
    return false;
  }

  std::string path_;
  std::string target_;
  bool made_ = false;
};

class Session {
 public:
  Session(const Options& o, std::FILE* out, printer_sim::PictureFolder& pictures)
      : o_(o), out_(out), pictures_(pictures) {}

  // Handles bytes from the host; writes answers to fd.
  void Received(int fd, const std::uint8_t* data, std::size_t n) {
    // Listing comes before answering, so commands completed by these bytes are in the listing by
    // the time the host gets its reply.
    splitter_.Feed(data, n, [this](printer_sim::Command&& c) { List(c); });
    scanner_.Feed(data, n, [&](printer_sim::Query q) {
      switch (q) {
        case printer_sim::Query::kModel:
          WriteAll(fd, o_.model.data(), o_.model.size());
          break;
        case printer_sim::Query::kCodeTable: {
          const unsigned char b = static_cast<unsigned char>(o_.codeTable);
          WriteAll(fd, &b, 1);
          break;
        }
        case printer_sim::Query::kStatus: {
          const unsigned char b = static_cast<unsigned char>(o_.status);
          WriteAll(fd, &b, 1);
          break;
        }
      }
    });
  }

  // Call once the input has ended: it lists what the splitter still holds from an unfinished
  // command.
  void Finish() {
    splitter_.Finish([this](printer_sim::Command&& c) { List(c); });
    std::fflush(out_);
  }

 private:
  void List(const printer_sim::Command& c) {
    if (c.raster) {
      const std::string path = pictures_.Save(c);
      const char* name = c.bytes.compare(0, 3, "LCR") == 0 ? "LCR" : "LD";
      std::fprintf(out_, "%s <raster %dx%d, %zu bytes%s%s>\n", name, c.width, c.height, c.bytes.size(),
                   path.empty() ? ", not saved" : ", saved as ", path.c_str());
    } else {
      std::fprintf(out_, "%s%s%s\n", printer_sim::Escape(c.bytes).c_str(), c.note.empty() ? "" : "  # ",
                   c.note.c_str());
    }
    std::fflush(out_);
  }

  const Options& o_;
  std::FILE* out_;
  printer_sim::PictureFolder& pictures_;
  printer_sim::QueryScanner scanner_;
  printer_sim::CommandSplitter splitter_;
};

int ServePty(const Options& o, std::FILE* out) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    std::perror("printer-emulator: pty");
    return 1;
  }
  const std::string slave = ptsname(master);
  // Hold the device side open and raw, so that reads do not fail between host connections and
  // nothing is echoed back before the host sets the line up.
  const int hold = open(slave.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  termios t{};
  if (hold >= 0 && tcgetattr(hold, &t) == 0) {
    cfmakeraw(&t);
    tcsetattr(hold, TCSANOW, &t);
  }
  Link link(o.link, slave);
  if (!o.link.empty() && !link.Make()) return 1;
  if (!WritePortFile(o, o.link.empty() ? slave : o.link)) return 1;
  std::fprintf(stderr, "printer-emulator: listening on %s%s%s\n", slave.c_str(), o.link.empty() ? "" : " as ",
               o.link.c_str());
  printer_sim::PictureFolder pictures(o.pngDir);
  Session s(o, out, pictures);
  std::uint8_t buf[65536];
  while (WaitReadable(master)) {
    const ssize_t n = read(master, buf, sizeof buf);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) break;
    s.Received(master, buf, static_cast<std::size_t>(n));
  }
  s.Finish();
  return 0;
}

int ServeTcp(const Options& o, std::FILE* out) {
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int yes = 1;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(o.port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (listener < 0 || setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes) != 0 ||
      bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(listener, 4) != 0) {
    std::fprintf(stderr, "printer-emulator: cannot listen on 127.0.0.1:%d: %s\n", o.port, std::strerror(errno));
    return 1;
  }
  socklen_t len = sizeof addr;
  getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
  const int port = ntohs(addr.sin_port);
  if (!WritePortFile(o, std::to_string(port))) return 1;
  std::fprintf(stderr, "printer-emulator: listening on 127.0.0.1:%d\n", port);
  printer_sim::PictureFolder pictures(o.pngDir);
  while (WaitReadable(listener)) {
    const int conn = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (conn < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      std::perror("printer-emulator: accept");
      return 1;
    }
    const int one = 1;
    setsockopt(conn, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);  // answers must not wait for ACKs
    std::fprintf(out, "# connection\n");
    Session s(o, out, pictures);
    std::uint8_t buf[65536];
    while (WaitReadable(conn)) {
      const ssize_t n = recv(conn, buf, sizeof buf, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      s.Received(conn, buf, static_cast<std::size_t>(n));
    }
    s.Finish();
    close(conn);
    std::fprintf(out, "# closed\n");
    std::fflush(out);
    if (o.once) break;
  }
  close(listener);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  switch (Parse(argc, argv, o)) {
    case Parsed::kHelp:
      Help();
      return 0;
    case Parsed::kWrong:
      return 2;
    case Parsed::kRun:
      break;
  }
  signal(SIGPIPE, SIG_IGN);  // a host that hangs up mid-answer is not fatal to the emulator
  CatchStopSignals();
  std::FILE* out = stdout;
  if (!o.listing.empty()) {
    out = std::fopen(o.listing.c_str(), "we");
    if (out == nullptr) {
      std::fprintf(stderr, "printer-emulator: --listing %s: %s\n", o.listing.c_str(), std::strerror(errno));
      return 1;
    }
  }
  const int rc = o.pty ? ServePty(o, out) : ServeTcp(o, out);
  if (out != stdout) std::fclose(out);
  if (g_stop != 0) {
    // Cleaned up: now end as the signal asks, so that the parent sees how the emulator stopped.
    signal(g_stop, SIG_DFL);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, g_stop);
    raise(g_stop);
    sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    return 128 + g_stop;
  }
  return rc;
}
