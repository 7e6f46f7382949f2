// Free functions on C strings, texts and byte arrays: character-class tests, hex text to bytes
// and back, packed BCD, decimal digits, code-page conversion into caller buffers, trimming,
// case changes, space removal, character search and in-place cutting of 16-bit strings.
// NULL texts are empty for the tests and do nothing in the editing functions; negative counts
// and indexes change nothing. Functions that hand out a new block leave *out untouched when
// they allocate nothing; release the blocks with SecureDeleteStringA.
#pragma once

#include "platform/cstring.h"
#include "platform/wintypes.h"
#include "support/text.h"

// Every character is a hex digit or a space, and the hex digits are even in number.
bool IsHexString(const plat::WCHAR* text);
bool IsHexString(const char* text);
// Every character is a hex digit (or a space when allowSpace); no parity test.
bool IsHexDigits(const plat::WCHAR* text, bool allowSpace);
// Exactly four characters that pass IsHexString.
bool IsHexWord(const plat::WCHAR* text);
bool IsHexWord(CTextW text);
// After an optional leading '-', only decimal digits ("" and "-" pass).
bool IsNumber(CTextA text);
bool IsNumber(CTextW text);
// After an optional leading '-', only decimal digits and letters.
bool IsAlphaNumeric(CTextA text);
bool IsAlphaNumeric(CTextW text);

// Zeroes buf, then converts text into it with a terminator. Returns the count converted; 0 when
// the conversion yields nothing; -1 when buf cannot hold the result and its terminator or the
// conversion fails.
int UnicodeToMultiByteBuffer(const plat::WCHAR* text, char* buf, int size, plat::UINT codePage);
int MultiByteToUnicodeBuffer(const char* text, plat::WCHAR* buf, int size, plat::UINT codePage);

// The text without trailing white space, in a buffer of the function's own (one per width,
// overwritten by the next StrTrimRight or StrTrim of that width). The first character is never
// removed. Texts longer than 3998 characters are cut to their first 3998 first.
char* StrTrimRight(const char* text);
plat::WCHAR* StrTrimRight(const plat::WCHAR* text);
// A pointer to the first character that is not white space; the text itself when there is none
// (a NULL text gives "").
const char* StrTrimLeft(const char* text);
const plat::WCHAR* StrTrimLeft(const plat::WCHAR* text);
char* StrTrim(const char* text);
plat::WCHAR* StrTrim(const plat::WCHAR* text);

// In-place editing.
void RemoveSpaces(char* text);
void RemoveSpaces(plat::WCHAR* text);
char* StrToLower(char* text);
void StrToLower(plat::WCHAR* text);
char* StrToUpper(char* text);
void StrToUpper(plat::WCHAR* text);
// Each cuts only when the text is not empty and n (or start) is below its length.
void StrLeft(plat::WCHAR* text, int n);
void StrDropLeft(plat::WCHAR* text, int n);
void StrMid(plat::WCHAR* text, int start, int count);
void StrRight(plat::WCHAR* text, int n);

// -1 for a NULL text; a zero character is never found.
int CountChar(const plat::WCHAR* text, plat::WCHAR c);
int FindChar(const char* text, char c);
int FindChar(const plat::WCHAR* text, plat::WCHAR c);
int ReverseFindChar(const plat::WCHAR* text, plat::WCHAR c);

// Hex text to bytes, two digits a byte, spaces between digits skipped. A text that fails
// IsHexString gives 0 and nothing. The char** forms allocate a zero-filled block of
// length / 2 + 1 bytes; the char* forms write into buf, which must hold length / 2 bytes.
// Returns the number of bytes written.
int HexToBytes(const plat::WCHAR* text, char** out);
int HexToBytes(const plat::WCHAR* text, char* buf);
int HexToBytes(const char* text, char** out);
int HexToBytes(const char* text, char* buf);
// Appends "%02X" or "%02x" of each byte to out, each followed by a space when space is set.
void BytesToHex(const plat::BYTE* data, int len, plat::CString& out, bool upper, bool space);
// *value = the decimal number of the packed BCD bytes, or -1 when a nibble is not a digit.
void BCDToInt(const plat::BYTE* data, int len, int* value);
// value in packed BCD with at least digits digits (an even count), in a new block in *out.
// A negative value gives nothing.
void IntToBCD(int value, char** out, int digits);
// The decimal text of value with '0' in front up to digits characters, in a new block; 0.
int IntToDigits(int value, char** out, int unused, int digits);
// Each nibble as two hex digits (0x1A gives "010A"), in a new block; returns the characters.
int BytesToUnpackedHex(const plat::BYTE* data, int len, char** out, bool upper);
// Accumulates the decimal digit bytes onto *value (start it at 0). Returns 0; -1 at the first
// byte that is not a digit, or when the number does not fit in 32 bits (*value then saturated).
int DigitsToInt(const plat::BYTE* data, int len, int* value);

// The same functions as static members.
class CStrUtil {
 public:
  static void FreeAndNull(void** p);
  static void SecureDelete(void** p, int n);
  static void SecureDeleteStringA(char** p);
  static void SecureDeleteStringW(plat::WCHAR** p);
  static void IntToBCD(int value, char** out, int digits);
  static int HexToBytes(const plat::WCHAR* text, char** out);
  static int HexToBytes(const plat::WCHAR* text, char* buf);
  static int HexToBytes(const char* text, char** out);
  static int HexToBytes(const char* text, char* buf);
  static void BCDToInt(const plat::BYTE* data, int len, int* value);
  static int DigitsToInt(const plat::BYTE* data, int len, int* value);
  static int IntToDigits(int value, char** out, int unused, int digits);
  static int BytesToUnpackedHex(const plat::BYTE* data, int len, char** out, bool upper);
  static bool IsHexString(const plat::WCHAR* text);
  static int UnicodeToMultiByteBuffer(const plat::WCHAR* text, char* buf, int size, plat::UINT codePage);
  static int MultiByteToUnicodeBuffer(const char* text, plat::WCHAR* buf, int size, plat::UINT codePage);
  static int UnicodeToMultiByte(const plat::WCHAR* text, char** out, plat::UINT codePage);
  static int MultiByteToUnicode(const char* text, plat::WCHAR** out, plat::UINT codePage);
  static plat::WCHAR* StrTrimRight(const plat::WCHAR* text);
  static const plat::WCHAR* StrTrimLeft(const plat::WCHAR* text);
  static plat::WCHAR* StrTrim(const plat::WCHAR* text);
  static void RemoveSpaces(plat::WCHAR* text);
  static void StrToLower(plat::WCHAR* text);
  static void StrToUpper(plat::WCHAR* text);
  // Without spaces.
  static void BytesToHex(const plat::BYTE* data, int len, plat::CString& out, bool upper);
  static bool IsHexWord(const plat::WCHAR* text);
  static bool IsHexWord(CTextW text);
  static bool IsNumber(const plat::WCHAR* text);
};
