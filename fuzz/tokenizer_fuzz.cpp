// Texts reach the tokenizers, the text editing and the hex helpers from outside: any bytes must
// be handled without harm, and the results must keep their own invariants.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "support/multi_string_reader.h"
#include "support/string_utils.h"
#include "support/text.h"
#include "support/text_list.h"
#include "support/tokenizer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  // The first byte picks the delimiters' length; the rest is the text (zeros included).
  const std::size_t nDelims = data[0] % 4;
  if (size < 1 + nDelims) return 0;
  const std::string delims(reinterpret_cast<const char*>(data + 1), nDelims);
  const char* body = reinterpret_cast<const char*>(data + 1 + nDelims);
  const int length = static_cast<int>(size - 1 - nDelims);
  const CTextA text(body, length);
  const CTextA set(delims.c_str());

  CTextListA tokens = text.Tokenize(set, (data[0] & 4) != 0, (data[0] & 8) != 0);
  CTextListA pieces = text.Split(set, (data[0] & 16) != 0);
  for (int i = 0; i < pieces.GetCount(); ++i) {
    if (pieces.GetAt(i)->IsEmpty()) __builtin_trap();  // Split never gives an empty token
  }
  tokens += pieces;
  CTextA joined = tokens.Join(',');

  CTokenizer tokenizer(text, set);
  CTextA token;
  while (tokenizer.NextToken(token)) {
    if (set.GetLength() > 0 && token.Find(set.GetAt(0)) >= 0) __builtin_trap();
  }
  CMultiStringReader reader(body, length);
  char* entry = nullptr;
  while (reader.GetNext(&entry)) {
    if (entry[0] == 0) __builtin_trap();
  }

  CTextA edited(text);
  edited.Replace(set, CTextA("<>"));
  edited.Remove(set);
  edited.Insert(length / 2, set);
  edited.Delete(data[0] % 7, data[0] % 5);
  edited.Trim();
  edited.MakeReverse();
  (void)edited.ToInt();
  (void)edited.ToDouble();

  std::u16string wide;
  for (int i = 0; i < length; ++i) wide += static_cast<char16_t>(static_cast<unsigned char>(body[i]));
  char* bytes = nullptr;
  const int n = HexToBytes(wide.c_str(), &bytes);
  if (n > static_cast<int>(std::char_traits<char16_t>::length(wide.c_str())) / 2) __builtin_trap();
  SecureDeleteStringA(&bytes);
  (void)StrTrim(text.GetBuffer());
  return 0;
}
