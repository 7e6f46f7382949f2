// Windows Sockets shapes over BSD sockets. send never raises SIGPIPE (MSG_NOSIGNAL).
#pragma once

#include <cstdint>

#include "platform/wintypes.h"

namespace plat {

using SOCKET = std::intptr_t;
constexpr SOCKET INVALID_SOCKET = -1;
constexpr int SOCKET_ERROR = -1;

constexpr int AF_INET_ = 2;  // the host's AF_INET; named apart from the POSIX macro
constexpr int SOCK_STREAM_ = 1;
constexpr int IPPROTO_TCP_ = 6;

// Socket options and controls, with their Winsock values; named apart from the POSIX macros.
constexpr int SOL_SOCKET_ = 0xFFFF;
constexpr int SO_SNDTIMEO_ = 0x1005;  // DWORD milliseconds; 0 waits without limit
constexpr int SO_ERROR_ = 0x1007;     // int: the pending error of the socket, as a WSA code
constexpr int TCP_NODELAY_ = 0x0001;  // BOOL
constexpr long FIONBIO_ = static_cast<long>(0x8004667Eu);
constexpr long FIONREAD_ = 0x4004667F;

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
  std::uint32_t s_addr_;  // network byte order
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

SOCKET socket(int af, int type, int protocol);
// On a non-blocking socket (FIONBIO) connect fails with WSAEWOULDBLOCK while it goes on; select
// then reports the outcome as writable (success or failure) and SO_ERROR tells which.
int connect(SOCKET s, const SOCKADDR* name, int namelen);
// A blocking send returns when everything went out, or when SO_SNDTIMEO passed without any byte
// going out: then the count sent so far, or SOCKET_ERROR with WSAETIMEDOUT when it is none.
int send(SOCKET s, const char* buf, int len, int flags);
int recv(SOCKET s, char* buf, int len, int flags);
// nfds is ignored, as on Windows.
int select(int nfds, WSAFdSet* readfds, WSAFdSet* writefds, WSAFdSet* exceptfds, const TIMEVAL* timeout);
int closesocket(SOCKET s);
int ioctlsocket(SOCKET s, long cmd, unsigned long* argp);
int setsockopt(SOCKET s, int level, int optname, const char* optval, int optlen);
int getsockopt(SOCKET s, int level, int optname, char* optval, int* optlen);
std::uint32_t inet_addr(const char* text);  // INADDR_NONE (0xFFFFFFFF) when not dotted decimal
std::uint16_t htons(std::uint16_t v);

// Started once per process by the library's start-up; counted as on Windows.
bool AfxSocketInit(WSADATA* data = nullptr);

}  // namespace plat
