// Running the conversion entry in tests: the result as a string, with the zero byte behind it
// checked and the block released.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "encoding/convert.h"

namespace testing_support {

// ConvertText over length units of text (the whole text when length is negative).
inline std::string Converted(const std::u16string& text, int codepage, char replace = '?', int length = -1) {
  char* out = nullptr;
  const int n = ConvertText(text.c_str(), length < 0 ? static_cast<int>(text.size()) : length, &out, codepage, replace);
  EXPECT_NE(out, nullptr) << "code " << codepage;
  if (out == nullptr) return "<null>";
  EXPECT_EQ(out[n], '\0') << "zero byte behind the result, code " << codepage;
  std::string bytes(out, static_cast<std::size_t>(n));
  delete[] out;
  return bytes;
}

// ConvertBytes over length bytes that are already in the code page.
inline std::string ConvertedBytes(const std::string& bytes, int length, int codepage, char replace = '?') {
  char* out = nullptr;
  const int n = ConvertBytes(bytes.c_str(), length, &out, codepage, replace);
  EXPECT_NE(out, nullptr) << "code " << codepage;
  if (out == nullptr) return "<null>";
  EXPECT_EQ(out[n], '\0') << "zero byte behind the result, code " << codepage;
  std::string result(out, static_cast<std::size_t>(n));
  delete[] out;
  return result;
}

}  // namespace testing_support
