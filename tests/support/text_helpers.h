// Building and reading CTextT values in tests of both widths from plain 8-bit test strings.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "support/text.h"

namespace testing_support {

// The 8-bit test string widened unit by unit (test strings are ASCII or single bytes).
template <class T>
std::basic_string<T> L(const std::string& s) {
  std::basic_string<T> out;
  for (char c : s) out += static_cast<T>(static_cast<unsigned char>(c));
  return out;
}

template <class T>
CTextT<T> Make(const std::string& s) {
  const std::basic_string<T> w = L<T>(s);
  return CTextT<T>(w.data(), static_cast<int>(w.size()));
}

// The text as 8-bit characters, embedded zeros included.
template <class T>
std::string Str(const CTextT<T>& t) {
  std::string out;
  for (int i = 0; i < t.GetLength(); ++i) out += static_cast<char>(t.GetBuffer()[i]);
  return out;
}

// Every byte behind the text, to the end of its capacity and terminator, is zero.
template <class T>
::testing::AssertionResult ZeroTail(const CTextT<T>& t) {
  const auto* p = reinterpret_cast<const unsigned char*>(t.GetBuffer());
  const int from = t.GetLength() * static_cast<int>(sizeof(T));
  const int to = t.GetCapacity() * static_cast<int>(sizeof(T)) + static_cast<int>(sizeof(T));
  for (int i = from; i < to; ++i) {
    if (p[i] != 0) return ::testing::AssertionFailure() << "byte " << i << " behind the text is " << int(p[i]);
  }
  return ::testing::AssertionSuccess();
}

}  // namespace testing_support
