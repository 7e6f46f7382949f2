// Raster pictures in the listing: "LD" (plain) and "LCR" (run-length coded) commands are decoded
// by their headers into one byte per pixel, and can be saved as PNG files for a person to look at.
#include <dirent.h>
#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <string_view>

#include "responder.h"

namespace printer_sim {
namespace {

// No label printer takes pictures anywhere near this size; beyond it the bytes are not a raster.
constexpr std::size_t kMaxRasterBytes = 64u << 20;

unsigned Field(std::string_view s, std::size_t at) {
  return static_cast<unsigned char>(s[at]) | (static_cast<unsigned>(static_cast<unsigned char>(s[at + 1])) << 8);
}

// Expects exactly bpr bytes per row with no padding, so pixel (x, y) lands at y * width + x. The
// top bit is the leftmost pixel: 0x81 becomes 1,0,0,0,0,0,0,1.
void Unpack(const std::string& packed, std::size_t bpr, Command& c) {
  c.width = static_cast<int>(bpr * 8);
  c.pixels.assign(packed.size() * 8, 0);
  for (std::size_t i = 0; i < packed.size(); ++i) {
    const auto b = static_cast<unsigned char>(packed[i]);
    for (int bit = 0; bit < 8; ++bit) c.pixels[i * 8 + bit] = (b >> (7 - bit)) & 1;
  }
}

}  // namespace

int CommandSplitter::TryRaster(const std::function<void(Command&&)>& onCommand) {
  const char* p = pending_.data() + head_;
  const std::size_t left = pending_.size() - head_;
  const bool compressed = p[1] == 'C';
  const std::size_t header = compressed ? 12 : 10;
  if (left < header) return 0;
  if (compressed && p[3] != '\0') return -1;
  const std::string_view view(p, left);
  const std::size_t bpr = Field(view, header - 4);
  const std::size_t rows = Field(view, header - 2);
  const std::size_t raster = bpr * rows;
  if (raster == 0 || raster > kMaxRasterBytes) return -1;

  std::string packed;
  std::size_t end = 0;  // offset of the closing carriage return
  if (!compressed) {
    end = header + raster;
    if (left <= end) return 0;
    if (p[end] != '\r') return -1;
    packed.assign(p + header, raster);
  } else {
    // First find where the code ends, going on from where the last piece stopped, so that a
    // command arriving in pieces costs no expansion and no second reading.
    std::size_t pos = scanned_ < header ? header : scanned_;
    while (produced_ < raster) {
      if (pos >= left) break;
      const auto v = static_cast<unsigned char>(p[pos]);
      if (v == 0x00 || v == 0xFF) {
        if (pos + 1 >= left) break;
        const auto count = static_cast<unsigned char>(p[pos + 1]);
        if (count == 0 || produced_ + count > raster) return -1;
        produced_ += count;
        pos += 2;
      } else {
        ++produced_;
        ++pos;
      }
    }
    scanned_ = pos;
    if (produced_ < raster || pos >= left) return 0;
    if (p[pos] != '\r') return -1;
    end = pos;
    packed.reserve(raster);
    for (std::size_t q = header; q < end;) {
      const char v = p[q];
      if (v == '\0' || static_cast<unsigned char>(v) == 0xFF) {
        packed.append(static_cast<unsigned char>(p[q + 1]), v);
        q += 2;
      } else {
        packed += v;
        ++q;
      }
    }
  }
  Command c;
  c.bytes.assign(p, end + 1);
  c.raster = true;
  c.height = static_cast<int>(rows);
  Unpack(packed, bpr, c);
  head_ += end + 1;
  kind_ = Kind::kUnknown;
  scanned_ = 0;
  produced_ = 0;
  onCommand(std::move(c));
  return 1;
}

namespace {

// Writes the picture into a file made for it; 0, EEXIST when path is taken (it is left alone),
// or another errno value.
int CreatePng(const Command& command, const std::string& path) {
  if (!command.raster || command.width <= 0 || command.height <= 0 ||
      command.pixels.size() != static_cast<std::size_t>(command.width) * static_cast<std::size_t>(command.height))
    return EINVAL;
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return errno;
  std::FILE* f = fdopen(fd, "wb");
  if (f == nullptr) {
    const int err = errno;
    close(fd);
    unlink(path.c_str());
    return err;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  std::vector<png_byte> row(static_cast<std::size_t>(command.width));
  volatile bool ok = false;
  if (info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(command.width), static_cast<png_uint_32>(command.height), 8,
                 PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < command.height; ++y) {
      const std::uint8_t* src =
          command.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(command.width);
      for (int x = 0; x < command.width; ++x) row[static_cast<std::size_t>(x)] = src[x] ? 0 : 255;
      png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    ok = true;
  }
  png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
  if (std::fclose(f) != 0) ok = false;
  if (ok) return 0;
  unlink(path.c_str());  // ours: made above
  return EIO;
}

constexpr char kPrefix[] = "picture-";
constexpr char kSuffix[] = ".png";

}  // namespace

bool WriteRasterPng(const Command& command, const std::string& path) { return CreatePng(command, path) == 0; }

PictureFolder::PictureFolder(std::string dir) : dir_(std::move(dir)) {}

void PictureFolder::SkipTaken() {
  DIR* d = opendir(dir_.c_str());
  if (d == nullptr) return;
  const std::size_t prefix = sizeof kPrefix - 1, suffix = sizeof kSuffix - 1;
  while (const dirent* e = readdir(d)) {
    const std::string_view name(e->d_name);
    if (name.size() <= prefix + suffix || name.substr(0, prefix) != kPrefix ||
        name.substr(name.size() - suffix) != kSuffix)
      continue;
    const std::string_view digits = name.substr(prefix, name.size() - prefix - suffix);
    std::uint64_t n = 0;
    bool number = digits.size() <= 18;
    for (char ch : digits) {
      if (ch < '0' || ch > '9') number = false;
      n = n * 10 + static_cast<unsigned>(ch - '0');
    }
    if (number && n >= next_) next_ = n + 1;
  }
  closedir(d);
}

std::string PictureFolder::Save(const Command& command) {
  // Read the folder each time: pictures are few, and files put there meanwhile count as well.
  SkipTaken();
  for (;;) {
    const std::string path = dir_ + "/" + kPrefix + std::to_string(next_) + kSuffix;
    const int err = CreatePng(command, path);
    if (err == 0) {
      ++next_;
      return path;
    }
    if (err != EEXIST) return std::string();
    ++next_;  // made since the folder was read: keep it and take the next number
  }
}

}  // namespace printer_sim
