// Text conversion for commands beside a bare ICU conversion of the same text, and building a
// label of 200 text commands into a device that discards the bytes.
#include <benchmark/benchmark.h>
#include <unicode/ucnv.h>

#include <string>

#include "platform/device.h"
#include "printer/command_buffer.h"
#include "printer/context.h"
#include "printer/text_commands.h"
#include "printer/text_data.h"

namespace {

std::u16string SampleText(std::size_t n) {
  static const char16_t kPattern[] = u"Label caf\u00E9 \u00FCber 12345 ";
  std::u16string s;
  while (s.size() < n) s += kPattern;
  s.resize(n);
  return s;
}

void BM_MakePrintData(benchmark::State& state) {
  const std::u16string text = SampleText(static_cast<std::size_t>(state.range(0)));
  KVRSDK ctx;
  for (auto _ : state) {
    std::int32_t count = 0;
    char* data = MakePrintData(ctx, text.c_str(), &count);
    benchmark::DoNotOptimize(data);
    ReleasePrintData(data, count);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MakePrintData)->Arg(64)->Arg(4000);

// The floor: one ICU call into a buffer that is already there, converter opened once.
void BM_IcuFromUChars(benchmark::State& state) {
  const std::u16string text = SampleText(static_cast<std::size_t>(state.range(0)));
  UErrorCode status = U_ZERO_ERROR;
  UConverter* cnv = ucnv_open("windows-1252", &status);
  if (U_FAILURE(status)) {
    state.SkipWithError("windows-1252 not available");
    return;
  }
  std::string out(text.size() * 2 + 1, '\0');
  for (auto _ : state) {
    status = U_ZERO_ERROR;
    const int32_t n = ucnv_fromUChars(cnv, out.data(), static_cast<int32_t>(out.size()), text.data(),
                                      static_cast<int32_t>(text.size()), &status);
    benchmark::DoNotOptimize(n);
  }
  ucnv_close(cnv);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_IcuFromUChars)->Arg(64)->Arg(4000);

void BM_Label200TextCommands(benchmark::State& state) {
  KVRSDK ctx;
  ctx.m_hPort = plat::CreateFileW(u"/dev/null:", plat::GENERIC_READ | plat::GENERIC_WRITE, 0, nullptr,
                                  plat::OPEN_EXISTING, plat::FILE_ATTRIBUTE_NORMAL, nullptr);
  if (ctx.m_hPort == nullptr || ctx.m_hPort == plat::INVALID_HANDLE_VALUE) {
    state.SkipWithError("cannot open /dev/null");
    return;
  }
  ctx.m_nPortType = kPortDevice;
  const std::u16string text = SampleText(24);
  for (auto _ : state) {
    for (int i = 0; i < 100; ++i) {
      cPrintDeviceFont(ctx, 10 + i, 20 + i, 3, 1, 1, 0, i & 1, text.c_str());
      cPrintVectorFont(ctx, 10 + i, 40 + i, 1, 30, 30, 0, 0, 0, 0, 0, 0, 0, text.c_str());
    }
    benchmark::DoNotOptimize(cPrints(ctx, 1, 1));
  }
  plat::CloseHandle(ctx.m_hPort);
  state.SetItemsProcessed(state.iterations() * 200);
}
BENCHMARK(BM_Label200TextCommands);

}  // namespace
