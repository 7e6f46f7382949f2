// Port strings come from the application's users: any UTF-16 text must parse without harm.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "printer/connection.h"
#include "printer/context.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::u16string text(size / 2, u'\0');
  if (!text.empty()) std::memcpy(&text[0], data, text.size() * 2);
  KVRSDK ctx;
  plat::CString port(text.c_str());
  port.Trim();
  PortCheckAndSave(ctx, port);
  if (ctx.m_nPortType != kPortSerial && ctx.m_nPortType != kPortDevice && ctx.m_nPortType != kPortTcp) __builtin_trap();
  char address[256];
  UnicodeToAnsi(ctx, ctx.m_strPort, address, sizeof address);
  return 0;
}
