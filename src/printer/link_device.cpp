// The link over a device: the open and serial set-up, the write loop of at most 1024 bytes a
// call, the 100 ms read loop and purging.
#include <memory>

#include "kvrsdk.h"
#include "platform/clock.h"
#include "printer/context.h"
#include "printer/link.h"
#include "support/sdklog.h"

using namespace plat;

namespace {

constexpr std::uint32_t kWriteChunk = 1024;

class DeviceLink final : public PrinterLink {
 public:
  explicit DeviceLink(HANDLE h) : h_(h) {}
  ~DeviceLink() override {
    if (h_ != nullptr) CloseHandle(h_);
  }
  void Own(HANDLE h) { h_ = h; }

  std::uint32_t Write(const unsigned char* data, std::uint32_t count, std::uint32_t limitMs) override;
  std::uint32_t Read(unsigned char* area, std::uint32_t count, std::uint32_t tries) override;
  void DiscardInput(std::uint32_t limitMs) override;

 private:
  HANDLE h_;
};

std::uint32_t DeviceLink::Write(const unsigned char* data, std::uint32_t count, std::uint32_t limitMs) {
  if (count == 0) return 0;
  std::uint32_t done = 0;
  // The call counter limits calls that get nothing out: a device that refuses every write costs
  // 102 calls. Calls that make progress do not use it up, so a command longer than 102 chunks
  // (a large picture) is never cut off part way, which would leave the printer a broken command.
  // A device that stops taking bytes is given up once limitMs pass without progress, whatever
  // the count and the port's own write time-out, which each call's wait is cut to fit.
  DWORD lastProgress = GetTickCount();
  for (int call = 0;;) {
    SdkLog("WRITE : i = %d", call);
    const std::uint32_t chunk = count - done < kWriteChunk ? count - done : kWriteChunk;
    const DWORD spent = GetTickCount() - lastProgress;
    DWORD written = 0;
    const bool ok = WriteFileWithin(h_, data + done, chunk, &written, spent < limitMs ? limitMs - spent : 0) != FALSE;
    if (ok) {
      DumpWriteData(data + done, static_cast<std::int32_t>(chunk));
      if (written > chunk) written = chunk;  // never trust a count beyond what was asked
      done += written;
      if (done >= count) break;
      if (written > 0) {
        // Progress starts the count of fruitless calls afresh: a slow device is not a refusing one.
        lastProgress = GetTickCount();
        call = 0;
        continue;
      }
    }
    // A failed call advances nothing, whatever it reports, and always counts.
    if (call > 100) break;
    if (GetTickCount() - lastProgress >= limitMs) {
      SdkLog("WRITE : no progress for %d ms.", static_cast<int>(limitMs));
      break;
    }
    ++call;
  }
  return done;
}

// Reads every 100 ms, each try taking what has arrived, until count bytes are in or the tries
// are used up.
std::uint32_t DeviceLink::Read(unsigned char* area, std::uint32_t count, std::uint32_t tries) {
  std::uint32_t total = 0;
  for (;;) {
    Sleep(100);
    SdkLog("Read : dwRetry = %d", static_cast<int>(tries));
    if (tries == 0) break;
    DWORD got = 0;
    ReadFile(h_, area + total, count - total, &got, nullptr);
    if (got > count - total) got = count - total;
    SdkLog("Read : dwReadRet = %d", static_cast<int>(got));
    total += got;
    if (total < count) --tries;
    if (total >= count) {
      SdkLog("read break");
      break;
    }
  }
  return total;
}

// The device's own buffer is purged at once; what still arrives belongs to the same burst.
void DeviceLink::DiscardInput(std::uint32_t limitMs) {
  const bool waiting = WaitForInput(h_, 0);
  PurgeComm(h_, PURGE_RXCLEAR);
  if (!waiting) return;
  const DWORD start = GetTickCount();
  while (WaitForInput(h_, kBurstQuietMs)) {
    PurgeComm(h_, PURGE_RXCLEAR);
    if (GetTickCount() - start >= limitMs) return;
  }
}

// Line settings and time-outs of a serial-like port; a settings write that fails is only logged,
// the port keeps what it had.
std::int32_t SetUpSerialLine(KVRSDK& ctx, HANDLE h) {
  Sleep(5);
  DCB dcb{};
  dcb.DCBlength = 28;
  if (!GetCommState(h, &dcb)) {
    SdkLog("OpenPort : GetCommState error.");
    return KVR_E_NOT_CONNECTED;
  }
  dcb.BaudRate = ctx.m_dwBaudrate;
  dcb.ByteSize = 8;
  dcb.Parity = NOPARITY;
  dcb.StopBits = ONESTOPBIT;
  dcb.fParity = 0;
  dcb.fOutxCtsFlow = 0;
  dcb.fOutxDsrFlow = 0;
  dcb.fDsrSensitivity = 0;
  dcb.fOutX = 0;
  dcb.fInX = 0;
  dcb.fNull = 0;
  dcb.fAbortOnError = 0;
  dcb.fDtrControl = DTR_CONTROL_HANDSHAKE;
  dcb.fRtsControl = RTS_CONTROL_HANDSHAKE;
  if (!SetCommState(h, &dcb)) SdkLog("OpenPort : SetCommState");
  COMMTIMEOUTS timeouts{};
  timeouts.ReadIntervalTimeout = MAXDWORD;
  timeouts.ReadTotalTimeoutMultiplier = 0;
  timeouts.ReadTotalTimeoutConstant = 0;
  // The baud rate is never 0 here: non-standard values were replaced by 14400. The write loop
  // cuts this time-out to the I/O limit.
  timeouts.WriteTotalTimeoutMultiplier = 19200 / ctx.m_dwBaudrate;
  timeouts.WriteTotalTimeoutConstant = 0;
  if (!SetCommTimeouts(h, &timeouts)) {
    SdkLog("OpenPort : SetCommTimeout");
    return KVR_E_NOT_CONNECTED;
  }
  if (ctx.m_dwTimeout > 1000) Sleep(1000);
  PurgeComm(h, PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR);
  return KVR_OK;
}

}  // namespace

std::int32_t OpenDeviceLink(KVRSDK& ctx) {
  // Made first, so that running out of memory leaves nothing open.
  auto link = std::make_unique<DeviceLink>(nullptr);
  const HANDLE h = CreateFileW(ctx.m_strPort, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    SdkLog("OpenPort : CreateFile Error. err = %d", static_cast<int>(GetLastError()));
    return KVR_E_NOT_CONNECTED;
  }
  link->Own(h);
  ctx.m_link = std::move(link);
  return ctx.m_nPortType == kPortSerial ? SetUpSerialLine(ctx, h) : KVR_OK;
}

std::unique_ptr<PrinterLink> MakeDeviceLink(HANDLE h) { return std::make_unique<DeviceLink>(h); }
