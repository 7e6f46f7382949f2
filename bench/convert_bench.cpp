// Text conversion side by side with ICU. Every benchmark times its own conversion and an ICU
// reference in alternating bursts within the same run, so both see the same machine, and reports
// the median of the burst ratios as x_icu (with both times per call in ns and icu_ns). The Time
// column is one burst of our conversion. The label names the reference and the ratio aimed at.
//
// - ConvertText (code 1252) and MakePrintData (printer table 0, ANSI code page 1252) against a
//   bare ucnv_fromUChars on an open windows-1252 converter;
// - every table converter, made per call through ConvertText, against its ICU page opened once,
//   on a text of characters both map.
#include <benchmark/benchmark.h>
#include <unicode/ucnv.h>
#include <unicode/uset.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "encoding/convert.h"
#include "platform/charset.h"
#include "printer/context.h"
#include "printer/text_data.h"

namespace {

using Clock = std::chrono::steady_clock;

// Short texts run in bursts, so that reading the clock costs little beside them.
int BurstFor(std::size_t length) { return length < 1000 ? 32 : 2; }

template <class Ours, class Reference>
void SideBySide(benchmark::State& state, int burst, Ours&& ours, Reference&& reference) {
  std::vector<double> ratios, oursNs, refNs;
  bool oursFirst = true;
  for (auto _ : state) {
    double o = 0, r = 0;
    // Alternate which one runs first, so neither always finds the caches as the other left them.
    for (int pass = 0; pass < 2; ++pass) {
      const bool runOurs = (pass == 0) == oursFirst;
      const auto t0 = Clock::now();
      for (int k = 0; k < burst; ++k) runOurs ? ours() : reference();
      const double ns = std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
      (runOurs ? o : r) = ns;
    }
    oursFirst = !oursFirst;
    state.SetIterationTime(o * 1e-9);
    ratios.push_back(o / r);
    oursNs.push_back(o / burst);
    refNs.push_back(r / burst);
  }
  auto median = [](std::vector<double>& v) {
    if (v.empty()) return 0.0;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
  };
  state.counters["x_icu"] = median(ratios);
  state.counters["ns"] = median(oursNs);
  state.counters["icu_ns"] = median(refNs);
}

// One ICU converter opened once, converting into a buffer that is already there.
class IcuReference {
 public:
  IcuReference(const char* name, const std::u16string& text) : m_text(text), m_out(text.size() * 4 + 4, '\0') {
    UErrorCode err = U_ZERO_ERROR;
    m_cnv = ucnv_open(name, &err);
    if (U_FAILURE(err)) m_cnv = nullptr;
  }
  ~IcuReference() {
    if (m_cnv != nullptr) ucnv_close(m_cnv);
  }
  IcuReference(const IcuReference&) = delete;
  IcuReference& operator=(const IcuReference&) = delete;

  bool Ok() const { return m_cnv != nullptr; }
  void operator()() {
    UErrorCode err = U_ZERO_ERROR;
    const int32_t n = ucnv_fromUChars(m_cnv, &m_out[0], static_cast<int32_t>(m_out.size()), m_text.data(),
                                      static_cast<int32_t>(m_text.size()), &err);
    benchmark::DoNotOptimize(n);
  }

 private:
  std::u16string m_text;
  std::string m_out;
  UConverter* m_cnv = nullptr;
};

std::u16string Repeat(const std::u16string& base, std::size_t n) {
  std::u16string s;
  while (s.size() < n) s += base;
  s.resize(n);
  return s;
}

const std::u16string kLatin = u"Label text caf\u00e9 na\u00efve \u00c5ngstr\u00f6m 12345 ";

std::string Label(const char* reference, double target) {
  char text[96];
  std::snprintf(text, sizeof text, "vs %s, aim <= %.1f", reference, target);
  return text;
}

void BM_ConvertText1252(benchmark::State& state) {
  const std::u16string text = Repeat(kLatin, static_cast<std::size_t>(state.range(0)));
  IcuReference icu("windows-1252", text);
  if (!icu.Ok()) return state.SkipWithError("windows-1252 not available");
  state.SetLabel(Label("windows-1252", 1.3));
  SideBySide(
      state, BurstFor(text.size()),
      [&] {
        char* out = nullptr;
        benchmark::DoNotOptimize(ConvertText(text.c_str(), static_cast<int>(text.size()), &out, 1252, '?'));
        delete[] out;
      },
      icu);
}
BENCHMARK(BM_ConvertText1252)->Arg(64)->Arg(4000)->UseManualTime();

void BM_MakePrintData1252(benchmark::State& state) {
  if (plat::GetACP() != 1252) return state.SkipWithError("the ANSI code page is not 1252");
  const std::u16string text = Repeat(kLatin, static_cast<std::size_t>(state.range(0)));
  IcuReference icu("windows-1252", text);
  if (!icu.Ok()) return state.SkipWithError("windows-1252 not available");
  state.SetLabel(Label("windows-1252", 1.3));
  KVRSDK ctx;
  SideBySide(
      state, BurstFor(text.size()),
      [&] {
        std::int32_t count = 0;
        char* data = MakePrintData(ctx, text.c_str(), &count);
        benchmark::DoNotOptimize(data);
        ReleasePrintData(data, count);
      },
      icu);
}
BENCHMARK(BM_MakePrintData1252)->Arg(64)->Arg(4000)->UseManualTime();

// The ICU page each table converter is measured against. No ICU page holds the printer's
// katakana, TCVN or Khmer tables: katakana goes against windows-932 on the same letters, TCVN
// against windows-1258 on the letters both have, and Khmer against windows-1252 on a Latin text
// of the same length.
const char* IcuPageFor(int code) {
  static char name[32];
  if (code >= 1250 && code <= 1258) {
    std::snprintf(name, sizeof name, "windows-%d", code);
    return name;
  }
  switch (code) {
    case 928:
      return "ISO-8859-7";
    case 23:
    case 31:
    case 34:
    case 35:
    case 39:
      return "TIS-620";
    case 49:
    case 50:
    case 51:
      return "windows-1258";
    case 1:
      return "windows-932";
    case 42:
      return "windows-1252";
    default:
      std::snprintf(name, sizeof name, "ibm-%d", code);
      return name;
  }
}

// True when the converter gives the unit a byte of its own (the same under two replacements).
bool TableMaps(int code, char16_t unit) {
  const char16_t text[2] = {unit, 0};
  char* a = nullptr;
  char* b = nullptr;
  const int n = ConvertText(text, 1, &a, code, '\x01');
  const int m = ConvertText(text, 1, &b, code, '\x02');
  const bool mapped = n == 1 && m == 1 && a[0] == b[0];
  delete[] a;
  delete[] b;
  return mapped;
}

// Words of ASCII and of the characters above ASCII that both sides map, about half of each.
std::u16string SampleFor(int code, const char* icuPage, std::size_t length) {
  UErrorCode err = U_ZERO_ERROR;
  UConverter* cnv = ucnv_open(icuPage, &err);
  USet* set = uset_openEmpty();
  ucnv_getUnicodeSet(cnv, set, UCNV_ROUNDTRIP_SET, &err);
  std::u16string common;
  for (char32_t u = 0xA0; u < 0xFFFE && common.size() < 96; ++u) {
    if (u >= 0xD800 && u <= 0xDFFF) continue;
    const bool icuMaps = code == 42 || uset_contains(set, static_cast<UChar32>(u));
    if (icuMaps && TableMaps(code, static_cast<char16_t>(u))) common += static_cast<char16_t>(u);
  }
  uset_close(set);
  ucnv_close(cnv);
  if (common.empty()) common = u"x";
  std::u16string base;
  for (std::size_t i = 0; i < common.size(); i += 8) base += u"Label 12 " + common.substr(i, 8) + u" ";
  return Repeat(base, length);
}

void BM_TableConverter(benchmark::State& state, int code) {
  const std::size_t length = static_cast<std::size_t>(state.range(0));
  const char* page = IcuPageFor(code);
  const std::u16string text = SampleFor(code, page, length);
  IcuReference icu(page, code == 42 ? Repeat(kLatin, length) : text);
  if (!icu.Ok()) return state.SkipWithError("no ICU page");
  state.SetLabel(Label(page, length < 1000 ? 1.0 : 0.5));
  SideBySide(
      state, BurstFor(length),
      [&] {
        char* out = nullptr;
        benchmark::DoNotOptimize(ConvertText(text.c_str(), static_cast<int>(text.size()), &out, code, '?'));
        delete[] out;
      },
      icu);
}

// Every code of the registry but the shaping converters'.
const bool kRegistered = [] {
  const int codes[] = {
#define KVR_CONVERTER(code, Class) code,
#include "encoding/converters.def"
#undef KVR_CONVERTER
  };
  for (int code : codes) {
    if (code == 864 || code == 1256 || code == 27) continue;
    const std::string name = "BM_TableConverter/code:" + std::to_string(code);
    benchmark::RegisterBenchmark(name.c_str(), BM_TableConverter, code)->Arg(64)->Arg(4000)->UseManualTime();
  }
  return true;
}();

}  // namespace
