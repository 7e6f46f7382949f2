/*
 * Plays the printer's side of a connection, over loopback TCP or a pseudo-terminal. A worker
 * thread reads at the pace the script allows, records the bytes, picks out the queries and writes
 * the scripted answers. Test threads share the script, record and counters with it under one
 * mutex, and a condition variable wakes them when bytes arrive or answers are out. The worker
 * starts only once the descriptors it polls exist, and is joined before they are closed.
 */
#include "support/fake_printer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "platform/seams.h"
#include "responder.h"

namespace testing_support {

// Only declared in the header, which keeps responder.h out of it. The unique_ptr needs this full
// definition where the constructor and destructor are compiled, so both must stay in this file.
struct FakePrinter::Scanner {
  printer_sim::QueryScanner queries;
};

namespace {

// Repeats because a write may accept only part of the data. An interrupted call is retried; any
// other failure ends the loop without reporting it.
void WriteAll(int fd, const std::string& s) {
  std::size_t done = 0;
  while (done < s.size()) {
    const ssize_t n = write(fd, s.data() + done, s.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

std::string MakeTempDir() {
  // mkdtemp replaces the X characters in place, so this must be a writable array and not a pointer
  // to a literal.
  char tmpl[] = "/tmp/kvrsdk-test-XXXXXX";
  const char* d = mkdtemp(tmpl);
  if (d == nullptr) throw std::runtime_error("mkdtemp failed");
  return d;
}

}  // namespace

const std::string& FakePrinter::HandshakeBytes() {
  // Built by count because a literal would end at its first zero byte. The whole is 255 + 2 + 4 =
  // 261 bytes.
  static const std::string h = std::string(255, '\0') + "\r\n^PI0";
  return h;
}

FakePrinter::FakePrinter(Kind kind, PrinterScript script)
    : kind_(kind), script_(std::move(script)), scanner_(std::make_unique<Scanner>()) {
  if (pipe2(wake_, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  if (kind_ == Kind::kTcp) {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free port, which getsockname reads back below, so fakes
    // running side by side do not collide.
    addr.sin_port = 0;
    // Set on the listener before listen: accepted connections inherit the size, and TCP settles
    // its window scaling while connecting.
    if (script_.receiveBuffer > 0)
      setsockopt(listener_, SOL_SOCKET, SO_RCVBUF, &script_.receiveBuffer, sizeof script_.receiveBuffer);
    if (bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(listener_, 4) != 0)
      throw std::runtime_error("listen failed");
    socklen_t len = sizeof addr;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
  } else {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) throw std::runtime_error("pty failed");
    ptyPath_ = ptsname(master_);
    // Hold the device side: raw from the start, and the master never sees EIO between opens.
    hold_ = open(ptyPath_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios t{};
    tcgetattr(hold_, &t);
    cfmakeraw(&t);
    tcsetattr(hold_, TCSANOW, &t);
  }
  // Must stay last: the worker reads the descriptors set up above as soon as it runs.
  thread_ = std::thread([this] { Run(); });
}

FakePrinter::~FakePrinter() {
  // The worker never reads this byte, so the pipe stays readable and whichever poll comes next
  // sees it and ends the thread. An answer with scripted pauses is finished first, so joining can
  // take that long.
  const char c = 'x';
  (void)!write(wake_[1], &c, 1);
  if (thread_.joinable()) thread_.join();
  for (int fd : {listener_, conn_, master_, hold_, wake_[0], wake_[1]})
    if (fd >= 0) close(fd);
  // Set only if Port linked a pty name, so a fake that never changed the device directory does not
  // reset it either.
  if (!linkDir_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(linkDir_, ec);
    plat::test::SetDeviceDirectory("/dev");
  }
}

// Creates the link directory on the first pty call and reuses it afterwards. With the defaults a
// pty gives "COM1:115200". Widening char by char at the end is correct only for ASCII.
std::u16string FakePrinter::Port(const std::string& ptyName, const std::string& rest) {
  std::string s;
  if (kind_ == Kind::kTcp) {
    s = "NET127.0.0.1:" + std::to_string(port_);
  } else {
    if (linkDir_.empty()) {
      linkDir_ = MakeTempDir();
      plat::test::SetDeviceDirectory(linkDir_);
    }
    const std::string link = linkDir_ + "/" + ptyName;
    // symlink fails on an existing name, so an earlier link has to go before the same name can be
    // used again.
    unlink(link.c_str());
    if (symlink(ptyPath_.c_str(), link.c_str()) != 0) throw std::runtime_error("symlink failed");
    s = ptyName + ":" + rest;
  }
  return std::u16string(s.begin(), s.end());
}

void FakePrinter::Run() {
  std::vector<std::uint8_t> area(1u << 20);
  std::uint8_t* buf = area.data();
  for (;;) {
    pollfd fds[2];
    fds[0] = {wake_[0], POLLIN, 0};
    int active;
    std::size_t room;
    int gapMs;
    bool delayedAcks;
    {
      std::lock_guard<std::mutex> lock(mu_);
      // One host at a time: while a connection is open the listener is not polled, and further
      // hosts wait in its backlog.
      active = kind_ == Kind::kPty ? master_ : (conn_ >= 0 ? conn_ : listener_);
      // With a limit of 100 and 70 bytes already read, room is 30. The comparison keeps the
      // unsigned subtraction from wrapping when a new script sets a limit below the total. The
      // chunk size and the 1 MiB area then cap it further.
      room = script_.readLimit > readTotal_ ? script_.readLimit - readTotal_ : 0;
      if (room > script_.readChunk) room = script_.readChunk;
      if (room > area.size()) room = area.size();
      gapMs = script_.readGapMs;
      delayedAcks = script_.delayedAcks;
    }
    const bool connected = active != listener_;
    // Polls the wake pipe alone, as a sleep that shutdown can cut short. Including the connection
    // would make the loop spin, since its unread bytes keep it readable. An idle listener is
    // exempt, so hosts can still connect.
    if (connected && room == 0) {
      // Not reading: only look again now and then whether the script lets it read once more.
      if (poll(fds, 1, 20) > 0) return;
      continue;
    }
    fds[1] = {active, POLLIN, 0};
    const int r = poll(fds, 2, -1);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0 || (fds[0].revents & POLLIN)) return;
    if (!(fds[1].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    if (kind_ == Kind::kTcp && active == listener_) {
      const int c = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      std::lock_guard<std::mutex> lock(mu_);
      if (c >= 0) {
        // Answers go out at once: Nagle's wait for the host's delayed ACK would stall replies.
        const int one = 1;
        setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        conn_ = c;
        // A new connection lifts an earlier hang-up, so the fake records and answers again.
        hungUp_ = false;
      }
      continue;
    }
    const ssize_t n = read(active, buf, room);
    if (n < 0 && errno == EINTR) continue;
    // End of stream or an error drops the connection; with conn_ at -1 the next round polls the
    // listener, so the host can reconnect.
    if (n <= 0) {
      if (kind_ == Kind::kTcp) {
        std::lock_guard<std::mutex> lock(mu_);
        close(conn_);
        conn_ = -1;
      }
      continue;
    }
    if (delayedAcks && kind_ == Kind::kTcp) {
      // Linux acknowledges at once while in quick-ack mode; leaving it after every read makes
      // the stack hold each acknowledgement back, as a delayed-ACK printer does.
      const int zero = 0;
      setsockopt(active, IPPROTO_TCP, TCP_QUICKACK, &zero, sizeof zero);
    }
    {
      std::lock_guard<std::mutex> lock(mu_);
      readTotal_ += static_cast<std::size_t>(n);
      lastReceived_ = std::chrono::steady_clock::now();
    }
    Handle(buf, static_cast<std::size_t>(n));
    // Pauses by polling the wake pipe, so the destructor need not wait for the gap to pass.
    if (gapMs > 0 && poll(fds, 1, gapMs) > 0) return;
  }
}

// Records and scans under the lock, then answers after releasing it: Answer and HangUp lock the
// same non-recursive mutex, and the scripted delays would otherwise block the tests' own calls.
void FakePrinter::Handle(const std::uint8_t* data, std::size_t n) {
  std::vector<printer_sim::Query> queries;
  bool hangUp = false;
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (hungUp_) return;
    received_.append(reinterpret_cast<const char*>(data), n);
    // Measured against the current record, so ClearReceived starts this count afresh. Queries
    // found in the read that reaches the limit get no answer.
    if (received_.size() >= script_.hangUpAfter) hangUp = true;
    scanner_->queries.Feed(data, n, [&](printer_sim::Query q) { queries.push_back(q); });
  }
  cv_.notify_all();
  if (hangUp) {
    HangUp();
    return;
  }
  for (printer_sim::Query q : queries) {
    PrinterScript s;
    std::optional<std::uint8_t> status;
    {
      std::lock_guard<std::mutex> lock(mu_);
      // Copied so that a script set during the delays below does not change a reply already under
      // way.
      s = script_;
      if (q == printer_sim::Query::kModel) ++modelQueries_;
      if (q == printer_sim::Query::kStatus) {
        ++statusQueries_;
        // Taken from the shared script, not the copy, so that each answer is used once. With
        // answers 1 and 2 queued and a default of 0, four queries get 1, 2, 0, 0.
        if (!script_.statusAnswers.empty()) {
          status = script_.statusAnswers.front();
          script_.statusAnswers.pop_front();
        } else {
          status = script_.defaultStatus;
        }
      }
    }
    switch (q) {
      case printer_sim::Query::kModel:
        if (s.modelDelayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(s.modelDelayMs));
        for (std::size_t i = 0; i < s.modelReply.size(); ++i) {
          if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(s.pieceGapMs));
          Answer(s.modelReply[i]);
        }
        break;
      case printer_sim::Query::kCodeTable:
        if (s.codeTable) Answer(std::string(1, static_cast<char>(*s.codeTable)));
        break;
      case printer_sim::Query::kStatus:
        if (status) Answer(std::string(1, static_cast<char>(*status)));
        break;
    }
  }
}

// Runs on the worker for scripted replies and on the caller's thread for Send. With no host
// connected, or after a hang-up, the bytes are dropped.
void FakePrinter::Answer(const std::string& bytes) {
  int fd;
  int gapMs;
  {
    std::lock_guard<std::mutex> lock(mu_);
    fd = kind_ == Kind::kPty ? master_ : conn_;
    gapMs = script_.answerByteGapMs;
    if (hungUp_) return;
  }
  if (fd < 0) return;
  if (gapMs <= 0) {
    WriteAll(fd, bytes);
  } else {
    // The pause falls between bytes only: three bytes at 10 ms take about 20 ms.
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(gapMs));
      WriteAll(fd, bytes.substr(i, 1));
    }
  }
  {
    std::lock_guard<std::mutex> lock(mu_);
    // Added once for the whole answer, so WaitForSent does not wake halfway through one sent byte
    // by byte.
    sent_ += bytes.size();
  }
  cv_.notify_all();
}

void FakePrinter::Send(const std::string& bytes) { Answer(bytes); }

std::string FakePrinter::Received() {
  std::lock_guard<std::mutex> lock(mu_);
  return received_;
}

// Cuts after the first "*MBR1,3" (7 characters) if there is one, otherwise after the last "^PI0"
// (4 characters). With neither, the whole record is returned.
std::string FakePrinter::ReceivedAfterHandshake() {
  const std::string all = Received();
  auto pos = all.find("*MBR1,3");
  if (pos != std::string::npos) return all.substr(pos + 7);
  pos = all.rfind("^PI0");
  if (pos != std::string::npos) return all.substr(pos + 4);
  return all;
}

// Leaves readTotal_ alone, so the script's read limit still counts bytes from before the clear.
void FakePrinter::ClearReceived() {
  std::lock_guard<std::mutex> lock(mu_);
  received_.clear();
}

bool FakePrinter::WaitForBytes(std::size_t n, int timeoutMs) {
  std::unique_lock<std::mutex> lock(mu_);
  // Counts what the record holds now, so after a clear n starts from zero again. The predicate is
  // tested first, so bytes already there return at once.
  return cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return received_.size() >= n; });
}

// Replaces the whole script, including queued status answers. The worker picks up new pacing on
// its next round, but the receive buffer size is read only in the constructor.
void FakePrinter::SetScript(const PrinterScript& script) {
  std::lock_guard<std::mutex> lock(mu_);
  script_ = script;
}

PrinterScript FakePrinter::script() {
  std::lock_guard<std::mutex> lock(mu_);
  return script_;
}

int FakePrinter::modelQueries() {
  std::lock_guard<std::mutex> lock(mu_);
  return modelQueries_;
}

bool FakePrinter::WaitForSent(std::size_t n, int timeoutMs) {
  std::unique_lock<std::mutex> lock(mu_);
  return cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return sent_ >= n; });
}

std::chrono::steady_clock::time_point FakePrinter::lastReceived() {
  std::lock_guard<std::mutex> lock(mu_);
  return lastReceived_;
}

int FakePrinter::statusQueries() {
  std::lock_guard<std::mutex> lock(mu_);
  return statusQueries_;
}

// Takes the lock itself, so it must not be called with mu_ held. A pty stays open and merely falls
// silent, for good, since only a newly accepted TCP connection clears the flag.
void FakePrinter::HangUp() {
  std::lock_guard<std::mutex> lock(mu_);
  hungUp_ = true;
  if (kind_ == Kind::kTcp && conn_ >= 0) {
    shutdown(conn_, SHUT_RDWR);
    close(conn_);
    conn_ = -1;
  }
}

DeviceDirectory::DeviceDirectory() : path_(MakeTempDir()) { plat::test::SetDeviceDirectory(path_); }

// The error_code form keeps a failed removal from throwing out of the destructor. Links are
// removed without touching their targets.
DeviceDirectory::~DeviceDirectory() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
  plat::test::SetDeviceDirectory("/dev");
}

void DeviceDirectory::Link(const std::string& name, const std::string& target) {
  const std::string link = path_ + "/" + name;
  unlink(link.c_str());
  if (symlink(target.c_str(), link.c_str()) != 0) throw std::runtime_error("symlink failed");
}

std::string Hex(const std::string& bytes) {
  std::string out;
  char b[4];
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Without the cast a byte such as E9 could be sign-extended and print as ffffffe9, which the
    // four-character buffer would cut to "fff".
    std::snprintf(b, sizeof b, "%02x", static_cast<unsigned char>(bytes[i]));
    out += b;
    out += (i % 16 == 15) ? '\n' : ' ';
  }
  return out;
}

}  // namespace testing_support
