// printer-emulator: a stand-in label printer. It listens on TCP (127.0.0.1:9100 by default) or on
// a pseudo-terminal, answers the open handshake and the status query, and lists every command it
// receives, one per line, with non-printable bytes escaped. Raster pictures are saved as PNG.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "responder.h"

namespace {

// Sessions keep a reference to this, so it has to outlive them.
struct Options {
  int port = 9100;
  bool pty = false;
  std::string link;  // symlink to the pty's device, for "COM1:"-style names
  std::string listing;
  std::string pngDir = ".";
  std::string portFile;
  std::string model = "KV4 EMULATOR\r\n";
  int codeTable = 0;
  int status = 0;
  bool once = false;
};

void Usage() {
  std::fprintf(stderr,
               "usage: printer-emulator [--port N | --pty [--link PATH]] [--listing FILE] [--png-dir DIR]\n"
               "                        [--port-file FILE] [--model TEXT] [--code-table N] [--status N] [--once]\n");
}

// False for an unknown option and for one without its value: then value() fails, no other branch
// matches and the last else is reached. The branches with empty bodies have already stored their
// value through the condition.
bool Parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Moves i past the value, so that the loop does not take it for an option.
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    std::string v;
    if (a == "--port" && value(v)) {
      // Text that is not a number gives 0, which asks the system for a free port.
      o.port = std::atoi(v.c_str());
    } else if (a == "--pty") {
      o.pty = true;
    } else if (a == "--link" && value(o.link)) {
    } else if (a == "--listing" && value(o.listing)) {
    } else if (a == "--png-dir" && value(o.pngDir)) {
    } else if (a == "--port-file" && value(o.portFile)) {
    } else if (a == "--model" && value(v)) {
      // Adds the line end that the default model text also carries.
      o.model = v + "\r\n";
    } else if (a == "--code-table" && value(v)) {
      // The answer is a single byte, so only the low eight bits count: 300 becomes 44.
      o.codeTable = std::atoi(v.c_str()) & 0xFF;
    } else if (a == "--status" && value(v)) {
      o.status = std::atoi(v.c_str()) & 0xFF;
    } else if (a == "--once") {
      o.once = true;
    } else {
      return false;
    }
  }
  return true;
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
void WritePortFile(const Options& o, const std::string& endpoint) {
  if (o.portFile.empty()) return;
  const std::string tmp = o.portFile + ".tmp";
  if (std::FILE* f = std::fopen(tmp.c_str(), "w")) {
    std::fprintf(f, "%s\n", endpoint.c_str());
    std::fclose(f);
    // Comes after fclose, when the text has left the buffer. Renaming then makes the complete file
    // appear in one step, so a script may simply wait for it to exist.
    std::rename(tmp.c_str(), o.portFile.c_str());
  }
}

// One conversation with a host. The same bytes feed two parsers: the splitter cuts them into
// commands for the listing, and the scanner spots the queries that need an answer. A command may
// be spread over several reads, so one Session has to serve the whole connection and be closed
// with Finish.
class Session {
 public:
  Session(const Options& o, std::FILE* out, int& pictures) : o_(o), out_(out), pictures_(pictures) {}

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
      // The counter goes up before use and even if saving fails: the first picture is
      // picture-1.png, and a failed one leaves a gap in the numbers.
      const std::string path = o_.pngDir + "/picture-" + std::to_string(++pictures_) + ".png";
      const bool saved = printer_sim::WriteRasterPng(c, path);
      const char* name = c.bytes.compare(0, 3, "LCR") == 0 ? "LCR" : "LD";
      std::fprintf(out_, "%s <raster %dx%d, %zu bytes%s%s>\n", name, c.width, c.height, c.bytes.size(),
                   saved ? ", saved as " : ", not saved", saved ? path.c_str() : "");
    } else {
      std::fprintf(out_, "%s%s%s\n", printer_sim::Escape(c.bytes).c_str(), c.note.empty() ? "" : "  # ",
                   c.note.c_str());
    }
    // Lets a process that follows the listing see each command at once.
    std::fflush(out_);
  }

  const Options& o_;
  std::FILE* out_;
  // Belongs to the caller, so that numbering goes on over several connections and pictures of an
  // earlier one are not overwritten.
  int& pictures_;
  printer_sim::QueryScanner scanner_;
  printer_sim::CommandSplitter splitter_;
};

// Returns 1 if the terminal cannot be set up and 0 once reading ends. O_NOCTTY keeps the terminal
// from becoming the emulator's controlling one.
int ServePty(const Options& o, std::FILE* out) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    std::perror("printer-emulator: pty");
    return 1;
  }
  const char* slave = ptsname(master);
  // Hold the device side open and raw, so that reads do not fail between host connections and
  // nothing is echoed back before the host sets the line up.
  const int hold = open(slave, O_RDWR | O_NOCTTY);
  termios t{};
  if (hold >= 0 && tcgetattr(hold, &t) == 0) {
    cfmakeraw(&t);
    tcsetattr(hold, TCSANOW, &t);
  }
  if (!o.link.empty()) {
    // symlink fails if the name exists, so a link left by an earlier run goes first. If linking
    // fails nonetheless, that is reported and the emulator carries on.
    unlink(o.link.c_str());
    if (symlink(slave, o.link.c_str()) != 0) std::perror("printer-emulator: link");
  }
  std::fprintf(stderr, "printer-emulator: listening on %s%s%s\n", slave, o.link.empty() ? "" : " as ", o.link.c_str());
  WritePortFile(o, o.link.empty() ? slave : o.link);
  int pictures = 0;
  // One session for the whole run: with the device side held open, a host that leaves and returns
  // is not noticed here. So there are no connection marks in the listing, and --once has no
  // effect.
  Session s(o, out, pictures);
  std::uint8_t buf[65536];
  for (;;) {
    const ssize_t n = read(master, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    s.Received(master, buf, static_cast<std::size_t>(n));
  }
  s.Finish();
  return 0;
}

// Serves one host at a time; others wait in the listen queue until the current one has closed.
int ServeTcp(const Options& o, std::FILE* out) {
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int yes = 1;
  // Allows a restart on the same port while old connections are still in their closing wait.
  setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(o.port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(listener, 4) != 0) {
    std::perror("printer-emulator: listen");
    return 1;
  }
  socklen_t len = sizeof addr;
  // Reads back the port actually bound, which differs from the requested one when that was 0.
  getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
  const int port = ntohs(addr.sin_port);
  std::fprintf(stderr, "printer-emulator: listening on 127.0.0.1:%d\n", port);
  WritePortFile(o, std::to_string(port));
  int pictures = 0;
  for (;;) {
    const int conn = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (conn < 0) {
      if (errno == EINTR) continue;
      std::perror("printer-emulator: accept");
      return 1;
    }
    const int one = 1;
    setsockopt(conn, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);  // answers must not wait for ACKs
    std::fprintf(out, "# connection\n");
    // A new session per connection, so that half a command from one host is not continued by the
    // next.
    Session s(o, out, pictures);
    std::uint8_t buf[65536];
    for (;;) {
      const ssize_t n = recv(conn, buf, sizeof buf, 0);
      if (n < 0 && errno == EINTR) continue;
      // Zero means the host has closed its side; an error ends the connection in the same way, and
      // the listener goes on.
      if (n <= 0) break;
      s.Received(conn, buf, static_cast<std::size_t>(n));
    }
    // Before the closing mark, so that a leftover command is listed under its own connection.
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

// Exit codes: 2 for wrong arguments, 1 if the listing or the port cannot be opened, 0 after a
// normal end.
int main(int argc, char** argv) {
  Options o;
  if (!Parse(argc, argv, o)) {
    Usage();
    return 2;
  }
  signal(SIGPIPE, SIG_IGN);  // a host that hangs up mid-answer is not fatal to the emulator
  std::FILE* out = stdout;
  if (!o.listing.empty()) {
    // "w" empties a listing left from an earlier run.
    out = std::fopen(o.listing.c_str(), "w");
    if (out == nullptr) {
      std::perror("printer-emulator: listing");
      return 1;
    }
  }
  const int rc = o.pty ? ServePty(o, out) : ServeTcp(o, out);
  if (out != stdout) std::fclose(out);
  return rc;
}
