#include <gtest/gtest.h>

#include "support/text_helpers.h"

#include <string>
#include <vector>

#include "platform/cstr.h"
#include "support/text.h"
#include "support/text_list.h"

namespace {

using testing_support::L;
using testing_support::Make;
using testing_support::Str;
using testing_support::ZeroTail;

// Flattens a list into strings that gtest can compare and print. The parameter is a non-const
// reference, so callers must keep the returned list in a variable; a temporary would not bind.
template <class T>
std::vector<std::string> Items(CTextListT<T>& list) {
  std::vector<std::string> out;
  for (int i = 0; i < list.GetCount(); ++i) out.push_back(Str(*list.GetAt(i)));
  return out;
}

// Empty on purpose: the fixture only carries the character type into the typed tests.
template <class T>
class TextEditTest : public ::testing::Test {};
using Widths = ::testing::Types<char, char16_t>;
TYPED_TEST_SUITE(TextEditTest, Widths);

TYPED_TEST(TextEditTest, SubstringsLeaveTheTextAlone) {
  using Text = CTextT<TypeParam>;
  // Left and Right clip a count that is too large and give nothing for a negative one. Mid reads a
  // count of 0 as "to the end", so Mid(1, 0) of "abcde" is "bcde", while Left(0) is empty. Slice
  // takes two positions with the second one excluded: Slice(1, 3) covers positions 1 and 2.
  struct Case {
    const char* note;
    const char* text;
    Text (*op)(const Text&);
    const char* expected;
  } cases[] = {
      {"Left inside", "abcde", [](const Text& t) { return t.Left(2); }, "ab"},
      {"Left past the end is the whole text", "abc", [](const Text& t) { return t.Left(10); }, "abc"},
      {"Left 0", "abc", [](const Text& t) { return t.Left(0); }, ""},
      {"Left negative", "abc", [](const Text& t) { return t.Left(-1); }, ""},
      {"Left of an empty text", "", [](const Text& t) { return t.Left(3); }, ""},
      {"Mid count 0 runs to the end", "abcde", [](const Text& t) { return t.Mid(1, 0); }, "bcde"},
      {"Mid without a count", "abcde", [](const Text& t) { return t.Mid(2); }, "cde"},
      {"Mid start at the end", "abcde", [](const Text& t) { return t.Mid(5, 1); }, ""},
      {"Mid count cut at the end", "abcde", [](const Text& t) { return t.Mid(3, 10); }, "de"},
      {"Mid negative count", "abcde", [](const Text& t) { return t.Mid(1, -1); }, ""},
      {"Mid negative start", "abcde", [](const Text& t) { return t.Mid(-1, 2); }, ""},
      {"Right inside", "abcde", [](const Text& t) { return t.Right(2); }, "de"},
      {"Right past the end", "abc", [](const Text& t) { return t.Right(10); }, "abc"},
      {"Right 0", "abc", [](const Text& t) { return t.Right(0); }, ""},
      {"Slice", "abcde", [](const Text& t) { return t.Slice(1, 3); }, "bc"},
      {"Slice to == from", "abcde", [](const Text& t) { return t.Slice(1, 1); }, ""},
      {"Slice to cut to the length", "abcde", [](const Text& t) { return t.Slice(3, 99); }, "de"},
      {"Slice backwards", "abcde", [](const Text& t) { return t.Slice(3, 1); }, ""},
      {"Slice from past the end", "abcde", [](const Text& t) { return t.Slice(5, 9); }, ""},
      {"Slice negative from", "abcde", [](const Text& t) { return t.Slice(-2, 2); }, ""},
  };
  for (const Case& c : cases) {
    const Text t = Make<TypeParam>(c.text);
    const Text r = c.op(t);
    EXPECT_EQ(Str(r), c.expected) << c.note;
    EXPECT_TRUE(ZeroTail(r)) << c.note;
    // The source is compared again after the call, since these functions return a new text and
    // must not edit their own.
    EXPECT_EQ(Str(t), c.text) << c.note;
  }
}

TYPED_TEST(TextEditTest, InPlaceEditsKeepTheZeroTail) {
  using T = TypeParam;
  using Text = CTextT<T>;
  static const std::basic_string<T> kXY = L<T>("xy");
  static const std::basic_string<T> kAB = L<T>("ab");
  static const std::basic_string<T> kAA = L<T>("aa");
  static const std::basic_string<T> kA = L<T>("a");
  static const std::basic_string<T> kX = L<T>("x");
  static const std::basic_string<T> kLong = L<T>("<long>");
  static const std::basic_string<T> kEmpty;
  struct Case {
    const char* note;
    const char* text;
    void (*op)(Text&);
    const char* expected;
  } cases[] = {
      {"TrimRight", " a b \t\r\n", [](Text& t) { t.TrimRight(); }, " a b"},
      {"TrimLeft", "\t\r\n a b ", [](Text& t) { t.TrimLeft(); }, "a b "},
      {"Trim", "  a b  ", [](Text& t) { t.Trim(); }, "a b"},
      {"Trim of white space only", " \t\v\f ", [](Text& t) { t.Trim(); }, ""},
      {"MakeLower touches ASCII letters only", "AbZ@[1", [](Text& t) { t.MakeLower(); }, "abz@[1"},
      {"MakeUpper touches ASCII letters only", "aBz`{1", [](Text& t) { t.MakeUpper(); }, "ABZ`{1"},
      {"MakeReverse even", "abcd", [](Text& t) { t.MakeReverse(); }, "dcba"},
      {"MakeReverse odd", "abc", [](Text& t) { t.MakeReverse(); }, "cba"},
      {"MakeReverse empty", "", [](Text& t) { t.MakeReverse(); }, ""},
      {"SetAt takes the character first", "abc", [](Text& t) { t.SetAt(T('x'), 1); }, "axc"},
      {"SetAt at the length", "abc", [](Text& t) { t.SetAt(T('x'), 3); }, "abc"},
      {"SetAt negative", "abc", [](Text& t) { t.SetAt(T('x'), -1); }, "abc"},
      {"Insert a character at the front", "abc", [](Text& t) { t.Insert(0, T('x')); }, "xabc"},
      {"Insert a character at the length appends", "abc", [](Text& t) { t.Insert(3, T('x')); }, "abcx"},
      {"Insert past the end", "abc", [](Text& t) { t.Insert(4, T('x')); }, "abc"},
      {"Insert negative", "abc", [](Text& t) { t.Insert(-1, T('x')); }, "abc"},
      {"Insert a string", "abc", [](Text& t) { t.Insert(1, kXY.c_str()); }, "axybc"},
      {"Insert a text", "abc", [](Text& t) { t.Insert(3, Text(kXY.c_str())); }, "abcxy"},
      {"Insert NULL", "abc", [](Text& t) { t.Insert(1, static_cast<const T*>(nullptr)); }, "abc"},
      {"Insert its own tail", "abc", [](Text& t) { t.Insert(0, t.GetBuffer() + 1); }, "bcabc"},
      {"Delete one", "abc", [](Text& t) { t.Delete(1); }, "ac"},
      {"Delete the last", "abc", [](Text& t) { t.Delete(2); }, "ab"},
      {"Delete at the length", "abc", [](Text& t) { t.Delete(3); }, "abc"},
      {"Delete a count", "abcde", [](Text& t) { t.Delete(1, 2); }, "ade"},
      {"Delete a count cut at the end", "abcde", [](Text& t) { t.Delete(3, 10); }, "abc"},
      {"Delete a negative count", "abcde", [](Text& t) { t.Delete(1, -2); }, "abcde"},
      {"Delete from a negative index", "abcde", [](Text& t) { t.Delete(-1, 2); }, "abcde"},
      {"Remove adjacent characters", "aab", [](Text& t) { t.Remove(T('a')); }, "b"},
      {"Remove every character", "aaa", [](Text& t) { t.Remove(T('a')); }, ""},
      {"Remove the first substring only", "abab", [](Text& t) { t.Remove(kAB.c_str()); }, "ab"},
      {"Remove a missing substring", "abab", [](Text& t) { t.Remove(kXY.c_str()); }, "abab"},
      {"Replace characters", "abca", [](Text& t) { t.Replace(T('a'), T('z')); }, "zbcz"},
      {"Replace with a zero character", "abca", [](Text& t) { t.Replace(T('a'), T(0)); }, "abca"},
      {"Replace shorter", "abcab", [](Text& t) { t.Replace(kAB.c_str(), kX.c_str()); }, "xcx"},
      {"Replace longer, inserted text not searched again", "aa", [](Text& t) { t.Replace(kA.c_str(), kAA.c_str()); },
       "aaaa"},
      {"Replace same length", "abcab", [](Text& t) { t.Replace(kAB.c_str(), kXY.c_str()); }, "xycxy"},
      {"Replace by a longer text", "a.b.c", [](Text& t) { t.Replace(Text(T('.')), Text(kLong.c_str())); },
       "a<long>b<long>c"},
      {"Replace by nothing removes", "a.b.", [](Text& t) { t.Replace(Text(T('.')), Text(kEmpty.c_str())); }, "ab"},
      {"Replace an empty old substring", "abc", [](Text& t) { t.Replace(kEmpty.c_str(), kX.c_str()); }, "abc"},
      {"Replace the whole text by itself twice", "ab", [](Text& t) { t.Replace(t, t + t); }, "abab"},
  };
  for (const Case& c : cases) {
    Text t = Make<T>(c.text);
    c.op(t);
    EXPECT_EQ(Str(t), c.expected) << c.note;
    EXPECT_TRUE(ZeroTail(t)) << c.note;
  }
}

TYPED_TEST(TextEditTest, SearchResults) {
  using T = TypeParam;
  using Text = CTextT<T>;
  static const std::basic_string<T> kCD = L<T>("cd");
  static const std::basic_string<T> kDE = L<T>("de");
  static const std::basic_string<T> kAB = L<T>("ab");
  static const std::basic_string<T> kEmpty;
  // A start outside the text finds nothing: -1 from Find, 0 from Count. Positions are counted from
  // the front, also for ReverseFind, which gives 2 for "ab" in "abab". The match must lie wholly
  // inside the text, so "de" is not found in "abcd" although the 'd' fits. An empty or null
  // substring is not found either.
  struct Case {
    const char* note;
    const char* text;
    int (*op)(const Text&);
    int expected;
  } cases[] = {
      {"Find a character", "abcb", [](const Text& t) { return t.Find(T('b')); }, 1},
      {"Find a character from start", "abcb", [](const Text& t) { return t.Find(T('b'), 2); }, 3},
      {"Find a character, start at the end", "abcb", [](const Text& t) { return t.Find(T('b'), 4); }, -1},
      {"Find a character, negative start", "abcb", [](const Text& t) { return t.Find(T('b'), -1); }, -1},
      {"Find in an empty text", "", [](const Text& t) { return t.Find(T('b')); }, -1},
      {"Find a substring", "abcd", [](const Text& t) { return t.Find(kCD.c_str(), 0); }, 2},
      {"Find a substring running past the end", "abcd", [](const Text& t) { return t.Find(kDE.c_str()); }, -1},
      {"Find a substring from start", "abab", [](const Text& t) { return t.Find(Text(kAB.c_str()), 1); }, 2},
      {"Find an empty substring", "abab", [](const Text& t) { return t.Find(kEmpty.c_str()); }, -1},
      {"Find NULL", "abab", [](const Text& t) { return t.Find(static_cast<const T*>(nullptr)); }, -1},
      {"ReverseFind a character", "abab", [](const Text& t) { return t.ReverseFind(T('a')); }, 2},
      {"ReverseFind a missing character", "abab", [](const Text& t) { return t.ReverseFind(T('z')); }, -1},
      {"ReverseFind a substring", "abab", [](const Text& t) { return t.ReverseFind(kAB.c_str()); }, 2},
      {"ReverseFind a substring at 0", "abcd", [](const Text& t) { return t.ReverseFind(Text(kAB.c_str())); }, 0},
      {"ReverseFind longer than the text", "a", [](const Text& t) { return t.ReverseFind(kAB.c_str()); }, -1},
      {"ReverseFind an empty substring", "ab", [](const Text& t) { return t.ReverseFind(kEmpty.c_str()); }, -1},
      {"Count", "abaa", [](const Text& t) { return t.Count(T('a')); }, 3},
      {"Count from start", "abaa", [](const Text& t) { return t.Count(T('a'), 1); }, 2},
      {"Count, start at the end", "abaa", [](const Text& t) { return t.Count(T('a'), 4); }, 0},
      {"Count, negative start", "abaa", [](const Text& t) { return t.Count(T('a'), -3); }, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.op(Make<T>(c.text)), c.expected) << c.note;
}

// A 16-bit character whose low byte is a space or a capital letter is neither.
TEST(TextEditWideTest, ClassesLookAtTheWholeCharacter) {
  // The low bytes are those of ' ' and 'A'. Trim may remove only the real space at the end, which
  // takes the length from 3 to 2.
  CTextW t(u"\u0120\u0141 ");
  t.Trim();
  EXPECT_EQ(t.GetLength(), 2);
  t.MakeLower();
  t.MakeUpper();
  EXPECT_EQ(t.Compare(u"\u0120\u0141"), 0);
  // The two characters are byte-swapped forms of each other, so in memory their four bytes read
  // the same backwards. A reversal by bytes would leave the text unchanged and fail here.
  CTextW r(u"\u0102\u0201");
  r.MakeReverse();
  EXPECT_EQ(r.Compare(u"\u0201\u0102"), 0);
}

TEST(TextEditNarrowTest, HighBytesAreNeverWhiteSpace) {
  // 0xA0 and 0x85 count as white space in some code pages; Trim has to leave both in place.
  CTextA t("\xA0x\x85");
  t.Trim();
  EXPECT_EQ(t.GetLength(), 3);
}

TYPED_TEST(TextEditTest, ReplaceGrowsManyTimes) {
  using T = TypeParam;
  // The new string contains the old one, so searching inserted text again would not end. 300
  // characters replaced by 4 each make 1200, far beyond the starting capacity.
  CTextT<T> t = Make<T>(std::string(300, 'a'));
  const std::basic_string<T> from = L<T>("a");
  const std::basic_string<T> to = L<T>("[aa]");
  t.Replace(from.c_str(), to.c_str());
  ASSERT_EQ(t.GetLength(), 1200);
  EXPECT_EQ(Str(t).substr(0, 8), "[aa][aa]");
  // Position 1192 is 8 before the end, so the last two replacements are checked along with the
  // first two.
  EXPECT_EQ(Str(t).substr(1192), "[aa][aa]");
  EXPECT_TRUE(ZeroTail(t));
}

TYPED_TEST(TextEditTest, InsertGrowsAndKeepsTheTerminator) {
  using T = TypeParam;
  CTextT<T> t;  // 16 characters
  // Inserting in the middle moves the tail on most steps, and 40 characters force the 16-character
  // buffer to grow along the way.
  for (int i = 0; i < 40; ++i) t.Insert(i / 2, T('a' + i % 26));
  EXPECT_EQ(t.GetLength(), 40);
  EXPECT_GE(t.GetCapacity(), 40);
  // The terminator must sit right behind the 40 characters after all moves.
  EXPECT_EQ(t.GetBuffer()[40], T(0));
  EXPECT_TRUE(ZeroTail(t));

  // Growth: to the length plus the old capacity plus what is inserted.
  CTextT<T> c = Make<T>("abc");
  ASSERT_EQ(c.GetCapacity(), 3);
  c.Insert(3, T('x'));
  // Length 3 plus old capacity 3 plus 1 inserted character.
  EXPECT_EQ(c.GetCapacity(), 7);
  CTextT<T> s = Make<T>("abc");
  const std::basic_string<T> xy = L<T>("xy");
  s.Insert(0, xy.c_str());
  // 3 + 3 + 2 for the two characters of "xy".
  EXPECT_EQ(s.GetCapacity(), 8);
  EXPECT_EQ(Str(s), "xyabc");
  // Copies still hold exactly their text.
  const CTextT<T> copy(s);
  // The copy is sized by the 5 characters of "xyabc", not by the capacity of 8 it was copied from.
  EXPECT_EQ(copy.GetCapacity(), 5);
  const CTextT<T> fromString(xy.c_str());
  EXPECT_EQ(fromString.GetCapacity(), 2);
}

TYPED_TEST(TextEditTest, Tokenize) {
  using T = TypeParam;
  // Without skipping, each delimiter ends a token, so n delimiters give n + 1 tokens and the empty
  // text gives one empty token. An appended delimiter does not save an empty token from being
  // skipped: "a  b" with both flags gives "a " and "b". The last token has no delimiter to append.
  struct Case {
    const char* note;
    const char* text;
    const char* delims;
    bool skipEmpty;
    bool appendDelimiter;
    std::vector<std::string> expected;
  } cases[] = {
      {"adjacent delimiters give an empty token", "a  b", " ", false, false, {"a", "", "b"}},
      {"with delimiters appended", "a  b", " ", false, true, {"a ", " ", "b"}},
      {"skipping empty tokens", "a  b", " ", true, false, {"a", "b"}},
      {"skipping, with delimiters", "a  b", " ", true, true, {"a ", "b"}},
      {"empty text", "", " ", false, false, {""}},
      {"empty text, skipping", "", " ", true, false, {}},
      {"a final delimiter gives a final empty token", "a\n", "\n", false, false, {"a", ""}},
      {"empty lines are kept", "a\n\nb", "\n", false, false, {"a", "", "b"}},
      {"any character of the set", "a,b;c", ",;", false, true, {"a,", "b;", "c"}},
      {"no delimiters: the whole text", "a b", "", false, false, {"a b"}},
  };
  for (const Case& c : cases) {
    const CTextT<T> text = Make<T>(c.text);
    const std::basic_string<T> d = L<T>(c.delims);
    CTextListT<T> fromString = text.Tokenize(d.c_str(), c.skipEmpty, c.appendDelimiter);
    EXPECT_EQ(Items(fromString), c.expected) << c.note;
    CTextListT<T> fromText = text.Tokenize(CTextT<T>(d.c_str()), c.skipEmpty, c.appendDelimiter);
    EXPECT_EQ(Items(fromText), c.expected) << c.note << " (text form)";
    // The character form takes one delimiter, so only rows with a single one can be repeated
    // through it.
    if (d.size() == 1) {
      CTextListT<T> fromChar = text.Tokenize(d[0], c.skipEmpty, c.appendDelimiter);
      EXPECT_EQ(Items(fromChar), c.expected) << c.note << " (character form)";
    }
  }
}

TYPED_TEST(TextEditTest, Split) {
  using T = TypeParam;
  // Unlike Tokenize, Split gives no empty tokens, so the empty text yields an empty list.
  struct Case {
    const char* note;
    const char* text;
    const char* delims;
    // Adds the character that follows the token's last occurrence in the whole text. In "a,b;a"
    // the last "a" ends the text, so both "a" tokens get nothing, while "b" becomes "b;". In
    // "ab,ab;" the last "ab" stands before ';', so both tokens become "ab;".
    bool appendFollowing;
    std::vector<std::string> expected;
  } cases[] = {
      {"runs of delimiters and the ends give no token", ",a,,b,", ",", false, {"a", "b"}},
      {"the character after the last occurrence", "a,b;a", ",;", true, {"a", "b;", "a"}},
      {"following character of a token's last occurrence", "ab,ab;", ",;", true, {"ab;", "ab;"}},
      {"empty text", "", ",", false, {}},
      {"only delimiters", ",,,", ",", false, {}},
      {"empty delimiter set: one token", "a,b", "", false, {"a,b"}},
  };
  for (const Case& c : cases) {
    const CTextT<T> text = Make<T>(c.text);
    const std::basic_string<T> d = L<T>(c.delims);
    CTextListT<T> list = text.Split(d.c_str(), c.appendFollowing);
    EXPECT_EQ(Items(list), c.expected) << c.note;
    if (d.size() == 1) {
      CTextListT<T> fromChar = text.Split(d[0], c.appendFollowing);
      EXPECT_EQ(Items(fromChar), c.expected) << c.note << " (character form)";
    }
    EXPECT_EQ(Str(text), c.text) << c.note << ": the text is untouched";
  }
}

// Split works with the shared tokenizer position of its width: a tokenization of the same width
// under way through plat::CrtStrtok ends, one of the other width goes on.
TEST(TextEditSplitTest, SharesThePositionOfItsWidthOnly) {
  char narrow[] = "x y z";
  char16_t wide[] = u"p q";
  // Both tokenizations are started and left unfinished, so that each has a position which Split
  // could disturb.
  ASSERT_STREQ(plat::CrtStrtok(narrow, " "), "x");
  ASSERT_EQ(std::u16string(plat::CrtWcstok(wide, u" ")), u"p");
  CTextListA list = CTextA("1,2").Split(',');
  EXPECT_EQ(list.GetCount(), 2);
  // Without the Split in between this would be "y". The narrow position now belongs to the
  // finished split, so nothing is left, while the wide one still yields "q".
  EXPECT_EQ(plat::CrtStrtok(nullptr, " "), nullptr);
  EXPECT_EQ(std::u16string(plat::CrtWcstok(nullptr, u" ")), u"q");
}

TEST(TextEditNumbersTest, NarrowAndWideRead) {
  struct Case {
    const char* text;
    int toInt;
    double narrowDouble;
    double wideDouble;
    bool toBool;
  } cases[] = {
      {"42abc", 42, 42, 42, true},    {"", -1, -1.0, -1.0, true},
      {"  -17", -17, -17, -17, true}, {"+8", 8, 8, 8, true},
      {"2.75", 2, 2.75, 2.0, true},   {"-1.5e2x", -1, -150.0, -1.0, true},
      {"abc", 0, 0, 0, true},         {"99999999999", 2147483647, 99999999999.0, 2147483647.0, true},
      {"false", 0, 0, 0, false},      {"False", 0, 0, 0, false},
      {"FALSE", 0, 0, 0, false},      {"0", 0, 0, 0, false},
      {"FaLse", 0, 0, 0, true},       {"no", 0, 0, 0, true},
      {"false ", 0, 0, 0, true},
  };
  for (const Case& c : cases) {
    const CTextA a(c.text);
    const CTextW w = Make<char16_t>(c.text);
    EXPECT_EQ(a.ToInt(), c.toInt) << c.text;
    EXPECT_EQ(w.ToInt(), c.toInt) << c.text;
    EXPECT_DOUBLE_EQ(a.ToDouble(), c.narrowDouble) << c.text;
    EXPECT_FLOAT_EQ(a.ToFloat(), static_cast<float>(c.narrowDouble)) << c.text;
    EXPECT_DOUBLE_EQ(w.ToDouble(), c.wideDouble) << c.text;
    EXPECT_FLOAT_EQ(w.ToFloat(), static_cast<float>(c.wideDouble)) << c.text;
    EXPECT_EQ(a.ToBool(), c.toBool) << c.text;
    EXPECT_EQ(w.ToBool(), c.toBool) << c.text;
  }
}

TYPED_TEST(TextEditTest, ZeroPad) {
  using T = TypeParam;
  struct Case {
    char conversion;
    int width;
    const char* before;
    const char* after;
  } cases[] = {
      {'d', 5, "42", "00042"}, {'x', 4, "ff", "00ff"}, {'X', 3, "A", "00A"},
      {'i', 2, "7", "07"},     {'u', 4, "-5", "00-5"}, {'s', 5, "42", "42"},
      {'d', 2, "42", "42"},    {'d', -3, "42", "42"},  {'d', 3, "", "000"},
  };
  for (const Case& c : cases) {
    T buf[8] = {};
    const std::basic_string<T> b = L<T>(c.before);
    std::copy(b.begin(), b.end(), buf);
    CTextT<T>::ZeroPad(T(c.conversion), c.width, buf);
    EXPECT_EQ(std::basic_string<T>(buf), L<T>(c.after)) << c.conversion << " " << c.width << " " << c.before;
  }
  CTextT<T>::ZeroPad(T('d'), 5, nullptr);
}

}  // namespace
