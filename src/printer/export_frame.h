// The frame around every exported command: start line, connection check, failure line, end line.
#pragma once

#include <cstdint>

#include "printer/context.h"
#include "support/sdklog.h"

template <class Builder>
std::int32_t RunExport(const char* logName, Builder&& builder, bool logEnd = true) {
  SdkLog("%s : start.", logName);
  if (DORODEZIVUZ == nullptr) {
    SdkLog("%s : Printer wasn't connected.", logName);
    return -101;
  }
  const std::int32_t result = builder(*DORODEZIVUZ);
  if (!logEnd) return result;
  if (result != 0) SdkLog("%s : Failed. return = %d", logName, result);
  SdkLog("%s : end.", logName);
  return result;
}
