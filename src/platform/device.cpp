// Device I/O on POSIX. Serial settings use the kernel's termios2 interface so that every line
// speed can be set exactly, including rates that have no Bxxx constant (14400, 56000, ...).
#include "platform/device.h"

#include <asm/ioctls.h>
#include <asm/termbits.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <string>

#include "platform/clock.h"
#include "platform/seams.h"
#include "platform/utf.h"
#include "platform/wait.h"

// <sys/ioctl.h> clashes with <asm/termbits.h>; the prototype is all we need.
extern "C" int ioctl(int fd, unsigned long request, ...) noexcept;

namespace plat {

struct DeviceObject {
  int fd = -1;
  bool tty = false;
  COMMTIMEOUTS timeouts{};
  bool timeoutsSet = false;
};

namespace {

thread_local DWORD t_lastError = 0;

DWORD ErrnoToError(int e) {
  switch (e) {
    case ENOENT:
    case ENOTDIR: return ERROR_FILE_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS: return ERROR_ACCESS_DENIED;
    case EBUSY:
    case EWOULDBLOCK: return ERROR_SHARING_VIOLATION;
    case EBADF: return ERROR_INVALID_HANDLE;
    case ENOTTY: return ERROR_NOT_SUPPORTED;
    default: return ERROR_GEN_FAILURE;
  }
}

BOOL Fail(DWORD error) {
  t_lastError = error;
  return FALSE;
}

bool Valid(HANDLE h) { return h != nullptr && h != INVALID_HANDLE_VALUE && h->fd >= 0; }

// Turns a device name into a host path; empty when the name cannot name a device.
std::string DevicePath(const WCHAR* name) {
  std::string n = Utf16ToUtf8(name);
  if (n.rfind("\\\\.\\", 0) == 0) n.erase(0, 4);
  if (!n.empty() && n.back() == ':') n.pop_back();
  if (n.empty()) return {};
  if (n[0] == '/') return n;
  // A relative name is a plain device name; it may not climb out of the device directory.
  if (n.find('/') != std::string::npos || n == "." || n == "..") return {};
  return test::DeviceDirectory() + "/" + n;
}

// The speeds termios has a constant for; others are set exactly through BOTHER.
const unsigned kTermiosSpeeds[][2] = {
    {50, B50},         {75, B75},         {110, B110},         {134, B134},         {150, B150},
    {200, B200},       {300, B300},       {600, B600},         {1200, B1200},       {1800, B1800},
    {2400, B2400},     {4800, B4800},     {9600, B9600},       {19200, B19200},     {38400, B38400},
    {57600, B57600},   {115200, B115200}, {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000}, {921600, B921600}, {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
};

unsigned SpeedOf(const termios2& t) {
  if ((t.c_cflag & CBAUD) == BOTHER) return t.c_ospeed;
  for (const auto& r : kTermiosSpeeds)
    if ((t.c_cflag & CBAUD) == r[1]) return r[0];
  return t.c_ospeed;
}

int PollTimeoutFor(const DeviceObject& d, DWORD count, bool write) {
  if (write) {
    if (!d.timeoutsSet) return 1000;
    const unsigned long long total = static_cast<unsigned long long>(d.timeouts.WriteTotalTimeoutMultiplier) * count +
                                     d.timeouts.WriteTotalTimeoutConstant;
    // No write time-out: a stalled device still gives the write back after a second without progress.
    if (total == 0) return 1000;
    return total > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(total);
  }
  if (!d.timeoutsSet) return 0;
  if (d.timeouts.ReadIntervalTimeout == MAXDWORD && d.timeouts.ReadTotalTimeoutMultiplier == 0 &&
      d.timeouts.ReadTotalTimeoutConstant == 0)
    return 0;  // return at once with what has arrived
  const unsigned long long total = static_cast<unsigned long long>(d.timeouts.ReadTotalTimeoutMultiplier) * count +
                                   d.timeouts.ReadTotalTimeoutConstant;
  if (total == 0) return 1000;
  return total > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(total);
}

bool WaitFor(int fd, short events, int timeoutMs) {
  pollfd p{fd, events, 0};
  return detail::PollFor(&p, 1, timeoutMs) > 0;
}

// A device handle passes every byte unchanged both ways: no echo, no line editing, no CR/LF or
// case translation, no signal, flow-control or break characters, the eighth bit kept, and reads
// return at once with what has arrived. Line speed and framing are not touched here.
void PassBytesUnchanged(termios2& t) {
  t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY |
                                      IUCLC | IMAXBEL);
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
}

// A terminal opened by its path would otherwise keep the kernel's cooked defaults, which turn
// line feeds into CR LF, echo the printer's answers back to it and hold them until a line end.
// t: the terminal's settings as it opened.
bool MakeRaw(int fd, termios2 t) {
  PassBytesUnchanged(t);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE);
  t.c_cflag |= CS8 | CREAD;
  return ioctl(fd, TCSETS2, &t) == 0;
}

HANDLE OpenDevice(const WCHAR* name) {
  const std::string path = DevicePath(name);
  if (path.empty()) {
    t_lastError = ERROR_INVALID_NAME;
    return INVALID_HANDLE_VALUE;
  }
  int fd;
  do {
    fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    t_lastError = ErrnoToError(errno);
    return INVALID_HANDLE_VALUE;
  }
  // Only character devices are ports. A regular file, a FIFO or a block device behind a port
  // name (or behind a COMn link) is refused before a single byte could be written to it.
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) {
    t_lastError = ERROR_ACCESS_DENIED;
    close(fd);
    return INVALID_HANDLE_VALUE;
  }
  // Exclusive access, so that two programs never interleave on one port. TIOCEXCL alone does not
  // hold against privileged openers, the lock does.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    t_lastError = ERROR_SHARING_VIOLATION;
    close(fd);
    return INVALID_HANDLE_VALUE;
  }
  auto* d = new (std::nothrow) DeviceObject;
  if (d == nullptr) {
    t_lastError = ERROR_NOT_ENOUGH_MEMORY;
    close(fd);
    return INVALID_HANDLE_VALUE;
  }
  d->fd = fd;
  termios2 t{};
  d->tty = ioctl(fd, TCGETS2, &t) == 0;
  if (d->tty) {
    ioctl(fd, TIOCEXCL);
    if (!MakeRaw(fd, t)) {
      t_lastError = ErrnoToError(errno);
      ioctl(fd, TIOCNXCL);
      close(fd);
      delete d;
      return INVALID_HANDLE_VALUE;
    }
  }
  return d;
}

}  // namespace

HANDLE CreateFileW(const WCHAR* name, DWORD, DWORD, void*, DWORD, DWORD, HANDLE) {
  if (test::AskFault(test::Op::kCreateFile, 0) == test::kFail) {
    t_lastError = ERROR_GEN_FAILURE;
    return INVALID_HANDLE_VALUE;
  }
  try {
    return OpenDevice(name);
  } catch (const std::bad_alloc&) {  // the name's host form could not be built
    t_lastError = ERROR_NOT_ENOUGH_MEMORY;
    return INVALID_HANDLE_VALUE;
  }
}

BOOL CloseHandle(HANDLE h) {
  if (!Valid(h)) return Fail(ERROR_INVALID_HANDLE);
  if (h->tty) ioctl(h->fd, TIOCNXCL);
  close(h->fd);  // also drops the lock; close is not retried on EINTR (the fd is gone on Linux)
  delete h;
  return TRUE;
}

DWORD GetLastError() { return t_lastError; }

BOOL WriteFile(HANDLE h, const void* data, DWORD count, DWORD* written, void*) {
  return WriteFileWithin(h, data, count, written, MAXDWORD);
}

BOOL WriteFileWithin(HANDLE h, const void* data, DWORD count, DWORD* written, DWORD limitMs) {
  if (written) *written = 0;
  if (!Valid(h)) return Fail(ERROR_INVALID_HANDLE);
  const test::Fault fault = test::AskFault(test::Op::kWriteFile, count);
  if (fault == test::kFail) return Fail(ERROR_GEN_FAILURE);
  DWORD want = count;
  const bool failAfter = fault.kind == test::Fault::Kind::kFailAfter;
  if ((failAfter || fault.kind == test::Fault::Kind::kShort) && fault.bytes < want)
    want = static_cast<DWORD>(fault.bytes);
  const auto* p = static_cast<const unsigned char*>(data);
  DWORD done = 0;
  // The write time-out, or limitMs when shorter, bounds the time without progress, so a slow
  // line that keeps sending is never cut off while a stalled one gives the call back.
  const int own = PollTimeoutFor(*h, count, true);
  detail::WriteWait wait(h->fd, limitMs < static_cast<DWORD>(own) ? static_cast<int>(limitMs) : own);
  while (done < want) {
    const ssize_t n = write(h->fd, p + done, want - done);
    if (n > 0) {
      done += static_cast<DWORD>(n);
      wait.Progressed();
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (wait.ForRoom()) continue;
      break;  // time-out: report what went out, as a timed-out write does
    }
    if (written) *written = done;
    return Fail(ErrnoToError(n < 0 ? errno : EIO));
  }
  if (written) *written = done;
  if (failAfter) return Fail(ERROR_GEN_FAILURE);
  return TRUE;
}

BOOL ReadFile(HANDLE h, void* data, DWORD count, DWORD* read, void*) {
  if (read) *read = 0;
  if (!Valid(h)) return Fail(ERROR_INVALID_HANDLE);
  if (test::AskFault(test::Op::kReadFile, count) == test::kFail) return Fail(ERROR_GEN_FAILURE);
  if (count == 0) return TRUE;
  const int timeout = PollTimeoutFor(*h, count, false);
  for (;;) {
    const ssize_t n = ::read(h->fd, data, count);
    if (n >= 0) {
      if (read) *read = static_cast<DWORD>(n);
      return TRUE;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      if (timeout > 0 && WaitFor(h->fd, POLLIN, timeout)) continue;
      return TRUE;  // nothing arrived in time: success with 0 bytes
    }
    // Any other error (EIO from a pty whose other side has gone) fails with nothing read.
    return Fail(ErrnoToError(errno));
  }
}

bool WaitForInput(HANDLE h, DWORD ms) {
  if (!Valid(h)) return false;
  pollfd p{h->fd, POLLIN, 0};
  const int timeout = ms > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(ms);
  // A device whose other side has gone reports itself readable for ever; nothing will arrive.
  return detail::PollFor(&p, 1, timeout) > 0 && (p.revents & POLLIN) && !(p.revents & (POLLHUP | POLLERR | POLLNVAL));
}

BOOL GetCommState(HANDLE h, DCB* dcb) {
  if (!Valid(h) || dcb == nullptr) return Fail(ERROR_INVALID_HANDLE);
  if (test::AskFault(test::Op::kGetCommState, 0) == test::kFail) return Fail(ERROR_GEN_FAILURE);
  termios2 t{};
  if (ioctl(h->fd, TCGETS2, &t) != 0) return Fail(ErrnoToError(errno));
  const DWORD len = dcb->DCBlength;
  *dcb = DCB{};
  dcb->DCBlength = len;
  dcb->BaudRate = SpeedOf(t);
  dcb->fBinary = 1;
  dcb->fParity = (t.c_iflag & INPCK) ? 1 : 0;
  if (t.c_cflag & CRTSCTS) {
    dcb->fOutxCtsFlow = 1;
    dcb->fRtsControl = RTS_CONTROL_HANDSHAKE;
  } else {
    dcb->fRtsControl = RTS_CONTROL_ENABLE;
  }
  dcb->fDtrControl = DTR_CONTROL_ENABLE;
  dcb->fOutX = (t.c_iflag & IXON) ? 1 : 0;
  dcb->fInX = (t.c_iflag & IXOFF) ? 1 : 0;
  switch (t.c_cflag & CSIZE) {
    case CS5: dcb->ByteSize = 5; break;
    case CS6: dcb->ByteSize = 6; break;
    case CS7: dcb->ByteSize = 7; break;
    default: dcb->ByteSize = 8; break;
  }
  dcb->Parity = (t.c_cflag & PARENB) ? ((t.c_cflag & PARODD) ? ODDPARITY : EVENPARITY) : NOPARITY;
  dcb->StopBits = (t.c_cflag & CSTOPB) ? TWOSTOPBITS : ONESTOPBIT;
  dcb->XonChar = static_cast<char>(t.c_cc[VSTART]);
  dcb->XoffChar = static_cast<char>(t.c_cc[VSTOP]);
  dcb->EofChar = static_cast<char>(t.c_cc[VEOF]);
  return TRUE;
}

BOOL SetCommState(HANDLE h, DCB* dcb) {
  if (!Valid(h) || dcb == nullptr) return Fail(ERROR_INVALID_HANDLE);
  if (test::AskFault(test::Op::kSetCommState, 0) == test::kFail) return Fail(ERROR_GEN_FAILURE);
  termios2 t{};
  if (ioctl(h->fd, TCGETS2, &t) != 0) return Fail(ErrnoToError(errno));
  // Fully raw both ways: a status byte may be 0x0D, 0x11 or 0x13 and must arrive unchanged.
  PassBytesUnchanged(t);
  t.c_iflag &= ~static_cast<tcflag_t>(INPCK);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS | CBAUD | (CBAUD << IBSHIFT));
  t.c_cflag |= CLOCAL | CREAD;
  switch (dcb->ByteSize) {
    case 5: t.c_cflag |= CS5; break;
    case 6: t.c_cflag |= CS6; break;
    case 7: t.c_cflag |= CS7; break;
    default: t.c_cflag |= CS8; break;
  }
  if (dcb->Parity == ODDPARITY || dcb->Parity == EVENPARITY) {
    t.c_cflag |= PARENB;
    if (dcb->Parity == ODDPARITY) t.c_cflag |= PARODD;
    if (dcb->fParity) t.c_iflag |= INPCK;
  }
  if (dcb->StopBits == TWOSTOPBITS) t.c_cflag |= CSTOPB;
  // termios knows one hardware handshake for both directions. Output is gated by CTS only when
  // fOutxCtsFlow asks for it; RTS/DTR "handshake" on the input side cannot be expressed, so those
  // lines simply stay raised.
  if (dcb->fOutxCtsFlow) t.c_cflag |= CRTSCTS;
  if (dcb->fOutX) t.c_iflag |= IXON;
  if (dcb->fInX) t.c_iflag |= IXOFF;
  if (dcb->fOutX || dcb->fInX) {
    t.c_cc[VSTART] = static_cast<cc_t>(dcb->XonChar ? dcb->XonChar : 0x11);
    t.c_cc[VSTOP] = static_cast<cc_t>(dcb->XoffChar ? dcb->XoffChar : 0x13);
  }
  t.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
  t.c_ospeed = dcb->BaudRate;
  t.c_ispeed = dcb->BaudRate;
  if (ioctl(h->fd, TCSETS2, &t) != 0) return Fail(ErrnoToError(errno));
  return TRUE;
}

BOOL SetCommTimeouts(HANDLE h, COMMTIMEOUTS* timeouts) {
  if (!Valid(h) || timeouts == nullptr) return Fail(ERROR_INVALID_HANDLE);
  if (test::AskFault(test::Op::kSetCommTimeouts, 0) == test::kFail) return Fail(ERROR_GEN_FAILURE);
  if (!h->tty) return Fail(ERROR_NOT_SUPPORTED);
  // The descriptor is non-blocking; the time-outs are applied by polling in ReadFile/WriteFile.
  h->timeouts = *timeouts;
  h->timeoutsSet = true;
  return TRUE;
}

BOOL PurgeComm(HANDLE h, DWORD flags) {
  if (!Valid(h)) return Fail(ERROR_INVALID_HANDLE);
  const bool rx = flags & (PURGE_RXCLEAR | PURGE_RXABORT);
  const bool tx = flags & (PURGE_TXCLEAR | PURGE_TXABORT);
  if (!h->tty) {
    // Not a terminal: input can only be discarded by reading what is waiting (bounded, in case
    // the device never runs dry).
    unsigned char scratch[1024];
    for (int i = 0; rx && i < 64; ++i) {
      const ssize_t n = ::read(h->fd, scratch, sizeof scratch);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
    }
    return TRUE;
  }
  if (rx || tx) {
    const int which = rx && tx ? TCIOFLUSH : (rx ? TCIFLUSH : TCOFLUSH);
    if (ioctl(h->fd, TCFLSH, which) != 0) return Fail(ErrnoToError(errno));
  }
  return TRUE;
}

}  // namespace plat
