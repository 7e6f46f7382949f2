// How the emulator cuts the byte stream into listed commands and writes them as text.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "responder.h"

namespace {

using printer_sim::Command;

std::vector<std::string> Split(const std::string& bytes, std::size_t piece) {
  printer_sim::CommandSplitter s;
  std::vector<std::string> out;
  auto on = [&out](Command&& c) { out.push_back(c.bytes); };
  for (std::size_t i = 0; i < bytes.size(); i += piece)
    s.Feed(reinterpret_cast<const std::uint8_t*>(bytes.data()) + i, std::min(piece, bytes.size() - i), on);
  s.Finish(on);
  return out;
}

std::string Zeros(std::size_t n) { return std::string(n, '\0'); }

std::vector<std::string> Repeat(const std::string& s, std::size_t n) { return std::vector<std::string>(n, s); }

std::string Join(const std::vector<std::string>& parts) {
  std::string all;
  for (const std::string& p : parts) all += p;
  return all;
}

// The same commands however the stream is cut, since a pty or socket hands it over in any pieces.
TEST(EmulatorListing, SplitsCommandsInAnyPieces) {
  const struct {
    const char* note;
    std::vector<std::string> commands;
  } cases[] = {
      {"handshake and status query", {Zeros(255), "^PI0", "*MBR1,3", "^cu\r"}},
      {"zero bytes inside a command", {Zeros(2), std::string("SF\0\r", 4), "T1,'x'\r"}},
      {"near misses of the rasters and queries", {"LX\r", "LC\r", "^PX\r", "*MB\r"}},
      {"many commands", Repeat("P1,1\r", 1000)},
      {"unfinished at the end", {"P1\r", "TAIL"}},
      {"part of a query at the end", {"^PI"}},
  };
  for (const auto& c : cases) {
    const std::string stream = Join(c.commands);
    for (std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{5}, stream.size()})
      EXPECT_EQ(Split(stream, piece), c.commands) << c.note << ", pieces of " << piece;
  }
  // CR LF ends a command when both come together, as the handshake sends them.
  EXPECT_EQ(Split("\r\n^PI0", 6), (std::vector<std::string>{"\r\n", "^PI0"}));
}

// A command that never ends is listed once a mebibyte of it is waiting, never held for ever.
TEST(EmulatorListing, ListsAnEndlessCommandInBlocks) {
  const std::string block(1u << 20, 'B');
  for (std::size_t piece : {std::size_t{4096}, block.size()}) {
    const std::vector<std::string> got = Split(block + "P1\r", piece);
    ASSERT_EQ(got.size(), 2u) << "pieces of " << piece;
    EXPECT_TRUE(got[0] == block) << "pieces of " << piece;
    EXPECT_EQ(got[1], "P1\r") << "pieces of " << piece;
  }
}

TEST(EmulatorListing, EscapesWhatIsNotPrintable) {
  const struct {
    std::string bytes;
    const char* listed;
  } cases[] = {
      {"T1,'AAAAAAAA'\r", "T1,'AAAAAAAA'\\r"},  // printable runs stay whole
      {"\\\\\\\\\\", "\\\\\\\\\\\\\\\\\\\\"},
      {"a\tb\n", "a\\tb\\n"},
      {"\x01\x01\x01\x01", "\\x01\\x01\\x01\\x01"},
      {"\x01\x01\x01\x01\x01", "\\x01*5"},
      {"\x1B\x1B\x1B\x1B\x1B\x1Bt\x1B", "\\x1B*6t\\x1B"},
      {"\x7F\xFF", "\\x7F\\xFF"},
      {Zeros(255), "\\x00*255"},
  };
  for (const auto& c : cases) EXPECT_EQ(printer_sim::Escape(c.bytes), c.listed) << c.listed;
}

}  // namespace
