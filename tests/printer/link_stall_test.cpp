// When a TCP write that gets nothing out gives up, from what the host's kernel reports between
// waits: timelines of the printer's acknowledgements, window and answers.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "printer/link_stall.h"

namespace {

constexpr std::uint32_t kLimit = 5000;
// Room smaller than this cannot take a full segment, so windows of 500 or 700 bytes hold the write
// up just as a closed one does.
constexpr std::uint32_t kSegment = 1448;

struct Look {
  std::uint32_t at;  // ms since the write found the socket full
  // A running total. A rise between two looks means the printer's side took bytes, as from 1000 to
  // 9000 in the timeline of a printer that reads.
  std::uint64_t acked;
  std::uint32_t window;
  std::uint32_t inFlight;
  std::uint32_t unanswered;
  std::uint32_t retransmits;
  // What the rule should answer at this look. The value in a timeline's first look is never
  // checked, because that look only starts the wait.
  bool keepWaiting;
};

// Whether the window is known comes in separately, since it depends on the kernel and holds for a
// whole timeline, not for one look.
plat::TcpSendState State(const Look& l, bool windowKnown) {
  plat::TcpSendState s;
  s.acked = l.acked;
  s.windowKnown = windowKnown;
  s.window = l.window;
  s.segment = kSegment;
  s.inFlight = l.inFlight;
  s.unansweredProbes = l.unanswered;
  s.retransmits = l.retransmits;
  return s;
}

struct Timeline {
  const char* note;
  bool windowKnown;
  std::vector<Look> looks;  // the first one starts the wait
};

// A printer that read after its window had closed: the first write's timeline ends with that.
const std::vector<Look> kShowsItReads = {
    {0, 1000, 0, 0, 0, 0, true},
    {1000, 1000, 0, 0, 0, 0, true},
    {2000, 9000, 8000, 0, 0, 0, true},
};

// Feeds one timeline to the rule: Begin with the first look, then one question per later look. The
// rule belongs to the caller, so a second timeline can be played on it and build on what the first
// one showed. The base shifts the times so that they keep moving forward.
void Play(TcpStallRule& rule, const Timeline& t, std::uint32_t base) {
  rule.Begin(base + t.looks[0].at, State(t.looks[0], t.windowKnown));
  for (std::size_t i = 1; i < t.looks.size(); ++i) {
    const Look& l = t.looks[i];
    EXPECT_EQ(rule.KeepWaiting(base + l.at, kLimit, State(l, t.windowKnown)), l.keepWaiting)
        << t.note << ", look at " << l.at << " ms";
  }
}

// In the third row the last bytes are acknowledged at 3000 ms, so the 5000 ms limit runs out at
// 8000 and not at 5000. That progress moves the limit but does not earn the longer wait, because
// nothing was taken after the window had closed.
TEST(TcpStallRule, PrinterThatHasNotShownItReadsIsGivenUpAtTheLimit) {
  const Timeline rows[] = {
      {"window closed from the start, probes answered",
       true,
       {{0, 1000, 0, 0, 0, 0, true}, {4999, 1000, 0, 0, 0, 0, true}, {5000, 1000, 0, 0, 0, 0, false}}},
      {"room the host's segments do not fit",
       true,
       {{0, 1000, 500, 0, 0, 0, true}, {4000, 1000, 500, 0, 0, 0, true}, {5250, 1000, 500, 0, 0, 0, false}}},
      {"took bytes, but never after its window had closed",
       true,
       {{0, 1000, 4000, 1, 0, 0, true},
        {3000, 5000, 0, 0, 0, 0, true},
        {7999, 5000, 0, 0, 0, 0, true},
        {8000, 5000, 0, 0, 0, 0, false}}},
  };
  for (const auto& row : rows) {
    TcpStallRule rule;
    Play(rule, row, 0);
  }
}

// A printer that has proved it reads gets 5000 ms plus a probe interval of up to 120000 ms, hence
// true at 124999 and false at 125000. That patience ends early when two probes go unanswered, when
// data is sent again, or when the window is open or unknown. A window that reopens at 10000 moves
// the end to 15000, and reopening at 14000 does not move it again.
TEST(TcpStallRule, PrinterThatReadsIsWaitedForWhileItsWindowHoldsTheWriteUp) {
  const Timeline rows[] = {
      {"window closed, probes answered: up to the longest probe interval past the limit",
       true,
       {{0, 9000, 0, 0, 0, 0, true},
        {5000, 9000, 0, 0, 1, 0, true},
        {60000, 9000, 0, 0, 0, 0, true},
        {124999, 9000, 0, 0, 0, 0, true},
        {125000, 9000, 0, 0, 0, 0, false}}},
      {"room the host's segments do not fit: the kernel sends at its next probe",
       true,
       {{0, 9000, 700, 0, 0, 0, true},
        {30000, 9000, 700, 0, 0, 0, true},
        {30100, 9700, 0, 1, 0, 0, true},
        {60000, 9700, 0, 0, 0, 0, true}}},
      {"each probe that finds room starts the limit afresh",
       true,
       {{0, 9000, 0, 0, 0, 0, true},
        {100000, 10000, 0, 0, 0, 0, true},
        {200000, 11000, 0, 0, 0, 0, true},
        {300000, 11000, 0, 0, 0, 0, true}}},
      {"room for a segment again: the limit starts afresh while the bytes are on their way",
       true,
       {{0, 9000, 0, 0, 0, 0, true},
        {30000, 9000, 16000, 3, 0, 0, true},
        {34999, 9000, 16000, 3, 0, 0, true},
        {35000, 9000, 16000, 3, 0, 0, false}}},
      {"room announced again and again but never filled holds the write only once",
       true,
       {{0, 9000, 0, 0, 0, 0, true},
        {10000, 9000, 16000, 3, 0, 0, true},
        {12000, 9000, 0, 0, 0, 0, true},
        {14000, 9000, 16000, 3, 0, 0, true},
        {15000, 9000, 16000, 3, 0, 0, false}}},
      {"stops answering its probes",
       true,
       {{0, 9000, 0, 0, 0, 0, true}, {5000, 9000, 0, 0, 1, 0, true}, {20000, 9000, 0, 0, 2, 0, false}}},
      {"data sent again: a broken connection, not a full window",
       true,
       {{0, 9000, 4000, 2, 0, 0, true}, {4000, 9000, 4000, 2, 0, 1, true}, {5000, 9000, 4000, 2, 0, 1, false}}},
      {"window open and nothing taken: not a window the kernel waits on",
       true,
       {{0, 9000, 60000, 3, 0, 0, true}, {5000, 9000, 60000, 3, 0, 0, false}}},
      {"a kernel that does not report the window",
       false,
       {{0, 9000, 0, 0, 0, 0, true}, {5000, 9000, 0, 0, 0, 0, false}}},
  };
  for (const auto& row : rows) {
    TcpStallRule rule;
    // The proof of reading has to survive the Begin of the next write, so it is played on the same
    // rule first. It ends at 2000 ms with 9000 bytes acknowledged, which is where the rows take
    // over at 10000.
    Play(rule, {"shows it reads", row.windowKnown, kShowsItReads}, 0);
    Play(rule, row, 10000);
  }
}

TEST(TcpStallRule, RoomInTheHostsOwnBufferStartsTheLimitAfreshButShowsNoReading) {
  TcpStallRule rule;
  // The same state serves for every look, so nothing but the call to Sent can change the outcome.
  const plat::TcpSendState closed = State({0, 1000, 0, 0, 0, 0, true}, true);
  rule.Begin(0, closed);
  EXPECT_TRUE(rule.KeepWaiting(4000, kLimit, closed));
  // Restarts the limit at 4000, which moves its end to 9000. Had it also counted as reading, the
  // closed window with answered probes would keep the write waiting far beyond that.
  rule.Sent(4000);
  EXPECT_TRUE(rule.KeepWaiting(8999, kLimit, closed));
  EXPECT_FALSE(rule.KeepWaiting(9000, kLimit, closed)) << "sending into the host's buffer is not the printer reading";
}

}  // namespace
