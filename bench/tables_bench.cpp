// Table-driven conversion of a 4,000-character label text beside ICU converting the same text.
#include <benchmark/benchmark.h>
#include <unicode/ucnv.h>

#include <string>

#include "encoding/convert.h"

namespace {

constexpr int kLength = 4000;

std::u16string Repeat(const std::u16string& base) {
  std::u16string s;
  while (s.size() < static_cast<std::size_t>(kLength)) s += base;
  s.resize(kLength);
  return s;
}

struct Sample {
  int code;
  const char* icuName;  // nullptr: ICU has no such table
  std::u16string text;
};

Sample SampleFor(int index) {
  switch (index) {
    case 0:
      return {1252, "windows-1252", Repeat(u"Label caf\u00e9 na\u00efve \u00c5ngstr\u00f6m 12345 \u20ac ")};
    case 1:
      return {437, "ibm-437", Repeat(u"Box \u2554\u2550\u2557 \u00c7a \u00e9t\u00e9 \u00b1 ")};
    case 2:
      return {1251, "windows-1251", Repeat(u"\u041c\u043e\u0441\u043a\u0432\u0430 2024 \u2116 ")};
    case 3:  // decomposed Vietnamese: every tone mark is joined to its letter
      return {51, nullptr, Repeat(u"Vie\u0302\u0323t Nam a\u0301o da\u0300i ")};
    default:
      return {1, nullptr, Repeat(u"\u30ab\u30bf\u30ab\u30ca \u5186 ")};
  }
}

void BM_TableConvertText(benchmark::State& state) {
  const Sample s = SampleFor(static_cast<int>(state.range(0)));
  state.SetLabel("code " + std::to_string(s.code));
  for (auto _ : state) {
    char* out = nullptr;
    const int n = ConvertText(s.text.c_str(), kLength, &out, s.code, '?');
    benchmark::DoNotOptimize(n);
    delete[] out;
  }
  state.SetItemsProcessed(state.iterations() * kLength);
}

// ICU with the converter opened inside the loop, as a one-off conversion would.
void BM_IcuConvert(benchmark::State& state) {
  const Sample s = SampleFor(static_cast<int>(state.range(0)));
  state.SetLabel(s.icuName);
  std::string out(kLength * 2, '\0');
  for (auto _ : state) {
    UErrorCode err = U_ZERO_ERROR;
    UConverter* cnv = ucnv_open(s.icuName, &err);
    const int32_t n = ucnv_fromUChars(cnv, &out[0], static_cast<int32_t>(out.size()), s.text.data(), kLength, &err);
    ucnv_close(cnv);
    if (U_FAILURE(err)) {
      state.SkipWithError("ICU conversion failed");
      break;
    }
    benchmark::DoNotOptimize(n);
  }
  state.SetItemsProcessed(state.iterations() * kLength);
}

}  // namespace

BENCHMARK(BM_TableConvertText)->DenseRange(0, 4);
BENCHMARK(BM_IcuConvert)->DenseRange(0, 2);
