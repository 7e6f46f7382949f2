// Device input and output: serial-like ports and other device nodes, Windows-shaped.
#pragma once

#include "platform/wintypes.h"

namespace plat {

constexpr DWORD GENERIC_READ = 0x80000000u;
constexpr DWORD GENERIC_WRITE = 0x40000000u;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;

constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
constexpr DWORD ERROR_ACCESS_DENIED = 5;
constexpr DWORD ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr DWORD ERROR_GEN_FAILURE = 31;
constexpr DWORD ERROR_SHARING_VIOLATION = 32;
constexpr DWORD ERROR_INVALID_NAME = 123;
constexpr DWORD ERROR_NOT_SUPPORTED = 50;

constexpr BYTE NOPARITY = 0;
constexpr BYTE ODDPARITY = 1;
constexpr BYTE EVENPARITY = 2;
constexpr BYTE ONESTOPBIT = 0;
constexpr BYTE TWOSTOPBITS = 2;
constexpr DWORD DTR_CONTROL_ENABLE = 1;
constexpr DWORD DTR_CONTROL_HANDSHAKE = 2;
constexpr DWORD RTS_CONTROL_ENABLE = 1;
constexpr DWORD RTS_CONTROL_HANDSHAKE = 2;

constexpr DWORD PURGE_TXABORT = 0x1;
constexpr DWORD PURGE_RXABORT = 0x2;
constexpr DWORD PURGE_TXCLEAR = 0x4;
constexpr DWORD PURGE_RXCLEAR = 0x8;

// Line settings; the layout matches the 28-byte record the library's callers expect.
struct DCB {
  DWORD DCBlength;
  DWORD BaudRate;
  DWORD fBinary : 1;
  DWORD fParity : 1;
  DWORD fOutxCtsFlow : 1;
  DWORD fOutxDsrFlow : 1;
  DWORD fDtrControl : 2;
  DWORD fDsrSensitivity : 1;
  DWORD fTXContinueOnXoff : 1;
  DWORD fOutX : 1;
  DWORD fInX : 1;
  DWORD fErrorChar : 1;
  DWORD fNull : 1;
  DWORD fRtsControl : 2;
  DWORD fAbortOnError : 1;
  DWORD fDummy2 : 17;
  WORD wReserved;  // wReserved and wReserved1 are unused words that keep the record's layout
  WORD XonLim;
  WORD XoffLim;
  BYTE ByteSize;
  BYTE Parity;
  BYTE StopBits;
  char XonChar;
  char XoffChar;
  char ErrorChar;
  char EofChar;
  char EvtChar;
  WORD wReserved1;
};
static_assert(sizeof(DCB) == 28, "DCB must stay 28 bytes");

struct COMMTIMEOUTS {
  DWORD ReadIntervalTimeout;
  DWORD ReadTotalTimeoutMultiplier;
  DWORD ReadTotalTimeoutConstant;
  DWORD WriteTotalTimeoutMultiplier;
  DWORD WriteTotalTimeoutConstant;
};

// Name rules: "COM1:" and "\\.\COM10" name COM1 and COM10 in the device directory (/dev); a name
// that starts with '/' once its trailing colon is dropped is opened as that path. Opening takes
// the device exclusively; anything but a character device is refused (ERROR_ACCESS_DENIED). A
// terminal is made raw as it opens (its speed and framing stay), so that the handle passes bytes
// unchanged both ways whether or not serial settings follow.
// share, security, creation, flags and the template are accepted for
// shape only: devices are always opened existing, read-write, unshared.
HANDLE CreateFileW(const WCHAR* name, DWORD access, DWORD share, void* security, DWORD creation, DWORD flags,
                   HANDLE templ);
BOOL WriteFile(HANDLE h, const void* data, DWORD count, DWORD* written, void* overlapped);
// The layer's own call, not a Windows one: WriteFile, whose wait for room also ends once limitMs
// pass without progress, when that comes before the port's own write time-out.
BOOL WriteFileWithin(HANDLE h, const void* data, DWORD count, DWORD* written, DWORD limitMs);
BOOL ReadFile(HANDLE h, void* data, DWORD count, DWORD* read, void* overlapped);
BOOL CloseHandle(HANDLE h);
DWORD GetLastError();

BOOL GetCommState(HANDLE h, DCB* dcb);
BOOL SetCommState(HANDLE h, DCB* dcb);
BOOL SetCommTimeouts(HANDLE h, COMMTIMEOUTS* timeouts);
BOOL PurgeComm(HANDLE h, DWORD flags);

// The layer's own call, not a Windows one: waits up to ms for input to arrive; true when some is
// waiting to be read.
bool WaitForInput(HANDLE h, DWORD ms);

}  // namespace plat
