// Windows Sockets shapes over BSD sockets. Every socket call of the layer is named Ws…, apart
// from the host's socket calls. Sockets never block: each wait is a poll with its own bound, and
// a send never raises SIGPIPE.
#pragma once

#include <cstdint>

#include "platform/wintypes.h"

namespace plat {

using SOCKET = std::intptr_t;
constexpr SOCKET INVALID_SOCKET = -1;
constexpr int SOCKET_ERROR = -1;

constexpr int WS_AF_INET = 2;  // the host's AF_INET; named apart from the POSIX macro
constexpr int WS_SOCK_STREAM = 1;
constexpr int WS_IPPROTO_TCP = 6;

// Socket options and controls, with their Winsock values; named apart from the POSIX macros.
constexpr int WS_TCP_NODELAY = 0x0001;  // BOOL
constexpr long WS_FIONREAD = 0x4004667F;

constexpr int WSAEINTR = 10004;
constexpr int WSAEINVAL = 10022;
constexpr int WSAEWOULDBLOCK = 10035;
constexpr int WSAENOTSOCK = 10038;
constexpr int WSAEADDRNOTAVAIL = 10049;
constexpr int WSAENETUNREACH = 10051;
constexpr int WSAECONNABORTED = 10053;
constexpr int WSAECONNRESET = 10054;
constexpr int WSAENOTCONN = 10057;
constexpr int WSAETIMEDOUT = 10060;
constexpr int WSAECONNREFUSED = 10061;
constexpr int WSAEHOSTUNREACH = 10065;
constexpr int WSASYSNOTREADY = 10091;
constexpr int WSANOTINITIALISED = 10093;

struct WSADATA {
  WORD wVersion;
  WORD wHighVersion;
};

struct IN_ADDR {
  std::uint32_t S_addr;  // network byte order
};

struct SOCKADDR_IN {
  std::int16_t sin_family;
  std::uint16_t sin_port;  // network byte order
  IN_ADDR sin_addr;
  char sin_zero[8];
};

// What the host's kernel knows about a TCP connection's sending side.
struct TcpSendState {
  std::uint64_t acked = 0;             // bytes the peer has acknowledged
  bool windowKnown = false;            // the kernel reports the peer's window
  std::uint32_t window = 0;            // the peer's receive window as it last announced it
  std::uint32_t segment = 0;           // the size of the segments the host sends
  std::uint32_t inFlight = 0;          // segments sent and not yet acknowledged
  std::uint32_t unansweredProbes = 0;  // window probes the peer has not answered
  std::uint32_t retransmits = 0;       // time-outs waiting for an acknowledgement
};

// Counted as on Windows; the library's start-up makes the first one.
int WsStartup(WORD version, WSADATA* data);
int WsCleanup();
int WsGetLastError();

SOCKET WsSocket(int af, int type, int protocol);
// Connects within ms: 0, or SOCKET_ERROR (WSAETIMEDOUT when nothing answered in time).
int WsConnectWithin(SOCKET s, const SOCKADDR_IN& addr, int ms);
// The bytes the socket takes now, or SOCKET_ERROR. *full tells whether it stopped for lack of
// room (then 0 bytes is no error).
int WsSendSome(SOCKET s, const char* buf, int len, bool* full);
// What has arrived, at most len bytes; 0 when the peer has closed the connection.
int WsRecv(SOCKET s, char* buf, int len, int flags);
// Waits up to ms (0: looks once) for input to read, or for room to send: 1 when there is, also
// when the peer has gone or the socket has an error, which the next call then reports; 0 when
// ms passed; SOCKET_ERROR.
int WsWaitReadable(SOCKET s, int ms);
int WsWaitWritable(SOCKET s, int ms);
// False when the kernel cannot tell (not a TCP socket).
bool WsSendState(SOCKET s, TcpSendState* state);
int WsCloseSocket(SOCKET s);
// WS_FIONREAD only: the bytes waiting to be read.
int WsIoctlSocket(SOCKET s, long cmd, unsigned long* argp);
// WS_TCP_NODELAY only.
int WsSetSockOpt(SOCKET s, int level, int optname, const char* optval, int optlen);
std::uint32_t WsInetAddr(const char* text);  // INADDR_NONE (0xFFFFFFFF) when not dotted decimal
std::uint16_t WsHtons(std::uint16_t v);

// Starts the socket layer once per process for the library's start-up.
bool AfxSocketInit(WSADATA* data = nullptr);

}  // namespace plat
