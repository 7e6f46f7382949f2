/*
 * Starts with no connection and clears the command buffer on construction, as that array has no
 * initializer.
 */
#include "printer/context.h"

#include <cstring>

KVRSDK* DORODEZIVUZ = nullptr;

KVRSDK::KVRSDK() { ResetCmdBuffer(); }

void KVRSDK::ResetCmdBuffer() {
  std::memset(m_CmdBuffer, 0, sizeof m_CmdBuffer);
  m_nCmdLength = 0;
}
