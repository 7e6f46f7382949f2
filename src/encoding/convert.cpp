#include "encoding/convert.h"

#include <memory>
#include <new>

#include "encoding/all_converters.h"
#include "encoding/codepage.h"

namespace {

// Shared body of ConvertText and ConvertBytes: the converter lives for this one call, so its
// output block can be handed over instead of copied.
template <class Feed>
int Convert(char** out, int codepage, char replace, Feed feed) {
  if (out == nullptr) return 0;
  std::unique_ptr<CCodepage> converter(CreateCodepage(codepage));
  if (!converter) return 0;
  converter->SetReplaceChar(replace);
  feed(*converter);
  return converter->TakeResult(out);
}

}  // namespace

// The one registry from a code number to its converter class (converters.def); a code listed
// twice does not compile.
CCodepage* CreateCodepage(int codepage) {
  switch (codepage) {
#define KVR_CONVERTER(code, Class) \
  case code:                       \
    return new (std::nothrow) Class();
#include "encoding/converters.def"
#undef KVR_CONVERTER
    default: return new (std::nothrow) CCodepage();
  }
}

int ConvertText(const char16_t* text, int length, char** out, int codepage, char replace) {
  return Convert(out, codepage, replace, [&](CCodepage& c) { c.SetUnicode(text, length, codepage); });
}

int ConvertTextByCharacter(const char16_t* text, int length, char** out, int codepage, char replace) {
  return Convert(out, codepage, replace, [&](CCodepage& c) { c.SetUnicodeByCharacter(text, length, codepage); });
}

int ConvertBytes(const char* bytes, int length, char** out, int codepage, char replace) {
  return Convert(out, codepage, replace, [&](CCodepage& c) { c.SetBytes(bytes, length, codepage); });
}
