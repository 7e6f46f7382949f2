/*
 * Opens and closes the printer connection held by one global KVRSDK object. ConnectPrinter creates
 * the object and runs cPrinterOpen, which splits the port string into fields, takes the TCP or the
 * device path, and has OpenCheck confirm that a supported model answers. PortCheckAndSave has to
 * run first, because its fields steer the later steps. A failed open closes the link and deletes
 * the object, so the next attempt starts afresh; DisconnectPrinter undoes a successful one.
 */
#include "printer/connection.h"

#include <new>

#include "kvrsdk.h"
#include "platform/charset.h"
#include "platform/clock.h"
#include "platform/cstr.h"
#include "platform/utf.h"
#include "printer/context.h"
#include "printer/link.h"
#include "printer/transport.h"
#include "support/sdklog.h"
#include "support/string_utils.h"

using namespace plat;

namespace {

constexpr std::uint32_t kStandardRates[] = {110,   300,   600,   1200,  2400,   4800,   9600,  14400,
                                            19200, 38400, 56000, 57600, 115200, 128000, 256000};

// c may be null, for a list of two names.
bool IsOneOf(const CString& prefix, const WCHAR* a, const WCHAR* b, const WCHAR* c) {
  return prefix == CString(a) || prefix == CString(b) || (c != nullptr && prefix == CString(c));
}

// A short write counts as a failure, just like a negative result.
bool Written(KVRSDK& ctx, const char* text, std::uint32_t n) {
  return Write(ctx, text, n) >= static_cast<std::int32_t>(n);
}

}  // namespace

int PortCheckAndSave(KVRSDK& ctx, const CString& port) {
  // Without a colon the device part is empty, so no prefix matches and the type becomes
  // kPortDevice.
  const int colon = port.Find(u':');
  const CString device = colon < 0 ? CString() : port.Left(colon + 1);
  const CString rest = colon < 0 ? port : port.Mid(colon + 1);
  ctx.m_strPort = device;
  const CString prefix = device.Left(3);
  if (IsOneOf(prefix, u"COM", u"BSP", u"BTC")) {
    ctx.m_nPortType = kPortSerial;
    const std::int32_t parsed = _wtol(rest);
    ctx.m_dwBaudrate = static_cast<std::uint32_t>(parsed);
    SdkLog("PortCheckAndSave : Baudrate = %d", parsed);
    bool standard = false;
    for (std::uint32_t rate : kStandardRates) standard = standard || rate == ctx.m_dwBaudrate;
    // A rate outside the table, such as 12345, is replaced and not refused.
    if (!standard) ctx.m_dwBaudrate = 14400;
  } else if (IsOneOf(prefix, u"NET", u"ETH", nullptr)) {
    ctx.m_nPortType = kPortTcp;
    ctx.m_nEthPort = _wtol(rest);
    SdkLog("PortCheckAndSave : EthPort = %d", ctx.m_nEthPort);
    if (ctx.m_nEthPort == 0) ctx.m_nEthPort = 9100;
    // Drops the three-letter prefix and the closing colon: "NETprinter:" has 11 characters, so
    // Mid(3, 7) leaves "printer".
    ctx.m_strPort = device.Mid(3, device.GetLength() - 4);
  } else {
    ctx.m_nPortType = kPortDevice;
  }
  return 1;
}

int UnicodeToAnsi(KVRSDK&, const WCHAR* text, char* buffer, int size) {
  if (buffer == nullptr || size <= 0) return -1;
  return UnicodeToMultiByteBuffer(text, buffer, size, CP_ACP);
}

void ClosePort(KVRSDK& ctx) {
  SdkLog("ClosePort: start");
  // The link is forgotten once closed, so that no later clean-up can close it twice (a
  // descriptor number may already belong to someone else by then).
  ctx.m_link.reset();
}

// Decides from the first three characters: "KV3" gives 1200, "KV4" gives 1201, and 0 means not
// supported. A shorter reply fails the tests because ModelCheck zero-fills its buffer.
std::int32_t g_GetModel(KVRSDK&, const char* reply) {
  SdkLog("g_GetModel : Model str = %s", reply);
  if (reply[0] != 'K' || reply[1] != 'V') return 0;
  if (reply[2] == '3') return 1200;
  if (reply[2] == '4') return 1201;
  return 0;
}

std::int32_t ModelCheck(KVRSDK& ctx) {
  // Drops older input, which would otherwise be taken for the start of the reply.
  DiscardInput(ctx);
  if (!Written(ctx, "\r\n", 2)) {
    SdkLog("ModelCheck : Failed to write model check cmd.");
    return KVR_E_WRITE;
  }
  Sleep(100);
  if (!Written(ctx, "^PI0", 4)) {
    SdkLog("ModelCheck : Failed to write model check cmd.");
    return KVR_E_WRITE;
  }
  Sleep(50);
  // At most 20 bytes are read, so the last one stays zero and ends the text for the log.
  char reply[21] = {};
  std::uint32_t length = 0;
  const DWORD start = GetTickCount();
  bool repeated = false;
  for (;;) {
    length += static_cast<std::uint32_t>(Read(ctx, reply + length, 20 - length, 1));
    // Tested on the collected reply, so a '\r' and '\n' that arrive in separate reads are still
    // found.
    if (length >= 2 && reply[length - 2] == '\r' && reply[length - 1] == '\n') {
      SdkLog("ModelCheck : read OK.");
      break;
    }
    // A full reply area that still lacks its line end cannot grow: only its start is read anyway.
    if (length >= 20) break;
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFF00 to 0x100 is 512
    // ms.
    const DWORD elapsed = GetTickCount() - start;
    if (elapsed > 1000 && !repeated) {
      SdkLog("ModelCheck : Rewrite model check command.");
      // Set before the write, so the command is repeated at most once even if that write fails.
      repeated = true;
      if (!Written(ctx, "^PI0", 4)) SdkLog("ModelCheck : Failed to Rewrite model check cmd.");
    }
    if (elapsed > 4000) {
      SdkLog("ModelCheck : time over.");
      break;
    }
  }
  if (length == 0) {
    SdkLog("ModelCheck : read error!!");
    return KVR_E_NO_ANSWER;
  }
  // A reply cut off by the time limit is judged too; an empty one has already returned.
  ctx.m_nModel = g_GetModel(ctx, reply);
  SdkLog("ModelCheck : model = %s, %d", reply, ctx.m_nModel);
  if (ctx.m_nModel == 0) {
    SdkLog("ModelCheck : not supported model.");
    return KVR_E_NO_ANSWER;
  }
  return 0;
}

std::int32_t OpenCheck(KVRSDK& ctx) {
  static const unsigned char kZeros[255] = {};
  std::uint32_t done = 0;
  // Short writes continue where the last one stopped (100 bytes, then the other 155); the limit of
  // 100 tries ends the loop when nothing is taken.
  for (int i = 0; i < 100 && done < sizeof kZeros; ++i) {
    const std::int32_t n = Write(ctx, kZeros + done, sizeof kZeros - done);
    if (n > 0) done += static_cast<std::uint32_t>(n);
  }
  if (done < sizeof kZeros) {
    SdkLog("OpenCheck : retWritten = %d", static_cast<int>(done));
    return KVR_E_WRITE;
  }
  // Both error codes of ModelCheck become KVR_E_OPEN_FAILED for the caller.
  if (ModelCheck(ctx) != 0) {
    SdkLog("OpenCheck : ModelCheck() fail.");
    return KVR_E_OPEN_FAILED;
  }
  SdkLog("OpenCheck : success.");
  return 0;
}

std::int32_t OpenEthernetPort(KVRSDK& ctx) {
  char address[256] = {};
  UnicodeToAnsi(ctx, ctx.m_strPort, address, sizeof address);
  const std::int32_t opened =
      OpenTcpLink(ctx, address, static_cast<std::uint16_t>(ctx.m_nEthPort & 0xFFFF), NoProgressLimitMs(ctx));
  if (opened != KVR_OK) {
    // A failed open may still have left a link in the context, hence the test.
    if (ctx.m_link) ClosePort(ctx);
    return opened;
  }
  const std::int32_t result = OpenCheck(ctx);
  SdkLog("OpenEthernetPort : chk_OpenCheck result = %d", result);
  if (result != 0) ClosePort(ctx);
  return result;
}

namespace {

// Names longer than "COMX:" are opened in the device namespace, without their colon: COM10:
// becomes \\.\COM10.
void UseDeviceNamespace(KVRSDK& ctx) {
  // "COM9:" has exactly five characters and keeps its name and colon.
  if (ctx.m_strPort.GetLength() > 5) {
    ctx.m_strPort = CString(u"\\\\.\\") + ctx.m_strPort.Left(ctx.m_strPort.GetLength() - 1);
  }
}

}  // namespace

std::int32_t OpenPort(KVRSDK& ctx) {
  UseDeviceNamespace(ctx);
  const std::int32_t opened = OpenDeviceLink(ctx);
  if (opened != KVR_OK) {
    if (ctx.m_link) ClosePort(ctx);
    return opened;
  }
  SdkLog("OpenPort : %d", static_cast<int>(GetTickCount()));
  const std::int32_t result = OpenCheck(ctx);
  if (result != 0) {
    SdkLog("OpenPort : OpenCheck fail. lRet = %d", result);
    ClosePort(ctx);
  }
  return result;
}

std::int32_t cGetCodePage(KVRSDK& ctx) {
  DiscardInput(ctx);
  if (!Written(ctx, "*MBR1,3", 7)) return KVR_E_WRITE;
  // Unsigned, so that an id above 127 is not stored as a negative number.
  unsigned char id = 0;
  if (Read(ctx, &id, 1, 0) < 1) return KVR_E_NO_ANSWER;
  ctx.m_nCodePageId = id;
  return 0;
}

std::int32_t cPrinterOpen(KVRSDK& ctx, CString port, std::int32_t bdFlag, std::int32_t timeout) {
  ctx.m_nOpenResult = 0;
  SdkLog("#### VERSION : v1.0.6");
  SdkLog("cPrinterOpen : Port = %s, BdFlag = %d, Timeout = %d", Utf16ToUtf8(port).c_str(), bdFlag, timeout);
  // Must come before the split, which takes the prefix from the first three characters.
  port.Trim();
  PortCheckAndSave(ctx, port);
  // Raising small values also catches negative ones, which the unsigned cast below would turn into
  // huge time-outs: -1 would become 4294967295.
  if (timeout < 700) {
    SdkLog("cPrinterOpen : timeout is under 700.");
    timeout = 700;
  }
  ctx.m_dwTimeout = static_cast<std::uint32_t>(timeout);
  ctx.m_nOpenResult = ctx.m_nPortType == kPortTcp ? OpenEthernetPort(ctx) : OpenPort(ctx);
  ctx.m_nStatus = 0;
  // The result is ignored, so a printer that does not report its code page still counts as open.
  if (ctx.m_nOpenResult == 0) cGetCodePage(ctx);
  return ctx.m_nOpenResult;
}

std::int32_t cPrinterClose(KVRSDK& ctx) {
  ClosePort(ctx);
  return 0;
}

extern "C" KVRSDK_API std::int32_t ConnectPrinter(const char16_t* port, std::int32_t timeout) {
  SdkLog("Start PrinterOpen()");
  if (DORODEZIVUZ != nullptr) {
    SdkLog("Error : DORODEZIVUZ not NULL");
    return KVR_E_ALREADY_CONNECTED;
  }
  DORODEZIVUZ = new (std::nothrow) KVRSDK;
  if (DORODEZIVUZ == nullptr) {
    SdkLog("Error : Failed to create KVRSDK");
    return KVR_E_ALREADY_CONNECTED;
  }
  std::int32_t result;
  // Keeps C++ exceptions from leaving a function with C linkage.
  try {
    result = cPrinterOpen(*DORODEZIVUZ, CString(port), 0, timeout);
  } catch (...) {
    // Out of memory part way (a huge port string): nothing of the attempt stays open.
    SdkLog("Error : Failed to create KVRSDK");
    ClosePort(*DORODEZIVUZ);
    result = KVR_E_ALREADY_CONNECTED;
  }
  if (result != 0) {
    delete DORODEZIVUZ;
    // Without this reset the next ConnectPrinter would report KVR_E_ALREADY_CONNECTED.
    DORODEZIVUZ = nullptr;
  }
  SdkLog("PrinterOpen : return = %d", result);
  return result;
}

extern "C" KVRSDK_API std::int32_t DisconnectPrinter() {
  SdkLog("DisconnectPrinter : start.");
  // Disconnecting with no connection is no error and also returns 0.
  if (DORODEZIVUZ != nullptr) {
    cPrinterClose(*DORODEZIVUZ);
    delete DORODEZIVUZ;
  }
  DORODEZIVUZ = nullptr;
  return 0;
}
