/*
 * Maps a Winsock-style API onto non-blocking host sockets. Failures mostly go through Fail, which
 * stores the code for WsGetLastError in the calling thread and returns SOCKET_ERROR; WsStartup
 * returns its code directly instead. Sending and receiving do not block, so waiting is left to
 * WsWaitReadable and WsWaitWritable, while connecting does its own wait. Several calls first ask
 * the fault hook, so a test can force an error before the system is touched.
 */
#include "platform/winsock.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/clock.h"
#include "platform/seams.h"
#include "platform/wait.h"

namespace plat {
namespace {

thread_local int t_wsaError = 0;
int g_startups = 0;

int ToWsa(int e) {
  switch (e) {
    case EINTR: return WSAEINTR;
    case EBADF: return WSAENOTSOCK;
    case EINVAL: return WSAEINVAL;
    case EAGAIN: return WSAEWOULDBLOCK;
    case ENOTSOCK: return WSAENOTSOCK;
    case EADDRNOTAVAIL: return WSAEADDRNOTAVAIL;
    case ENETUNREACH: return WSAENETUNREACH;
    case EPIPE:
    case ECONNABORTED: return WSAECONNABORTED;
    case ECONNRESET: return WSAECONNRESET;
    case ENOTCONN: return WSAENOTCONN;
    case ETIMEDOUT: return WSAETIMEDOUT;
    case ECONNREFUSED: return WSAECONNREFUSED;
    case EHOSTUNREACH: return WSAEHOSTUNREACH;
    // Codes not listed keep their number on a base of 10000: errno 13 becomes 10013.
    default: return 10000 + e;
  }
}

int Fail(int wsa) {
  t_wsaError = wsa;
  return SOCKET_ERROR;
}

int FailErrno() { return Fail(ToWsa(errno)); }

int Fd(SOCKET s) { return static_cast<int>(s); }

// Returns 1 when ready, 0 on timeout and SOCKET_ERROR on failure. Ready also covers an error or
// hang-up on the socket, which is left for a later call to report.
int Wait(SOCKET s, short events, int ms) {
  pollfd p{Fd(s), events, 0};
  const int r = detail::PollFor(&p, 1, ms);
  if (r < 0) return FailErrno();
  if (r > 0 && (p.revents & POLLNVAL)) return Fail(WSAENOTSOCK);
  return r > 0 ? 1 : 0;
}

}  // namespace

int WsStartup(WORD version, WSADATA* data) {
  if (test::AskFault(test::Op::kWSAStartup, 0) == test::kFail) return WSASYSNOTREADY;
  if (data) {
    data->wVersion = version;
    data->wHighVersion = 0x0202;
  }
  ++g_startups;
  return 0;
}

int WsCleanup() {
  if (g_startups == 0) return Fail(WSANOTINITIALISED);
  --g_startups;
  return 0;
}

int WsGetLastError() { return t_wsaError; }

SOCKET WsSocket(int af, int type, int protocol) {
  // The comma records the error first and then yields INVALID_SOCKET as the result.
  if (test::AskFault(test::Op::kSocket, 0) == test::kFail) return Fail(WSAENOTSOCK), INVALID_SOCKET;
  if (af != WS_AF_INET || type != WS_SOCK_STREAM) return Fail(WSAEINVAL), INVALID_SOCKET;
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, protocol);
  if (fd < 0) return FailErrno(), INVALID_SOCKET;
  return fd;
}

int WsConnectWithin(SOCKET s, const SOCKADDR_IN& name, int ms) {
  if (test::AskFault(test::Op::kConnect, 0) == test::kFail) return Fail(WSAECONNREFUSED);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  // Port and address must already be in network byte order; they are copied as they are.
  addr.sin_port = name.sin_port;
  addr.sin_addr.s_addr = name.sin_addr.S_addr;
  const int fd = Fd(s);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) return 0;
  // In progress (or interrupted, which goes on as well): the outcome shows as room to send.
  if (errno != EINPROGRESS && errno != EINTR) return FailErrno();
  const int ready = Wait(s, POLLOUT, ms);
  if (ready == SOCKET_ERROR) return SOCKET_ERROR;
  // Only the wait has ended here; the attempt itself is still under way in the kernel.
  if (ready == 0) return Fail(WSAETIMEDOUT);
  // A refused connection also shows as writable, so only SO_ERROR tells success from failure.
  int err = 0;
  socklen_t len = sizeof err;
  if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) return FailErrno();
  return err == 0 ? 0 : Fail(ToWsa(err));
}

// Sends as much as the socket takes now and returns that count. With len 100 and room for 60 it
// returns 60 and sets full; when the hook shortens the send and those bytes fit, full stays false.
int WsSendSome(SOCKET s, const char* buf, int len, bool* full) {
  *full = false;
  if (len < 0) return Fail(WSAEINVAL);
  const test::Fault fault = test::AskFault(test::Op::kSend, static_cast<std::size_t>(len));
  if (fault == test::kFail) return Fail(WSAECONNRESET);
  int want = len;
  if (fault.kind == test::Fault::Kind::kShort && fault.bytes < static_cast<std::size_t>(want)) {
    want = static_cast<int>(fault.bytes);
  }
  const int fd = Fd(s);
  int done = 0;
  while (done < want) {
    // MSG_NOSIGNAL turns a write to a closed connection into EPIPE rather than a signal that by
    // default ends the process.
    const ssize_t n = ::send(fd, buf + done, static_cast<size_t>(want - done), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      done += static_cast<int>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      *full = true;
      return done;
    }
    // Bytes already sent must be reported, so an error after them is left for the next call to
    // meet.
    if (done > 0) break;
    return n < 0 ? FailErrno() : Fail(WSAECONNRESET);
  }
  return done;
}

int WsRecv(SOCKET s, char* buf, int len, int) {
  if (len < 0) return Fail(WSAEINVAL);
  if (test::AskFault(test::Op::kRecv, static_cast<std::size_t>(len)) == test::kFail) return Fail(WSAECONNRESET);
  for (;;) {
    const ssize_t n = ::recv(Fd(s), buf, static_cast<size_t>(len), MSG_DONTWAIT);
    // For a len above 0, a result of 0 means the peer has finished sending; no data yet is
    // WSAEWOULDBLOCK.
    if (n >= 0) return static_cast<int>(n);
    if (errno != EINTR) return FailErrno();
  }
}

int WsWaitReadable(SOCKET s, int ms) {
  if (test::AskFault(test::Op::kSelect, 0) == test::kFail) return Fail(WSAENOTSOCK);
  return Wait(s, POLLIN, ms);
}

int WsWaitWritable(SOCKET s, int ms) { return Wait(s, POLLOUT, ms); }

bool WsSendState(SOCKET s, TcpSendState* state) { return s >= 0 && detail::ReadTcpSendState(Fd(s), state); }

int WsCloseSocket(SOCKET s) {
  if (s < 0) return Fail(WSAENOTSOCK);
  return ::close(Fd(s)) == 0 ? 0 : FailErrno();
}

int WsIoctlSocket(SOCKET s, long cmd, unsigned long* argp) {
  if (s < 0) return Fail(WSAENOTSOCK);
  if (argp == nullptr || cmd != WS_FIONREAD) return Fail(WSAEINVAL);
  int waiting = 0;
  if (ioctl(Fd(s), FIONREAD, &waiting) != 0) return FailErrno();
  *argp = waiting > 0 ? static_cast<unsigned long>(waiting) : 0;
  return 0;
}

int WsSetSockOpt(SOCKET s, int level, int optname, const char* optval, int optlen) {
  if (s < 0) return Fail(WSAENOTSOCK);
  if (optval == nullptr) return Fail(WSAEINVAL);
  if (level != WS_IPPROTO_TCP || optname != WS_TCP_NODELAY || optlen < static_cast<int>(sizeof(BOOL))) {
    return Fail(WSAEINVAL);
  }
  BOOL on = 0;
  // optval has no promised alignment, so it is copied out; the length check above keeps this in
  // bounds.
  std::memcpy(&on, optval, sizeof on);
  const int value = on ? 1 : 0;
  return ::setsockopt(Fd(s), IPPROTO_TCP, TCP_NODELAY, &value, sizeof value) == 0 ? 0 : FailErrno();
}

std::uint32_t WsInetAddr(const char* text) {
  if (text == nullptr) return 0xFFFFFFFFu;
  // The result is in network byte order; a text that is no address gives 0xFFFFFFFF, as NULL does.
  return ::inet_addr(text);
}

std::uint16_t WsHtons(std::uint16_t v) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  return v;
#else
  // Port 80 is 0x0050 and becomes 0x5000.
  return static_cast<std::uint16_t>((v >> 8) | (v << 8));
#endif
}

bool AfxSocketInit(WSADATA* data) {
  WSADATA local{};
  return WsStartup(0x0101, data ? data : &local) == 0;
}

}  // namespace plat
