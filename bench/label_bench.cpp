// Building a label of 200 text commands into a device that discards the bytes.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/device.h"
#include "printer/command_buffer.h"
#include "printer/context.h"
#include "printer/text_commands.h"

namespace {

std::u16string SampleText(std::size_t n) {
  static const char16_t kPattern[] = u"Label caf\u00E9 \u00FCber 12345 ";
  std::u16string s;
  while (s.size() < n) s += kPattern;
  // The loop appends whole 22-unit patterns, so it can overshoot; for n = 24 it stops at 44 units
  // and this cuts the text to "Label café über 12345 La".
  s.resize(n);
  return s;
}

void BM_Label200TextCommands(benchmark::State& state) {
  KVRSDK ctx;
  const plat::HANDLE port = plat::CreateFileW(u"/dev/null:", plat::GENERIC_READ | plat::GENERIC_WRITE, 0, nullptr,
                                              plat::OPEN_EXISTING, plat::FILE_ATTRIBUTE_NORMAL, nullptr);
  if (port == nullptr || port == plat::INVALID_HANDLE_VALUE) {
    state.SkipWithError("cannot open /dev/null");
    return;
  }
  ctx.m_link = MakeDeviceLink(port);
  ctx.m_nPortType = kPortDevice;
  const std::u16string text = SampleText(24);
  for (auto _ : state) {
    // Each pass issues two commands, so 100 passes make the 200 that the item count below
    // multiplies by; change them together.
    for (int i = 0; i < 100; ++i) {
      cPrintDeviceFont(ctx, 10 + i, 20 + i, 3, 1, 1, 0, i & 1, text.c_str());
      cPrintVectorFont(ctx, 10 + i, 40 + i, 1, 30, 30, 0, 0, 0, 0, 0, 0, 0, text.c_str());
    }
    // Collected commands go out here, inside the timed loop, so every iteration pays for sending
    // and the next starts a new label.
    benchmark::DoNotOptimize(cPrints(ctx, 1, 1));
  }
  state.SetItemsProcessed(state.iterations() * 200);
}
BENCHMARK(BM_Label200TextCommands);

}  // namespace
