// The printer side of the protocol, shared by the standalone emulator and the tests' fake
// printer: spotting the queries in the byte stream and splitting the stream into commands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace printer_sim {

enum class Query { kModel, kCodeTable, kStatus };

// Watches received bytes for "^PI0", "*MBR1,3" and "^cu\r" and reports each one once.
class QueryScanner {
 public:
  // Calls onQuery for every query that the bytes complete, in order.
  void Feed(const std::uint8_t* data, std::size_t size, const std::function<void(Query)>& onQuery);

 private:
  std::string tail_;
};

// Splits the stream into commands for a listing: runs of zero bytes, the handshake's queries,
// lines ending in CR, and raster pictures ("LD", "LCR") decoded by their headers.
struct Command {
  std::string bytes;  // the command exactly as received
  // Set for raster commands: the picture, one byte per pixel (1 black, 0 white).
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
  bool raster = false;
  std::string note;  // e.g. a decoding error
};

class CommandSplitter {
 public:
  void Feed(const std::uint8_t* data, std::size_t size, const std::function<void(Command&&)>& onCommand);
  // Emits whatever is pending (at end of connection).
  void Finish(const std::function<void(Command&&)>& onCommand);

 private:
  // At a command starting "LD" or "LCR": 1 when a raster was emitted, 0 when more bytes are
  // needed, -1 when the bytes are not a raster after all. With final set, no more bytes will come.
  int TryRaster(const std::function<void(Command&&)>& onCommand, bool final);
  std::string pending_;
};

// Printable form of a command: printable ASCII as is, '\\' doubled, \r \n \t, others \xHH;
// runs of more than four equal non-printable bytes are shortened to "\xHH*count".
std::string Escape(const std::string& bytes);

// Writes an 8-bit grey PNG of a raster command's picture; false on failure.
bool WriteRasterPng(const Command& command, const std::string& path);

}  // namespace printer_sim
