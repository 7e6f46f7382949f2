// Picture printing of an 832 x 1248 photograph, every figure a ratio to a reference measured in
// the same run:
// - x_memcpy: each stage, and the whole pixel pipeline (brighten + grey + dither + pack + RLE),
//   against a memcpy of the picture's 32-bit surface timed in blocks between blocks of the work
//   (best runs of both, and the median of that ratio over the blocks);
// - x_pillow: PrintImage from the JPEG file to the bytes received by a local TCP printer, against
//   the same chain in Pillow (open and decode, brighten, convert('L'), convert('1') with
//   Floyd-Steinberg, tobytes()) run by python3 on the same file (best runs of both);
// - faults_per_call: minor page faults per PrintImage once warm;
// - x_surface: resident memory one PrintImage adds (peak of a process that prints one picture
//   against one that prints none), against 4 bytes a pixel.
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <thread>
#include <vector>

#include "image/dither.h"
#include "image/packing.h"
#include "image/print_image.h"
#include "kvrsdk.h"
#include "image/decode/decode.h"
#include "image/loading.h"
#include "printer/context.h"
#include "fixtures/picture_files.h"

namespace {

constexpr int kW = 832, kH = 1248;
constexpr std::size_t kPixels = static_cast<std::size_t>(kW) * kH;
constexpr std::size_t kBytes = kPixels * 4;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

const std::vector<std::uint32_t>& SourceSurface() {
  static const std::vector<std::uint32_t> s = [] {
    std::vector<std::uint32_t> v = pictures::Photo(kW, kH);
    for (auto& px : v) px |= 0xFF000000u;
    return v;
  }();
  return s;
}

pictures::TempDir& Files() {
  static pictures::TempDir dir;
  return dir;
}
const std::string& JpegPath() {
  static const std::string p = Files().Write("photo.jpg", pictures::Jpeg(kW, kH, pictures::Photo(kW, kH), 3, 90));
  return p;
}
const std::string& PngPath() {
  static const std::string p = Files().Write("photo.png", pictures::PngRgb(kW, kH, pictures::Photo(kW, kH)));
  return p;
}

// The baseline: a memcpy of the picture's 32-bit surface. It is timed in blocks between blocks of
// the work, so that both sides see the same load on a shared machine; a block has enough copies
// for the cache to settle as it does when copies run back to back.
constexpr double kBlockSeconds = 0.01;
constexpr int kCopiesPerBlock = 16;

double BestMemcpy() {
  static std::vector<std::uint32_t> to(kPixels, 1);
  double best = 1e9;
  for (int i = 0; i < kCopiesPerBlock; ++i) {
    const auto t0 = Clock::now();
    std::memcpy(to.data(), SourceSurface().data(), kBytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
    best = std::min(best, Seconds(t0));
  }
  return best;
}

// Runs work per iteration, with a block of memcpys after every 10 ms of it; reports pixels/s,
// x_memcpy (the best run against the best memcpy: on a shared machine the best runs are the ones
// least disturbed) and x_memcpy_median (the median over the blocks of the same ratio within a
// block); returns the best run in seconds.
template <class Work>
double Measure(benchmark::State& state, Work work) {
  double best = 1e9, bestCopy = 1e9, blockBest = 1e9, blockTime = 0;
  std::vector<double> ratios;
  auto endBlock = [&] {
    const double copy = BestMemcpy();
    bestCopy = std::min(bestCopy, copy);
    ratios.push_back(blockBest / copy);
    blockBest = 1e9;
    blockTime = 0;
  };
  for (auto _ : state) {
    const auto t0 = Clock::now();
    work();
    benchmark::ClobberMemory();
    const double s = Seconds(t0);
    state.SetIterationTime(s);
    best = std::min(best, s);
    blockBest = std::min(blockBest, s);
    blockTime += s;
    if (blockTime >= kBlockSeconds) endBlock();
  }
  if (blockTime > 0) endBlock();
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kPixels));
  if (ratios.empty()) return 0;
  std::nth_element(ratios.begin(), ratios.begin() + ratios.size() / 2, ratios.end());
  state.counters["x_memcpy"] = best / bestCopy;
  state.counters["x_memcpy_median"] = ratios[ratios.size() / 2];
  return best;
}

// Decoded rows that go nowhere.
struct NullSink final : image::decode::PixelSink {
  bool Begin(const image::decode::Shape&) override { return true; }
  void PutRow(const std::uint32_t* bgrx) override { benchmark::DoNotOptimize(bgrx); }
  void PutPixels(int, int, int, const std::uint32_t*, int) override {}
};

// Finished rows packed and run-length coded, as the compressed command takes them.
struct PackAndCode final : RowConsumer {
  PackAndCode() : packed(RasterBytesPerRow(kW)), out(2 * RasterBytesPerRow(kW) * kH + 2) {}
  void TakeRow(const std::uint8_t* row) override {
    PackRow(row, kW, packed.data());
    coder.Put(packed.data(), packed.size());
  }
  std::vector<std::uint8_t> packed, out;
  RunLengthCoder coder;
};

void BM_Memcpy(benchmark::State& state) {
  std::vector<std::uint32_t> a(SourceSurface()), b(kPixels);
  Measure(state, [&] { std::memcpy(b.data(), a.data(), kBytes); benchmark::DoNotOptimize(b.data()); });
}

void BM_DecodeJpeg(benchmark::State& state) {
  PictureBuffer file;
  std::size_t size = 0;
  if (!ReadPictureFile(pictures::U16(JpegPath()).c_str(), file, &size)) state.SkipWithError("read");
  NullSink sink;
  Measure(state, [&] {
    if (!image::decode::DecodeJpeg(file.data(), size, sink)) state.SkipWithError("decode");
  });
}

void BM_DecodePng(benchmark::State& state) {
  PictureBuffer file;
  std::size_t size = 0;
  if (!ReadPictureFile(pictures::U16(PngPath()).c_str(), file, &size)) state.SkipWithError("read");
  NullSink sink;
  Measure(state, [&] {
    if (!image::decode::DecodePng(file.data(), size, sink)) state.SkipWithError("decode");
  });
}

void BM_BrightGrey(benchmark::State& state) {
  std::vector<std::int16_t> row(kW);
  Measure(state, [&] {
    for (int y = 0; y < kH; ++y) BrightGreyRow(SourceSurface().data() + static_cast<std::size_t>(y) * kW, kW, row.data());
    benchmark::DoNotOptimize(row.data());
  });
}

void BM_Threshold(benchmark::State& state) {
  std::vector<std::uint8_t> row(kW);
  Measure(state, [&] {
    for (int y = 0; y < kH; ++y) ThresholdRow(SourceSurface().data() + static_cast<std::size_t>(y) * kW, kW, row.data());
    benchmark::DoNotOptimize(row.data());
  });
}

void BM_Pack(benchmark::State& state) {
  std::vector<std::uint8_t> tone(kPixels);
  for (std::size_t i = 0; i < kPixels; ++i) tone[i] = (SourceSurface()[i] & 0x80) ? 255 : 0;
  std::vector<std::uint8_t> out(RasterBytesPerRow(kW) * kH);
  Measure(state, [&] {
    for (int y = 0; y < kH; ++y)
      PackRow(tone.data() + static_cast<std::size_t>(y) * kW, kW, out.data() + y * RasterBytesPerRow(kW));
    benchmark::DoNotOptimize(out.data());
  });
}

// Brighten + grey + dither + pack + run-length code, row by row as PrintImage runs them: the
// target is at most 12 x memcpy.
void BM_DitherPipeline(benchmark::State& state) {
  PackAndCode sink;
  Ditherer d;
  Measure(state, [&] {
    sink.coder = RunLengthCoder(sink.out.data(), 0);
    if (!d.Start(kW, kH, &sink)) state.SkipWithError("no scratch");
    for (int y = 0; y < kH; ++y) {
      BrightGreyRow(SourceSurface().data() + static_cast<std::size_t>(y) * kW, kW, d.NextRow());
      d.Push();
    }
    sink.coder.Finish();
    benchmark::DoNotOptimize(sink.coder.length());
  });
}

// A printer on 127.0.0.1 that reads and counts everything it is sent.
class DrainingPrinter {
 public:
  DrainingPrinter() {
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(listener, 1);
    getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
    client_ = socket(AF_INET, SOCK_STREAM, 0);
    connect(client_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    const int server = accept(listener, nullptr, nullptr);
    close(listener);
    reader_ = std::thread([this, server] {
      std::vector<char> buf(1 << 16);
      for (;;) {
        const ssize_t n = read(server, buf.data(), buf.size());
        if (n <= 0) break;
        received_ += static_cast<std::size_t>(n);
      }
      close(server);
    });
  }
  ~DrainingPrinter() {
    shutdown(client_, SHUT_RDWR);
    close(client_);
    reader_.join();
  }
  int socket_fd() const { return client_; }
  void WaitFor(std::size_t total) const {
    while (received_.load() < total) std::this_thread::yield();
  }
  std::size_t received() const { return received_.load(); }

 private:
  int client_ = -1;
  std::atomic<std::size_t> received_{0};
  std::thread reader_;
};

// The Pillow chain on the same file: the best of 30 runs after one to warm up, in seconds; 0 when
// python3 with Pillow is not there.
double PillowSeconds(const std::string& path) {
  static const char kScript[] =
      "import sys, time\n"
      "from PIL import Image\n"
      "lut = [min(255, v + 38) for v in range(256)] * 3\n"
      "def chain(path):\n"
      "    im = Image.open(path)\n"
      "    im.load()\n"
      "    im = im.point(lut)\n"
      "    return im.convert('L').convert('1').tobytes()\n"
      "chain(sys.argv[1])\n"
      "best = 1e9\n"
      "for i in range(30):\n"
      "    t = time.perf_counter()\n"
      "    chain(sys.argv[1])\n"
      "    best = min(best, time.perf_counter() - t)\n"
      "print(best)\n";
  const std::string script = Files().Write("pillow_chain.py", kScript);
  // Debian's own interpreter first: the Pillow package belongs to it.
  for (const char* python : {"/usr/bin/python3", "python3"}) {
    const std::string cmd = std::string(python) + " " + script + " " + path + " 2>/dev/null";
    std::FILE* p = popen(cmd.c_str(), "r");
    if (p == nullptr) continue;
    double s = 0;
    const bool ok = std::fscanf(p, "%lf", &s) == 1;
    pclose(p);
    if (ok && s > 0) return s;
  }
  return 0;
}

// File to bytes received by the printer. Args: (png, dither, compress).
void BM_PrintImage(benchmark::State& state) {
  DrainingPrinter printer;
  KVRSDK ctx;
  ctx.m_link = MakeTcpLink(dup(printer.socket_fd()));
  ctx.m_nPortType = kPortTcp;
  const std::string& file = state.range(0) ? PngPath() : JpegPath();
  const std::u16string path = pictures::U16(file);
  const auto dither = static_cast<std::uint8_t>(state.range(1));
  const auto compress = static_cast<std::uint8_t>(state.range(2));
  // One call to learn the command's size and to warm up.
  std::int32_t result = cPrintJpeg(ctx, 0, 0, path.c_str(), dither, compress);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const std::size_t command = printer.received();
  std::size_t expected = command;
  rusage before{}, after{};
  getrusage(RUSAGE_SELF, &before);
  const double best = Measure(state, [&] {
    result = cPrintJpeg(ctx, 0, 0, path.c_str(), dither, compress);
    expected += command;
    printer.WaitFor(expected);
  });
  getrusage(RUSAGE_SELF, &after);
  state.counters["result"] = result;
  state.counters["faults_per_call"] =
      static_cast<double>(after.ru_minflt - before.ru_minflt) / static_cast<double>(state.iterations());
  state.counters["best_ms"] = best * 1e3;
  if (state.range(0) == 0 && dither == 1 && compress == 1) {
    static const double pillow = PillowSeconds(file);
    if (pillow > 0) {
      state.counters["pillow_ms"] = pillow * 1e3;
      state.counters["x_pillow"] = best / pillow;
    } else {
      state.counters["x_pillow"] = -1;  // python3 with Pillow not found
    }
  }
}

// Peak resident size of a fresh child process that prints the picture `count` times (0 or 1).
long ChildPeakKb(const std::string& file, int count) {
  const pid_t pid = fork();
  if (pid == 0) {
    {
      DrainingPrinter printer;
      KVRSDK ctx;
      ctx.m_link = MakeTcpLink(dup(printer.socket_fd()));
      ctx.m_nPortType = kPortTcp;
      const std::u16string path = pictures::U16(file);
      std::ofstream("/proc/self/clear_refs") << "5";
      for (int i = 0; i < count; ++i) cPrintJpeg(ctx, 0, 0, path.c_str(), 1, 1);
      const long peak = pictures::ProcStatusKb("VmHWM:");
      std::FILE* out = std::fopen((file + ".peak").c_str(), "w");
      if (out != nullptr) {
        std::fprintf(out, "%ld\n", peak);
        std::fclose(out);
      }
    }
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  long peak = -1;
  std::FILE* in = std::fopen((file + ".peak").c_str(), "r");
  if (in != nullptr) {
    if (std::fscanf(in, "%ld", &peak) != 1) peak = -1;
    std::fclose(in);
  }
  std::remove((file + ".peak").c_str());
  return peak;
}

void BM_MemoryAddedByPrintImage(benchmark::State& state) {
  long none = 0, one = 0;
  for (auto _ : state) {
    none = ChildPeakKb(JpegPath(), 0);
    one = ChildPeakKb(JpegPath(), 1);
  }
  state.counters["added_kb"] = static_cast<double>(one - none);
  state.counters["x_surface"] = static_cast<double>(one - none) * 1024.0 / static_cast<double>(kBytes);
}

BENCHMARK(BM_Memcpy)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodeJpeg)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodePng)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BrightGrey)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Threshold)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Pack)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DitherPipeline)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PrintImage)
    ->ArgNames({"png", "dither", "compress"})
    ->ArgsProduct({{0, 1}, {0, 1}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemoryAddedByPrintImage)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
