// The table-driven converters: each class's map against the C library's charmap of the same code
// page (with every byte where the two must differ named), the factory's routing, and conversion
// through ConvertText.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

#include "encoding/codepage.h"
#include "encoding/convert.h"
#include "encoding/tables/dos_codepages.h"
#include "encoding/tables/katakana_thai_khmer.h"
#include "encoding/tables/vietnamese.h"
#include "encoding/tables/windows_codepages.h"
#include "fixtures/conversion.h"
#include "fixtures/fake_printer.h"
#include "glibc_charmap.h"

namespace {

using charmap::kNone;
using testing_support::Hex;
using Keys = std::map<std::uint16_t, std::uint8_t>;

// Opens a converter's map to the test.
template <class T>
class MapOf : public T {
 public:
  // The this-> is required: the base class depends on T, so the compiler would not look for an
  // unqualified m_mapCode in it.
  const CCodeMap& Map() const { return this->m_mapCode; }
};

// Every key of a freshly constructed converter's map, with its byte.
template <class T>
Keys KeysOf() {
  // The map is filled by the converter's constructor, so no text has to be converted before it is
  // read.
  MapOf<T> converter;
  Keys keys;
  // The counter is wider than 16 bits so that it can pass 0xFFFF and end the loop.
  for (unsigned u = 0; u <= 0xFFFF; ++u) {
    std::uint8_t b = 0;
    if (converter.Map().Lookup(static_cast<std::uint16_t>(u), b)) keys[static_cast<std::uint16_t>(u)] = b;
  }
  // Compares the count kept by the map with the keys found by trying all units. A character
  // present on two bytes is one key and must be counted once.
  EXPECT_EQ(static_cast<int>(keys.size()), converter.Map().GetCount());
  return keys;
}

// The keys that loading a byte-indexed table gives: ascending bytes, so the highest byte wins.
Keys KeysOfTable(const charmap::Table& table) {
  Keys keys;
  // CThai34 shows the effect: U+0E40 sits at both 0xA0 and 0xE0, the later assignment replaces the
  // earlier one, and the key ends up with 0xE0.
  for (int b = 0; b < 256; ++b)
    if (table[static_cast<std::size_t>(b)] != kNone)
      keys[table[static_cast<std::size_t>(b)]] = static_cast<std::uint8_t>(b);
  return keys;
}

// Writes units from the byte first on: hex words, "XXXX..YYYY" ranges, "-" for no character,
// "-*N" for N bytes without one.
void Put(charmap::Table& table, int first, const std::string& units) {
  std::istringstream in(units);
  std::string w;
  int b = first;
  // Writes one entry and moves on to the next byte. The ASSERT returns from the lambda alone, so a
  // layout running past 0xFF is reported as a failure without writing outside the table, and
  // parsing carries on.
  auto set = [&](std::uint16_t u) {
    ASSERT_LT(b, 256) << units;
    table[static_cast<std::size_t>(b++)] = u;
  };
  while (in >> w) {
    // The lone dash is tested before the counted form, which starts with the same character.
    if (w == "-") {
      set(kNone);
    } else if (w.rfind("-*", 0) == 0) {
      // "-*32" at 0x80, for instance, clears 0x80 to 0x9F.
      for (int n = std::stoi(w.substr(2)); n > 0; --n) set(kNone);
    } else if (w.find("..") != std::string::npos) {
      const unsigned lo = std::stoul(w.substr(0, w.find("..")), nullptr, 16);
      const unsigned hi = std::stoul(w.substr(w.find("..") + 2), nullptr, 16);
      // Both ends are included: "2190..2193" fills four bytes.
      for (unsigned u = lo; u <= hi; ++u) set(static_cast<std::uint16_t>(u));
    } else {
      set(static_cast<std::uint16_t>(std::stoul(w, nullptr, 16)));
    }
  }
}

// Lists the differences in two passes: first the expected keys that are absent or have another
// byte, then the keys the converter has in excess. A key present in both maps with different bytes
// is therefore reported once.
std::string DescribeDifferences(const Keys& got, const Keys& want) {
  std::string text;
  int shown = 0;
  char line[80];
  auto show = [&](std::uint16_t u, int g, int w) {
    // The counter goes up before the limit is tested, so it ends as the full total. With 30
    // differences, 24 lines are printed and the closing line says 6 more.
    if (++shown > 24) return;
    // A byte of -1 stands for no entry on that side and prints as "none".
    char gs[16] = "none", ws[16] = "none";
    if (g >= 0) std::snprintf(gs, sizeof gs, "0x%02X", g);
    if (w >= 0) std::snprintf(ws, sizeof ws, "0x%02X", w);
    std::snprintf(line, sizeof line, "\n  U+%04X: converter %s, expected %s", u, gs, ws);
    text += line;
  };
  for (const auto& [u, b] : want) {
    const auto it = got.find(u);
    if (it == got.end())
      show(u, -1, b);
    else if (it->second != b)
      show(u, it->second, b);
  }
  for (const auto& [u, b] : got)
    if (want.find(u) == want.end()) show(u, b, -1);
  if (shown > 24) text += "\n  ... " + std::to_string(shown - 24) + " more";
  return text;
}

// A run of bytes that replaces what the charmap has, starting at first and written in the notation
// that Put reads.
struct Departure {
  int first;
  const char* units;
};

struct TableCase {
  const char* name;
  // A function pointer lets one row type cover all the KeysOf instantiations, and no converter is
  // built until a test calls it.
  Keys (*keys)();
  const char* charmap;                // the charmap the table should equal; nullptr: ASCII in 0x00-0x7F only
  std::vector<Departure> departures;  // every byte at which the table departs from that charmap
  // Counts distinct characters, not used bytes, so a character on two bytes adds one. The number
  // is fixed here independently of the charmap files.
  int keyCount;
};

// A macro and not a constant, because only literals can be joined by writing them side by side, as
// kThai39 does to append its arrows and vowels.
#define KVR_THAI_GRAPHICS "250F 2513 2517 251B 2503 2501 2523 252B 253B 2533 254B 25A0"
const char* const kThaiGraphics = KVR_THAI_GRAPHICS;
// 0x80-0x91 of the tables 39, 35 and 23: graphics, arrows, two leading vowels.
const char* const kThai39 = KVR_THAI_GRAPHICS " 2190..2193 0E42 0E43";

// The counts can be worked out from the layouts. CKhmer has 128 ASCII characters, 106 for U+1780
// to U+17E9 at 0x80 to 0xE9, six empty bytes, and 10 more from 0xF0: 244. CThai34 has 128 plus the
// 87 Thai characters of TIS-620, 7 graphics from 0x99 and 4 from 0xDB: 226. Its extra U+0E40 adds
// nothing, being a duplicate.
std::vector<TableCase> TableCases() {
  return {
      {"CCodepage437", &KeysOf<CCodepage437>, "IBM437", {}, 256},
      {"CCodepage737", &KeysOf<CCodepage737>, "CP737", {}, 256},
      {"CCodepage775", &KeysOf<CCodepage775>, "CP775", {}, 256},
      {"CCodepage850", &KeysOf<CCodepage850>, "IBM850", {}, 256},
      {"CCodepage852", &KeysOf<CCodepage852>, "IBM852", {}, 256},
      {"CCodepage855", &KeysOf<CCodepage855>, "IBM855", {}, 256},
      {"CCodepage857", &KeysOf<CCodepage857>, "IBM857", {}, 253},
      {"CCodepage858", &KeysOf<CCodepage858>, "IBM858", {}, 256},
      {"CCodepage860", &KeysOf<CCodepage860>, "IBM860", {}, 256},
      {"CCodepage862", &KeysOf<CCodepage862>, "IBM862", {}, 256},
      {"CCodepage863", &KeysOf<CCodepage863>, "IBM863", {}, 256},
      {"CCodepage865", &KeysOf<CCodepage865>, "IBM865", {}, 256},
      {"CCodepage866", &KeysOf<CCodepage866>, "IBM866", {}, 256},
      // The printer's Greek table leaves out the C1 control codes of ISO 8859-7.
      {"CCodepage928", &KeysOf<CCodepage928>, "ISO-8859-7", {{0x80, "-*32"}}, 221},
      {"CCodepage1250", &KeysOf<CCodepage1250>, "CP1250", {}, 251},
      {"CCodepage1251", &KeysOf<CCodepage1251>, "CP1251", {}, 255},
      {"CCodepage1252", &KeysOf<CCodepage1252>, "CP1252", {}, 251},
      {"CCodepage1253", &KeysOf<CCodepage1253>, "CP1253", {}, 239},
      {"CCodepage1254", &KeysOf<CCodepage1254>, "CP1254", {}, 249},
      {"CCodepage1255", &KeysOf<CCodepage1255>, "CP1255", {}, 233},
      {"CCodepage1256", &KeysOf<CCodepage1256>, "CP1256", {}, 256},
      {"CCodepage1257", &KeysOf<CCodepage1257>, "CP1257", {}, 244},
      {"CCodepage1258", &KeysOf<CCodepage1258>, "CP1258", {}, 247},
      {"CViscii", &KeysOf<CViscii>, "VISCII", {}, 256},
      // ASCII backslash and tilde instead of the yen sign and overline; the printer's blocks, box
      // drawing, symbols and kanji where JIS X 0201 has C1 codes or nothing.
      {"CKatakana",
       &KeysOf<CKatakana>,
       "JIS_X0201",
       {{0x5C, "005C"},
        {0x7E, "007E"},
        {0x80,
         "2581..2588 258F 258E 258D 258C 258B 258A 2589 253C 253B 2533 252B 2523 2500 2501 2502 2503 250F "
         "2513 2517 251B 256D..2570"},
        {0xE0,
         "3013 - - - 25E2..25E5 2660 2665 2666 2663 25CF 25CB 2571 2572 2573 5186 5E74 6708 65E5 6642 5206 "
         "79D2 3012 5E02 533A 753A 6751 4EBA 2592 -"}},
       251},
      {"CThai34",
       &KeysOf<CThai34>,
       "TIS-620",
       {{0x99, "250F 2513 2517 251B 2503 2523 252B 0E40"}, {0xDB, "2501 253B 2533 254B"}},
       226},
      {"CThai31",
       &KeysOf<CThai31>,
       "TIS-620",
       {{0x80, kThaiGraphics}, {0x90, "0E42 0E43"}, {0x9F, "0E40"}, {0xFA, "0E5B -"}, {0xFF, "0E44"}},
       226},
      {"CThai39", &KeysOf<CThai39>, "TIS-620", {{0x80, kThai39}, {0x9F, "0E40"}, {0xEE, "0E44"}}, 230},
      {"CThai35", &KeysOf<CThai35>, "TIS-620", {{0x80, kThai39}, {0x9F, "0E40"}, {0xEE, "0E44"}}, 230},
      // A layout of its own: the whole upper half is named.
      {"CThai23",
       &KeysOf<CThai23>,
       nullptr,
       {{0x80, kThai39},
        {0x90,
         "0E50..0E59 0E03 0E05 0E42 0E43 0E44 0E40 - 0E01 0E02 0E04 0E06..0E25 0E27..0E2E 0E30 0E26 0E32 "
         "0E33 0E40..0E44 0E46 0E2F 0E38 0E39 0E34..0E37 0E31 0E4D 0E47 0E48..0E4C 0E3A"}},
       225},
      {"CKhmer", &KeysOf<CKhmer>, nullptr, {{0x80, "1780..17E9 -*6 17F0..17F9"}}, 244},
  };
}

TEST(CodeTables, EqualTheCharmapsWhereTheyShould) {
  std::string missing;
  for (const TableCase& c : TableCases()) {
    SCOPED_TRACE(c.name);
    // Left uninitialised here: Load fills the whole table with kNone before reading, and the
    // branch without a charmap does the same itself.
    charmap::Table expected;
    if (c.charmap != nullptr) {
      if (!charmap::Load(c.charmap, expected)) {
        missing += std::string(" ") + c.charmap;
        // A missing charmap skips just its own row. The remaining rows, including the two that
        // need no file, are still checked, and the skip is reported after the loop.
        continue;
      }
    } else {
      expected.fill(kNone);
      for (int b = 0; b < 0x80; ++b) expected[static_cast<std::size_t>(b)] = static_cast<std::uint16_t>(b);
    }
    // Departures are applied in order and a later one overwrites an earlier one. CThai23 depends
    // on this: kThai39 fills 0x80 to 0x91, and the next entry starts at 0x90, replacing the two
    // vowels there with Thai digits.
    for (const Departure& d : c.departures) Put(expected, d.first, d.units);
    const Keys want = KeysOfTable(expected);
    const Keys got = c.keys();
    // The maps are compared inside EXPECT_TRUE so that a failure prints the short list of
    // differences. The streamed text is evaluated on failure alone, so passing rows do not pay for
    // it.
    EXPECT_TRUE(got == want) << c.name << " differs from " << (c.charmap ? c.charmap : "its layout") << ":"
                             << DescribeDifferences(got, want);
    EXPECT_EQ(static_cast<int>(got.size()), c.keyCount) << c.name;
    // 0xFFFD is the table's mark for an empty byte. If it became a key, a real U+FFFD in a text
    // would convert to some unused byte instead of the replacement.
    EXPECT_EQ(got.count(0xFFFD), 0u) << c.name << ": U+FFFD is a key";
  }
  if (!missing.empty()) GTEST_SKIP() << "charmaps not readable under " << charmap::Folder() << ":" << missing;
}

// The factory: each listed code makes its own class; 855 and 1256 never make the table classes.
TEST(CodeTables, FactoryMakesTheListedClass) {
  struct Case {
    int code;
    // A reference, because std::type_info cannot be copied; the objects that typeid refers to live
    // until the program ends.
    const std::type_info& type;
  } cases[] = {
      {1, typeid(CKatakana)},        {23, typeid(CThai23)},         {31, typeid(CThai31)},
      {34, typeid(CThai34)},         {35, typeid(CThai35)},         {39, typeid(CThai39)},
      {42, typeid(CKhmer)},          {49, typeid(CTcvn3Lower)},     {50, typeid(CTcvn3Upper)},
      {51, typeid(CViscii)},         {437, typeid(CCodepage437)},   {737, typeid(CCodepage737)},
      {775, typeid(CCodepage775)},   {850, typeid(CCodepage850)},   {852, typeid(CCodepage852)},
      {857, typeid(CCodepage857)},   {858, typeid(CCodepage858)},   {860, typeid(CCodepage860)},
      {862, typeid(CCodepage862)},   {863, typeid(CCodepage863)},   {865, typeid(CCodepage865)},
      {866, typeid(CCodepage866)},   {928, typeid(CCodepage928)},   {1250, typeid(CCodepage1250)},
      {1251, typeid(CCodepage1251)}, {1252, typeid(CCodepage1252)}, {1253, typeid(CCodepage1253)},
      {1254, typeid(CCodepage1254)}, {1255, typeid(CCodepage1255)}, {1257, typeid(CCodepage1257)},
      {1258, typeid(CCodepage1258)}, {855, typeid(CCodepage)},      {874, typeid(CCodepage)},
      {0, typeid(CCodepage)},
  };
  for (const Case& c : cases) {
    std::unique_ptr<CCodepage> p(CreateCodepage(c.code));
    ASSERT_NE(p, nullptr) << c.code;
    // Dereferencing the pointer makes typeid report the dynamic type. The match is exact, so a
    // class derived from the listed one would fail, unlike with a dynamic_cast. The codes 855, 874
    // and 0 must give the plain base class.
    EXPECT_EQ(typeid(*p), c.type) << "code " << c.code << " made " << typeid(*p).name();
  }
  std::unique_ptr<CCodepage> arabic(CreateCodepage(1256));
  EXPECT_NE(typeid(*arabic), typeid(CCodepage1256)) << "1256 belongs to the Arabic converter";
}

// Passes no length, leaving it to the shared helper's default.
std::string Convert(const std::u16string& text, int codepage, char replace = '?') {
  return testing_support::Converted(text, codepage, replace);
}

// Most rows pair characters the page has with near neighbours it lacks. Pages 850 and 858 differ
// at 0xD5, so each row asks for both the dotless i and the euro and gets one byte and one
// replacement. In the 437 row the literal is split before A because \x01A would be read as a
// single hex escape.
TEST(CodeTables, ConvertTextThroughTheFactory) {
  struct Case {
    int codepage;
    std::u16string text;
    std::string expected;
    const char* note;
  } cases[] = {
      {437, u"\u00c7\u0001A",
       "\x80\x01"
       "A",
       "437: C cedilla, a C0 code, ASCII"},
      {437, u"\u20ac\u263a", "??", "437: no euro, and the IBM PC glyph for 0x01 is no key"},
      {850, u"\u0131\u20ac", "\xd5?", "850: dotless i at 0xD5, no euro"},
      {858, u"\u20ac\u0131", "\xd5?", "858: the euro replaces the dotless i"},
      {857, u"\u20ac\u0130", "?\x98", "857: no euro"},
      {928, u"\u20ac\u20af\u037a\u2018\u2019", "\xa4\xa5\xaa\xa1\xa2", "928: the 2003 additions"},
      {928, u"\u00a4\u00ae\u0085", "???", "928: currency sign, registered sign, C1 code"},
      {866, u"\u0401\u2116", "\xf0\xfc", "866"},
      {1252, u"\u00e9\u0152\u2122\u20ac", "\xe9\x8c\x99\x80", "1252"},
      {1251, u"\u20ac\u0401\u0410\u044f\u2116", "\x88\xa8\xc0\xff\xb9", "1251: the euro at 0x88"},
      {1253, u"\u0386", "\xa2", "1253"},
      {1254, u"\u0130\u0131", "\xdd\xfd", "1254"},
      {1255, u"\u20aa\u00a4\u05d0\u05b0", "\xa4?\xe0\xc0", "1255: new sheqel, no currency sign, a point alone"},
      {1257, u"\u0104\u00d8", "\xc0\xa8", "1257"},
      {1258, u"\u1ea1a\u0323", "?a\xf2", "1258 composes nothing and splits nothing"},
      {1258, u"\u0300\u0301\u0303\u0309\u0323\u0110\u20ab", "\xcc\xec\xde\xd2\xf2\xd0\xfe", "1258 marks"},
      {1258, u"\u00c3\u00e3", "??", "1258 has A and a with tilde only as letter and mark"},
      {1, u"\u30a2\u30ab\u30f2\u30f3\u30fc\u3002\u300c\u309b", "\xb1\xb6\xa6\xdd\xb0\xa1\xa2\xde", "katakana"},
      {1, u"\uff71\u3099\u30ac\u30f4\u3042", "?????",
       "half-width form, combining mark, voiced letter, vu and hiragana have no byte"},
      {1, u"\\\u00a5\u5186\u4eba\u2588\u2592", "\\?\xf1\xfd\x87\xfe", "backslash stays, no yen sign; kanji, blocks"},
      {34, u"\u0e01\u0e40\u0e5b", "\xa1\xe0\xfb", "Thai 34: a leading vowel on two bytes takes the higher"},
      {31, u"\u0e44\u0e5a\u0e5b", "\xff?\xfa", "Thai 31: sara ai maimalai at 0xFF, no angkhankhu"},
      {39, u"\u0e44\u0e4e\u2190", "\xee?\x8c", "Thai 39: sara ai maimalai at 0xEE, arrows"},
      {23, u"\u0e50\u0e01\u0e40\u0e3a", "\x90\xa1\xd0\xe5", "Thai 23 layout"},
      {42, u"\u1780\u17e9\u17f0\u17ea", "\x80\xe9\xf0?", "Khmer"},
  };
  for (const auto& c : cases) {
    const std::string got = Convert(c.text, c.codepage);
    EXPECT_EQ(got, c.expected) << c.note << ": got " << Hex(got) << " expected " << Hex(c.expected);
  }
}

// What every table class shares, run on every code of the factory that makes one.
TEST(CodeTables, CommonRules) {
  // The codes 855, 1256, 864 and 27 are left out: the factory does not give them one of the table
  // classes tested here, so these rules need not hold for them.
  const int codes[] = {1,   23,  31,  34,  35,  39,  42,  49,   50,   51,   437,  737,  775,  850,  852, 857,
                       858, 860, 862, 863, 865, 866, 928, 1250, 1251, 1252, 1253, 1254, 1255, 1257, 1258};
  std::u16string c1;
  for (char16_t u = 0x80; u <= 0x9F; ++u) c1 += u;
  std::string raw;
  // Starts at 1 because a zero byte would end the text for ConvertBytes.
  for (int b = 1; b < 256; ++b) raw += static_cast<char>(b);
  for (int code : codes) {
    SCOPED_TRACE(code);
    EXPECT_EQ(Convert(u"\u001b\u007f", code), "\x1b\x7f");
    // All 32 units from U+0080 to U+009F must come back as replacements, even where the page has a
    // printable character at the byte of the same number.
    EXPECT_EQ(Convert(c1, code, '#'), std::string(32, '#')) << "C1 control codes are no keys";
    EXPECT_EQ(Convert(u"\ufffd", code, '#'), "#");
    EXPECT_EQ(Convert(u"\U0001F600", code, '#'), "##") << "a surrogate pair gives two replacement bytes";
    // The expected string is given its length explicitly, since the literal would otherwise end at
    // the zero in the middle.
    EXPECT_EQ(Convert(u"a\u4e00b", code, '\0'), std::string("a\0b", 3)) << "a zero replacement byte is counted";
    // One byte per unit: a long mixed text keeps its length.
    std::u16string mixed;
    // The largest unit is 0x20 + 299 * 37 = 0x2B57, so the text holds no zero unit that would end
    // it early and no surrogates. Many of the units have no byte in a given page, which mixes hits
    // and replacements.
    for (int i = 0; i < 300; ++i) mixed += static_cast<char16_t>(0x20 + (i * 37) % 0x3000);
    EXPECT_EQ(Convert(mixed, code).size(), mixed.size());

    char* out = nullptr;
    const int n = ConvertBytes(raw.c_str(), static_cast<int>(raw.size()), &out, code, '?');
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(std::string(out, static_cast<std::size_t>(n)), raw) << "bytes pass unchanged";
    delete[] out;

    // Reset after the delete so that the check below proves the second call stored a new block.
    // Length 0 still yields one, holding just the terminator.
    out = nullptr;
    EXPECT_EQ(ConvertText(u"ABC", 0, &out, code, '?'), 0);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out[0], '\0');
    delete[] out;
  }
}

// The conversion loop reads the same table as Lookup: every unit of the BMP, in one text through
// the factory, gives the byte its map holds, or the replacement byte. Two replacement bytes tell a
// unit without a byte from one whose byte happens to equal the replacement.
TEST(CodeTables, EveryUnitConvertsAsItsMapSays) {
  struct Case {
    // Codes 49 and 50 are included here although they have no charmap row above: this test
    // compares a converter with its own map and needs no outside table.
    int code;
    Keys (*keys)();
  } cases[] = {
      {1, &KeysOf<CKatakana>},        {23, &KeysOf<CThai23>},         {31, &KeysOf<CThai31>},
      {34, &KeysOf<CThai34>},         {35, &KeysOf<CThai35>},         {39, &KeysOf<CThai39>},
      {42, &KeysOf<CKhmer>},          {49, &KeysOf<CTcvn3Lower>},     {50, &KeysOf<CTcvn3Upper>},
      {51, &KeysOf<CViscii>},         {437, &KeysOf<CCodepage437>},   {737, &KeysOf<CCodepage737>},
      {775, &KeysOf<CCodepage775>},   {850, &KeysOf<CCodepage850>},   {852, &KeysOf<CCodepage852>},
      {857, &KeysOf<CCodepage857>},   {858, &KeysOf<CCodepage858>},   {860, &KeysOf<CCodepage860>},
      {862, &KeysOf<CCodepage862>},   {863, &KeysOf<CCodepage863>},   {865, &KeysOf<CCodepage865>},
      {866, &KeysOf<CCodepage866>},   {928, &KeysOf<CCodepage928>},   {1250, &KeysOf<CCodepage1250>},
      {1251, &KeysOf<CCodepage1251>}, {1252, &KeysOf<CCodepage1252>}, {1253, &KeysOf<CCodepage1253>},
      {1254, &KeysOf<CCodepage1254>}, {1255, &KeysOf<CCodepage1255>}, {1257, &KeysOf<CCodepage1257>},
      {1258, &KeysOf<CCodepage1258>},
  };
  // No tone mark follows a base letter in this text, so VISCII joins nothing.
  std::u16string all;
  // Starts at 1 because a zero unit would end the text, so position i holds the unit i + 1. The
  // surrogates are in the text as well and are expected to give one replacement byte each.
  for (unsigned u = 1; u <= 0xFFFF; ++u) all += static_cast<char16_t>(u);
  for (const Case& c : cases) {
    const Keys keys = c.keys();
    const std::string a = Convert(all, c.code, '\x01');
    const std::string b = Convert(all, c.code, '\x02');
    // The loop below uses one index for the text and both results, so a size mismatch must stop
    // the test here.
    ASSERT_EQ(a.size(), all.size()) << "code " << c.code;
    ASSERT_EQ(b.size(), all.size()) << "code " << c.code;
    int wrong = 0;
    for (std::size_t i = 0; i < all.size() && wrong < 10; ++i) {
      const auto key = keys.find(all[i]);
      // A unit with a byte gives the same result in both runs; one without gives 0x01 in the first
      // and 0x02 in the second. U+0001, where it maps to 0x01, gives 0x01 twice and so is not
      // mistaken for a replacement.
      const bool mapped = a[i] == b[i];
      // Without a key, being mapped is the error; with a key, the error is a replacement or a byte
      // other than the map's. The cast is needed because plain char may be signed, and 0x80 and
      // above would then compare as negative.
      if (key == keys.end() ? mapped : !mapped || static_cast<std::uint8_t>(a[i]) != key->second) {
        ++wrong;
        ADD_FAILURE() << "code " << c.code << " U+" << std::hex << static_cast<unsigned>(all[i]) << " gives "
                      << static_cast<unsigned>(static_cast<std::uint8_t>(a[i])) << (mapped ? "" : " (the replacement)");
      }
    }
  }
}

// A text that ends at a zero unit before the given length converts up to that zero, wherever the
// zero falls among the units that one step of the loop takes together.
TEST(CodeTables, ConversionStopsAtTheTextsZero) {
  const std::u16string text = u"abcdefghij";
  for (int code : {1252, 437, 51, 1}) {
    // Moves the zero through all positions from 0 to 10, so it falls on each offset within a group
    // of units and also directly after the last letter.
    for (std::size_t end = 0; end <= text.size(); ++end) {
      std::u16string cut = text;
      cut.resize(end);
      cut += u'\0';
      cut += u"xyz";
      // The length runs 5 units beyond the string, so the zero is what has to stop the conversion.
      // With end = 3 the text is "abc", a zero and "xyz", the length is 12, and the result must be
      // "abc" with nothing of the tail.
      const std::string got = testing_support::Converted(cut, code, '?', static_cast<int>(cut.size()) + 5);
      EXPECT_EQ(got, std::string("abcdefghij", end)) << "code " << code << ", zero at " << end;
    }
  }
}

// The factory's 855 converts through the platform; a CCodepage855 made directly uses its table.
TEST(CodeTables, Direct855UsesItsTable) {
  // Built directly, since asking the factory for 855 gives the plain CCodepage and this table
  // would not be used.
  CCodepage855 direct;
  direct.SetReplaceChar('?');
  direct.SetUnicode(u"\u0452\u0402\u2116A", 4, 855);
  char* out = nullptr;
  const int n = direct.GetResult(&out);
  // The expected literal is split before A because \xefA would be read as one hex escape.
  EXPECT_EQ(std::string(out, static_cast<std::size_t>(n)),
            "\x80\x81\xef"
            "A");
  delete[] out;
}

}  // namespace
