// KVRSDK: the record of the one printer connection.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/cstring.h"
#include "printer/link.h"

constexpr int kCmdBufferSize = 2048;
constexpr int kCmdFlushThreshold = 1792;

enum PortType : std::int32_t {
  kPortSerial = 1,  // "COM", "BSP", "BTC"
  kPortDevice = 2,  // any other device name
  kPortTcp = 4,     // "NET", "ETH"
};

// The setting caches: the value each setter last wrote completely on this connection, empty
// until then. Kept apart so that all of them are emptied at once.
struct SettingCaches {
  std::optional<std::int32_t> m_nSpeed;
  std::optional<std::int32_t> m_nDensity;
  std::optional<std::int32_t> m_nOrientation;
  std::optional<std::uint8_t> m_bCutter;
  std::optional<std::int32_t> m_nCutCount;
  std::optional<std::uint8_t> m_bBackFeed;
  std::optional<std::int32_t> m_nPaper2;
  std::optional<std::int32_t> m_nPaper1;
  std::optional<std::int32_t> m_nPaper5;
  std::optional<std::int32_t> m_nPaper4;
  std::optional<std::int32_t> m_nPaper3;
  std::optional<std::int32_t> m_nMargin1;
  std::optional<std::int32_t> m_nMargin2;
  std::optional<std::int32_t> m_nCharSet;
};

struct KVRSDK : SettingCaches {
  KVRSDK();
  ~KVRSDK() = default;
  KVRSDK(const KVRSDK&) = delete;
  KVRSDK& operator=(const KVRSDK&) = delete;

  void ResetCmdBuffer();
  // Empties every setting cache, so that each setting is sent again: after the printer went back
  // to its defaults. The code-table id stays.
  void ForgetSettings() { static_cast<SettingCaches&>(*this) = SettingCaches(); }

  plat::CString m_strPort;
  std::int32_t m_nPortType = 0;
  std::uint32_t m_dwBaudrate = 115200;
  std::int32_t m_nEthPort = 0;
  std::uint32_t m_dwTimeout = 1000;
  // The socket or device of the connection, made by the open and closed by ClosePort.
  std::unique_ptr<PrinterLink> m_link;
  std::int32_t m_nModel = 40;
  std::int32_t m_nOpenResult = 0;
  std::int32_t m_nStatus = 0;

  std::uint8_t m_CmdBuffer[kCmdBufferSize];
  std::int32_t m_nCmdLength = 0;
  std::int32_t m_nCodePageId = 0;
};

// The one connection; NULL while no printer is connected.
extern KVRSDK* DORODEZIVUZ;
