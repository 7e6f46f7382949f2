// Printer settings: exact bytes, bounds, the repeat rule of the caches, short writes, reconnects,
// the pending-status stop, and the code table that the character set hands to the text path.
#include "printer/setting_commands.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <string>

#include "encoding/convert.h"
#include "fixtures/fake_printer.h"
#include "kvrsdk.h"
#include "platform/charset.h"
#include "platform/seams.h"
#include "printer/context.h"
#include "printer/text_data.h"

using testing_support::FakePrinter;
using testing_support::Hex;
using testing_support::PrinterScript;

namespace {

// The export as the ABI carries it: each flag is one byte, whatever its value.
using RawSetConfig = std::int32_t (*)(std::int32_t, std::int32_t, std::int32_t, std::uint8_t, std::int32_t,
                                      std::uint8_t);

// Drives the printer settings over a TCP fake and compares every byte received since connecting
// with a running record. Each setting call checks for a pending status, compares its arguments
// with the remembered ones, sends a command if they differ, and remembers them once the whole
// command is out; the character set is sent even when repeated. Tests therefore depend on the
// order of their calls: what one step leaves remembered decides whether the next one sends. Paper,
// margin and character set commands are padded with zero bytes to a fixed block, so the text given
// here must not be longer than the size.
std::string Block(const std::string& text, std::size_t size) { return text + std::string(size - text.size(), '\0'); }
// Builds the string byte by byte, so that a 0 in the middle of a command is kept; a plain string
// literal would end there.
std::string Bytes(std::initializer_list<int> b) {
  std::string s;
  for (int v : b) s += static_cast<char>(v);
  return s;
}

// Caps sends to `cap` bytes while armed; `sends` limits how many sends are capped (-1: all).
struct SendCap {
  std::size_t cap = 1;
  int sends = -1;
  // The hook gets its SendCap back through the user pointer. A count of -1 is neither 0 nor above
  // 0, so it is not counted down and each send is capped; a count of 1 caps one send, drops to 0
  // and lets the later ones pass.
  static plat::test::Fault Hook(plat::test::Op op, std::size_t, void* user) {
    auto* self = static_cast<SendCap*>(user);
    if (op != plat::test::Op::kSend || self->sends == 0) return plat::test::kPass;
    if (self->sends > 0) --self->sends;
    return plat::test::Short(self->cap);
  }
};

class Settings : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::test::SetVirtualClock(true);
    Connect();
  }
  // The hook goes first: it would still cap sends while disconnecting, and its user pointer may
  // refer to a SendCap local to the test body, which no longer exists here.
  void TearDown() override {
    plat::test::SetFaultHook(nullptr, nullptr);
    DisconnectPrinter();
    plat::test::SetVirtualClock(false);
  }
  // Drops the handshake bytes and empties the record together, so that both start from nothing.
  // Reconnecting in the middle of a test has to go through here for the same reason.
  void Connect() {
    ASSERT_EQ(ConnectPrinter(fake_.Port().c_str(), 1000), 0);
    fake_.ClearReceived();
    sent_.clear();
  }
  // Follows the global at each call and needs a connection. After a reconnect it has to be called
  // again rather than reusing an earlier reference.
  KVRSDK& ctx() { return *DORODEZIVUZ; }
  // Checks a call's result and that exactly `bytes` reached the printer after the earlier ones.
  void Expect(std::int32_t result, std::int32_t wanted, const std::string& bytes, const std::string& note) {
    EXPECT_EQ(result, wanted) << note;
    // Added before waiting, because the wait counts all bytes since connecting, not those of this
    // call. Bytes that arrive late from an earlier step make this comparison fail as well.
    sent_ += bytes;
    if (bytes.empty())
      fake_.WaitForBytes(sent_.size() + 1, 30);  // give a stray byte the chance to show up
    else
      EXPECT_TRUE(fake_.WaitForBytes(sent_.size())) << note;
    const std::string got = fake_.Received();
    ASSERT_EQ(got, sent_) << note << "\n got:\n" << Hex(got) << "\n wanted:\n" << Hex(sent_);
  }

  // As a member, the fake is there before SetUp connects and is destroyed after TearDown has
  // disconnected.
  FakePrinter fake_{FakePrinter::Kind::kTcp};
  std::string sent_;
};

// Five commands, 24 bytes: speed (4), density (5), orientation (4), cutter (7) and back feed (4).
// Speed and density both begin with SS, but speed is one raw byte and density two digits. Later
// tests cut this string after the 4 speed bytes.
const std::string kConfigBytes = Bytes({0x53, 0x53, 0x03, 0x0D}) + "SS07\r" + Bytes({0x53, 0x4F, 0x42, 0x0D}) +
                                 Bytes({0x43, 0x55, 0x54, 0x79, 0x2C, 0x02, 0x0D}) + Bytes({0x53, 0x46, 0x00, 0x0D});

TEST_F(Settings, ConfigAfterConnectSendsAllFiveThenRepeatIsSilent) {
  Expect(SetConfigOfPrinter(3, 7, 'B', true, 2, false), 0, kConfigBytes, "first call after connecting");
  Expect(SetConfigOfPrinter(3, 7, 'B', true, 2, false), 0, "", "same call again");
}

// The steps form one sequence on one connection, so moving or removing one can change what a later
// one must send. A new value is compared as given, but speed, density and orientation are
// remembered in the form sent. Speed 9 sends 5 and leaves 5 remembered; 9 again differs from 5 and
// is sent again, while 5 is silent. In the same way 'b' goes out as T and leaves T behind, yet 'B'
// + 256 sends T once more.
TEST_F(Settings, BoundsAndRepeatRule) {
  KVRSDK& c = ctx();
  // Cutter, back feed and paper remember the arguments themselves. A cutter count of 300 is 0x12C
  // and sends its low byte 0x2C; -1 and 255 both send 0xFF but differ as 32-bit values, so the
  // second goes out too. The short form depends on the full count being 0, which is why 256 still
  // sends a comma and a 0 byte. Media 7 and 0 both print as G, yet changing from one to the other
  // sends the paper command again.
  const struct {
    std::function<std::int32_t()> call;
    std::string expected;
    const char* note;
  } steps[] = {
      {[&] { return cSetSpeed(c, -1); }, Bytes({'S', 'S', 0, '\r'}), "speed -1 becomes 0"},
      {[&] { return cSetSpeed(c, 9); }, Bytes({'S', 'S', 5, '\r'}), "speed 9 becomes 5"},
      {[&] { return cSetSpeed(c, 9); }, Bytes({'S', 'S', 5, '\r'}), "speed 9 again: compared unbounded, sent"},
      {[&] { return cSetSpeed(c, 5); }, "", "speed 5 equals the 5 remembered"},
      {[&] { return cSetSpeed(c, INT_MIN); }, Bytes({'S', 'S', 0, '\r'}), "speed INT_MIN"},
      {[&] { return cSetDensity(c, -5); }, "SS00\r", "density below 0"},
      {[&] { return cSetDensity(c, 25); }, "SS20\r", "density above 20"},
      {[&] { return cSetDensity(c, 20); }, "", "density 20 remembered"},
      {[&] { return cSetDensity(c, 9); }, "SS09\r", "leading zero below 10"},
      {[&] { return cSetDensity(c, INT_MAX); }, "SS20\r", "density INT_MAX"},
      {[&] { return cSetOrientation(c, 't'); }, "SOT\r", "lower-case t becomes T"},
      {[&] { return cSetOrientation(c, 'T'); }, "", "T remembered"},
      {[&] { return cSetOrientation(c, 'B'); }, "SOB\r", "B as it is"},
      {[&] { return cSetOrientation(c, 'b'); }, "SOT\r", "lower-case b is not B"},
      {[&] { return cSetOrientation(c, 'B' + 256); }, "SOT\r", "only the exact code 0x42 is B"},
      {[&] { return cSetCutter(c, 1, 0); }, "CUTy\r", "count 0: short form"},
      {[&] { return cSetCutter(c, 1, 300); }, Bytes({'C', 'U', 'T', 'y', ',', 0x2C, '\r'}), "count 300: low byte"},
      {[&] { return cSetCutter(c, 1, 256); }, Bytes({'C', 'U', 'T', 'y', ',', 0x00, '\r'}), "count 256 sends 0x00"},
      {[&] { return cSetCutter(c, 1, -1); }, Bytes({'C', 'U', 'T', 'y', ',', 0xFF, '\r'}), "count -1 sends 0xFF"},
      {[&] { return cSetCutter(c, 1, -1); }, "", "cutter repeated"},
      {[&] { return cSetCutter(c, 1, 255); }, Bytes({'C', 'U', 'T', 'y', ',', 0xFF, '\r'}),
       "all 32 bits of the count are compared"},
      {[&] { return cSetCutter(c, 2, 255); }, Bytes({'C', 'U', 'T', 'n', ',', 0xFF, '\r'}), "byte 2 is not true"},
      {[&] { return cSetCutter(c, 2, 255); }, "", "the byte itself is remembered"},
      {[&] { return cSetCutter(c, 0, 255); }, Bytes({'C', 'U', 'T', 'n', ',', 0xFF, '\r'}), "0 differs from 2"},
      {[&] { return cSetBackFeed(c, 1); }, Bytes({'S', 'F', 1, '\r'}), "back feed on"},
      {[&] { return cSetBackFeed(c, 2); }, Bytes({'S', 'F', 0, '\r'}), "byte 2 is not true"},
      {[&] { return cSetBackFeed(c, 2); }, "", "back feed repeated"},
      {[&] { return cSetBackFeed(c, 0); }, Bytes({'S', 'F', 0, '\r'}), "0 differs from 2"},
      {[&] { return cSetPaper(c, 100, 200, 1, 3, 4); }, Block("SL200,4,C,3\rSW100\r", 64), "media 1 is C"},
      {[&] { return cSetPaper(c, 100, 200, 1, 3, 4); }, "", "paper repeated"},
      {[&] { return cSetPaper(c, 100, 200, 2, 3, 4); }, Block("SL200,4,B,3\rSW100\r", 64), "media 2 is B"},
      {[&] { return cSetPaper(c, 100, 200, 7, 3, 4); }, Block("SL200,4,G,3\rSW100\r", 64), "media 7 is G"},
      {[&] { return cSetPaper(c, 100, 200, 7, 3, 4); }, "", "media 7 remembered unmapped"},
      {[&] { return cSetPaper(c, 100, 200, 0, 3, 4); }, Block("SL200,4,G,3\rSW100\r", 64), "0 differs from 7"},
      {[&] { return cSetPaper(c, 101, 200, 0, 3, 4); }, Block("SL200,4,G,3\rSW101\r", 64), "first value differs"},
      {[&] { return cSetPaper(c, 101, 200, 0, 3, 5); }, Block("SL200,5,G,3\rSW101\r", 64), "fifth value differs"},
      {[&] { return cSetPaper(c, INT_MIN, INT_MIN, 1, INT_MIN, INT_MIN); },
       Block("SL-2147483648,-2147483648,C,-2147483648\rSW-2147483648\r", 64), "widest paper text fits"},
      {[&] { return cSetMargin(c, 10, 20); }, Block("SM10,20\r", 24), "margin"},
      {[&] { return cSetMargin(c, 10, 20); }, "", "margin repeated"},
      {[&] { return cSetMargin(c, 10, -20); }, Block("SM10,-20\r", 24), "second value differs"},
      {[&] { return cSetMargin(c, INT_MIN, 12345678); }, Block("SM-2147483648,12345678\r", 24),
       "23 characters: the last that fit the block"},
      {[&] { return cSetMargin(c, INT_MIN, 123456789); }, std::string("SM-2147483648,123456789\r") + '\0',
       "24 characters: whole, one zero after"},
      {[&] { return cSetMargin(c, INT_MIN, INT_MIN); }, std::string("SM-2147483648,-2147483648\r") + '\0',
       "widest margin text: whole, one zero after"},
      {[&] { return cSetCharacterSet(c, 16, 300); }, Block("CS0,0\r", 24), "out-of-range pair becomes 0,0"},
      {[&] { return cSetCharacterSet(c, 16, 300); }, Block("CS0,0\r", 24), "always sent"},
      {[&] { return cSetCharacterSet(c, 15, 255); }, Block("CS15,255\r", 24), "upper bounds kept"},
      {[&] { return cSetCharacterSet(c, -1, -1); }, Block("CS0,0\r", 24), "below the bounds"},
  };
  // The longest paper text is 40 + 14 = 54 characters and fits its 64-byte block. A margin text
  // can outgrow its 24 bytes: with INT_MIN and eight digits it has 2 + 11 + 1 + 8 + 1 = 23
  // characters and gets one zero as padding. With nine digits it has 24 and is sent as 25 bytes,
  // and with INT_MIN twice it has 26 and is sent as 27.
  for (const auto& step : steps) Expect(step.call(), 0, step.expected, step.note);
}

TEST_F(Settings, CharacterSetStoresTheValuesAsSent) {
  const struct {
    std::int32_t charSet, id, keptSet, keptId;
  } rows[] = {{16, 300, 0, 0}, {15, 255, 15, 255}, {3, 19, 3, 19}, {-1, 256, 0, 0}};
  for (const auto& row : rows) {
    // The stored id later selects the text conversion, so it has to be the one the printer was
    // told: 16,300 is sent as 0,0 and must be kept as 0,0.
    ASSERT_EQ(SetCharacterSet(row.charSet, row.id), 0);
    EXPECT_EQ(ctx().m_nCharSet, row.keptSet) << row.charSet << "," << row.id;
    EXPECT_EQ(ctx().m_nCodePageId, row.keptId) << row.charSet << "," << row.id;
  }
}

TEST_F(Settings, OnlyTheByteOneTurnsCutterAndBackFeedOn) {
  // Calling through a bool parameter would turn 2 or 255 into 1 before the call; the uint8_t
  // signature lets the raw byte through. The step through void (*)() avoids GCC's warning about
  // casting between unlike function types.
  auto raw = reinterpret_cast<RawSetConfig>(reinterpret_cast<void (*)()>(&SetConfigOfPrinter));
  Expect(raw(3, 7, 'B', 2, 5, 2), 0,
         Bytes({'S', 'S', 3, '\r'}) + "SS07\rSOB\r" + Bytes({'C', 'U', 'T', 'n', ',', 5, '\r', 'S', 'F', 0, '\r'}),
         "byte 2 for both flags");
  // Speed, density and orientation are unchanged from the call above, so just the two flag
  // commands go out.
  Expect(raw(3, 7, 'B', 1, 5, 1), 0, Bytes({'C', 'U', 'T', 'y', ',', 5, '\r', 'S', 'F', 1, '\r'}),
         "byte 1 for both flags");
  Expect(raw(3, 7, 'B', 255, 5, 255), 0, Bytes({'C', 'U', 'T', 'n', ',', 5, '\r', 'S', 'F', 0, '\r'}),
         "byte 255 for both flags");
}

// Each row uses two different values of one setting. For speed, 3 goes out whole, 4 is cut to its
// first byte S and fails, 3 is then silent, and 4 goes out whole. Had the failed 4 been
// remembered, the second 3 would have been sent.
TEST_F(Settings, ShortWriteLeavesTheCacheAsItWas) {
  KVRSDK& c = ctx();
  const struct {
    std::function<std::int32_t()> before, after;
    std::string beforeBytes, afterBytes;
    const char* note;
  } rows[] = {
      {[&] { return cSetSpeed(c, 3); }, [&] { return cSetSpeed(c, 4); }, Bytes({'S', 'S', 3, '\r'}),
       Bytes({'S', 'S', 4, '\r'}), "speed"},
      {[&] { return cSetDensity(c, 3); }, [&] { return cSetDensity(c, 4); }, "SS03\r", "SS04\r", "density"},
      {[&] { return cSetOrientation(c, 'B'); }, [&] { return cSetOrientation(c, 'T'); }, "SOB\r", "SOT\r",
       "orientation"},
      {[&] { return cSetCutter(c, 1, 0); }, [&] { return cSetCutter(c, 1, 2); }, "CUTy\r",
       Bytes({'C', 'U', 'T', 'y', ',', 2, '\r'}), "cutter"},
      {[&] { return cSetBackFeed(c, 1); }, [&] { return cSetBackFeed(c, 0); }, Bytes({'S', 'F', 1, '\r'}),
       Bytes({'S', 'F', 0, '\r'}), "back feed"},
      {[&] { return cSetPaper(c, 1, 2, 1, 4, 5); }, [&] { return cSetPaper(c, 1, 2, 2, 4, 5); },
       Block("SL2,5,C,4\rSW1\r", 64), Block("SL2,5,B,4\rSW1\r", 64), "paper"},
      {[&] { return cSetMargin(c, 1, 2); }, [&] { return cSetMargin(c, 1, 3); }, Block("SM1,2\r", 24),
       Block("SM1,3\r", 24), "margin"},
  };
  SendCap cap;
  for (const auto& row : rows) {
    const std::string note = row.note;
    Expect(row.before(), 0, row.beforeBytes, note + ": first value");
    plat::test::SetFaultHook(&SendCap::Hook, &cap);
    Expect(row.after(), KVR_E_WRITE, row.afterBytes.substr(0, 1), note + ": short write");
    // The cap must be off before the repeat, or a command sent by mistake would be cut short too.
    plat::test::SetFaultHook(nullptr, nullptr);
    Expect(row.before(), 0, "", note + ": the first value is still the remembered one");
    Expect(row.after(), 0, row.afterBytes, note + ": the failed value goes out again, whole");
  }

  // The character set is sent even when repeated, so silence can't show what is remembered; the
  // stored fields are checked instead.
  ASSERT_EQ(cSetCharacterSet(c, 2, 19), 0);
  // This call did not go through Expect, so its 24 bytes are added by hand; otherwise the next
  // comparison would find them unexpected.
  sent_ += Block("CS2,19\r", 24);
  plat::test::SetFaultHook(&SendCap::Hook, &cap);
  Expect(cSetCharacterSet(c, 5, 24), KVR_E_WRITE, "C", "character set: short write");
  EXPECT_EQ(c.m_nCharSet, 2);
  EXPECT_EQ(c.m_nCodePageId, 19);
}

TEST_F(Settings, ConfigReportsAnEarlierFailureAndStillTriesTheRest) {
  // Caps one send to one byte: the speed command, which goes first.
  SendCap firstOnly{1, 1};
  plat::test::SetFaultHook(&SendCap::Hook, &firstOnly);
  // The bytes are the lone S of the speed command and then the 20 bytes of the other four. The
  // result stays KVR_E_WRITE although the later sends succeed.
  Expect(SetConfigOfPrinter(3, 7, 'B', true, 2, false), KVR_E_WRITE, kConfigBytes.substr(0, 1) + kConfigBytes.substr(4),
         "speed falls short; the other four go out");
  plat::test::SetFaultHook(nullptr, nullptr);
  // Four settings were remembered in the failed call, so the repeat is down to the 4 speed bytes.
  Expect(SetConfigOfPrinter(3, 7, 'B', true, 2, false), 0, kConfigBytes.substr(0, 4), "only the speed is sent again");
}

TEST_F(Settings, CachesAreEmptyAfterReconnecting) {
  Expect(SetConfigOfPrinter(3, 7, 'B', true, 2, false), 0, kConfigBytes, "first connection");
  Expect(SetPaper(100, 200, 1, 3, 4), 0, Block("SL200,4,C,3\rSW100\r", 64), "paper");
  Expect(SetMargin(10, 20), 0, Block("SM10,20\r", 24), "margin");
  Expect(SetCharacterSet(1, 19), 0, Block("CS1,19\r", 24), "character set");
  DisconnectPrinter();
  // The same values are used again below, so their bytes can appear only if nothing was carried
  // over from the first connection.
  Connect();
  EXPECT_FALSE(ctx().m_nCharSet.has_value());
  EXPECT_EQ(ctx().m_nCodePageId, 0) << "the printer's answer at connecting";
  Expect(SetConfigOfPrinter(3, 7, 'B', true, 2, false), 0, kConfigBytes, "sent again after reconnecting");
  Expect(SetPaper(100, 200, 1, 3, 4), 0, Block("SL200,4,C,3\rSW100\r", 64), "paper again");
  Expect(SetMargin(10, 20), 0, Block("SM10,20\r", 24), "margin again");
}

// After a reset or an initialisation the printer is at its defaults: every setting goes out
// again, while the code table chosen for the text stays. A raw reset through PrintDirect, or a
// reset that did not go out whole, changes nothing.
TEST_F(Settings, ResetAndInitializeEmptyTheCaches) {
  const std::string paper = Block("SL200,4,C,3\rSW100\r", 64);
  const std::string margin = Block("SM10,20\r", 24);
  // The text passed in is just a switch: empty means that all three calls must be silent, anything
  // else that all three commands must go out whole.
  auto sendAll = [&](const std::string& bytes, const std::string& note) {
    Expect(SetConfigOfPrinter(3, 7, 'B', true, 2, false), 0, bytes.empty() ? "" : kConfigBytes, note + ": config");
    Expect(SetPaper(100, 200, 1, 3, 4), 0, bytes.empty() ? "" : paper, note + ": paper");
    Expect(SetMargin(10, 20), 0, bytes.empty() ? "" : margin, note + ": margin");
  };
  // Kept out of sendAll because it is sent at each call and would break the silent checks.
  Expect(SetCharacterSet(1, 19), 0, Block("CS1,19\r", 24), "the Arabic table");
  sendAll("all", "first time");
  const struct {
    std::function<std::int32_t()> reset;
    std::string bytes;
    const char* note;
  } resets[] = {
      {[] { return ResetPrinter(); }, "~JR\r\n", "reset"},
      {[] { return InitializePrinter(); }, "@\r", "initialise"},
  };
  // Each round needs full caches at its start. The first gets them from the call above, the second
  // from the last step of the first round.
  for (const auto& r : resets) {
    SendCap cap;
    plat::test::SetFaultHook(&SendCap::Hook, &cap);
    Expect(r.reset(), KVR_E_WRITE, r.bytes.substr(0, 1), std::string(r.note) + ": short write");
    plat::test::SetFaultHook(nullptr, nullptr);
    sendAll("", std::string(r.note) + " fell short: still remembered");
    Expect(PrintDirect(r.bytes.c_str()), 0, r.bytes, std::string(r.note) + " through PrintDirect");
    sendAll("", std::string(r.note) + " sent raw: still remembered");
    Expect(r.reset(), 0, r.bytes, r.note);
    sendAll("all", std::string(r.note) + ": every setting goes out again");
  }
  // Checked after both resets: the text conversion still uses table 19, although the settings were
  // forgotten.
  EXPECT_EQ(ctx().m_nCodePageId, 19);
  ASSERT_EQ(PrintDeviceFont(1, 2, 3, 1, 1, 0, 0, u"\u0628\u0627"), 0);
  // The record does not yet hold the text command from the line above, so its bytes are expected
  // here together with those of Prints.
  Expect(Prints(1, 1), 0, std::string("T1,2,3,1,1,0,0,N,N,'") + "\xA8\xC8 \n'\rP1,1\r",
         "the text is still shaped for the Arabic table");
}

TEST_F(Settings, PendingStatusStopsEveryBuilderAndTheCachesStay) {
  KVRSDK& c = ctx();
  Expect(SetConfigOfPrinter(3, 7, 'B', true, 2, false), 0, kConfigBytes, "settle the caches");
  Expect(SetPaper(1, 2, 1, 4, 5), 0, Block("SL2,5,C,4\rSW1\r", 64), "paper");
  Expect(SetMargin(1, 2), 0, Block("SM1,2\r", 24), "margin");
  Expect(SetCharacterSet(1, 19), 0, Block("CS1,19\r", 24), "character set");

  PrinterScript busy;
  busy.defaultStatus = 0x10;
  fake_.SetScript(busy);
  // Set by hand to put the connection into the pending state. The builders then ask the printer
  // with ^cu, and the script above answers 0x10 each time.
  c.m_nStatus = 0x10;
  // SetConfigOfPrinter runs five builders and each asks for itself, hence five queries. The first
  // row repeats the remembered values and still gets 0x10, so the status is looked at before the
  // cache.
  const struct {
    std::function<std::int32_t()> call;
    int queries;
    const char* note;
  } rows[] = {
      {[] { return SetConfigOfPrinter(3, 7, 'B', true, 2, false); }, 5, "unchanged settings still report"},
      {[] { return SetConfigOfPrinter(4, 8, 'T', false, 0, true); }, 5, "changed settings"},
      {[] { return SetPaper(9, 9, 9, 9, 9); }, 1, "paper"},
      {[] { return SetMargin(9, 9); }, 1, "margin"},
      {[] { return SetCharacterSet(0, 24); }, 1, "character set"},
  };
  for (const auto& row : rows) {
    std::string queries;
    for (int i = 0; i < row.queries; ++i) queries += "^cu\r";
    Expect(row.call(), 0x10, queries, row.note);
  }
  // The refused call asked for 0 and 24; neither was stored.
  EXPECT_EQ(c.m_nCharSet, 1);
  EXPECT_EQ(c.m_nCodePageId, 19);

  // The printer now answers that it is ready. The first builder asks once and clears the pending
  // state, so the other four, and the paper and margin calls after them, send no query.
  fake_.SetScript(PrinterScript{});
  Expect(SetConfigOfPrinter(3, 7, 'B', true, 2, false), 0, "^cu\r", "ready again: the old values are still cached");
  Expect(SetPaper(1, 2, 1, 4, 5), 0, "", "paper still cached");
  Expect(SetMargin(1, 2), 0, "", "margin still cached");
}

TEST_F(Settings, CharacterSetChoosesTheTextConversion) {
  // Two Arabic letters followed by A, a space and 1: five characters, which is the length passed
  // to ConvertText below.
  const char16_t text[] = u"\u0627\u0644A 1";
  // ConvertText allocates the output, which is released here with delete[]; if it leaves the
  // pointer null, the result is an empty string.
  const auto viaConvertText = [&](int codepage) {
    char* out = nullptr;
    const int n = ConvertText(text, 5, &out, codepage, '?');
    std::string s = out == nullptr ? std::string() : std::string(out, static_cast<std::size_t>(n));
    delete[] out;
    return s;
  };
  // A length of -1 makes the conversion include the terminating zero in its count, so one is taken
  // off. A failed conversion returns 0 and gives an empty string.
  const auto viaAnsi = [&] {
    char out[64] = {};
    const int n =
        plat::WideCharToMultiByte(plat::CP_ACP, plat::WC_COMPOSITECHECK, text, -1, out, sizeof out, nullptr, nullptr);
    return std::string(out, n > 0 ? static_cast<std::size_t>(n - 1) : 0);
  };
  const struct {
    std::int32_t id;
    std::string expected;
    const char* note;
  } rows[] = {
      {19, viaConvertText(864), "Arabic table: code 864"},
      {24, viaConvertText(27), "Farsi table: code 27"},
      {20, viaAnsi(), "any other table: the ANSI code page"},
  };
  // If an expected text equalled the ANSI one, the loop below would pass even with the wrong
  // conversion chosen.
  ASSERT_NE(rows[0].expected, rows[2].expected) << "the text must tell the Arabic path from the ANSI one";
  ASSERT_NE(rows[1].expected, rows[2].expected) << "the text must tell the Farsi path from the ANSI one";
  for (const auto& row : rows) {
    ASSERT_EQ(SetCharacterSet(0, row.id), 0) << row.note;
    EXPECT_EQ(ctx().m_nCodePageId, row.id) << row.note;
    std::int32_t count = -1;
    char* data = MakePrintData(ctx(), text, &count);
    const std::string got(data, static_cast<std::size_t>(count));
    // The data is copied into a string first, then given back with the count that MakePrintData
    // reported.
    ReleasePrintData(data, count);
    EXPECT_EQ(got, row.expected) << row.note << "\n" << Hex(got) << "\n wanted:\n" << Hex(row.expected);
  }
}

// Runs without the fixture, so nothing connects here. It relies on earlier tests in the same
// process having disconnected, as the fixture's TearDown does.
TEST(SettingExports, NeedAConnection) {
  EXPECT_EQ(SetConfigOfPrinter(1, 1, 'T', true, 0, true), KVR_E_NOT_CONNECTED);
  EXPECT_EQ(SetPaper(1, 2, 3, 4, 5), KVR_E_NOT_CONNECTED);
  EXPECT_EQ(SetMargin(1, 2), KVR_E_NOT_CONNECTED);
  EXPECT_EQ(SetCharacterSet(1, 2), KVR_E_NOT_CONNECTED);
}

}  // namespace
