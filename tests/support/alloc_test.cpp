#include "support/alloc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>

namespace {

TEST(Alloc, DupAndCopy) {
  char* a = nullptr;
  EXPECT_EQ(DupStringA(nullptr, &a), 0);
  EXPECT_EQ(a, nullptr) << "a NULL source allocates nothing";
  EXPECT_EQ(DupStringA("", &a), 0);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a[0], 0);
  SecureDeleteStringA(&a);
  EXPECT_EQ(a, nullptr);
  SecureDeleteStringA(&a);  // twice is harmless

  char16_t* w = nullptr;
  EXPECT_EQ(DupStringW(u"abcd", &w), 4);
  // Building the string reads up to the terminator, so this also shows a zero unit follows the
  // four characters.
  EXPECT_EQ(std::u16string(w), u"abcd");
  SecureDeleteStringW(&w);
  EXPECT_EQ(w, nullptr);

  char16_t dst[10];
  std::fill(std::begin(dst), std::end(dst), u'#');
  // With n = 8, units 0 and 1 get the text and 2 to 7 get zeros, while unit 8 keeps its '#', so
  // nothing is written past n.
  EXPECT_EQ(CopyStringW(u"ab", dst, 8), 2);
  EXPECT_EQ(std::u16string(dst), u"ab");
  EXPECT_EQ(dst[7], 0) << "n characters are zeroed";
  EXPECT_EQ(dst[8], u'#');
  EXPECT_EQ(CopyStringA(nullptr, reinterpret_cast<char*>(dst), 4), 0);
  EXPECT_EQ(SafeStrLen(nullptr), 0);
  EXPECT_EQ(SafeStrLen("abc"), 3);
}

TEST(Alloc, GrowKeepsTextAndZeroFill) {
  char16_t* w = nullptr;
  DupStringW(u"abc", &w);
  GrowStringW(&w, 10);
  EXPECT_EQ(std::u16string(w), u"abc");
  // Index 10 is included: a capacity of 10 characters has an eleventh unit for the terminator.
  for (int i = 3; i <= 10; ++i) EXPECT_EQ(w[i], 0) << i;
  SecureDeleteStringW(&w);

  char* a = nullptr;
  DupStringA("hello", &a);
  GrowStringA(&a, 2);  // never shrinks below the text
  EXPECT_EQ(std::string(a), "hello");
  SecureDeleteStringA(&a);
}

TEST(Alloc, HugeWideRequestFails) { EXPECT_THROW(NewStringW(0x7FFFFFFF), std::bad_alloc); }

TEST(Alloc, ZeroFilledBlocks) {
  void* p = nullptr;
  AllocZero(&p, 32);
  for (int i = 0; i < 32; ++i) EXPECT_EQ(static_cast<unsigned char*>(p)[i], 0);
  std::memset(p, 'x', 32);
  SecureResize(&p, 16);
  EXPECT_EQ(static_cast<unsigned char*>(p)[15], 'x');
  // The block has been 16 bytes long since the resize, so that is the size passed, not the
  // original 32.
  SecureDelete(&p, 16);
  EXPECT_EQ(p, nullptr);

  void* m = nullptr;
  MallocZero(&m, 8);
  EXPECT_EQ(static_cast<unsigned char*>(m)[7], 0);
  MallocResize(&m, 4);
  FreeAndNull(&m);
  EXPECT_EQ(m, nullptr);
}

TEST(Alloc, Conversions) {
  char* out = nullptr;
  EXPECT_EQ(UnicodeToMultiByte(u"", &out, 0), 0);
  EXPECT_EQ(UnicodeToMultiByte(nullptr, &out, 0), 0);
  EXPECT_EQ(out, nullptr) << "nothing allocated";
  EXPECT_EQ(UnicodeToMultiByte(u"AB", &out, 0), 2);
  EXPECT_EQ(std::string(out), "AB");
  SecureDeleteStringA(&out);
  EXPECT_EQ(UnicodeToMultiByte(u"AB", &out, 12345), 0) << "unknown code page";
  EXPECT_EQ(out, nullptr);

  char16_t* w = nullptr;
  EXPECT_EQ(MultiByteToUnicode("\xe9z", &w, 1252), 2);
  EXPECT_EQ(std::u16string(w), u"\u00e9z");
  SecureDeleteStringW(&w);
}

TEST(SecureZero, ClearsBytes) {
  unsigned char block[8];
  std::memset(block, 0xAB, sizeof block);
  // Clears bytes 2 to 5 only; the two on either side catch a write that starts early or runs on.
  SecureZero(block + 2, 4);
  const unsigned char expected[8] = {0xAB, 0xAB, 0, 0, 0, 0, 0xAB, 0xAB};
  EXPECT_EQ(std::memcmp(block, expected, 8), 0);
  SecureZero(nullptr, 4);
}

}  // namespace
