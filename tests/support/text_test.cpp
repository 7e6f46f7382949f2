#include "support/text.h"

#include <gtest/gtest.h>

#include "support/text_helpers.h"

#include <climits>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "platform/seams.h"

using plat::CString;

namespace {

using testing_support::L;
using testing_support::ZeroTail;

// Overloads the helper's L, which takes a std::string. A literal picks this one and ends at its
// first zero; a std::string picks the other and keeps embedded zeros.
template <class T>
std::basic_string<T> L(const char* s) {
  std::basic_string<T> out;
  for (; *s; ++s) out += static_cast<T>(static_cast<unsigned char>(*s));
  return out;
}

// All bytes of the text, embedded zeros included.
template <class T>
std::basic_string<T> Bytes(const CTextT<T>& t) {
  // Built from pointer and length, so an embedded zero doesn't end the result and a wrong length
  // shows up in the comparison.
  return std::basic_string<T>(t.GetBuffer(), static_cast<std::size_t>(t.GetLength()));
}

template <class T>
class TextTest : public ::testing::Test {};
using Widths = ::testing::Types<char, char16_t>;
TYPED_TEST_SUITE(TextTest, Widths);

// The steps run in order on one text, each starting from the length and capacity the step before
// it left. Inserting, removing or moving a row changes what the later rows must expect.
TYPED_TEST(TextTest, CapacityGrowsToExactFit) {
  using T = TypeParam;
  using Text = CTextT<T>;
  // A new text already owns a terminated buffer, so GetBuffer can be read before anything is
  // assigned.
  Text t;
  EXPECT_EQ(t.GetCapacity(), 16);
  ASSERT_NE(t.GetBuffer(), nullptr);
  EXPECT_EQ(t.GetBuffer()[0], T(0));

  // Growth has no reserve: 16 becomes 20 for 20 characters, then 21 for one more. Appending "ab"
  // to the emptied 64-character buffer leaves it at 64, but assigning "abc" over that non-empty
  // text shrinks it to 3.
  struct Step {
    const char* note;
    void (*op)(Text&);
    int length;
    int capacity;
  } steps[] = {
      {"20 characters into 16", [](Text& x) { x += L<T>("abcdefghijklmnopqrst").c_str(); }, 20, 20},
      {"one more grows by exactly one", [](Text& x) { x += T('u'); }, 21, 21},
      {"Empty of a non-empty text gives 64", [](Text& x) { x.Empty(); }, 0, 64},
      {"appending within capacity keeps it", [](Text& x) { x += L<T>("ab").c_str(); }, 2, 64},
      {"assigning to a non-empty text fits exactly", [](Text& x) { x = L<T>("abc").c_str(); }, 3, 3},
      {"assigning NULL empties", [](Text& x) { x = static_cast<const T*>(nullptr); }, 0, 0},
      {"an empty text keeps its buffer on Empty", [](Text& x) { x.Empty(); }, 0, 0},
      {"an empty target grows only to fit", [](Text& x) { x = L<T>("xy").c_str(); }, 2, 2},
      {"self-assignment changes nothing", [](Text& x) { x = x; }, 2, 2},
      {"appending a text to itself doubles it", [](Text& x) { x += x; }, 4, 4},
      {"a negative Reset changes nothing", [](Text& x) { x.Reset(-1); }, 4, 4},
      {"assigning a tail of itself", [](Text& x) { x = x.GetBuffer() + 1; }, 3, 3},
      {"Format cuts nothing short", [](Text& x) { x.Format(L<T>("%d-%d").c_str(), 12, 345); }, 6, 64},
  };
  for (const Step& s : steps) {
    s.op(t);
    EXPECT_EQ(t.GetLength(), s.length) << s.note;
    EXPECT_EQ(t.GetCapacity(), s.capacity) << s.note;
    // Checked after each step because shrinking operations could leave old characters behind the
    // new terminator, for example when 21 characters are emptied.
    EXPECT_TRUE(ZeroTail(t)) << s.note;
  }
  EXPECT_EQ(Bytes(t), L<T>("12-345"));
}

TYPED_TEST(TextTest, LargeEmptyBufferKeptByEmpty) {
  using T = TypeParam;
  CTextT<T> t;
  t.Reset(5);  // empty: untouched
  EXPECT_EQ(t.GetCapacity(), 16);
  // The text has to be non-empty for Reset to act. Empty then keeps the 200 characters of
  // capacity, whereas the 21 in the test above were replaced by 64.
  t = L<T>(std::string(100, 'x')).c_str();
  t.Reset(200);
  EXPECT_EQ(t.GetCapacity(), 200);
  t.Empty();
  EXPECT_EQ(t.GetCapacity(), 200);
}

TYPED_TEST(TextTest, EmbeddedZeroAssignVersusAppend) {
  using T = TypeParam;
  using Text = CTextT<T>;
  // The zero sits in the middle, so length 3 means the stored length was used and "a" alone means
  // the operation stopped at the terminator.
  const T raw[] = {T('a'), T(0), T('b')};
  const Text src(raw, 3);
  const std::basic_string<T> all(raw, 3);
  ASSERT_EQ(src.GetLength(), 3);

  // Copying, assignment, Duplicate and AppendTo carry all three characters; Append and += take
  // just "a". The + operator mixes both rules: its left operand is copied whole and its right one
  // is appended up to the zero.
  struct Case {
    const char* note;
    Text (*make)(const Text&);
    std::basic_string<T> expected;
  } cases[] = {
      {"copy takes all bytes", [](const Text& s) { return Text(s); }, all},
      {"assignment takes all bytes",
       [](const Text& s) {
         Text t(L<T>("zz").c_str());
         t = s;
         return t;
       },
       all},
      {"Duplicate takes all bytes", [](const Text& s) { return s.Duplicate(); }, all},
      {"AppendTo takes all bytes",
       [](const Text& s) {
         Text t(L<T>("<").c_str());
         // The return value counts the characters appended, the embedded zero included, not the
         // new length of the target.
         EXPECT_EQ(s.AppendTo(t), 3);
         return t;
       },
       L<T>("<") + all},
      {"Append stops at the zero",
       [](const Text& s) {
         Text t(L<T>("<").c_str());
         t.Append(s);
         return t;
       },
       L<T>("<a")},
      {"+= stops at the zero",
       [](const Text& s) {
         Text t(L<T>("<").c_str());
         t += s;
         return t;
       },
       L<T>("<a")},
      {"right operand of + stops at the zero", [](const Text& s) { return Text(L<T>("<").c_str()) + s; }, L<T>("<a")},
      {"left operand of + keeps all bytes", [](const Text& s) { return s + L<T>(">").c_str(); }, all + L<T>(">")},
  };
  for (const Case& c : cases) {
    const Text got = c.make(src);
    EXPECT_EQ(Bytes(got), c.expected) << c.note;
    EXPECT_TRUE(ZeroTail(got)) << c.note;
  }
}

TYPED_TEST(TextTest, AppendingNumbers) {
  using T = TypeParam;
  // INT_MIN is the edge case: its magnitude 2147483648 doesn't fit in an int, so a conversion that
  // simply negates the number would overflow.
  struct Case {
    int n;
    const char* expected;
  } cases[] = {{-42, "-42"}, {0, "0"}, {7, "7"}, {INT_MIN, "-2147483648"}, {INT_MAX, "2147483647"}};
  for (const Case& c : cases) {
    CTextT<T> t(L<T>("n=").c_str());
    t += c.n;
    EXPECT_EQ(Bytes(t), L<T>(std::string("n=") + c.expected)) << c.n;
    // The + operator appends a second copy of the number to a text that already ends in it, so 7
    // gives "n=77" and -42 gives "n=-42-42".
    EXPECT_EQ(Bytes(t + c.n), L<T>(std::string("n=") + c.expected + c.expected)) << c.n;
  }
}

// An int on the left means different things by width: narrow text takes 65 as the character code
// of 'A', wide text writes it out as decimal digits. Code shared by both widths can't rely on
// either result.
TEST(TextOperators, IntPlusTextDiffersByWidth) {
  EXPECT_EQ(Bytes(65 + CTextA("b")), "Ab");
  EXPECT_EQ(Bytes(65 + CTextW(u"b")), u"65b");
  EXPECT_EQ(Bytes('x' + CTextA("y")), "xy");
  EXPECT_EQ(Bytes("x" + CTextA("y")), "xy");
  EXPECT_EQ(Bytes(CString(u"x") + CTextW(u"y")), u"xy");
}

TYPED_TEST(TextTest, Formatting) {
  using T = TypeParam;
  using Text = CTextT<T>;
  const std::basic_string<T> long2047(2047, T('x'));
  const std::basic_string<T> long3000(3000, T('y'));
  // Formatted output holds at most 2047 characters. The 2047-character argument shows that the
  // limit itself is not cut, the 3000-character one that longer output is shortened instead of
  // refused.
  struct Case {
    const char* note;
    std::basic_string<T> arg;
    std::size_t expected;
  } cases[] = {
      {"exactly 2047 stays whole", long2047, 2047},
      {"longer output is cut to 2047", long3000, 2047},
      {"empty output", {}, 0},
  };
  for (const Case& c : cases) {
    // Starting from "old" shows that Format replaces the contents, which matters above all for the
    // empty output.
    Text t(L<T>("old").c_str());
    t.Format(L<T>("%s").c_str(), c.arg.c_str());
    EXPECT_EQ(static_cast<std::size_t>(t.GetLength()), c.expected) << c.note;
    EXPECT_TRUE(ZeroTail(t)) << c.note;
  }
  // "%s" takes a string of the text's own width.
  Text t;
  // Width 5 pads "ab" on the left, the minus sign pads 'z' on the right to three characters, and
  // precision 2 takes "xy" from "xyz".
  t.Format(L<T>("[%5s|%-3c|%.2s]").c_str(), L<T>("ab").c_str(), T('z'), L<T>("xyz").c_str());
  EXPECT_EQ(Bytes(t), L<T>("[   ab|z  |xy]"));
  t.AppendFormat(L<T>("%04d").c_str(), 7);
  EXPECT_EQ(Bytes(t), L<T>("[   ab|z  |xy]0007"));
  // Arguments that point into the text itself stay valid.
  t = L<T>("self").c_str();
  // The output has to be complete before the old characters are overwritten or released, since
  // both arguments read from the buffer being replaced.
  t.Format(L<T>("%s+%s").c_str(), t.GetBuffer(), t.GetBuffer());
  EXPECT_EQ(Bytes(t), L<T>("self+self"));
}

TEST(TextFormatting, BadFormatLeavesFormatEmpty) {
  CTextW t(u"keep");
  // AppendFormat comes first because it must find "keep" unchanged; the failing Format below
  // empties the text.
  t.AppendFormat(u"%n", nullptr);
  EXPECT_EQ(Bytes(t), u"keep") << "AppendFormat appends nothing on a bad format";
  t.Format(u"%n", nullptr);
  EXPECT_TRUE(t.IsEmpty()) << "Format leaves the text empty on a bad format";
}

TYPED_TEST(TextTest, Comparisons) {
  using T = TypeParam;
  using Text = CTextT<T>;
  const Text a(L<T>("a").c_str());
  const Text ab(L<T>("ab").c_str());
  // The one-character overload returns 0 for an exact match and -1 otherwise, for the longer "ab"
  // as well as for the empty text. Its sign therefore says nothing about order.
  EXPECT_EQ(a.Compare(T('a')), 0);
  EXPECT_EQ(ab.Compare(T('a')), -1);
  EXPECT_EQ(Text().Compare(T('a')), -1);
  EXPECT_LT(a.Compare(ab), 0);
  EXPECT_GT(ab.Compare(L<T>("aa").c_str()), 0);
  EXPECT_EQ(ab.Compare(static_cast<const T*>(nullptr)), 1) << "NULL compares as empty";
  EXPECT_EQ(ab.CompareNoCase(L<T>("AB").c_str()), 0);
  EXPECT_NE(ab.Compare(L<T>("AB").c_str()), 0);
  EXPECT_EQ(Text().Compare(CString()), 0);
  EXPECT_EQ(ab.Compare(CString(u"ab")), 0);
  EXPECT_TRUE(T('a') == a);
  EXPECT_TRUE(L<T>("ab").c_str() == ab);
  EXPECT_TRUE(CString(u"ab") == ab);
  EXPECT_TRUE(ab != CString(u"abc"));
  // Comparison is by unsigned character.
  const T high[] = {static_cast<T>(0xC7), 0};
  const Text h(high);
  EXPECT_TRUE(h == static_cast<T>(0xC7));
  EXPECT_GT(h.Compare(L<T>("a").c_str()), 0);
}

TEST(TextComparisons, CStringConvertedForNarrowText) {
  // The "C" locale gives code page 1252.
  const char e[] = {static_cast<char>(0xE9), 0};
  // The wide é is U+00E9 and its code page 1252 byte is 0xE9, so the two are equal after
  // conversion, whichever side is converted.
  EXPECT_EQ(CTextA(e).Compare(CString(u"\u00e9")), 0);
  EXPECT_EQ(CTextA(CString(u"\u00e9")).Compare(e), 0);
  EXPECT_EQ(CTextA("x").Compare(CString(u"x\u00e9")), -1);
}

TYPED_TEST(TextTest, AccessorsStayInside) {
  using T = TypeParam;
  using Text = CTextT<T>;
  Text t(L<T>("abc").c_str());
  EXPECT_EQ(t[3], T(0)) << "index GetLength reads the terminator";
  EXPECT_EQ(t[1], T('b'));
  // Writes through an index outside the text must vanish: neither the characters nor the zero
  // bytes behind them may change, which the next two checks confirm.
  t[-1] = T('!');
  t[99] = T('!');
  EXPECT_EQ(Bytes(t), L<T>("abc"));
  EXPECT_TRUE(ZeroTail(t));
  EXPECT_EQ(t.GetAt(-1), T(0));
  EXPECT_EQ(t.GetAt(3), T(0));
  EXPECT_EQ(t.GetAt(2), T('c'));
  EXPECT_EQ(Text().GetAt(0), T(0));

  T buf[8];
  std::fill(std::begin(buf), std::end(buf), T('#'));
  // The size passed is far larger than buf, so this relies on CopyTo stopping after four
  // characters; buf[4] still holding '#' proves it did.
  EXPECT_EQ(t.CopyTo(buf, 100), 3) << "at most the text and its terminator are copied";
  EXPECT_EQ(buf[3], T(0));
  EXPECT_EQ(buf[4], T('#'));
  EXPECT_EQ(t.CopyTo(buf, -1), 0);
  EXPECT_EQ(Text().CopyTo(buf, 4), 0);

  // An empty text allocates nothing and the pointer stays null. Otherwise the caller owns the copy
  // and has to release it with the function for its width, which also sets the pointer to null.
  T* p = nullptr;
  EXPECT_EQ(Text().CopyAlloc(&p), 0);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(t.CopyAlloc(&p), 3);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(std::basic_string<T>(p), L<T>("abc"));
  if constexpr (sizeof(T) == 1) {
    SecureDeleteStringA(&p);
  } else {
    SecureDeleteStringW(&p);
  }
  EXPECT_EQ(p, nullptr);
}

TYPED_TEST(TextTest, NullAndNegativeInputs) {
  using T = TypeParam;
  using Text = CTextT<T>;
  // Null wins over a positive count, and a negative count over a valid pointer; both give an empty
  // text. The appends below treat them the same way and leave "ab" alone.
  EXPECT_TRUE(Text(static_cast<const T*>(nullptr)).IsEmpty());
  EXPECT_TRUE(Text(static_cast<const T*>(nullptr), 5).IsEmpty());
  EXPECT_TRUE(Text(L<T>("abc").c_str(), -2).IsEmpty());
  Text t(L<T>("ab").c_str());
  t.Append(static_cast<const T*>(nullptr));
  t.Append(L<T>("zz").c_str(), -4);
  t += static_cast<const T*>(nullptr);
  EXPECT_EQ(Bytes(t), L<T>("ab"));
  EXPECT_EQ(t.AppendTo(static_cast<Text*>(nullptr)), 0);
}

// Sizes are characters times the character size in 64 bits; a text past the 32-bit range is
// refused before anything is allocated. The seam refuses every allocation above 1 MiB, so that
// one within the range fails without taking the memory, and records it.
class TextSizeLimit : public ::testing::Test {
 protected:
  void SetUp() override { plat::test::SetFaultHook(&Hook, &asked_); }
  // The hook holds a pointer to asked_, which dies with the fixture, so it has to be removed
  // before the next test allocates.
  void TearDown() override { plat::test::SetFaultHook(nullptr, nullptr); }
  static plat::test::Fault Hook(plat::test::Op op, std::size_t bytes, void* user) {
    // Small allocations and other operations pass, so the short texts and the recording vector
    // itself keep working while the hook is set.
    if (op != plat::test::Op::kAllocate || bytes <= (1u << 20)) return plat::test::kPass;
    static_cast<std::vector<std::size_t>*>(user)->push_back(bytes);
    return plat::test::kFail;
  }
  std::vector<std::size_t> asked_;
};

TEST_F(TextSizeLimit, RefusedBeforeAllocating) {
  CTextW wide(u"ab");
  CTextA narrow("ab");
  const char16_t w[1] = {u'x'};
  const char n[1] = {'x'};
  // This comes to 1073741821 characters. With the terminator that is 1073741822 * 2 = 2147483644
  // bytes, just under INT_MAX.
  constexpr int kWideMax = (INT_MAX - 4) / 2;  // characters; bytes stay clear of the 32-bit limit
  constexpr int kNarrowMax = INT_MAX - 2;
  // The one-element arrays are passed with counts far beyond their size, so the constructors have
  // to throw before reading from them. A row with asked 0 expects the refusal to come from the
  // size check, the others from the failed allocation.
  struct Row {
    std::function<void()> op;
    std::size_t asked;  // bytes the one allocation asked for; 0: none asked
    const char* note;
  } rows[] = {
      {[&] { wide.Reset(0x40000000); }, 0, "wide Reset: 2^31 bytes"},
      {[&] { wide.Reset(kWideMax + 1); }, 0, "wide Reset: one character past the limit"},
      {[&] { wide.Reset(kWideMax); }, (kWideMax + 1) * 2u, "wide Reset at the limit: asked, refused"},
      {[&] { wide.Reset(INT_MAX); }, 0, "wide Reset: INT_MAX characters"},
      {[&] { CTextW t(w, 0x40000000); }, 0, "wide pointer and count: 2^31 bytes"},
      {[&] { CTextW t(w, INT_MAX); }, 0, "wide pointer and count: INT_MAX characters"},
      {[&] { narrow.Reset(kNarrowMax + 1); }, 0, "narrow Reset past the limit"},
      {[&] { narrow.Reset(kNarrowMax); }, kNarrowMax + 1u, "narrow Reset at the limit: asked, refused"},
      {[&] { CTextA t(n, INT_MAX); }, 0, "narrow pointer and count past the limit"},
  };
  for (const Row& r : rows) {
    // The record is shared by the rows, so it is cleared first. Comparing the whole vector also
    // rules out a second large attempt after a refusal.
    asked_.clear();
    EXPECT_THROW(r.op(), std::bad_alloc) << r.note;
    EXPECT_EQ(asked_, r.asked ? std::vector<std::size_t>{r.asked} : std::vector<std::size_t>{}) << r.note;
    // The rows reuse both texts, so a Reset that released its buffer before allocating the new one
    // would fail here.
    EXPECT_EQ(wide.Compare(u"ab"), 0) << r.note << ": a refused Reset leaves the text as it was";
    EXPECT_EQ(wide.GetCapacity(), 2) << r.note;
    EXPECT_EQ(narrow.Compare("ab"), 0) << r.note;
  }
}

TYPED_TEST(TextTest, ToCStringKeeps1024) {
  using T = TypeParam;
  // The conversion to CString cuts long text to its first 1024 characters without reporting it.
  const CTextT<T> t(L<T>(std::string(1500, 'q')).c_str());
  EXPECT_EQ(t.ToCString().GetLength(), 1024);
  EXPECT_EQ(CTextT<T>().ToCString().GetLength(), 0);
  EXPECT_EQ(CTextT<T>(L<T>("hi").c_str()).ToCString(), CString(u"hi"));
}

TEST(TextOtherWidth, ConvertsAndReleases) {
  CTextW w(u"\u00e9A");
  const char* a = w.GetOtherWidth(1252);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(std::string(a),
            "\xe9"
            "A");
  const char* again = w.GetOtherWidth(1252);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(std::string(again),
            "\xe9"
            "A");

  CTextA n("\xe9");
  const char16_t* wide = n.GetOtherWidth(1252);
  ASSERT_NE(wide, nullptr);
  EXPECT_EQ(std::u16string(wide), u"\u00e9");

  EXPECT_EQ(w.GetOtherWidth(12345), nullptr) << "unknown code page";
  const char* empty = CTextW().GetOtherWidth(1252);
  (void)empty;  // released with its temporary
  CTextW none;
  ASSERT_NE(none.GetOtherWidth(1252), nullptr);
  EXPECT_EQ(none.GetOtherWidth(1252)[0], 0);
}

TEST(TextNarrow, AppendByteAndCString) {
  CTextA t("a");
  // A zero byte counts as a character here, unlike with the string appends, so the length becomes
  // 3.
  t.AppendByte(0);
  t.AppendByte('b');
  EXPECT_EQ(Bytes(t), std::string("a\0b", 3));
  CTextA c;
  c += CString(u"x\u00e9");
  EXPECT_EQ(Bytes(c), "x\xe9");
  c = CString(u"");
  EXPECT_TRUE(c.IsEmpty());
  // U+4E00 has no character in code page 1252, so it is replaced by a question mark and the
  // assignment still succeeds.
  c = CString(u"\u4e00");
  EXPECT_EQ(Bytes(c), "?");
}

}  // namespace
