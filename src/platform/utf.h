// UTF-16 <-> UTF-8 for names handed to the host OS (paths, device names).
#pragma once

#include <string>

namespace plat {

// Unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(const char16_t* text);
std::string Utf16ToUtf8(const char16_t* text, std::size_t length);
std::u16string Utf8ToUtf16(const char* text);

}  // namespace plat
