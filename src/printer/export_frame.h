// The frame of every exported command: start line, connection check, failure line, end line.
#pragma once

#include <cstdint>

#include "kvrsdk.h"
#include "printer/context.h"
#include "support/sdklog.h"

// Whether the frame logs the end line; a few exports log their own or none.
enum class EndLine { kLogged, kNotLogged };

// No exception may reach the caller, who may not even be C++. A builder that runs out of memory
// has sent nothing and changed nothing it keeps, so the frame reports it as the command that
// could not be sent: KVR_E_WRITE, or the code the export gives instead (pictures: KVR_E_PICTURE).
template <class Builder>
std::int32_t RunExport(const char* logName, Builder&& builder, EndLine endLine = EndLine::kLogged,
                       std::int32_t failedCode = KVR_E_WRITE) {
  SdkLog("%s : start.", logName);
  if (DORODEZIVUZ == nullptr) {
    SdkLog("%s : Printer wasn't connected.", logName);
    return KVR_E_NOT_CONNECTED;
  }
  std::int32_t result;
  try {
    result = builder(*DORODEZIVUZ);
  } catch (...) {
    result = failedCode;
  }
  if (endLine == EndLine::kNotLogged) return result;
  if (result != 0) SdkLog("%s : Failed. return = %d", logName, result);
  SdkLog("%s : end.", logName);
  return result;
}
