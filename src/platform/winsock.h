// Windows Sockets shapes over BSD sockets. send never raises SIGPIPE (MSG_NOSIGNAL).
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
constexpr int WS_SOL_SOCKET = 0xFFFF;
constexpr int WS_SO_SNDTIMEO = 0x1005;  // DWORD milliseconds; 0 waits without limit
constexpr int WS_SO_ERROR = 0x1007;     // int: the pending error of the socket, as a WSA code
constexpr int WS_TCP_NODELAY = 0x0001;  // BOOL
constexpr long WS_FIONBIO = static_cast<long>(0x8004667Eu);
constexpr long WS_FIONREAD = 0x4004667F;

constexpr int WSAEINTR = 10004;
constexpr int WSAEBADF = 10009;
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

struct SOCKADDR {
  std::uint16_t sa_family;
  char sa_data[14];
};

struct TIMEVAL {
  long tv_sec;
  long tv_usec;
};

// A socket set as select sees it (Windows keeps a list, not a bitmap).
struct WSAFdSet {
  unsigned count = 0;
  SOCKET sockets[64] = {};
};
void FdZero(WSAFdSet* set);
void FdSet(SOCKET s, WSAFdSet* set);
int WSAFDIsSet(SOCKET s, WSAFdSet* set);

int WSAStartup(WORD version, WSADATA* data);
int WSACleanup();
int WSAGetLastError();

SOCKET WsSocket(int af, int type, int protocol);
// On a non-blocking socket (FIONBIO) connect fails with WSAEWOULDBLOCK while it goes on; select
// then reports the outcome as writable (success or failure) and SO_ERROR tells which.
int WsConnect(SOCKET s, const SOCKADDR* name, int namelen);
// A blocking send returns when everything went out, or when SO_SNDTIMEO passed without any byte
// going out: then the count sent so far, or SOCKET_ERROR with WSAETIMEDOUT when it is none.
int WsSend(SOCKET s, const char* buf, int len, int flags);
int WsRecv(SOCKET s, char* buf, int len, int flags);
// nfds is ignored, as on Windows.
int WsSelect(int nfds, WSAFdSet* readfds, WSAFdSet* writefds, WSAFdSet* exceptfds, const TIMEVAL* timeout);
int closesocket(SOCKET s);
int ioctlsocket(SOCKET s, long cmd, unsigned long* argp);
int WsSetSockOpt(SOCKET s, int level, int optname, const char* optval, int optlen);
int WsGetSockOpt(SOCKET s, int level, int optname, char* optval, int* optlen);
std::uint32_t WsInetAddr(const char* text);  // INADDR_NONE (0xFFFFFFFF) when not dotted decimal
std::uint16_t WsHtons(std::uint16_t v);

// Started once per process by the library's start-up; counted as on Windows.
bool AfxSocketInit(WSADATA* data = nullptr);

}  // namespace plat
