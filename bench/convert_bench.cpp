// ConvertText and WideCharToMultiByte against a bare ICU conversion of the same text.
#include <benchmark/benchmark.h>

#include <string>

#include <unicode/ucnv.h>

#include "encoding/convert.h"
#include "platform/codepage.h"

namespace {

std::u16string Sample(std::size_t n) {
  const std::u16string base = u"Label text caf\u00e9 na\u00efve \u00c5ngstr\u00f6m 12345 ";
  std::u16string s;
  while (s.size() < n) s += base;
  s.resize(n);
  return s;
}

void BM_ConvertText(benchmark::State& state) {
  const std::u16string text = Sample(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    char* out = nullptr;
    const int n = ConvertText(text.c_str(), static_cast<int>(text.size()), &out, 1252, '?');
    benchmark::DoNotOptimize(n);
    delete[] out;
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_WideCharToMultiByte(benchmark::State& state) {
  const std::u16string text = Sample(static_cast<std::size_t>(state.range(0)));
  std::string out(text.size() * 2, '\0');
  for (auto _ : state) {
    const int n = plat::WideCharToMultiByte(1252, plat::WC_COMPOSITECHECK, text.data(), static_cast<int>(text.size()),
                                            &out[0], static_cast<int>(out.size()), nullptr, nullptr);
    benchmark::DoNotOptimize(n);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The floor: one ICU call on an already open converter.
void BM_IcuFromUChars(benchmark::State& state) {
  const std::u16string text = Sample(static_cast<std::size_t>(state.range(0)));
  std::string out(text.size() * 2, '\0');
  UErrorCode err = U_ZERO_ERROR;
  UConverter* cnv = ucnv_open("windows-1252", &err);
  if (U_FAILURE(err)) {
    state.SkipWithError("ucnv_open failed");
    return;
  }
  for (auto _ : state) {
    err = U_ZERO_ERROR;
    const int32_t n = ucnv_fromUChars(cnv, &out[0], static_cast<int32_t>(out.size()), text.data(),
                                      static_cast<int32_t>(text.size()), &err);
    benchmark::DoNotOptimize(n);
  }
  ucnv_close(cnv);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK(BM_ConvertText)->Arg(64)->Arg(4000);
BENCHMARK(BM_WideCharToMultiByte)->Arg(64)->Arg(4000);
BENCHMARK(BM_IcuFromUChars)->Arg(64)->Arg(4000);
