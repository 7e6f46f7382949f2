// Raster pictures in the listing: "LD" (plain) and "LCR" (run-length coded) commands are decoded
// by their headers into one byte per pixel, and can be saved as PNG files for a person to look at.
#include <png.h>

#include <csetjmp>
#include <cstdio>

#include "responder.h"

namespace printer_sim {
namespace {

// No label printer takes pictures anywhere near this size; beyond it the bytes are not a raster.
constexpr std::size_t kMaxRasterBytes = 64u << 20;

// Reads a 16-bit little-endian header value, so bytes 20 03 (hex) give 0x0320, or 800. The caller
// must have checked that at + 1 lies inside the string.
unsigned Field(const std::string& s, std::size_t at) {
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

// Works on the front of pending_ and leaves it untouched unless a picture is emitted, so after 0
// the caller can retry with more bytes and after -1 it can parse the same bytes another way.
int CommandSplitter::TryRaster(const std::function<void(Command&&)>& onCommand, bool final) {
  const bool compressed = pending_.compare(0, 3, "LCR") == 0;
  const std::size_t header = compressed ? 12 : 10;
  if (pending_.size() < header) return final ? -1 : 0;
  if (compressed && pending_[3] != '\0') return -1;
  // The two sizes are the last four header bytes: offsets 6 and 8 for LD, 8 and 10 for LCR.
  const std::size_t bpr = Field(pending_, header - 4);
  const std::size_t rows = Field(pending_, header - 2);
  const std::size_t raster = bpr * rows;
  if (raster == 0 || raster > kMaxRasterBytes) return -1;

  std::string packed;
  std::size_t end = 0;  // offset of the closing carriage return
  if (!compressed) {
    end = header + raster;
    // The closing CR sits at index end, so end + 1 bytes are needed.
    if (pending_.size() <= end) return final ? -1 : 0;
    if (pending_[end] != '\r') return -1;
    packed = pending_.substr(header, raster);
  } else {
    // First find where the code ends, so that a command arriving in pieces costs no expansion.
    std::size_t pos = header, produced = 0;
    // A 0x00 or 0xFF byte is followed by its repeat count; other bytes stand for themselves. Thus
    // 00 05 FF 03 41 yields 5 + 3 + 1 = 9 bytes. Counting output, not searching for CR, lets 0x0D
    // occur as picture data.
    while (produced < raster) {
      if (pos >= pending_.size()) return final ? -1 : 0;
      const auto v = static_cast<unsigned char>(pending_[pos]);
      if (v == 0x00 || v == 0xFF) {
        if (pos + 1 >= pending_.size()) return final ? -1 : 0;
        const auto count = static_cast<unsigned char>(pending_[pos + 1]);
        // Runs may cross row boundaries, but not the end of the picture.
        if (count == 0 || produced + count > raster) return -1;
        produced += count;
        pos += 2;
      } else {
        ++produced;
        ++pos;
      }
    }
    if (pos >= pending_.size()) return final ? -1 : 0;
    if (pending_[pos] != '\r') return -1;
    end = pos;
    packed.reserve(raster);
    // No bounds checks are needed here, because the first pass has already walked these same
    // pairs.
    for (std::size_t p = header; p < end;) {
      const char v = pending_[p];
      if (v == '\0' || static_cast<unsigned char>(v) == 0xFF) {
        packed.append(static_cast<unsigned char>(pending_[p + 1]), v);
        p += 2;
      } else {
        packed += v;
        ++p;
      }
    }
  }
  Command c;
  c.bytes = pending_.substr(0, end + 1);
  c.raster = true;
  c.height = static_cast<int>(rows);
  Unpack(packed, bpr, c);
  pending_.erase(0, end + 1);
  onCommand(std::move(c));
  return 1;
}

bool WriteRasterPng(const Command& command, const std::string& path) {
  if (!command.raster || command.width <= 0 || command.height <= 0 ||
      command.pixels.size() != static_cast<std::size_t>(command.width) * static_cast<std::size_t>(command.height))
    return false;
  std::FILE* f = std::fopen(path.c_str(), "wbe");
  if (f == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  // Declared before setjmp, so a longjmp out of libpng does not skip its destructor.
  std::vector<png_byte> row(static_cast<std::size_t>(command.width));
  volatile bool ok = false;
  // With no error handler of its own, a libpng error jumps back here with a nonzero value, skips
  // the block and reaches the cleanup with ok still false.
  if (info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(command.width), static_cast<png_uint_32>(command.height), 8,
                 PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < command.height; ++y) {
      const std::uint8_t* src = command.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(command.width);
      for (int x = 0; x < command.width; ++x) row[static_cast<std::size_t>(x)] = src[x] ? 0 : 255;
      png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    ok = true;
  }
  png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
  // Buffered data may only reach the disk now, so a failed close also counts as a failed write.
  if (std::fclose(f) != 0) ok = false;
  if (!ok) std::remove(path.c_str());
  return ok;
}

}  // namespace printer_sim
