// The one link to the printer, chosen once at ConnectPrinter: a TCP socket or a device. Every
// byte to and from the printer passes through it; Write, Read and DiscardInput (transport.h)
// make one call each.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/device.h"
#include "platform/winsock.h"

struct KVRSDK;

// Discarding input: a burst the printer is still sending goes on arriving while its start is
// dropped, and is over once nothing more has come for this long.
constexpr int kBurstQuietMs = 200;

class PrinterLink {
 public:
  PrinterLink() = default;
  PrinterLink(const PrinterLink&) = delete;
  PrinterLink& operator=(const PrinterLink&) = delete;
  // Closes the link.
  virtual ~PrinterLink() = default;

  // Sends count bytes and returns how many went out. Gives up once nothing has gone out for
  // limitMs, the one bound of a write (kvrsdk.h states the rule).
  virtual std::uint32_t Write(const unsigned char* data, std::uint32_t count, std::uint32_t limitMs) = 0;
  // The read loop: collects up to count bytes into area, which holds count bytes, looking up to
  // tries times; returns the total, 0 after a failure.
  virtual std::uint32_t Read(unsigned char* area, std::uint32_t count, std::uint32_t tries) = 0;
  // Drops the input already waiting and the rest of the burst it belongs to, for at most limitMs.
  virtual void DiscardInput(std::uint32_t limitMs) = 0;
};

// Opens the TCP connection to address:port into ctx.m_link, the connect waiting at most limitMs:
// KVR_OK or KVR_E_OPEN_FAILED, with the log lines of OpenEthernetPort. A socket that was made but
// not connected stays in ctx.m_link, for ClosePort.
std::int32_t OpenTcpLink(KVRSDK& ctx, const char* address, std::uint16_t port, std::uint32_t limitMs);
// Opens the device ctx.m_strPort into ctx.m_link, with the line settings and time-outs of a
// serial-like port: KVR_OK or KVR_E_NOT_CONNECTED, with the log lines of OpenPort. A device that
// opened but could not be set up stays in ctx.m_link, for ClosePort.
std::int32_t OpenDeviceLink(KVRSDK& ctx);

// Links over a connected socket or an open device (for tests and benchmarks); the link closes it.
std::unique_ptr<PrinterLink> MakeTcpLink(plat::SOCKET s);
std::unique_ptr<PrinterLink> MakeDeviceLink(plat::HANDLE h);
