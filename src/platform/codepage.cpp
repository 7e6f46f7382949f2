// Placeholder until the ICU-backed conversion lands: ASCII only, '?' for everything else.
#include "platform/codepage.h"

namespace plat {

UINT GetACP() { return 1252; }

int WideCharToMultiByte(UINT, DWORD, const WCHAR* text, int length, char* out, int outSize, const char* defaultChar,
                        BOOL* usedDefault) {
  if (text == nullptr) return 0;
  if (length < 0) {
    length = 0;
    while (text[length]) ++length;
    ++length;
  }
  if (usedDefault) *usedDefault = FALSE;
  if (outSize == 0) return length;
  if (outSize < length) return 0;
  for (int i = 0; i < length; ++i) {
    if (text[i] < 0x80) {
      out[i] = static_cast<char>(text[i]);
    } else {
      out[i] = defaultChar ? *defaultChar : '?';
      if (usedDefault) *usedDefault = TRUE;
    }
  }
  return length;
}

int MultiByteToWideChar(UINT, DWORD, const char* text, int length, WCHAR* out, int outSize) {
  if (text == nullptr) return 0;
  if (length < 0) {
    length = 0;
    while (text[length]) ++length;
    ++length;
  }
  if (outSize == 0) return length;
  if (outSize < length) return 0;
  for (int i = 0; i < length; ++i) out[i] = static_cast<unsigned char>(text[i]);
  return length;
}

}  // namespace plat
