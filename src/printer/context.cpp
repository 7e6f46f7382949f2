#include "printer/context.h"

#include <cstring>

KVRSDK* DORODEZIVUZ = nullptr;

KVRSDK::KVRSDK() { ResetCmdBuffer(); }

void KVRSDK::ResetCmdBuffer() {
  std::memset(m_CmdBuffer, 0, sizeof m_CmdBuffer);
  m_nCmdLength = 0;
}

void KVRSDK::ForgetSettings() {
  m_nSpeed.reset();
  m_nDensity.reset();
  m_nOrientation.reset();
  m_bCutter.reset();
  m_nCutCount.reset();
  m_bBackFeed.reset();
  m_nPaper1.reset();
  m_nPaper2.reset();
  m_nPaper3.reset();
  m_nPaper4.reset();
  m_nPaper5.reset();
  m_nMargin1.reset();
  m_nMargin2.reset();
  m_nCharSet.reset();
}
