#include "support/trace.h"
#include "fixtures/temp_dir.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "fixtures/fake_printer.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/seams.h"
#include "platform/utf.h"

namespace fs = std::filesystem;

namespace {

// Goes through c_str() and so ends at the first zero unit, while the CTextW overload passes its
// length along.
std::string U8(const std::u16string& s) { return plat::Utf16ToUtf8(s.c_str()); }
std::string U8(const CTextW& t) { return plat::Utf16ToUtf8(t.GetBuffer(), static_cast<std::size_t>(t.GetLength())); }

// Each test runs in a fresh current directory and leaves no logger behind.
class TraceTest : public ::testing::Test {
 protected:
  // A logger left from an earlier test would bring its channels, directory and limits along.
  void SetUp() override { ASSERT_EQ(g_pTraceLog, nullptr); }
  void TearDown() override {
    // The switch is global and outlives the test; reset here, it is restored even after a failed
    // ASSERT.
    plat::test::HideBirthTimes(false);
    delete g_pTraceLog;
    g_pTraceLog = nullptr;
  }

  // A file that cannot be opened reads as an empty string.
  static std::string Bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The file as UTF-16 little-endian text.
  static std::u16string Text(const fs::path& p) {
    const std::string b = Bytes(p);
    EXPECT_EQ(b.size() % 2, 0u) << p;
    std::u16string t;
    // Low byte first: 0x28 0x00 becomes "(". The casts to unsigned char keep bytes from 0x80 up
    // from being sign-extended into the high half. An odd last byte is left out after the check
    // above has failed the test.
    for (std::size_t i = 0; i + 1 < b.size(); i += 2)
      t += static_cast<char16_t>(static_cast<unsigned char>(b[i]) | static_cast<unsigned char>(b[i + 1]) << 8);
    return t;
  }
  // The error_code form makes a missing directory an empty set instead of an exception, which the
  // "nothing written" checks rely on. Names of subdirectories are included.
  static std::set<std::string> Files(const std::string& d) {
    std::set<std::string> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(d, ec)) out.insert(e.path().filename().string());
    return out;
  }
  // The one file in d; fails the test otherwise.
  static fs::path OnlyFile(const std::string& d) {
    const auto files = Files(d);
    EXPECT_EQ(files.size(), 1u) << d;
    // The empty path spares a dereference of end(). With several files the first by name is
    // returned, and the test has already failed.
    return files.empty() ? fs::path() : fs::path(d) / *files.begin();
  }
  // Gives "_MMDD_hhmm": 5 March, 09:07 becomes "_0305_0907". The minute may turn during a test, so
  // callers take one stamp before and one after the write and accept either.
  static std::string Stamp() {
    plat::SYSTEMTIME st{};
    plat::GetLocalTime(&st);
    char s[32];
    std::snprintf(s, sizeof s, "_%02d%02d_%02d%02d", st.wMonth, st.wDay, st.wHour, st.wMinute);
    return s;
  }
  // Null both without a logger and for an unknown id. The channel belongs to the logger, so look
  // it up again after a TraceExit instead of keeping the pointer.
  static CTraceChannel* Channel(int id) {
    CTraceChannel* c = nullptr;
    if (g_pTraceLog == nullptr || !g_pTraceLog->m_mapChannels.Lookup(id, c)) return nullptr;
    return c;
  }
  // "(hh:mm:ss.mmm) " at the start of a line.
  static bool IsStamp(const std::string& l) {
    // "d" stands for any digit and every other character for itself; ranges are not checked. The
    // shape is 15 characters long, which is where the substr(15) in the tests comes from.
    const std::string shape = "(dd:dd:dd.ddd) ";
    if (l.size() < shape.size()) return false;
    for (std::size_t i = 0; i < shape.size(); ++i) {
      const bool ok = shape[i] == 'd' ? (l[i] >= '0' && l[i] <= '9') : l[i] == shape[i];
      if (!ok) return false;
    }
    return true;
  }
  // Lines of a trace text, split after each "\r\n".
  static std::vector<std::u16string> Lines(const std::u16string& t) {
    // Each line keeps its "\r\n", so comparisons cover the line ends too. A rest without one
    // becomes the last line: "a\r\nb" gives "a\r\n" and "b".
    std::vector<std::u16string> out;
    std::size_t start = 0;
    for (std::size_t at; (at = t.find(u"\r\n", start)) != std::u16string::npos; start = at + 2)
      out.push_back(t.substr(start, at + 2 - start));
    if (start < t.size()) out.push_back(t.substr(start));
    return out;
  }

  // Has to stay ahead of dir_, which is initialised from it: members are set up in the order of
  // declaration.
  testing_support::InTempDir temp_{"kvr-trace"};
  const std::string dir_ = temp_.path();
};

// Writing without a channel may create the logger object, but must neither settle its directory
// nor touch the disk.
TEST_F(TraceTest, NothingIsWrittenWithoutAChannel) {
  Trace(u"f", 1, u"dropped %d", 1);
  EXPECT_NE(g_pTraceLog, nullptr) << "the logger exists after the first Trace";
  EXPECT_TRUE(g_pTraceLog->m_strLogDir.IsEmpty());
  TraceDebug(u"f", 2, u"nothing %d", 2);
  TraceDebug2(1, u"x");
  TraceDebug3();
  DataLogWrite("ab", 2);
  EXPECT_TRUE(Files(".").empty()) << "no directory, no file";

  // Level 0 has to be tried without a logger, otherwise the null check below would see the one
  // made by Trace.
  delete g_pTraceLog;
  g_pTraceLog = nullptr;
  TraceInit(0, false);
  EXPECT_EQ(g_pTraceLog, nullptr) << "level 0 creates nothing";
  EXPECT_TRUE(Files(".").empty());
}

// With the check asked for and the file present, the level becomes the smaller of level + 1 and 2:
// 0 gives 1, 1 gives 2, 2 stays 2.
TEST_F(TraceTest, SwitchFileRaisesTheLevel) {
  struct Row {
    int level;
    bool file, check;
    int expected;  // 0: no channel
    const char* note;
  } rows[] = {
      {0, true, true, 1, "trace.txt opens a level-0 channel at 1"},
      {1, true, true, 2, "raised by one"},
      {2, true, true, 2, "limited to 2"},
      {0, true, false, 0, "the file counts only when asked to"},
      {1, false, true, 1, "no file, no change"},
  };
  for (const Row& r : rows) {
    // The unnamed stream creates an empty file and closes it at once; its existence alone is the
    // switch.
    if (r.file) std::ofstream("trace.txt");
    TraceInit(r.level, CTextW(u"app"), CTextW(u"Log"), r.check);
    CTraceChannel* c = Channel(kTraceDefaultChannel);
    if (r.expected == 0) {
      EXPECT_EQ(c, nullptr) << r.note;
    } else {
      ASSERT_NE(c, nullptr) << r.note;
      EXPECT_EQ(c->m_nLevel, r.expected) << r.note;
    }
    TraceExit();
    EXPECT_EQ(g_pTraceLog, nullptr) << r.note << ": TraceExit releases the logger";
    // Keeps the switch from reaching the next row. Where the row made no file, this does nothing.
    fs::remove("trace.txt");
  }
}

TEST_F(TraceTest, LinesOnALevelOneAndALevelTwoChannel) {
  TraceInit(1, CTextW(u"one"), CTextW(u"Log"), false);
  // The empty directory does not matter here, because the first TraceInit has already settled on
  // "Log" for the whole logger.
  TraceInit(7, 2, CTextW(u"two"), CTextW(), false);
  // An id before the format picks the channel; without one, a line goes to the default channel.
  // Both channels get the same three calls, and only the level 2 one may keep the detail line.
  for (int id : {kTraceDefaultChannel, 7}) {
    Trace(u"CArabic::ConvertUni2Codepage", 179, id, u"normal %d %s", 5, u"x");
    TraceDetail(u"F", 2, id, u"detail");
    TraceError(u"F", 3, id, u"error");
  }
  struct Row {
    const char* prefix;
    std::vector<std::string> lines;  // after the time stamp
  } rows[] = {
      {"one_", {"CArabic::ConvertUni2Codepage(179) normal 5 x\r\n", "F(3) <ERROR> error\r\n"}},
      {"two_", {"CArabic::ConvertUni2Codepage(179) normal 5 x\r\n", "F(2) detail\r\n", "F(3) <ERROR> error\r\n"}},
  };
  ASSERT_EQ(Files("Log").size(), 2u);
  for (const auto& r : rows) {
    fs::path file;
    for (const auto& n : Files("Log"))
      if (n.rfind(r.prefix, 0) == 0) file = fs::path("Log") / n;
    ASSERT_FALSE(file.empty()) << r.prefix;
    const std::string bytes = Bytes(file);
    ASSERT_GE(bytes.size(), 2u);
    // A line opens with the stamp's "(", so a byte-order mark or swapped bytes would show in the
    // first two bytes.
    EXPECT_EQ(bytes.substr(0, 2), std::string("(\0", 2)) << "little-endian, no byte-order mark";
    const auto lines = Lines(Text(file));
    ASSERT_EQ(lines.size(), r.lines.size()) << r.prefix;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const std::string l = U8(lines[i]);
      ASSERT_TRUE(IsStamp(l)) << l;
      EXPECT_EQ(l.substr(15), r.lines[i]) << r.prefix << i;
    }
  }
}

TEST_F(TraceTest, FileNameAndReuse) {
  const std::string before = Stamp();
  // The closing backslash is dropped, and the file lands in plain "Log".
  TraceInit(1, CTextW(u"app"), CTextW(u"Log\\"), false);
  Trace(u"f", 1, u"a");
  Trace(u"f", 2, u"b");
  const std::string after = Stamp();
  const auto files = Files("Log");
  ASSERT_EQ(files.size(), 1u) << "later lines go to the same file";
  const std::string name = *files.begin();
  EXPECT_TRUE(name == "app" + before + ".log" || name == "app" + after + ".log") << name;
  EXPECT_EQ(U8(Channel(kTraceDefaultChannel)->m_strFileName), name);
  EXPECT_EQ(Lines(Text(fs::path("Log") / name)).size(), 2u);
}

TEST_F(TraceTest, ChannelNames) {
  struct Row {
    const char16_t* name;
    const char* expected;
  } rows[] = {{u"app.exe", "app"}, {u"APP.EXE", "APP.EXE"}, {u".exe", ".exe"}, {u"a.b.exe", "a.b"}, {u"x", "x"}};
  int id = 1;
  for (const auto& r : rows) {
    TraceInit(id, 1, CTextW(r.name), CTextW(), false);
    ASSERT_NE(Channel(id), nullptr);
    EXPECT_EQ(U8(Channel(id)->m_strName), r.expected);
    ++id;
  }
  TraceInit(1, 2, CTextW(u"other"), CTextW(), false);
  EXPECT_EQ(Channel(1)->m_nLevel, 1) << "a second TraceInit for the id changes nothing";
  EXPECT_EQ(U8(Channel(1)->m_strName), "app");
  // Removes channel 1 alone; 2 to 5 remain and keep the logger alive.
  TraceExit(1);
  EXPECT_NE(g_pTraceLog, nullptr) << "channels left: the logger stays";
  EXPECT_EQ(Channel(1), nullptr);
  // RemoveChannel reports whether the id was there: 1 is already gone, 2 is not.
  EXPECT_FALSE(g_pTraceLog->RemoveChannel(1));
  EXPECT_TRUE(g_pTraceLog->RemoveChannel(2));
}

TEST_F(TraceTest, DefaultNameIsTheProgramTitle) {
  TraceInit(1, false);
  ASSERT_NE(Channel(kTraceDefaultChannel), nullptr);
  // This is the name of the test program itself, so renaming the program means changing this
  // string.
  EXPECT_EQ(U8(Channel(kTraceDefaultChannel)->m_strName), "kvrsdk_support_tests");
  EXPECT_EQ(U8(g_pTraceLog->m_strLogDir), ".\\Log");
}

TEST_F(TraceTest, LogDirectoryIsFixedOnce) {
  struct Row {
    const char16_t* first;
    const char* stored;
  } rows[] = {{u"C:\\logs\\", "C:\\logs"}, {u"logs", "logs"}, {u"", ".\\Log"}, {u"a\\\\", "a\\"}};
  for (const auto& r : rows) {
    SetTraceDirectory(CTextW(r.first));
    SetTraceDirectory(CTextW(u"ignored"));
    TraceInit(1, CTextW(u"n"), CTextW(u"also ignored"), false);
    EXPECT_EQ(U8(g_pTraceLog->m_strLogDir), r.stored);
    // Also discards the stored directory along with the logger, so the next row can set its own.
    TraceExit();
    EXPECT_EQ(g_pTraceLog, nullptr);
  }
}

// Two ways to exceed the limit: a long argument behind "%s", and a format that is itself too long.
TEST_F(TraceTest, LongMessagesAreCutNotDropped) {
  TraceInit(1, CTextW(u"app"), CTextW(u"Log"), false);
  const std::u16string big(3000, u'x');
  Trace(u"f", 1, u"%s", big.c_str());
  Trace(u"f", 2, big.c_str());  // longer than the message buffer: cut there, still written
  Trace(u"f", 3, u"short");
  const std::u16string text = Text(OnlyFile("Log"));
  // Two lines of exactly 1024 characters without their line ends, then the short line.
  ASSERT_EQ(text.size(), 2048u + 27) << U8(text.substr(2048));
  for (std::size_t at : {0u, 1024u}) {
    EXPECT_EQ(text[at], u'(');
    // Starts at 14, the stamp's closing space. Stamp and "f(1) " take 15 + 5 = 20 characters,
    // which leaves 1024 - 20 = 1004 for the text.
    EXPECT_EQ(U8(text.substr(at + 14, 6)), " f(" + std::to_string(at / 1024 + 1) + ") ");
    EXPECT_EQ(text.substr(at + 20, 1004), std::u16string(1004, u'x'));
  }
  EXPECT_EQ(U8(text.substr(2048 + 15)), "f(3) short\r\n");
}

// A format with %n and a null format each lose their line, while a null function name merely
// prints as nothing. As the whole file is compared, a trace of the first two lines would fail the
// test.
TEST_F(TraceTest, BadFormatDropsTheLine) {
  TraceInit(1, CTextW(u"app"), CTextW(u"Log"), false);
  Trace(u"f", 1, u"%n");
  Trace(u"f", 2, nullptr);
  Trace(nullptr, 3, u"ok");
  EXPECT_EQ(U8(Text(OnlyFile("Log"))).substr(15), "(3) ok\r\n");
}

TEST_F(TraceTest, SizeAndAgeReplaceTheFile) {
  constexpr std::uint64_t MiB = 1048576;
  struct Row {
    std::uint64_t oldSize;
    int maxSizeMB, maxAgeHours;
    bool replaced;
    const char* note;
  } rows[] = {
      {3 * MiB - 1, 3, 1, false, "just below 3 MiB"},
      {3 * MiB, 3, 1, true, "3 MiB reached"},
      {3 * MiB, -1, 1, false, "a negative size limit never bites"},
      {0, 0, 1, true, "size limit 0"},
      {10, 3, -1, true, "too old (created after now minus the age)"},
      {4096 * MiB, 3, 1, true, "4 GiB: the low 32 bits alone are 0"},
      {4097 * MiB, 4096, 1, true, "a limit of 4096 MiB still bites past 4 GiB"},
      {4096 * MiB - 1, 4096, 1, false, "just below 4096 MiB"},
      {4097 * MiB, 5000, 1, false, "below a limit past 4 GiB"},
  };
  for (const auto& r : rows) {
    fs::remove_all("Log");
    fs::create_directory("Log");
    { std::ofstream old("Log/app_0101_0000.log", std::ios::binary); }
    // Sparse: the zeros take no disk space.
    fs::resize_file("Log/app_0101_0000.log", r.oldSize);
    TraceInit(1, CTextW(u"app"), CTextW(u"Log"), false);
    SetTraceLimits(r.maxAgeHours, r.maxSizeMB);
    Channel(kTraceDefaultChannel)->m_strFileName = u"app_0101_0000.log";
    const std::string before = Stamp();
    Trace(u"f", 1, u"line");
    const std::string after = Stamp();
    const std::string now = U8(Channel(kTraceDefaultChannel)->m_strFileName);
    if (r.replaced) {
      ASSERT_NE(now, "app_0101_0000.log") << r.note;
      EXPECT_TRUE(now == "app" + before + ".log" || now == "app" + after + ".log") << r.note << ": " << now;
      EXPECT_EQ(fs::file_size("Log/app_0101_0000.log"), r.oldSize) << r.note;
      EXPECT_EQ(U8(Text(fs::path("Log") / now)).substr(15), "f(1) line\r\n") << r.note;
      // The replacement is not tested again; a second replacement in this minute reuses it.
      Trace(u"f", 2, u"again");
      EXPECT_EQ(U8(Channel(kTraceDefaultChannel)->m_strFileName), now) << r.note;
    } else {
      EXPECT_EQ(now, "app_0101_0000.log") << r.note;
      EXPECT_EQ(fs::file_size("Log/app_0101_0000.log"), r.oldSize + 2 * 26) << r.note;
    }
    TraceExit();
  }
}

// Where the file system keeps no birth time, every line moves the file's modification time; the
// age must not move with it.
TEST_F(TraceTest, WithoutBirthTimesAFileAgesFromWhenTheLoggerFirstOpenedIt) {
  plat::test::HideBirthTimes(true);
  fs::create_directory("Log");
  std::ofstream("Log/app_0101_0000.log") << "";
  // Two hours lies between the limits used below: under 3 hours the file stays, under 1 hour it
  // has to go.
  const std::time_t old = std::time(nullptr) - 2 * 3600;
  const timespec twoHoursAgo[2] = {{old, 0}, {old, 0}};  // access, modification
  ASSERT_EQ(utimensat(AT_FDCWD, "Log/app_0101_0000.log", twoHoursAgo, 0), 0);
  TraceInit(1, CTextW(u"app"), CTextW(u"Log"), false);
  SetTraceLimits(3, 3);  // hours, MiB
  Channel(kTraceDefaultChannel)->m_strFileName = u"app_0101_0000.log";
  Trace(u"f", 1, u"young enough");
  EXPECT_EQ(U8(Channel(kTraceDefaultChannel)->m_strFileName), "app_0101_0000.log");
  EXPECT_GE(fs::last_write_time("Log/app_0101_0000.log"), fs::file_time_type::clock::now() - std::chrono::minutes(1))
      << "the line moved the modification time";
  // The first line has just set the modification time to now. An age taken from it again would be
  // seconds, and the file would wrongly stay.
  SetTraceLimits(1, 3);
  Trace(u"f", 2, u"too old now");
  EXPECT_NE(U8(Channel(kTraceDefaultChannel)->m_strFileName), "app_0101_0000.log")
      << "two hours old when first opened, whatever its last line";
  EXPECT_EQ(Lines(Text("Log/app_0101_0000.log")).size(), 1u);
}

// The logger creates the last directory of the path but not its parent. The lost line is not kept
// for later, and the failure does not shut the channel: the next line tries again.
TEST_F(TraceTest, MissingParentDropsLinesUntilItExists) {
  TraceInit(1, CTextW(u"app"), CTextW(u"missing\\Log"), false);
  Trace(u"f", 1, u"lost");
  EXPECT_TRUE(Files(".").empty());
  fs::create_directory("missing");
  Trace(u"f", 2, u"kept");
  EXPECT_EQ(U8(Text(OnlyFile("missing/Log"))).substr(15), "f(2) kept\r\n");
}

TEST_F(TraceTest, DataChannels) {
  DataLogWrite(5, "x", 1);
  EXPECT_NE(g_pTraceLog, nullptr);
  EXPECT_TRUE(Files(".").empty()) << "no channel yet";

  // Data channels are stored under id + 10000, so data channel 5 and trace channel 5 do not meet.
  DataLogInit(5, CTextW(u"dump"), CTextW(u"Data"));
  ASSERT_NE(Channel(10005), nullptr);
  EXPECT_EQ(Channel(5), nullptr);
  // The id is taken, so neither the name nor the directory changes.
  DataLogInit(5, CTextW(u"other"), CTextW());
  EXPECT_EQ(U8(Channel(10005)->m_strName), "dump");
  const std::string before = Stamp();
  // The bytes go out as they are, with no stamp, conversion or line end, so the zero and the
  // "\r\n" must come back unchanged. The temporary string lives until the call returns.
  DataLogWrite(5, std::string("\0\x01\r\n", 4).data(), 4);
  DataLogWrite(5, "abc", 3);
  // A negative length and a null pointer write nothing; the seven bytes expected below are 4 + 3.
  DataLogWrite(5, "ignored", -1);
  DataLogWrite(5, nullptr, 4);
  const std::string after = Stamp();
  const fs::path file = OnlyFile("Data");
  EXPECT_TRUE(file.filename() == "dump" + before + ".bin" || file.filename() == "dump" + after + ".bin") << file;
  EXPECT_EQ(testing_support::Hex(Bytes(file)), testing_support::Hex(std::string("\0\x01\r\nabc", 7)));

  DataLogInit(CTextW(u"main"), CTextW());
  EXPECT_NE(Channel(11000), nullptr);
  DataLogExit(5);
  EXPECT_NE(g_pTraceLog, nullptr);
  // Removes the data channel that was opened without an id. It is the last one, so the logger goes
  // with it.
  DataLogExit();
  EXPECT_EQ(g_pTraceLog, nullptr);
}

// A fatal message needs no TraceInit: it makes its own "fatal_" file, in "Log" if no directory was
// chosen.
TEST_F(TraceTest, FatalWritesWithoutAChannel) {
  TraceFatal(u"Main", 9, u"boom %d", 1);
  const fs::path file = OnlyFile("Log");
  EXPECT_EQ(file.filename().string().rfind("fatal_", 0), 0u) << file;
  EXPECT_EQ(file.extension(), ".log");
  EXPECT_EQ(U8(Text(file)).substr(15), "Main(9) <ERROR> boom 1\r\n");

  // The directory is fixed for the life of a logger, so a new one is needed to try another.
  delete g_pTraceLog;
  g_pTraceLog = nullptr;
  SetTraceDirectory(CTextW(u"Elsewhere"));
  TraceFatal(u"Main", 10, u"second");
  EXPECT_EQ(Files("Elsewhere").size(), 1u) << "the directory already set is used";
}

TEST_F(TraceTest, DebugHex) {
  TraceInit(1, CTextW(u"app"), CTextW(u"Log"), false);
  const unsigned char bytes[] = {0x01, 0xAB, 0xFF};
  DebugHex(u"f", 1, bytes, 3, u"buf");
  DebugHex(u"f", 2, bytes, 3, u"");
  DebugHex(u"f", 3, bytes, 3, nullptr);
  DebugHex(u"f", 4, bytes, 1, u"100%s");
  DebugHex(u"f", 5, nullptr, 3, u"none");
  const auto lines = Lines(Text(OnlyFile("Log")));
  const std::vector<std::string> expected = {
      "f(1) DEBUGHEX : buf = 01 AB FF \r\n", "\r\n", "f(2) DEBUGHEX : 01 AB FF \r\n",   "\r\n",
      "f(3) DEBUGHEX : 01 AB FF \r\n",       "\r\n", "f(4) DEBUGHEX : 100%s = 01 \r\n", "\r\n",
      "f(5) DEBUGHEX : none = \r\n",         "\r\n",
  };
  ASSERT_EQ(lines.size(), expected.size());
  for (std::size_t i = 0; i < lines.size(); i += 2) {
    EXPECT_EQ(U8(lines[i]).substr(15), expected[i]) << i;
    EXPECT_EQ(U8(lines[i + 1]), expected[i + 1]) << "each dump is followed by an empty line";
  }
}

TEST_F(TraceTest, LimitSetters) {
  // Also creates the logger, which the next line dereferences.
  SetTraceLimits(9);
  EXPECT_EQ(g_pTraceLog->m_nMaxSizeMB, 9);
  SetTraceLimits(4, 5);  // age, then size
  EXPECT_EQ(g_pTraceLog->m_nMaxAgeHours, 4);
  EXPECT_EQ(g_pTraceLog->m_nMaxSizeMB, 5);
  // The age comes first with two arguments but last with three. The values differ so that swapped
  // ones would show.
  SetTraceLimits(2, 6, 8);  // days, size, age
  EXPECT_EQ(g_pTraceLog->m_nKeepDays, 2);
  EXPECT_EQ(g_pTraceLog->m_nMaxSizeMB, 6);
  EXPECT_EQ(g_pTraceLog->m_nMaxAgeHours, 8);
}

TEST_F(TraceTest, DeleteOldFiles) {
  fs::create_directory("Log");
  fs::create_directory("Log/old_dir");
  const std::time_t now = std::time(nullptr);
  struct Row {
    const char* name;
    int daysAgo;
    bool kept;
  } rows[] = {{"app_0101_0000.log", 8, false}, {"foreign.txt", 30, false}, {"recent.log", 6, true}, {"noext", 0, true}};
  for (const auto& r : rows) {
    const std::string p = std::string("Log/") + r.name;
    std::ofstream(p) << "x";
    // Only the access time, the first entry, is set back; the modification time is now. A file
    // that disappears was therefore judged by its last access.
    const timespec t[2] = {{now - r.daysAgo * 86400, 0}, {now, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, p.c_str(), t, 0), 0);
  }
  const timespec t[2] = {{now - 30 * 86400, 0}, {now, 0}};
  // As old as foreign.txt, yet it must stay: directories are not deleted.
  ASSERT_EQ(utimensat(AT_FDCWD, "Log/old_dir", t, 0), 0);
  // The empty name selects the default ".\Log", the directory filled above.
  CTraceLog::GetInstance()->SetLogDirectory(CTextW());
  g_pTraceLog->DeleteOldFiles();
  EXPECT_EQ(Files("Log"), (std::set<std::string>{"recent.log", "noext", "old_dir"}));
  EXPECT_TRUE(CTraceLog::IsDotName(CTextW(u"..")));
  // Only the special directory entries count; three dots are an ordinary name.
  EXPECT_FALSE(CTraceLog::IsDotName(CTextW(u"...")));
}

}  // namespace
