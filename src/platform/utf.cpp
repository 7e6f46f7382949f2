/*
 * Turns UTF-16 into UTF-8 and back one code point at a time. Both directions replace a broken
 * sequence or a lone surrogate with U+FFFD and carry on, so callers get text rather than an error,
 * and a null pointer gives an empty string. The unsized UTF-16 form measures its text and hands it
 * to the sized one, which joins surrogate pairs before PutUtf8 writes one to four bytes.
 */
#include "platform/utf.h"

#include "platform/wintypes.h"

namespace plat {
namespace {
void PutUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}
}  // namespace

std::string Utf16ToUtf8(const char16_t* text, std::size_t length) {
  std::string out;
  if (text == nullptr) return out;
  out.reserve(length);
  for (std::size_t i = 0; i < length; ++i) {
    char32_t u = text[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      // The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra step of i
      // skips the low half.
      u = 0x10000 + ((u - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      u = 0xFFFD;
    }
    PutUtf8(out, u);
  }
  return out;
}

std::string Utf16ToUtf8(const char16_t* text) {
  if (text == nullptr) return {};
  return Utf16ToUtf8(text, TextLength(text));
}

std::u16string Utf8ToUtf16(const char* text) {
  std::u16string out;
  if (text == nullptr) return out;
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  while (*s) {
    char32_t cp;
    int extra;
    if (*s < 0x80) {
      cp = *s;
      extra = 0;
    } else if ((*s & 0xE0) == 0xC0) {
      cp = *s & 0x1F;
      extra = 1;
    } else if ((*s & 0xF0) == 0xE0) {
      cp = *s & 0x0F;
      extra = 2;
    } else if ((*s & 0xF8) == 0xF0) {
      cp = *s & 0x07;
      extra = 3;
    } else {
      out += u'\uFFFD';
      ++s;
      continue;
    }
    ++s;
    bool ok = true;
    for (int k = 0; k < extra; ++k) {
      // The terminating zero fails this test too, so a sequence cut short never reads past the
      // end. The byte that failed is not consumed and starts the next round.
      if ((*s & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (*s & 0x3F);
      ++s;
    }
    if (!ok || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      out += u'\uFFFD';
      continue;
    }
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

}  // namespace plat
