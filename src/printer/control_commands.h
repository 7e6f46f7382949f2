// Printer control: short fixed commands written at once, ahead of collected label content.
#pragma once

#include <cstdint>

struct KVRSDK;

// Each returns 0, KVR_E_WRITE (short write) or the pending status bits.
std::int32_t cInitializePrinter(KVRSDK& ctx);
std::int32_t cCalibrateMedia(KVRSDK& ctx);
std::int32_t cResetPrinter(KVRSDK& ctx);
std::int32_t cFeedOneLabel(KVRSDK& ctx);
// Any non-zero flag byte turns the rewinder on. Not cached: every call sends.
std::int32_t cSetRewinder(KVRSDK& ctx, std::uint8_t flag);
