/*
 * Checks the mapping from locale names to ANSI code pages and the conversions between UTF-16 and
 * code-page bytes. The mapping is tested first on bare names and then through GetACP while the
 * process locale changes; the conversions run mostly from tables, with ToBytes asking for the size
 * and then filling a buffer of just that size. LC_CTYPE and LOCPATH belong to the whole process,
 * so the test that changes them sets the C locale again and clears LOCPATH at its end: other cases
 * count on CP_ACP meaning 1252.
 */
#include "platform/charset.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "fixtures/fake_printer.h"

using namespace plat;
using testing_support::Hex;

namespace {

// The names go straight to AnsiCodePageForLocale, so none of these locales has to be installed.
// The language decides and the charset suffix does not: ru_RU.UTF-8 still gives 1251. Chinese also
// needs a listed territory, so zh_HK and plain zh fall back to 1252. The language must match as a
// whole: rus_RU is not taken for ru, while the @ in ru@x ends the name and leaves ru.
TEST(GetACP, LocaleNamesToCodePages) {
  struct Case {
    const char* locale;
    UINT expected;
  } cases[] = {
      {"ru_RU.UTF-8", 1251},
      {"el_GR", 1253},
      {"zh_TW.Big5", 950},
      {"zh_CN.GB18030", 936},
      {"zh_HK", 1252},
      {"zh", 1252},
      {"ja_JP.eucJP", 932},
      {"ko_KR", 949},
      {"th_TH", 874},
      {"tr_TR", 1254},
      {"he_IL", 1255},
      {"ar_EG", 1256},
      {"lv_LV", 1257},
      {"vi_VN", 1258},
      {"pl_PL", 1250},
      {"hu", 1250},
      {"C", 1252},
      {"POSIX", 1252},
      {"C.UTF-8", 1252},
      {"de_DE@euro", 1252},
      {"en_US.ISO-8859-1", 1252},
      {"", 1252},
      {nullptr, 1252},
      {"rus_RU", 1252},
      {"ru@x", 1251},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AnsiCodePageForLocale(c.locale), c.expected) << (c.locale ? c.locale : "NULL");
  }
}

TEST(GetACP, CLocaleIs1252) {
  // The test program never sets a locale, so LC_CTYPE is "C".
  ASSERT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C");
  EXPECT_EQ(GetACP(), 1252u);
}

// GetACP keeps its last answer: it must follow LC_CTYPE to another locale and back. The locales
// are copies of the C library's C.utf8 under other names, which is all the name-based mapping reads.
TEST(GetACP, FollowsLcCtypeToAnotherLocale) {
  namespace fs = std::filesystem;
  const fs::path source = "/usr/lib/locale/C.utf8";
  if (!fs::is_directory(source)) GTEST_SKIP() << "no " << source;
  // The process id keeps test runs that overlap out of each other's directories.
  const fs::path dir = fs::temp_directory_path() / ("kvrsdk-locales-" + std::to_string(::getpid()));
  for (const char* name : {"ru_RU.UTF-8", "el_GR.UTF-8"}) {
    fs::create_directories(dir / name);
    // Overwriting lets the copy succeed when an earlier run with the same process id left its
    // directory behind.
    fs::copy(source, dir / name, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  }
  ::setenv("LOCPATH", dir.c_str(), 1);
  // Russian comes up twice with Greek in between, so an answer kept from an earlier locale would
  // show as a wrong page. Each step asks twice: once right after the switch and once when the kept
  // answer can serve.
  struct Step {
    const char* locale;
    UINT expected;
  } steps[] = {{"C", 1252}, {"ru_RU.UTF-8", 1251}, {"el_GR.UTF-8", 1253}, {"ru_RU.UTF-8", 1251}, {"C", 1252}};
  for (const Step& step : steps) {
    // setlocale returns NULL and leaves the old locale in force when it cannot load the name, so
    // going on would test the wrong locale.
    ASSERT_NE(std::setlocale(LC_CTYPE, step.locale), nullptr) << step.locale;
    EXPECT_EQ(GetACP(), step.expected) << step.locale;
    EXPECT_EQ(GetACP(), step.expected) << step.locale << ", asked again";
  }
  // The ANSI conversion follows as well.
  ASSERT_NE(std::setlocale(LC_CTYPE, "ru_RU.UTF-8"), nullptr);
  char out[4] = {};
  // CP_ACP has to be resolved at the time of the call. 1251 has this letter at 0xC6, while 1252
  // does not have it at all.
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"\u0416", 1, out, 4, nullptr, nullptr), 1);
  EXPECT_EQ(out[0], '\xc6') << "ZHE in 1251";
  std::setlocale(LC_CTYPE, "C");
  ::unsetenv("LOCPATH");
  fs::remove_all(dir);
}

// Converts in two calls: the first passes no buffer and gets the size, the second must return the
// same count. Failures come back as marker text, so a table row simply compares unequal. The
// length is passed explicitly, which lets zeros inside the text through; empty text gives
// "<fail>", because a length of 0 converts to 0. Only the second call receives used.
std::string ToBytes(UINT cp, DWORD flags, const std::u16string& text, const char* def = nullptr, BOOL* used = nullptr) {
  const int len = static_cast<int>(text.size());
  const int need = WideCharToMultiByte(cp, flags, text.data(), len, nullptr, 0, def, nullptr);
  if (need <= 0) return "<fail>";
  std::string out(static_cast<std::size_t>(need), '\0');
  const int n = WideCharToMultiByte(cp, flags, text.data(), len, &out[0], need, def, used);
  if (n != need) return "<size " + std::to_string(n) + ">";
  return out;
}

// Composition depends on the target page, not only on Unicode: c + caron becomes the single byte
// 0xE8 in 1250, but 1252 has no such letter, so the c stays and the mark turns into the default
// character, giving "c?".
TEST(WideCharToMultiByte, Conversions) {
  struct Case {
    UINT cp;
    DWORD flags;
    std::u16string text;
    std::string expected;
    const char* note;
  } cases[] = {
      {CP_ACP, 0, u"AB", "AB", "CP_ACP is the C locale's 1252"},
      {1252, WC_COMPOSITECHECK, u"e\u0301", "\xe9", "letter + combining acute composes"},
      {1252, 0, u"e\u0301", "e?", "without the flag the mark stays separate"},
      {1252, WC_COMPOSITECHECK, u"q\u0301", "q?", "no precomposed form: separate"},
      {1252, WC_COMPOSITECHECK, u"\u0301", "?", "a mark with no base"},
      {1250, WC_COMPOSITECHECK, u"c\u030c", "\xe8", "c + caron in 1250"},
      {1252, WC_COMPOSITECHECK, u"c\u030c", "c?", "1252 lacks c-caron: not composed"},
      {1258, WC_COMPOSITECHECK, u"a\u0301", "\xe1", "1258 has a-acute"},
      {1258, WC_COMPOSITECHECK, u"\u00ea\u0301", "\xea\xec", "1258 lacks the composed letter but has the mark"},
      {1252, WC_COMPOSITECHECK, u"A\u0308\u0301", "\xc4?", "one mark composes, the next stays"},
      {932, 0, u"\u30a2A",
       "\x83\x41"
       "A",
       "double-byte 932"},
      {936, 0, u"\u4e2d", "\xd6\xd0", "double-byte 936"},
      {949, 0, u"\ud55c", "\xc7\xd1", "double-byte 949"},
      {950, 0, u"\u4e2d", "\xa4\xa4", "double-byte 950"},
      {932, 0, u"\u0416\u00e9", "\x84\x47?", "932 default character"},
      {1256, 0, u"\u0627", "\xc7", "1256 opens despite its alias warning"},
      {864, 0, u"\u0644", "\xe4", "ibm-864 letter through a fallback"},
      {CP_UTF8, 0, u"\u00e9", "\xc3\xa9", "UTF-8"},
      {1252, 0, std::u16string(u"a\0b", 3), std::string("a\0b", 3), "explicit length passes zeros"},
  };
  for (const Case& c : cases) {
    const std::string got = ToBytes(c.cp, c.flags, c.text);
    EXPECT_EQ(got, c.expected) << c.note << ": got " << Hex(got) << " expected " << Hex(c.expected);
  }
}

TEST(WideCharToMultiByte, DefaultCharacterAndFlag) {
  // Starts as TRUE so that the first call has to write FALSE and cannot pass by leaving the
  // variable alone.
  BOOL used = TRUE;
  EXPECT_EQ(ToBytes(1252, 0, u"ab", nullptr, &used), "ab");
  EXPECT_EQ(used, FALSE);
  EXPECT_EQ(ToBytes(1252, 0, u"a\u4e00", "*", &used), "a*");
  EXPECT_EQ(used, TRUE);
  // The cached converter must not keep the previous call's default character.
  EXPECT_EQ(ToBytes(1252, 0, u"\u4e00"), "?");
}

TEST(WideCharToMultiByte, SizesAndFailures) {
  char out[8] = {};
  EXPECT_EQ(WideCharToMultiByte(1252, 0, u"abc", -1, nullptr, 0, nullptr, nullptr), 4) << "-1 counts the zero";
  EXPECT_EQ(WideCharToMultiByte(1252, 0, u"abc", -1, out, 8, nullptr, nullptr), 4);
  EXPECT_STREQ(out, "abc");
  // Three bytes do not fit into two: the call fails with 0 and does not report a shortened result.
  EXPECT_EQ(WideCharToMultiByte(1252, 0, u"abc", 3, out, 2, nullptr, nullptr), 0) << "too small";
  EXPECT_EQ(WideCharToMultiByte(1252, 0, u"abc", 0, out, 8, nullptr, nullptr), 0);
  EXPECT_EQ(WideCharToMultiByte(1252, 0, nullptr, 3, out, 8, nullptr, nullptr), 0);
  // A missing buffer is a size query only together with size 0; with size 8 it is an error.
  EXPECT_EQ(WideCharToMultiByte(1252, 0, u"abc", 3, nullptr, 8, nullptr, nullptr), 0);
  for (UINT cp : {27u, 12345u, 1200u, 99999u}) {
    EXPECT_EQ(WideCharToMultiByte(cp, 0, u"abc", 3, out, 8, nullptr, nullptr), 0) << cp;
  }
}

// The single-byte ANSI pages convert through a map learned from ICU. Asking whether the default
// character was used takes ICU's own path, so the two must give the same bytes for every text:
// every BMP character in a row, and mixes of letters, combining marks, unmapped characters and
// paired and unpaired surrogates, with either default character and with composition.
TEST(WideCharToMultiByte, SingleBytePagesGiveIcusOwnBytes) {
  std::u16string all;
  // Starts at 1 and leaves out the 2048 surrogates, which makes 65535 - 2048 = 63487 characters.
  for (char32_t u = 1; u < 0x10000; ++u)
    if (u < 0xD800 || u > 0xDFFF) all += static_cast<char16_t>(u);
  // The last character takes two UTF-16 units. The loop below picks single units, so its halves
  // turn up alone and form a pair only by chance.
  const std::u16string pool =
      u"Aa0 \u00e9\u00c5\u00ff\u20ac\u2122\u0152\u0301\u0300\u0308\u0323\u05b0\u05d0\u0e01\u0e48\u0627"
      u"\u0416\u03b1\u1ea1\u0103\u01b0\u4e00\uff01\ufffd\U0001F600";
  // A fixed seed gives the same texts in each run, so the text number in a failure message can be
  // looked up again.
  std::mt19937 random(7);
  std::vector<std::u16string> texts{all};
  for (int t = 0; t < 300; ++t) {
    std::u16string text;
    for (int i = 0; i < 40; ++i) text += pool[random() % pool.size()];
    // The offset runs from 0 to 0x7FF and so reaches both high and low surrogates. Standing last,
    // a high one has nothing to pair with.
    if (t % 3 == 0) text += static_cast<char16_t>(0xD800 + random() % 0x800);  // unpaired
    texts.push_back(text);
  }
  for (UINT cp : {874u, 1250u, 1251u, 1252u, 1253u, 1254u, 1255u, 1256u, 1257u, 1258u}) {
    for (DWORD flags : {DWORD{0}, WC_COMPOSITECHECK}) {
      for (const char* def : {static_cast<const char*>(nullptr), "*"}) {
        for (std::size_t t = 0; t < texts.size(); ++t) {
          const std::u16string& text = texts[t];
          const int len = static_cast<int>(text.size());
          // Both buffers start with the same filler and are compared whole, so a stray byte
          // written beyond the returned count shows up too. One byte per unit is enough room in
          // these pages.
          std::string viaMap(text.size() + 1, '\x7f');
          std::string viaIcu(text.size() + 1, '\x7f');
          BOOL used = FALSE;
          const int m = WideCharToMultiByte(cp, flags, text.data(), len, &viaMap[0], len + 1, def, nullptr);
          // Differs from the call above only in passing &used, which is what selects ICU's path.
          const int n = WideCharToMultiByte(cp, flags, text.data(), len, &viaIcu[0], len + 1, def, &used);
          ASSERT_EQ(m, n) << "code page " << cp << " flags " << flags << " text " << t;
          ASSERT_EQ(viaMap, viaIcu) << "code page " << cp << " flags " << flags << " text " << t << "\n"
                                    << Hex(viaMap) << "\n"
                                    << Hex(viaIcu);
        }
      }
    }
  }
}

TEST(MultiByteToWideChar, Conversions) {
  char16_t out[8] = {};
  EXPECT_EQ(MultiByteToWideChar(1252, 0, "\xe9\x80", 2, out, 8), 2);
  EXPECT_EQ(std::u16string(out, 2), u"\u00e9\u20ac");
  // Two bytes form one double-byte character, so the size query answers 1, not 2.
  EXPECT_EQ(MultiByteToWideChar(932, 0, "\x83\x41", 2, nullptr, 0), 1);
  EXPECT_EQ(MultiByteToWideChar(1252, 0, "ab", -1, nullptr, 0), 3);
  EXPECT_EQ(MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, "\x83", 1, out, 8), 0) << "a lone lead byte";
  EXPECT_EQ(MultiByteToWideChar(12345, 0, "ab", 2, out, 8), 0);
  EXPECT_EQ(MultiByteToWideChar(1252, 0, "abc", 3, out, 2), 0) << "too small";
}

}  // namespace
