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

// Every byte is looked at a constant number of times, however the stream is cut into pieces, so
// the listing stays linear in the bytes received.
class CommandSplitter {
 public:
  void Feed(const std::uint8_t* data, std::size_t size, const std::function<void(Command&&)>& onCommand);
  // Emits whatever is pending (at end of connection).
  void Finish(const std::function<void(Command&&)>& onCommand);

 private:
  enum class Kind { kUnknown, kZeros, kRaster, kLine };
  // At a command starting "LD" or "LCR": 1 when a raster was emitted, 0 when more bytes are
  // needed, -1 when the bytes are not a raster after all.
  int TryRaster(const std::function<void(Command&&)>& onCommand);
  void Emit(std::size_t length, const std::function<void(Command&&)>& onCommand);

  std::string pending_;
  std::size_t head_ = 0;  // start of the current command in pending_
  // What the current command is, once its first bytes tell, and how far it has been looked at
  // (relative to head_): zeros counted or the search for CR for lines, the code read for "LCR".
  Kind kind_ = Kind::kUnknown;
  std::size_t scanned_ = 0;
  std::size_t produced_ = 0;  // "LCR": raster bytes the code read so far stands for
};

// Printable form of a command: printable ASCII as is, '\\' doubled, \r \n \t, others \xHH;
// runs of more than four equal non-printable bytes are shortened to "\xHH*count".
std::string Escape(const std::string& bytes);

// Writes an 8-bit grey PNG of a raster command's picture into a new file; false on failure, also
// when path exists already (the file is left as it is).
bool WriteRasterPng(const Command& command, const std::string& path);

// Saves pictures as picture-1.png, picture-2.png, ... in one folder. Numbering goes on after the
// highest number found there, so that the pictures of an earlier run are never replaced.
class PictureFolder {
 public:
  explicit PictureFolder(std::string dir);
  // The path the picture was saved under, or empty when it could not be saved.
  std::string Save(const Command& command);

 private:
  void SkipTaken();  // moves next_ past the highest number in the folder

  std::string dir_;
  std::uint64_t next_ = 1;
};

}  // namespace printer_sim
