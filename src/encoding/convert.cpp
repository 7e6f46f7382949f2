#include "encoding/convert.h"

#include <memory>
#include <new>

#include "encoding/codepage.h"

namespace {

template <class T>
CCodepage* Make() {
  return new (std::nothrow) T();
}

struct ConverterRow {
  int code;
  CCodepage* (*make)();
};

// The one registry from a code number to its converter class; each converter class adds its
// codes here. A number without a row converts through the platform with a plain CCodepage.
constexpr ConverterRow kConverters[] = {
    {0, nullptr},  // end marker, keeps the list valid while it has no class rows
};

CCodepage* (*FindMaker(int code))() {
  for (const ConverterRow& row : kConverters) {
    if (row.make != nullptr && row.code == code) return row.make;
  }
  return &Make<CCodepage>;
}

// Shared body of ConvertText and ConvertBytes: the converter lives for this one call.
template <class Feed>
int Convert(char** out, int codepage, char replace, Feed feed) {
  if (out == nullptr) return 0;
  std::unique_ptr<CCodepage> converter(CreateCodepage(codepage));
  if (!converter) return 0;
  converter->SetReplaceChar(replace);
  feed(*converter);
  return converter->GetResult(out);
}

}  // namespace

CCodepage* CreateCodepage(int codepage) { return FindMaker(codepage)(); }

int ConvertText(const char16_t* text, int length, char** out, int codepage, char replace) {
  return Convert(out, codepage, replace,
                 [&](CCodepage& c) { c.SetUnicode(text, length, codepage); });
}

int ConvertBytes(const char* bytes, int length, char** out, int codepage, char replace) {
  return Convert(out, codepage, replace, [&](CCodepage& c) { c.SetBytes(bytes, length, codepage); });
}
