// The bytes of command texts: the ANSI path with composition and the default character, the
// Arabic and Farsi ids through the library's converters, empty and NULL texts.
#include "printer/text_data.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "encoding/convert.h"
#include "fixtures/conversion.h"
#include "fixtures/fake_printer.h"
#include "platform/charset.h"
#include "platform/seams.h"
#include "printer/context.h"

using testing_support::Hex;

namespace {

// Converts through MakePrintData and checks the zero byte behind the reported count.
std::string Make(std::int32_t codePageId, const char16_t* text) {
  KVRSDK ctx;
  ctx.m_nCodePageId = codePageId;
  std::int32_t count = -1;
  char* data = MakePrintData(ctx, text, &count);
  EXPECT_NE(data, nullptr);
  EXPECT_GE(count, 0);
  if (data == nullptr || count < 0) return "<none>";
  EXPECT_EQ(data[count], '\0') << "zero byte behind the count";
  std::string bytes(data, static_cast<std::size_t>(count));
  ReleasePrintData(data, count);
  EXPECT_EQ(data, nullptr);
  return bytes;
}

std::string Convert(const std::u16string& text, int codepage) { return testing_support::Converted(text, codepage); }

TEST(TextData, AnsiPathInTheCLocale) {
  ASSERT_EQ(plat::GetACP(), 1252u) << "tests run in the C locale";
  struct Case {
    std::int32_t id;
    const char16_t* text;
    std::string expected;
    const char* note;
  } cases[] = {
      {0, u"ABC", "ABC", "plain ASCII"},
      {0, u"", "", "empty text"},
      {0, nullptr, "", "NULL is the empty text"},
      {0, u"e\u0301", "\xE9", "letter and combining acute compose into one byte"},
      {0, u"A\u0308x", "\xC4x", "composition inside a text"},
      {0, u"\u00E9t\u00E9", "\xE9t\xE9", "precomposed letters"},
      {0, u"A\u4E00B", "A?B", "a character 1252 lacks becomes '?'"},
      {0, u"\u20AC", "\x80", "euro sign, a 1252-only byte"},
      {20, u"ABC", "ABC", "id 20 is not a converter id"},
      {255, u"x\u00FF", "x\xFF", "any other id"},
  };
  for (const Case& c : cases) {
    const std::string got = Make(c.id, c.text);
    EXPECT_EQ(got, c.expected) << c.note << "\n" << Hex(got);
  }
}

TEST(TextData, LongTextConvertsWhole) {
  const std::u16string text(4000, u'\u00E9');
  EXPECT_EQ(Make(0, text.c_str()), std::string(4000, '\xE9'));
}

TEST(TextData, ArabicAndFarsiIdsGoThroughTheConverters) {
  const std::u16string arabic = u"\u0627\u0644\u0639\u0631\u0628\u064A\u0629 12";
  struct Case {
    std::int32_t id;
    int codepage;
  } cases[] = {{19, 864}, {24, 27}};
  for (const Case& c : cases) {
    for (const std::u16string& text : {arabic, std::u16string(u"ABC")}) {
      const std::string got = Make(c.id, text.c_str());
      const std::string want = Convert(text, c.codepage);
      EXPECT_EQ(got, want) << "id " << c.id << " converts with code " << c.codepage << "\n"
                           << Hex(got) << "\nwant\n"
                           << Hex(want);
    }
    EXPECT_NE(Make(c.id, arabic.c_str()), Make(0, arabic.c_str())) << "id " << c.id << " is not the ANSI path";
    EXPECT_EQ(Make(c.id, u""), "") << "empty text, id " << c.id;
    EXPECT_EQ(Make(c.id, nullptr), "") << "NULL text, id " << c.id;
  }
}

// The blocks sized by the text, the converted bytes and the composed copy of a text with marks,
// are asked of the allocation seam first: a refusal is an exception out of MakePrintData, with
// nothing left allocated (the sanitizer build checks for leaks).
TEST(TextData, RefusedAllocationThrows) {
  static std::size_t refused;
  struct Refuse {
    static plat::test::Fault Hook(plat::test::Op op, std::size_t bytes, void*) {
      return op == plat::test::Op::kAllocate && bytes == refused ? plat::test::kFail : plat::test::kPass;
    }
  };
  std::u16string marked;
  for (int i = 0; i < 1000; ++i) marked += u"e\u0301";
  const std::u16string arabic(2000, u'\u0628');
  struct Case {
    std::int32_t id;
    const std::u16string& text;
    std::size_t bytes;
    const char* note;
  } cases[] = {
      {0, marked, 2 * marked.size() + 1, "the converted bytes"},
      {0, marked, 2 * marked.size(), "the composed copy of the text"},
      {19, arabic, arabic.size() + 1, "the Arabic converter's bytes"},
      {24, arabic, arabic.size() + 1, "the Farsi converter's bytes"},
  };
  plat::test::SetFaultHook(&Refuse::Hook, nullptr);
  for (const Case& c : cases) {
    refused = c.bytes;
    KVRSDK ctx;
    ctx.m_nCodePageId = c.id;
    std::int32_t count = -1;
    EXPECT_THROW(MakePrintData(ctx, c.text.c_str(), &count), std::bad_alloc) << c.note;
  }
  plat::test::SetFaultHook(nullptr, nullptr);
  EXPECT_EQ(Make(0, marked.c_str()), std::string(1000, '\xE9')) << "and converts again";
}

}  // namespace
