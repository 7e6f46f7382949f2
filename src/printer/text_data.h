// The bytes of a text or barcode command's text, in the printer's code table.
#pragma once

#include <cstddef>
#include <cstdint>

struct KVRSDK;

// What the bytes are for. Label text is shaped and put into visual order under the Arabic and
// Farsi tables; barcode data must encode the caller's characters, so it is mapped character by
// character there instead. Every other table converts both alike.
enum class PrintDataUse { kLabelText, kSymbolData };

// Converts the zero-terminated UTF-16 text into a new buffer holding the converted bytes and a
// zero byte; *count gets the number of converted bytes (never the zero). A NULL text is the empty
// text. Release the buffer with ReleasePrintData.
char* MakePrintData(KVRSDK& ctx, const char16_t* text, std::int32_t* count,
                    PrintDataUse use = PrintDataUse::kLabelText);

// Wipes the converted bytes (the text may be private) and deletes the buffer; sets data to NULL.
void ReleasePrintData(char*& data, std::int32_t count);

// True when the converted bytes hold a byte that would end the command's text field (the
// apostrophe) or the command itself (the carriage return).
bool EndsCommand(const char* data, std::size_t count);

// Appends one buffered command: the fixed part, then the converted text between apostrophes and
// a carriage return. Returns BufferCheck's result (0 or KVR_E_WRITE), or KVR_E_TEXT with nothing
// appended when the converted text would end the command.
std::int32_t AppendWithText(KVRSDK& ctx, const char* fixed, std::size_t fixedLength, const char16_t* text,
                            PrintDataUse use = PrintDataUse::kLabelText);
