#include "encoding/convert.h"

#include <cstddef>
#include <memory>
#include <new>

#include "encoding/all_converters.h"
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

// The one registry from a code number to its converter class (converters.def).
constexpr ConverterRow kConverters[] = {
#define KVR_CONVERTER(code, Class) {code, &Make<Class>},
#include "encoding/converters.def"
#undef KVR_CONVERTER
    {0, nullptr},  // end marker, keeps the list valid whatever the list holds
};

constexpr bool EachCodeOnce() {
  constexpr std::size_t n = sizeof kConverters / sizeof kConverters[0];
  for (std::size_t i = 0; i + 1 < n; ++i)
    for (std::size_t k = i + 1; k + 1 < n; ++k)
      if (kConverters[i].code == kConverters[k].code) return false;
  return true;
}
static_assert(EachCodeOnce(), "a factory code belongs to one converter class");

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
