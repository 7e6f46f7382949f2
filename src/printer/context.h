// KVRSDK: the record of the one printer connection.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/cstring.h"
#include "platform/device.h"
#include "platform/winsock.h"

constexpr int kCmdBufferSize = 2048;
constexpr int kCmdFlushThreshold = 1792;

enum PortType : std::int32_t {
  kPortSerial = 1,  // "COM", "BSP", "BTC"
  kPortDevice = 2,  // any other device name
  kPortTcp = 4,     // "NET", "ETH"
};

struct KVRSDK {
  KVRSDK();
  ~KVRSDK() = default;
  KVRSDK(const KVRSDK&) = delete;
  KVRSDK& operator=(const KVRSDK&) = delete;

  void ResetCmdBuffer();

  plat::CString m_strPort;
  std::int32_t m_nPortType = 0;
  std::uint32_t m_dwBaudrate = 115200;
  std::int32_t m_nEthPort = 0;
  std::uint32_t m_dwTimeout = 1000;
  plat::SOCKET m_hSocket = plat::INVALID_SOCKET;
  plat::HANDLE m_hPort = nullptr;
  std::int32_t m_nModel = 40;
  std::int32_t m_nOpenResult = 0;
  std::int32_t m_nStatus = 0;

  // Setting caches: empty until the setter has completed one write on this connection.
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

  std::uint8_t m_CmdBuffer[kCmdBufferSize];
  std::int32_t m_nCmdLength = 0;
  std::optional<std::int32_t> m_nCharSet;
  std::int32_t m_nCodePageId = 0;
};

// The one connection; NULL while no printer is connected.
extern KVRSDK* DORODEZIVUZ;
