#include "support/text_list.h"

#include <gtest/gtest.h>

#include "support/text_helpers.h"

#include <string>
#include <vector>

namespace {

using testing_support::L;
using testing_support::Make;
using testing_support::Str;

template <class T>
std::vector<std::string> Items(const CTextListT<T>& list) {
  std::vector<std::string> out;
  for (int i = 0; i < list.GetCount(); ++i) out.push_back(Str(list.GetAt(i)));
  return out;
}

// Elements go in through Add, which keeps a text up to its first zero, so a start list can't hold
// embedded zeros.
template <class T>
CTextListT<T> ListOf(const std::vector<std::string>& items) {
  CTextListT<T> list;
  for (const std::string& s : items) list.Add(Make<T>(s));
  return list;
}

template <class T>
class TextListTest : public ::testing::Test {};
using Widths = ::testing::Types<char, char16_t>;
TYPED_TEST_SUITE(TextListTest, Widths);

using Items3 = std::vector<std::string>;

TYPED_TEST(TextListTest, EditsByIndexAndText) {
  using T = TypeParam;
  using List = CTextListT<T>;
  struct Case {
    const char* note;
    Items3 start;
    void (*op)(List&);
    Items3 expected;
  } cases[] = {
      {"Add keeps the text up to its first zero",
       {},
       [](List& l) { l.Add(Make<T>(std::string("ab\0cd", 5))); },
       {"ab"}},
      {"Add of an empty text adds an element", {"a"}, [](List& l) { l.Add(CTextT<T>()); }, {"a", ""}},
      {"InsertAt the count goes to the head",
       {"a", "b"},
       [](List& l) { l.InsertAt(2, Make<T>("x")); },
       {"x", "a", "b"}},
      {"InsertAt inside", {"a", "b"}, [](List& l) { l.InsertAt(1, Make<T>("x")); }, {"a", "x", "b"}},
      {"InsertAt negative goes to the head", {"a"}, [](List& l) { l.InsertAt(-4, Make<T>("x")); }, {"x", "a"}},
      {"InsertAt on an empty list", {}, [](List& l) { l.InsertAt(0, Make<T>("x")); }, {"x"}},
      {"SetAt replaces the text", {"a", "b"}, [](List& l) { l.SetAt(1, Make<T>("long text")); }, {"a", "long text"}},
      {"SetAt outside changes nothing", {"a"}, [](List& l) { l.SetAt(1, Make<T>("x")); }, {"a"}},
      {"RemoveAt", {"a", "b", "c"}, [](List& l) { l.RemoveAt(1); }, {"a", "c"}},
      {"RemoveAt outside changes nothing", {"a", "b"}, [](List& l) { l.RemoveAt(5); }, {"a", "b"}},
      {"RemoveAt negative changes nothing", {"a", "b"}, [](List& l) { l.RemoveAt(-1); }, {"a", "b"}},
      {"Remove takes the first equal element", {"a", "b", "b"}, [](List& l) { l.Remove(Make<T>("b")); }, {"a", "b"}},
      {"Remove of a missing text", {"a", "b"}, [](List& l) { l.Remove(Make<T>("z")); }, {"a", "b"}},
      {"RemoveAll", {"a", "b"}, [](List& l) { l.RemoveAll(); }, {}},
      {"Append a list",
       {"a"},
       [](List& l) {
         l.Append(ListOf<T>({"b", "c"}));
       },
       {"a", "b", "c"}},
      {"Append to itself doubles", {"a", "b"}, [](List& l) { l.Append(l); }, {"a", "b", "a", "b"}},
      {"+= a list to itself doubles", {"a", "b"}, [](List& l) { l += l; }, {"a", "b", "a", "b"}},
      {"+= a text adds", {"a"}, [](List& l) { l += Make<T>("b"); }, {"a", "b"}},
      {"assignment to itself changes nothing",
       {"a", "b"},
       [](List& l) {
         List& same = l;
         l = same;
       },
       {"a", "b"}},
      {"assignment replaces", {"a", "b"}, [](List& l) { l = ListOf<T>({"x"}); }, {"x"}},
      {"an element changed through GetAt", {"a", "b"}, [](List& l) { *l.GetAt(0) += T('!'); }, {"a!", "b"}},
  };
  for (const Case& c : cases) {
    List list = ListOf<T>(c.start);
    c.op(list);
    EXPECT_EQ(Items(list), c.expected) << c.note;
  }
}

TYPED_TEST(TextListTest, FindAndJoin) {
  using T = TypeParam;
  const CTextListT<T> list = ListOf<T>({"a", "b", "b"});
  EXPECT_EQ(list.Find(Make<T>("b")), 1);
  EXPECT_EQ(list.Find(Make<T>("a")), 0);
  EXPECT_EQ(list.Find(Make<T>("z")), -1);
  EXPECT_EQ(list.Find(Make<T>(std::string("b\0x", 3))), 1) << "compared up to the first zero";
  EXPECT_EQ(CTextListT<T>().Find(Make<T>("a")), -1);

  // Join puts the separator behind each element, the last one included, so two elements give two
  // commas.
  EXPECT_EQ(Str(ListOf<T>({"a", "b"}).Join(T(','))), "a,b,");
  EXPECT_EQ(Str(CTextListT<T>().Join(T(','))), "");
}

TYPED_TEST(TextListTest, CopiesAreIndependent) {
  using T = TypeParam;
  // The copy is made before the original changes in both ways, within an element and in the number
  // of elements; shared storage would show up in either.
  CTextListT<T> list = ListOf<T>({"a", "b"});
  CTextListT<T> copy(list);
  *list.GetAt(0) += T('x');
  list.RemoveAt(1);
  EXPECT_EQ(Items(copy), (Items3{"a", "b"}));
  EXPECT_EQ(Items(list), (Items3{"ax"}));

  // The copying GetAt takes the whole text; the element stays in the list.
  const CTextListT<T>& view = copy;
  CTextT<T> element = view.GetAt(1);
  element += T('y');
  EXPECT_EQ(Items(copy), (Items3{"a", "b"}));
  EXPECT_EQ(Str(view.GetAt(7)), "");
  // Outside the list the non-const GetAt returns null, whereas the const one above returns an
  // empty text.
  EXPECT_EQ(copy.GetAt(7), nullptr);
  EXPECT_EQ(copy.GetAt(-1), nullptr);
}

// Elements given up by SetAt are emptied to a fresh 64-character buffer before the new text.
TEST(TextListNarrowTest, SetAtEmptiesTheElement) {
  CTextListA list;
  list.Add(CTextA("abc"));
  CTextA* element = list.GetAt(0);
  list.SetAt(0, CTextA("xy"));
  EXPECT_EQ(list.GetAt(0), element) << "the element itself is kept";
  EXPECT_EQ(element->Compare("xy"), 0);
  // Assigning "xy" straight over "abc" would fit the buffer to 2 characters; 64 is what emptying a
  // non-empty text leaves, and "xy" fits into it.
  EXPECT_EQ(element->GetCapacity(), 64);
}

}  // namespace
