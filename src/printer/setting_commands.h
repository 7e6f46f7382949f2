// Printer settings: direct commands, each remembered in the context so that an unchanged
// setting is not sent again (except the character set, which always goes out).
#pragma once

#include <cstdint>

struct KVRSDK;

// Each returns 0 (sent, or nothing to send), KVR_E_WRITE (short write; cache unchanged) or the
// pending status bits (cache unchanged).
std::int32_t cSetSpeed(KVRSDK& ctx, std::int32_t speed);
std::int32_t cSetDensity(KVRSDK& ctx, std::int32_t density);
std::int32_t cSetOrientation(KVRSDK& ctx, std::int32_t orientation);
// Only the byte 1 turns the cutter or the back feed on.
std::int32_t cSetCutter(KVRSDK& ctx, std::uint8_t cutter, std::int32_t count);
std::int32_t cSetBackFeed(KVRSDK& ctx, std::uint8_t backFeed);
std::int32_t cSetPaper(KVRSDK& ctx, std::int32_t first, std::int32_t second, std::int32_t media, std::int32_t fourth,
                       std::int32_t fifth);
std::int32_t cSetMargin(KVRSDK& ctx, std::int32_t first, std::int32_t second);
// Out-of-range values become 0; the code-table id then drives the text conversion.
std::int32_t cSetCharacterSet(KVRSDK& ctx, std::int32_t charSet, std::int32_t codePageId);
