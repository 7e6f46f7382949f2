// Barcode commands: linear barcodes ("B1"), the 2D symbols ("B2" with a symbology letter) and
// GS1 DataBar ("B3"). Each builder bounds its values, formats the fixed part and appends it with
// the converted data between apostrophes. Flags arrive as their raw byte: any non-zero byte is
// true. Every builder returns BufferCheck's result (0 or KVR_E_WRITE) or the pending status bits.
#pragma once

#include <cstdint>

struct KVRSDK;

std::int32_t cPrint1DBarcode(KVRSDK& ctx, std::int32_t x, std::int32_t y, std::int32_t p3, std::int32_t p4,
                             std::int32_t p5, std::int32_t p6, std::int32_t p7, std::int32_t p8, const char16_t* data);
std::int32_t cPrintMaxiCode(KVRSDK& ctx, std::int32_t x, std::int32_t y, std::int32_t p3, const char16_t* data);
std::int32_t cPrintPDF417(KVRSDK& ctx, std::int32_t x, std::int32_t y, std::int32_t p3, std::int32_t p4,
                          std::int32_t p5, std::int32_t p6, std::int32_t p7, std::int32_t p8, std::int32_t p9,
                          std::int32_t p10, std::int32_t p11, const char16_t* data);
std::int32_t cPrintQRCode(KVRSDK& ctx, std::int32_t x, std::int32_t y, std::int32_t p3, std::int32_t p4,
                          std::int32_t p5, std::int32_t p6, const char16_t* data);
std::int32_t cPrintDataMatrix(KVRSDK& ctx, std::int32_t x, std::int32_t y, std::int32_t p3, std::uint8_t p4,
                              std::int32_t p5, const char16_t* data);
std::int32_t cPrintAztec(KVRSDK& ctx, std::int32_t x, std::int32_t y, std::int32_t p3, std::int32_t p4, std::int32_t p5,
                         std::uint8_t p6, std::int32_t p7, std::int32_t p8, std::int32_t p9, const char16_t* data);
std::int32_t cPrintCode49(KVRSDK& ctx, std::int32_t x, std::int32_t y, std::int32_t p3, std::int32_t p4,
                          std::int32_t p5, std::int32_t p6, std::int32_t p7, std::int32_t p8, const char16_t* data);
std::int32_t cPrintCODELOCK(KVRSDK& ctx, std::int32_t x, std::int32_t y, std::int32_t p3, std::int32_t p4,
                            std::int32_t p5, std::uint8_t p6, std::int32_t p7, char mode, std::int32_t p9,
                            const char16_t* data);
std::int32_t cPrintMicroPDF(KVRSDK& ctx, std::int32_t x, std::int32_t y, std::int32_t p3, std::int32_t p4,
                            std::int32_t p5, std::int32_t p6, const char16_t* data);
std::int32_t cPrintGS1DataBar(KVRSDK& ctx, std::int32_t x, std::int32_t y, std::int32_t p3, std::int32_t p4,
                              std::int32_t p5, std::int32_t p6, std::int32_t p7, std::int32_t p8, const char16_t* data);
