// The platform layer's names never collide with the host's: this file includes the system headers
// first, then every platform header, pulls the platform names in with `using namespace plat`, and
// still names each host function unqualified. It compiles only while no platform name shadows,
// collides with or is rewritten by a POSIX or C library name.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <cwctype>

#include <gtest/gtest.h>

#include "platform/app.h"
#include "platform/charset.h"
#include "platform/clock.h"
#include "platform/cmap.h"
#include "platform/cruntime.h"
#include "platform/cstr.h"
#include "platform/cstring.h"
#include "platform/ctime.h"
#include "platform/device.h"
#include "platform/files.h"
#include "platform/regular_file.h"
#include "platform/seams.h"
#include "platform/utf.h"
#include "platform/wait.h"
#include "platform/wformat.h"
#include "platform/winsock.h"
#include "platform/wintypes.h"
#include "platform/wipe.h"

using namespace plat;

namespace {

TEST(HostNames, HostFunctionsStayReachableUnqualified) {
  const void* host[] = {
      reinterpret_cast<const void*>(&socket),     reinterpret_cast<const void*>(&connect),
      reinterpret_cast<const void*>(&send),       reinterpret_cast<const void*>(&recv),
      reinterpret_cast<const void*>(&select),     reinterpret_cast<const void*>(&setsockopt),
      reinterpret_cast<const void*>(&getsockopt), reinterpret_cast<const void*>(&inet_addr),
      reinterpret_cast<const void*>(&poll),       reinterpret_cast<const void*>(&close),
      reinterpret_cast<const void*>(&read),       reinterpret_cast<const void*>(&write),
      reinterpret_cast<const void*>(&atol),       reinterpret_cast<const void*>(&atof),
      reinterpret_cast<const void*>(&strtok),     reinterpret_cast<const void*>(&wcstok),
      reinterpret_cast<const void*>(&iswctype),   reinterpret_cast<const void*>(&fgetws),
      reinterpret_cast<const void*>(&fputws),     reinterpret_cast<const void*>(&fopen),
      reinterpret_cast<const void*>(&strlen),     reinterpret_cast<const void*>(&wcslen),
      reinterpret_cast<const void*>(&time),       reinterpret_cast<const void*>(&localtime_r),
  };
  for (const void* f : host) EXPECT_NE(f, nullptr);
  // Host macros and types next to the platform's own.
  EXPECT_EQ(htons(0x0102), WsHtons(0x0102));
  EXPECT_EQ(AF_INET, WS_AF_INET);
  EXPECT_EQ(SOCK_STREAM, WS_SOCK_STREAM);
  sockaddr_in host_addr{};
  host_addr.sin_addr.s_addr = WsInetAddr("127.0.0.1");
  EXPECT_EQ(host_addr.sin_addr.s_addr, inet_addr("127.0.0.1"));
  SOCKADDR_IN ours{};
  EXPECT_EQ(sizeof ours, sizeof host_addr);
}

}  // namespace
