// Device-font text ("T"), vector-font text ("V") and the test label.
#pragma once

#include <cstdint>

struct KVRSDK;

// Both return BufferCheck's result (0 or KVR_E_WRITE) or the pending status bits.
std::int32_t cPrintDeviceFont(KVRSDK& ctx, std::int32_t x, std::int32_t y, std::int32_t font, std::int32_t value4,
                              std::int32_t value5, std::int32_t value6, std::int32_t flag, const char16_t* text);
std::int32_t cPrintVectorFont(KVRSDK& ctx, std::int32_t x, std::int32_t y, std::int32_t font, std::int32_t value4,
                              std::int32_t value5, std::int32_t value6, std::int32_t bold, std::int32_t reverse,
                              std::int32_t italic, std::int32_t value10, std::int32_t align, std::int32_t value12,
                              const char16_t* text);

// Writes the 1024-byte test label at once; the collected buffer is not touched.
// Returns 0, KVR_E_WRITE or the pending status bits.
std::int32_t cPrintTest(KVRSDK& ctx, std::int32_t x, std::int32_t y, char font, std::int32_t value4,
                        std::int32_t value5, std::int32_t value6, std::int32_t value7, char letter8, char letter9,
                        const char16_t* text);
