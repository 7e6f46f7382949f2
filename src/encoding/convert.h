// The entry into the text encoding: UTF-16 text (or bytes already in the code page) to the
// bytes of a numbered code page, through a converter made by the factory.
#pragma once

class CCodepage;

// Converts length UTF-16 units. Returns the byte count and stores a new zero-terminated block of
// count + 1 bytes in *out, which the caller releases with delete[]. Returns 0 and leaves *out
// untouched when no converter can be made.
int ConvertText(const char16_t* text, int length, char** out, int codepage, char replace);
// As ConvertText, but character by character through the converter's code table: each unit as the
// byte the table gives it standing alone, replace where it gives none; no shaping, reordering or
// line ends. For data the printer must encode as the caller gave it.
int ConvertTextByCharacter(const char16_t* text, int length, char** out, int codepage, char replace);
int ConvertBytes(const char* bytes, int length, char** out, int codepage, char replace);
CCodepage* CreateCodepage(int codepage);
