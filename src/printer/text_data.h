// The bytes of a text or barcode command's text, in the printer's code table.
#pragma once

#include <cstddef>
#include <cstdint>

struct KVRSDK;

// Converts the zero-terminated UTF-16 text into a new buffer holding the converted bytes and a
// zero byte; *count gets the number of converted bytes (never the zero). A NULL text is the empty
// text. Release the buffer with ReleasePrintData.
char* MakePrintData(KVRSDK& ctx, const char16_t* text, std::int32_t* count);

// Wipes the converted bytes (the text may be private) and deletes the buffer; sets data to NULL.
void ReleasePrintData(char*& data, std::int32_t count);

// Appends one buffered command: the fixed part, then the converted text between apostrophes and
// a carriage return. Returns BufferCheck's result (0 or KVR_E_WRITE).
std::int32_t AppendWithText(KVRSDK& ctx, const char* fixed, std::size_t fixedLength, const char16_t* text);
