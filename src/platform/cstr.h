// C-runtime string pieces the library expects of its platform: bounded copies, the character
// classes of the "C" locale, decimal and floating-point parsing, and the tokenizers.
// Where the host C library has a function for the same job, ours carries a Crt prefix, so that
// no name here collides with the host's and any file can include the C headers beside this one.
#pragma once

#include <cstddef>

#include "platform/wintypes.h"

namespace plat {

using ErrNo = int;
constexpr ErrNo kEINVAL = 22;
constexpr ErrNo kERANGE = 34;

// Copies src with its terminator into dst, which holds size characters. A NULL src, or one that
// does not fit, leaves dst holding an empty string (when it has room for one) and returns
// kEINVAL or kERANGE; nothing is ever written past dst[size - 1].
ErrNo CrtStrcpyS(char* dst, std::size_t size, const char* src);
ErrNo CrtWcscpyS(WCHAR* dst, std::size_t size, const WCHAR* src);

// Character-class masks of _isctype.
constexpr int kCtypeUpper = 0x1;
constexpr int kCtypeLower = 0x2;
constexpr int kCtypeDigit = 0x4;
constexpr int kCtypeSpace = 0x8;  // 9 to 13 and 32
constexpr int kCtypePunct = 0x10;
constexpr int kCtypeControl = 0x20;
constexpr int kCtypeBlank = 0x40;
constexpr int kCtypeHex = 0x80;
constexpr int kCtypeAlpha = 0x103;  // letters: 0x100 | upper | lower

// Non-zero when c (a byte value 0..255) is in any class of mask, in the "C" locale. Values
// outside 0..255 are in no class.
int _isctype(int c, int mask);
// The wide counterpart: the same classes for 0..255, no class above.
int CrtIswctype(WCHAR c, int mask);

// Decimal integer at the start of the text: white space skipped, an optional sign, digits; 0
// when there are none; the result saturates at the 32-bit range. NULL reads as "".
std::int32_t CrtAtol(const char* text);
std::int32_t _wtol(const WCHAR* text);
// Floating-point number at the start of the text as the "C" locale reads it (white space, sign,
// digits, a '.' and an exponent, or inf/nan); 0.0 when there is none. Independent of the host
// program's locale.
double CrtAtof(const char* text);

// The tokenizers: one saved position per character width (per thread, as the C runtime keeps
// it), shared by every caller of that width. A non-NULL text starts a new tokenization; NULL
// continues the last one. Runs of delimiters separate tokens; no token is empty; each token's
// ending delimiter is overwritten with a zero. NULL delims count as "". Once a tokenization
// has given its last token and then NULL, the position is forgotten: continuing gives NULL.
char* CrtStrtok(char* text, const char* delims);
WCHAR* CrtWcstok(WCHAR* text, const WCHAR* delims);
// Re-entrant forms: the position lives in *context.
char* CrtStrtokS(char* text, const char* delims, char** context);
WCHAR* CrtWcstokS(WCHAR* text, const WCHAR* delims, WCHAR** context);

}  // namespace plat
