// Picture printing: every stage of an 832 x 1248 picture beside a memcpy of its 32-bit surface
// (the x_memcpy counter), and PrintImage from file to bytes written into a device that discards
// them. Rates are pixels per second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "image/print_image.h"
#include "image/raster.h"
#include "platform/device.h"
#include "platform/picture_codecs.h"
#include "printer/context.h"
// After the library's headers: the JPEG library defines TRUE and FALSE as macros.
#include "../tests/image/picture_files.h"

namespace {

constexpr int kW = 832, kH = 1248;
constexpr std::size_t kPixels = static_cast<std::size_t>(kW) * kH;
constexpr std::size_t kBytes = kPixels * 4;
using Clock = std::chrono::steady_clock;

// A photograph-like picture: smooth gradients, a few hard shapes, a little noise.
const std::vector<std::uint32_t>& SourceRgb() {
  static const std::vector<std::uint32_t> rgb = [] {
    std::vector<std::uint32_t> v(kPixels);
    std::uint32_t seed = 1;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        seed = seed * 1103515245u + 12345u;
        const int n = static_cast<int>((seed >> 16) & 15) - 8;
        int r = x * 255 / kW, g = y * 255 / kH, b = (x + y) * 255 / (kW + kH);
        const int dx = x - kW / 2, dy = y - kH / 3;
        if (dx * dx + dy * dy < 200 * 200) r = g = b = 30;
        if (y > kH * 2 / 3 && (x / 64) % 2 == 0) r = g = b = 250;
        auto c = [n](int v) { return static_cast<std::uint32_t>(std::clamp(v + n, 0, 255)); };
        v[static_cast<std::size_t>(y) * kW + x] = (c(r) << 16) | (c(g) << 8) | c(b);
      }
    return v;
  }();
  return rgb;
}

const std::vector<std::uint8_t>& SourceSurface() {
  static const std::vector<std::uint8_t> s = [] {
    std::vector<std::uint8_t> v(kBytes);
    const auto& rgb = SourceRgb();
    for (std::size_t i = 0; i < kPixels; ++i) {
      const std::uint32_t px = rgb[i] | 0xFF000000u;
      std::memcpy(v.data() + 4 * i, &px, 4);
    }
    return v;
  }();
  return s;
}

pictures::TempDir& Files() {
  static pictures::TempDir dir;
  return dir;
}
const std::string& JpegPath() {
  static const std::string p = Files().Write("photo.jpg", pictures::Jpeg(kW, kH, SourceRgb(), 3, 90));
  return p;
}
const std::string& PngPath() {
  static const std::string p = Files().Write("photo.png", pictures::PngRgb(kW, kH, SourceRgb()));
  return p;
}

// The baseline: a memcpy of the 32-bit surface, best of many runs in this process.
double MemcpySeconds() {
  static const double s = [] {
    std::vector<std::uint8_t> a(SourceSurface()), b(kBytes);
    double best = 1e9;
    for (int i = 0; i < 50; ++i) {
      const auto t0 = Clock::now();
      std::memcpy(b.data(), a.data(), kBytes);
      benchmark::DoNotOptimize(b.data());
      benchmark::ClobberMemory();
      best = std::min(best, std::chrono::duration<double>(Clock::now() - t0).count());
    }
    return best;
  }();
  return s;
}

// Runs prepare (untimed) and work (timed) per iteration; reports pixels/s and the ratio to memcpy.
template <class Prepare, class Work>
void Measure(benchmark::State& state, Prepare prepare, Work work) {
  double total = 0;
  for (auto _ : state) {
    prepare();
    const auto t0 = Clock::now();
    work();
    benchmark::ClobberMemory();
    const double s = std::chrono::duration<double>(Clock::now() - t0).count();
    state.SetIterationTime(s);
    total += s;
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kPixels));
  state.counters["x_memcpy"] = total / static_cast<double>(state.iterations()) / MemcpySeconds();
}

void BM_Memcpy(benchmark::State& state) {
  std::vector<std::uint8_t> a(SourceSurface()), b(kBytes);
  Measure(state, [] {}, [&] { std::memcpy(b.data(), a.data(), kBytes); benchmark::DoNotOptimize(b.data()); });
}

void BM_DecodeJpeg(benchmark::State& state) {
  std::vector<std::uint8_t> file;
  plat::codec::ReadFileBytes(pictures::U16(JpegPath()).c_str(), file);
  std::vector<std::uint8_t> out(kBytes);
  Measure(state, [] {}, [&] {
    if (!plat::codec::JpegDecode(file.data(), file.size(), out.data(), kW * 4, kW, kH)) state.SkipWithError("decode");
  });
}

void BM_DecodePng(benchmark::State& state) {
  std::vector<std::uint8_t> file;
  plat::codec::ReadFileBytes(pictures::U16(PngPath()).c_str(), file);
  std::vector<std::uint8_t> out(kBytes);
  Measure(state, [] {}, [&] {
    if (!plat::codec::PngDecode(file.data(), file.size(), out.data(), kW * 4, kW, kH)) state.SkipWithError("decode");
  });
}

void BM_Brighten(benchmark::State& state) {
  std::vector<std::uint8_t> s(kBytes);
  Measure(state, [&] { std::memcpy(s.data(), SourceSurface().data(), kBytes); }, [&] { BrightenPixels(s.data(), kPixels); });
}

void BM_Grey(benchmark::State& state) {
  std::vector<std::uint8_t> s(kBytes);
  Measure(state, [&] { std::memcpy(s.data(), SourceSurface().data(), kBytes); }, [&] { GreyPixels(s.data(), kPixels); });
}

void BM_Dither(benchmark::State& state) {
  std::vector<std::uint8_t> grey(SourceSurface());
  BrightenPixels(grey.data(), kPixels);
  GreyPixels(grey.data(), kPixels);
  std::vector<std::uint8_t> s(kBytes);
  Measure(state, [&] { std::memcpy(s.data(), grey.data(), kBytes); }, [&] { DiffuseErrors(s.data(), kW, kH); });
}

// Brighten, grey and diffusion fused, as bmImageProcessing runs them.
void BM_DitherFused(benchmark::State& state) {
  std::vector<std::uint8_t> s(kBytes);
  Measure(state, [&] { std::memcpy(s.data(), SourceSurface().data(), kBytes); }, [&] {
    if (!DitherPixels(s.data(), kW, kH)) state.SkipWithError("no scratch");
  });
}

void BM_Pack(benchmark::State& state) {
  std::vector<std::uint8_t> out(RasterBytesPerRow(kW) * kH);
  Measure(state, [] {}, [&] { PackRaster(SourceSurface().data(), kW, kH, out.data()); });
}

void BM_RunLength(benchmark::State& state) {
  std::vector<std::uint8_t> s(SourceSurface());
  BrightenPixels(s.data(), kPixels);
  GreyPixels(s.data(), kPixels);
  DiffuseErrors(s.data(), kW, kH);
  const std::size_t raster = RasterBytesPerRow(kW) * kH;
  std::vector<std::uint8_t> packed(raster), out(2 * raster);
  PackRaster(s.data(), kW, kH, packed.data());
  KVRSDK ctx;
  Measure(state, [] {}, [&] {
    std::size_t n = 0;
    bmRLEEncode(ctx, out.data(), &n, packed.data(), static_cast<std::uint32_t>(raster));
    benchmark::DoNotOptimize(n);
  });
}

// Brighten + grey + dither + pack + run-length code, as bmImageProcessing and bmRLE run them: the
// target is at most 12 x memcpy.
void BM_DitherPipeline(benchmark::State& state) {
  std::vector<std::uint8_t> s(kBytes);
  const std::size_t raster = RasterBytesPerRow(kW) * kH;
  std::vector<std::uint8_t> packed(raster), out(2 * raster);
  KVRSDK ctx;
  Measure(state, [&] { std::memcpy(s.data(), SourceSurface().data(), kBytes); }, [&] {
    if (!DitherPixels(s.data(), kW, kH)) state.SkipWithError("no scratch");
    PackRaster(s.data(), kW, kH, packed.data());
    std::size_t n = 0;
    bmRLEEncode(ctx, out.data(), &n, packed.data(), static_cast<std::uint32_t>(raster));
    benchmark::DoNotOptimize(n);
  });
}

// File to bytes written: args are (png, dither, compress).
void BM_PrintImage(benchmark::State& state) {
  KVRSDK ctx;
  ctx.m_hPort = plat::CreateFileW(u"/dev/null:", plat::GENERIC_READ | plat::GENERIC_WRITE, 0, nullptr,
                                  plat::OPEN_EXISTING, 0, nullptr);
  ctx.m_nPortType = kPortDevice;
  const std::u16string path = pictures::U16(state.range(0) ? PngPath() : JpegPath());
  const auto dither = static_cast<std::uint8_t>(state.range(1));
  const auto compress = static_cast<std::uint8_t>(state.range(2));
  std::int32_t result = 0;
  Measure(state, [] {}, [&] { result = cPrintJpeg(ctx, 0, 0, path.c_str(), dither, compress); });
  // A device write stops after 102 chunks of 1024 bytes, which the plain command of this picture
  // exceeds; the whole road has run all the same.
  state.counters["result"] = result;
  plat::CloseHandle(ctx.m_hPort);
}

BENCHMARK(BM_Memcpy)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodeJpeg)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodePng)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Brighten)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Grey)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Dither)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DitherFused)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Pack)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RunLength)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DitherPipeline)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PrintImage)
    ->ArgNames({"png", "dither", "compress"})
    ->ArgsProduct({{0, 1}, {0, 1}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
