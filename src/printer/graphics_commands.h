// Blocks, lines and circles on the label being collected ("BD" and "CD").
#pragma once

#include <cstdint>

struct KVRSDK;

// Block types 0..4 ('O', 'E', 'D', 'S', 'B'); types 3 and 4 also carry the sixth value.
// Returns BufferCheck's result, KVR_E_BLOCK_TYPE for any other type, or the pending status bits.
std::int32_t cPrintBlock(KVRSDK& ctx, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                         std::int32_t type, std::int32_t value);
// The third value is kept in 1..6 (else 2), the fourth in 1..4 (else 1).
std::int32_t cPrintCircle(KVRSDK& ctx, std::int32_t x, std::int32_t y, std::int32_t size, std::int32_t multiple);
