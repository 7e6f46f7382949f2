/*
 * Gives BSD sockets the calling style of Winsock: failures return SOCKET_ERROR or INVALID_SOCKET
 * and leave a WSA code for WSAGetLastError. Arguments are checked and translated, the host call is
 * made, and errno passes through ToWsa on the way out. Several calls first ask the test seam,
 * which can make them fail before they reach the host. Blocking sends do their own waiting through
 * WriteWait, while select is built on poll.
 */
#include "platform/winsock.h"

#include <arpa/inet.h>
#include <fcntl.h>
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

// Kept per thread, as errno is. Successful calls do not reset it, so it means something only right
// after a failure.
thread_local int t_wsaError = 0;
int g_startups = 0;

int ToWsa(int e) {
  switch (e) {
    case EINTR: return WSAEINTR;
    // A descriptor that is not open is reported the same way as one that is no socket.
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
    // An errno without a case of its own keeps its host number on top of 10000: 13 becomes 10013.
    default: return 10000 + e;
  }
}

int Fail(int wsa) {
  t_wsaError = wsa;
  return SOCKET_ERROR;
}

// Must directly follow the failed call, before anything else can change errno.
int FailErrno() { return Fail(ToWsa(errno)); }

int Fd(SOCKET s) { return static_cast<int>(s); }

bool NonBlocking(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  // If the flags cannot be read, the socket counts as blocking.
  return flags >= 0 && (flags & O_NONBLOCK) != 0;
}

// The send time-out lives in the socket itself (SO_SNDTIMEO), so no table of sockets is needed.
// The kernel never applies it: every send below is non-blocking and waits through WriteWait.
int SendTimeoutMs(int fd) {
  timeval tv{};
  socklen_t len = sizeof tv;
  if (::getsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, &len) != 0) return -1;
  const long long ms = static_cast<long long>(tv.tv_sec) * 1000 + tv.tv_usec / 1000;
  // A zero timeval is the kernel's way of saying no time-out; -1 says the same to PollFor and
  // WriteWait. What is left of a millisecond is dropped, so 2 s and 500900 us give 2500.
  if (ms <= 0) return -1;
  return ms > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(ms);
}

}  // namespace

void FdZero(WSAFdSet* set) { set->count = 0; }

void FdSet(SOCKET s, WSAFdSet* set) {
  for (unsigned i = 0; i < set->count; ++i)
    if (set->sockets[i] == s) return;
  // A full set ignores further sockets without telling the caller, who can check with WSAFDIsSet.
  if (set->count < 64) set->sockets[set->count++] = s;
}

int WSAFDIsSet(SOCKET s, WSAFdSet* set) {
  for (unsigned i = 0; i < set->count; ++i)
    if (set->sockets[i] == s) return 1;
  return 0;
}

int WSAStartup(WORD version, WSADATA* data) {
  // The code is the return value itself here and is not stored for WSAGetLastError.
  if (test::AskFault(test::Op::kWSAStartup, 0) == test::kFail) return WSASYSNOTREADY;
  if (data) {
    data->wVersion = version;
    data->wHighVersion = 0x0202;
  }
  ++g_startups;
  return 0;
}

int WSACleanup() {
  if (g_startups == 0) return Fail(WSANOTINITIALISED);
  --g_startups;
  return 0;
}

int WSAGetLastError() { return t_wsaError; }

SOCKET WsSocket(int af, int type, int protocol) {
  // The comma stores the error first and then yields INVALID_SOCKET as the result.
  if (test::AskFault(test::Op::kSocket, 0) == test::kFail) return Fail(WSAENOTSOCK), INVALID_SOCKET;
  if (af != WS_AF_INET || type != WS_SOCK_STREAM) return Fail(WSAEINVAL), INVALID_SOCKET;
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, protocol);
  if (fd < 0) return FailErrno(), INVALID_SOCKET;
  return fd;
}

int WsConnect(SOCKET s, const SOCKADDR* name, int namelen) {
  if (test::AskFault(test::Op::kConnect, 0) == test::kFail) return Fail(WSAECONNREFUSED);
  if (name == nullptr || namelen < static_cast<int>(sizeof(SOCKADDR_IN))) return Fail(WSAEINVAL);
  const auto* in = reinterpret_cast<const SOCKADDR_IN*>(name);
  // Rebuilt in the host's own layout. Port and address are already in network byte order and are
  // copied as they are; the caller's family field is not looked at.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = in->sin_port;
  addr.sin_addr.s_addr = in->sin_addr.S_addr;
  const int fd = Fd(s);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) return 0;
  // A blocking connect that reports EINPROGRESS ran into the kernel's SO_SNDTIMEO.
  if (errno == EINPROGRESS) return Fail(NonBlocking(fd) ? WSAEWOULDBLOCK : WSAETIMEDOUT);
  if (errno != EINTR) return FailErrno();
  // Interrupted: the connection goes on in the background; wait for its outcome, within the
  // send time-out when one is set.
  pollfd p{fd, POLLOUT, 0};
  const int r = detail::PollFor(&p, 1, SendTimeoutMs(fd));
  if (r < 0) return FailErrno();
  if (r == 0) return Fail(WSAETIMEDOUT);
  // Becoming writable only says that the attempt has ended; SO_ERROR says whether it succeeded.
  int err = 0;
  socklen_t len = sizeof err;
  if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) return FailErrno();
  return err == 0 ? 0 : Fail(ToWsa(err));
}

int WsSend(SOCKET s, const char* buf, int len, int) {
  if (len < 0) return Fail(WSAEINVAL);
  const test::Fault fault = test::AskFault(test::Op::kSend, static_cast<std::size_t>(len));
  if (fault == test::kFail) return Fail(WSAECONNRESET);
  int want = len;
  // A short fault lowers the target, so the call returns the smaller count as a normal partial
  // send.
  if (fault.kind == test::Fault::Kind::kShort && fault.bytes < static_cast<std::size_t>(want)) want = static_cast<int>(fault.bytes);
  const int fd = Fd(s);
  const bool blocking = !NonBlocking(fd);
  // Built before the first send because its constructor starts the time-out clock. The 0 for
  // non-blocking sockets is never waited on: they return before ForRoom.
  detail::WriteWait wait(fd, blocking ? SendTimeoutMs(fd) : 0);
  int done = 0;
  while (done < want) {
    // MSG_DONTWAIT keeps even a blocking socket from sleeping in the kernel, so that ForRoom does
    // the waiting and can count a draining queue as progress.
    const ssize_t n = ::send(fd, buf + done, static_cast<size_t>(want - done), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      done += static_cast<int>(n);
      // Restarts the clock, so the limit covers idle time and not the whole call: with 1000 ms set
      // and some bytes leaving every 800 ms, a send may take many seconds.
      wait.Progressed();
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!blocking) return done > 0 ? done : Fail(WSAEWOULDBLOCK);
      // True only means try again; there may still be no room, and then the loop comes back here.
      if (wait.ForRoom()) continue;
      return done > 0 ? done : Fail(WSAETIMEDOUT);
    }
    // Bytes already sent must be reported, or the caller would send them twice. The error itself
    // is not stored in this case.
    if (done > 0) break;
    return n < 0 ? FailErrno() : Fail(WSAECONNRESET);
  }
  return done;
}

int WsRecv(SOCKET s, char* buf, int len, int) {
  if (len < 0) return Fail(WSAEINVAL);
  if (test::AskFault(test::Op::kRecv, static_cast<std::size_t>(len)) == test::kFail) return Fail(WSAECONNRESET);
  for (;;) {
    const ssize_t n = ::recv(static_cast<int>(s), buf, static_cast<size_t>(len), 0);
    // Zero is passed on too: for a nonzero len it means the peer has closed its side.
    if (n >= 0) return static_cast<int>(n);
    if (errno != EINTR) return FailErrno();
  }
}

int WsSelect(int, WSAFdSet* readfds, WSAFdSet* writefds, WSAFdSet* exceptfds, const TIMEVAL* timeout) {
  if (test::AskFault(test::Op::kSelect, 0) == test::kFail) return Fail(WSAENOTSOCK);
  // Room for three full sets, relying on FdSet's limit of 64 sockets in each.
  pollfd fds[3 * 64];
  WSAFdSet* sets[3] = {readfds, writefds, exceptfds};
  // Windows reports a failed non-blocking connect in the exception set.
  const short events[3] = {POLLIN, POLLOUT, POLLPRI};
  const short readyMask[3] = {POLLIN | POLLHUP | POLLERR, POLLOUT | POLLERR | POLLHUP, POLLPRI | POLLERR};
  nfds_t n = 0;
  for (int k = 0; k < 3; ++k) {
    if (!sets[k]) continue;
    // A socket in two sets gets two entries. The rewrite below walks the sets in this same order,
    // with j matching entry to socket.
    for (unsigned i = 0; i < sets[k]->count; ++i) fds[n++] = pollfd{static_cast<int>(sets[k]->sockets[i]), events[k], 0};
  }
  int ms = -1;
  if (timeout) {
    const long long t = static_cast<long long>(timeout->tv_sec) * 1000 + timeout->tv_usec / 1000;
    // Without a timeout ms stays -1 and waits without limit. A negative time becomes a plain look,
    // and 1 s with 500000 us becomes 1500.
    ms = t < 0 ? 0 : (t > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(t));
  }
  // On a time-out r is 0 and the code runs on: no entry is ready, so the given sets come back
  // empty and the result is 0.
  const int r = detail::PollFor(fds, n, ms);
  if (r < 0) return FailErrno();
  // Rewrite each set to the sockets that are ready, as select does. A closed peer or an error
  // counts as readable: recv then reports it.
  int ready = 0;
  nfds_t j = 0;
  for (int k = 0; k < 3; ++k) {
    if (!sets[k]) continue;
    WSAFdSet out;
    for (unsigned i = 0; i < sets[k]->count; ++i, ++j) {
      if (fds[j].revents & (readyMask[k] | POLLNVAL)) {
        if (fds[j].revents & POLLNVAL) return Fail(WSAENOTSOCK);
        out.sockets[out.count++] = sets[k]->sockets[i];
        // Counts set entries, so a socket both readable and writable adds two.
        ++ready;
      }
    }
    *sets[k] = out;
  }
  return ready;
}

int closesocket(SOCKET s) {
  if (s < 0) return Fail(WSAENOTSOCK);
  return ::close(static_cast<int>(s)) == 0 ? 0 : FailErrno();
}

int ioctlsocket(SOCKET s, long cmd, unsigned long* argp) {
  if (s < 0) return Fail(WSAENOTSOCK);
  if (argp == nullptr) return Fail(WSAEINVAL);
  const int fd = Fd(s);
  if (cmd == WS_FIONBIO) {
    // The current flags are read first so that only O_NONBLOCK changes.
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0) return FailErrno();
    const int wanted = *argp != 0 ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    return fcntl(fd, F_SETFL, wanted) == 0 ? 0 : FailErrno();
  }
  if (cmd == WS_FIONREAD) {
    // The host writes an int, while argp points to an unsigned long that may be wider, so the
    // count goes through a local.
    int waiting = 0;
    if (ioctl(fd, FIONREAD, &waiting) != 0) return FailErrno();
    *argp = waiting > 0 ? static_cast<unsigned long>(waiting) : 0;
    return 0;
  }
  return Fail(WSAEINVAL);
}

int WsSetSockOpt(SOCKET s, int level, int optname, const char* optval, int optlen) {
  if (s < 0) return Fail(WSAENOTSOCK);
  if (optval == nullptr) return Fail(WSAEINVAL);
  const int fd = Fd(s);
  if (level == WS_SOL_SOCKET && optname == WS_SO_SNDTIMEO && optlen >= static_cast<int>(sizeof(DWORD))) {
    DWORD ms = 0;
    std::memcpy(&ms, optval, sizeof ms);
    // Splits milliseconds into seconds and microseconds: 1500 becomes 1 s and 500000 us.
    // SendTimeoutMs joins them again.
    timeval tv{static_cast<time_t>(ms / 1000), static_cast<suseconds_t>((ms % 1000) * 1000)};
    return ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv) == 0 ? 0 : FailErrno();
  }
  if (level == WS_IPPROTO_TCP && optname == WS_TCP_NODELAY && optlen >= static_cast<int>(sizeof(BOOL))) {
    BOOL on = 0;
    std::memcpy(&on, optval, sizeof on);
    const int value = on ? 1 : 0;
    return ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &value, sizeof value) == 0 ? 0 : FailErrno();
  }
  return Fail(WSAEINVAL);
}

int WsGetSockOpt(SOCKET s, int level, int optname, char* optval, int* optlen) {
  if (s < 0) return Fail(WSAENOTSOCK);
  if (optval == nullptr || optlen == nullptr) return Fail(WSAEINVAL);
  const int fd = Fd(s);
  int value = 0;
  socklen_t len = sizeof value;
  if (level == WS_SOL_SOCKET && optname == WS_SO_ERROR && *optlen >= static_cast<int>(sizeof(int))) {
    // Reading SO_ERROR also clears it in the kernel, so a second query reports 0 unless a new
    // error has come up.
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &value, &len) != 0) return FailErrno();
    if (value != 0) value = ToWsa(value);
  } else if (level == WS_IPPROTO_TCP && optname == WS_TCP_NODELAY && *optlen >= static_cast<int>(sizeof(BOOL))) {
    if (::getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &value, &len) != 0) return FailErrno();
    value = value != 0 ? 1 : 0;
  } else if (level == WS_SOL_SOCKET && optname == WS_SO_SNDTIMEO && *optlen >= static_cast<int>(sizeof(DWORD))) {
    const int ms = SendTimeoutMs(fd);
    // Turns the internal -1 back into the 0 that callers use for no limit.
    value = ms < 0 ? 0 : ms;
  } else {
    return Fail(WSAEINVAL);
  }
  std::memcpy(optval, &value, sizeof value);
  *optlen = static_cast<int>(sizeof value);
  return 0;
}

std::uint32_t WsInetAddr(const char* text) {
  if (text == nullptr) return 0xFFFFFFFFu;
  return ::inet_addr(text);
}

std::uint16_t WsHtons(std::uint16_t v) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  return v;
#else
  // Swaps the two bytes on little-endian hosts: 0x1F90 becomes 0x901F.
  return static_cast<std::uint16_t>((v >> 8) | (v << 8));
#endif
}

bool AfxSocketInit(WSADATA* data) {
  WSADATA local{};
  // Success adds one to the start-up count, which a WSACleanup call takes back.
  return WSAStartup(0x0101, data ? data : &local) == 0;
}

}  // namespace plat
