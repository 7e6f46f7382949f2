// The open and close sequence of a printer connection.
#pragma once

#include <cstdint>

#include "platform/cstring.h"

struct KVRSDK;

std::int32_t cPrinterOpen(KVRSDK& ctx, plat::CString port, std::int32_t bdFlag, std::int32_t timeout);
std::int32_t cPrinterClose(KVRSDK& ctx);
// Fills m_strPort, m_nPortType, m_dwBaudrate and m_nEthPort from a trimmed port string.
int PortCheckAndSave(KVRSDK& ctx, const plat::CString& port);
std::int32_t OpenEthernetPort(KVRSDK& ctx);
std::int32_t OpenPort(KVRSDK& ctx);
int UnicodeToAnsi(KVRSDK& ctx, const char16_t* text, char* buffer, int size);
std::int32_t OpenCheck(KVRSDK& ctx);
std::int32_t ModelCheck(KVRSDK& ctx);
std::int32_t g_GetModel(KVRSDK& ctx, const char* reply);
std::int32_t cGetCodePage(KVRSDK& ctx);
void ClosePort(KVRSDK& ctx);
