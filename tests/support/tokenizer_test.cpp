/*
 * Checks that CTokenizer and CMultiStringReader hand out the non-empty pieces of a text in order,
 * in char and in 16-bit form alike. The helpers drain an object into a vector of narrow strings,
 * so that one table of expected values serves both widths. Draining moves the object's own
 * position to the end, so what a test finds that way is whatever its earlier calls left. A request
 * in the width the object does not hold must fail and change neither its position nor the caller's
 * output.
 */
#include "support/tokenizer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/cstr.h"
#include "support/alloc.h"
#include "support/multi_string_reader.h"
#include "support/text_list.h"

namespace {

using Strings = std::vector<std::string>;

// Widens char by char, which is right for ASCII only. It goes by the string's size and not by a
// terminator, so embedded zeros survive, as the multi-string cases need.
std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

Strings NarrowTokens(CTokenizer& t) {
  Strings out;
  CTextA token;
  while (t.NextToken(token)) out.emplace_back(token.GetBuffer());
  return out;
}

// The pointer form of NextToken lends a token that is not freed here. Narrowing each unit with a
// cast keeps ASCII intact, which is all these tests use.
Strings WideTokens(CTokenizer& t) {
  Strings out;
  plat::WCHAR* token = nullptr;
  while (t.NextToken(&token)) {
    std::string s;
    for (const plat::WCHAR* p = token; *p; ++p) s += static_cast<char>(*p);
    out.push_back(s);
  }
  return out;
}

TEST(TokenizerTest, TokensInBothWidths) {
  struct Case {
    const char* note;
    const char* text;
    const char* delims;
    Strings expected;
  } cases[] = {
      {"empty tokens never come out", "one,,two,", ",", {"one", "two"}},
      {"leading delimiters skipped", ",,a", ",", {"a"}},
      {"lines", "a\n\nb\n", "\n", {"a", "b"}},
      {"any character of the set", "a b;c", " ;", {"a", "b", "c"}},
      {"empty text", "", ",", {}},
      {"only delimiters", ",,,", ",", {}},
      {"empty delimiter set: the whole text", "a,b", "", {"a,b"}},
  };
  for (const Case& c : cases) {
    // The arguments are temporaries that die with this statement, so the tokenizer must hold both
    // text and delimiters itself.
    CTokenizer narrow{CTextA(c.text), CTextA(c.delims)};
    EXPECT_EQ(NarrowTokens(narrow), c.expected) << c.note;
    EXPECT_EQ(narrow.Next(), nullptr) << c.note << ": the end stays reported";

    CTokenizer wide{CTextW(Wide(c.text).c_str()), CTextW(Wide(c.delims).c_str())};
    EXPECT_EQ(WideTokens(wide), c.expected) << c.note;
    EXPECT_EQ(wide.NextW(), nullptr) << c.note << ": the end stays reported";
  }
}

TEST(TokenizerTest, OtherWidthGivesNothingAndChangesNothing) {
  CTokenizer wide{CTextW(u"a b"), CTextW(u" ")};
  CTextA narrowOut("keep");
  EXPECT_FALSE(wide.NextToken(narrowOut));
  EXPECT_EQ(narrowOut.Compare("keep"), 0);
  // The address of narrowOut is only a recognisable non-null marker and is not read through; a
  // refused call must leave it in place.
  char* p = reinterpret_cast<char*>(&narrowOut);
  EXPECT_FALSE(wide.NextToken(&p));
  EXPECT_EQ(p, reinterpret_cast<char*>(&narrowOut));
  EXPECT_EQ(wide.Next(), nullptr);
  // The wide tokens are all still there.
  EXPECT_EQ(WideTokens(wide), (Strings{"a", "b"}));

  CTokenizer narrow{CTextA("a"), CTextA(" ")};
  CTextW wideOut(u"keep");
  EXPECT_FALSE(narrow.NextToken(wideOut));
  EXPECT_EQ(wideOut.Compare(u"keep"), 0);
  EXPECT_EQ(narrow.NextW(), nullptr);
  // Another marker: a refused GetValue must leave the 7 alone and must not use up the token "a",
  // which is collected below.
  int value = 7;
  EXPECT_FALSE(narrow.GetValue(&value));
  EXPECT_EQ(value, 7);
  EXPECT_EQ(NarrowTokens(narrow), (Strings{"a"}));
}

// Tokens point into the tokenizer's own copy: the caller's text is never cut.
TEST(TokenizerTest, WorksOnAPrivateCopy) {
  CTextA text("x,y");
  CTokenizer t(text, CTextA(","));
  char* first = nullptr;
  ASSERT_TRUE(t.NextToken(&first));
  EXPECT_STREQ(first, "x");
  EXPECT_NE(first, text.GetBuffer());
  EXPECT_EQ(text.Compare("x,y"), 0);
}

// Each tokenizer keeps its own position: two of one width, the shared platform tokenizer and
// CTextT::Split may all run between its calls.
TEST(TokenizerTest, InterleavedTokenizationsKeepTheirPlace) {
  CTokenizer a{CTextA("1 2 3"), CTextA(" ")};
  CTokenizer b{CTextA("x,y"), CTextA(",")};
  CTextA token;
  ASSERT_TRUE(a.NextToken(token));
  EXPECT_EQ(token.Compare("1"), 0);
  ASSERT_TRUE(b.NextToken(token));
  EXPECT_EQ(token.Compare("x"), 0);
  // Runs between the first and the second token of a and b. With one shared position, a would go
  // on inside "p q" instead of at "2".
  char other[] = "p q";
  EXPECT_STREQ(plat::CrtStrtok(other, " "), "p");
  EXPECT_EQ(CTextA("m;n").Split(';').GetCount(), 2);
  EXPECT_EQ(NarrowTokens(a), (Strings{"2", "3"}));
  EXPECT_EQ(NarrowTokens(b), (Strings{"y"}));
}

TEST(TokenizerTest, InitStartsAgain) {
  CTokenizer t{CTextA("a b"), CTextA(" ")};
  EXPECT_STREQ(t.Next(), "a");
  // Switches a narrow tokenizer to 16-bit text and drops the unread "b".
  t.Init(u"c;d", u";");
  EXPECT_EQ(WideTokens(t), (Strings{"c", "d"}));
  // The cast picks the char overload, since a bare nullptr would fit both widths. A null text
  // yields no tokens.
  t.Init(static_cast<const char*>(nullptr), nullptr);
  EXPECT_EQ(t.Next(), nullptr);
}

// C has to match the width the reader was built with; for the other one GetNext refuses at once
// and the result is empty.
template <class C>
std::vector<std::basic_string<C>> Entries(CMultiStringReader& r) {
  std::vector<std::basic_string<C>> out;
  CTextT<C> entry;
  while (r.GetNext(entry)) out.emplace_back(entry.GetBuffer());
  return out;
}

// Each row goes through both widths. The reader ends at the given length, so a last entry needs no
// closing zero.
TEST(MultiStringReaderTest, NonEmptyEntries) {
  struct Case {
    const char* note;
    std::string data;
    Strings expected;
  } cases[] = {
      {"empty entries skipped", std::string("ab\0\0c\0", 6), {"ab", "c"}},
      {"no final zero", std::string("ab\0\0c", 5), {"ab", "c"}},
      {"all zeros", std::string("\0\0\0", 3), {}},
      {"no data", std::string(), {}},
      {"leading zeros", std::string("\0\0x", 3), {"x"}},
  };
  for (const Case& c : cases) {
    // The size counts the embedded zeros but not the string's own terminator: "ab\0\0c" is passed
    // as 5, so "c" is ended by the length.
    CMultiStringReader narrow(c.data.data(), static_cast<int>(c.data.size()));
    Strings got;
    for (const std::string& s : Entries<char>(narrow)) got.push_back(s);
    EXPECT_EQ(got, c.expected) << c.note;
    EXPECT_EQ(narrow.Next(), nullptr) << c.note;

    const std::u16string w = Wide(c.data);
    CMultiStringReader wide(w.data(), static_cast<int>(w.size()));
    Strings gotWide;
    for (const std::u16string& s : Entries<char16_t>(wide)) gotWide.emplace_back(s.begin(), s.end());
    EXPECT_EQ(gotWide, c.expected) << c.note;
  }
}

TEST(MultiStringReaderTest, GetNextReleasesThePreviousEntry) {
  const char data[] = "one\0two";
  // 7 is 3 + 1 + 3: the zero that closes the array is left out of the data.
  CMultiStringReader r(data, 7);
  // Starts as null because each GetNext releases what p holds before storing the next entry. The
  // failing call at the end releases "two" and leaves null, so the caller frees nothing.
  char* p = nullptr;
  ASSERT_TRUE(r.GetNext(&p));
  EXPECT_STREQ(p, "one");
  ASSERT_TRUE(r.GetNext(&p));
  EXPECT_STREQ(p, "two");
  EXPECT_FALSE(r.GetNext(&p));
  EXPECT_EQ(p, nullptr);  // the sanitizer build shows any entry left behind
  EXPECT_FALSE(r.GetNext(&p));
}

TEST(MultiStringReaderTest, OtherWidthAndBadArguments) {
  CMultiStringReader narrow("a\0b", 3);
  EXPECT_EQ(narrow.NextW(), nullptr);
  CTextW keep(u"keep");
  EXPECT_FALSE(narrow.GetNext(keep));
  EXPECT_EQ(keep.Compare(u"keep"), 0);
  EXPECT_EQ(Entries<char>(narrow), (std::vector<std::string>{"a", "b"}));

  // A negative length counts as no data, and so does a null pointer even with a positive length.
  CMultiStringReader negative("abc", -5);
  EXPECT_EQ(negative.Next(), nullptr);
  CMultiStringReader null(static_cast<const char*>(nullptr), 10);
  EXPECT_EQ(null.Next(), nullptr);
}

}  // namespace
