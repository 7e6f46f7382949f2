/*
 * Checks the Windows-style file, stream and time functions against a real file system. The fixture
 * gives each of its tests a temporary directory; Put and Read go through the standard library, so
 * what the platform calls write or find is compared with an independent view. Paths reach the
 * platform calls through W as UTF-16 and may mix both kinds of separator. The module name override
 * at the end of the path tests is shared by the process, and its test removes it again.
 */
#include "platform/files.h"
#include "fixtures/temp_dir.h"
#include "platform/seams.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "platform/cruntime.h"
#include "platform/ctime.h"
#include "platform/utf.h"

using namespace plat;
namespace fs = std::filesystem;

namespace {

// A typed null lets the EXPECT and ASSERT macros compare two DiskFile pointers; it is also what a
// failed open returns.
constexpr DiskFile* kNoFile = nullptr;

class PlatformFiles : public ::testing::Test {
 protected:
  // Must stay above dir_: members are initialized in the order of declaration, and dir_ reads the
  // path from temp_.
  testing_support::TempDir temp_{"kvr-files"};
  const std::string dir_ = temp_.path();
  // Replaces a file that already exists. The temporary stream closes at the end of the statement,
  // so the bytes are in the file when Put returns.
  void Put(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ + "/" + name, std::ios::binary) << bytes;
  }
  // A missing file reads as an empty string, just like an empty one.
  std::string Read(const std::string& name) {
    std::ifstream in(dir_ + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::u16string W(const std::string& name) const { return Utf8ToUtf16((dir_ + "/" + name).c_str()); }
};

// The extension part is optional only when the mask ends in ".*": "abc.*" takes "abc", but "*.log"
// does not take "log". In "*a*b" against "xaxab" the second star first tries to take nothing,
// fails on x, and has to widen to "xa" before b matches.
TEST(MatchesFileMask, WildCards) {
  struct Row {
    const char16_t* mask;
    const char16_t* name;
    bool expected;
    const char* note;
  } rows[] = {
      {u"*.*", u"abc", true, "*.* takes names without a dot"},
      {u"*.*", u".", true, "dot entries"},
      {u"*.*", u"..", true, "dot entries"},
      {u"*.log", u"A.LOG", true, "ASCII case is ignored"},
      {u"*.log", u"a.log.bak", false, "mask must reach the end"},
      {u"*.log", u"log", false, "a dot in the mask before a real extension stays required"},
      {u"a?c", u"abc", true, "? takes one character"},
      {u"a?c", u"ac", false, "? takes exactly one"},
      {u"*a*b", u"xaxab", true, "backtracking over *"},
      {u"abc.*", u"abc", true, "trailing .* also takes no extension"},
      {u"a*.*", u"bcd", false, "prefix still required"},
      {u"\u00c4*", u"\u00e4x", false, "only ASCII letters fold"},
  };
  for (const Row& r : rows) EXPECT_EQ(MatchesFileMask(r.mask, r.name), r.expected) << r.note;
}

TEST_F(PlatformFiles, FindListsMatchingEntriesWithAttributes) {
  Put("a.log", "12345");
  Put("b.txt", "");
  Put(".hidden.log", "x");
  fs::create_directory(dir_ + "/sub.log");
  Put("ro.log", "r");
  // Takes away the write permission for everybody, which is reported as the read-only attribute.
  chmod((dir_ + "/ro.log").c_str(), 0444);

  WIN32_FIND_DATAW data{};
  const std::u16string pattern = W("*.log");
  HFIND h = FindFirstFileW(pattern.c_str(), &data);
  ASSERT_NE(h, INVALID_FIND_HANDLE);
  std::set<std::string> names;
  // FindFirstFileW has already filled data with the first match, so the body must run before
  // FindNextFileW overwrites it.
  do {
    const std::string name = Utf16ToUtf8(data.cFileName);
    names.insert(name);
    if (name == "a.log") {
      EXPECT_EQ(data.nFileSizeLow, 5u);
      EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_NORMAL);
    }
    if (name == "sub.log") {
      EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY);
    } else if (name == ".hidden.log") {
      EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_HIDDEN);
    } else if (name == "ro.log") {
      EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_READONLY);
    }
  } while (FindNextFileW(h, &data));
  EXPECT_TRUE(FindClose(h));
  // A set is compared because a directory lists its entries in no fixed order. b.txt must be
  // absent, while the hidden file and the directory count as matches.
  EXPECT_EQ(names, (std::set<std::string>{"a.log", ".hidden.log", "sub.log", "ro.log"}));
}

TEST_F(PlatformFiles, FindFailsWithoutMatchOrDirectory) {
  WIN32_FIND_DATAW data{};
  EXPECT_EQ(FindFirstFileW(W("*.none").c_str(), &data), INVALID_FIND_HANDLE);
  EXPECT_EQ(FindFirstFileW(W("missing\\*.*").c_str(), &data), INVALID_FIND_HANDLE);
  EXPECT_FALSE(FindNextFileW(INVALID_FIND_HANDLE, &data));
  EXPECT_FALSE(FindClose(INVALID_FIND_HANDLE));
}

TEST_F(PlatformFiles, FindTimesAreTheFileTimes) {
  Put("t.bin", "x");
  // The two times lie far apart, so swapped fields would be noticed.
  const timespec times[2] = {{1000000000, 0}, {1100000000, 0}};  // access, modification
  ASSERT_EQ(utimensat(AT_FDCWD, (dir_ + "/t.bin").c_str(), times, 0), 0);
  WIN32_FIND_DATAW data{};
  HFIND h = FindFirstFileW(W("t.bin").c_str(), &data);
  ASSERT_NE(h, INVALID_FIND_HANDLE);
  // The results were copied into data, so the handle can be closed before they are checked.
  FindClose(h);
  EXPECT_EQ(FileTimeToUnixSeconds(data.ftLastAccessTime), 1000000000);
  EXPECT_EQ(FileTimeToUnixSeconds(data.ftLastWriteTime), 1100000000);
}

TEST_F(PlatformFiles, AppendHandlesShareTheFile) {
  const std::u16string path = W("log.bin");
  DiskFile* a = OpenDiskFile(path.c_str(), FILE_APPEND_DATA, OPEN_ALWAYS);
  ASSERT_NE(a, kNoFile);
  DiskFile* b = OpenDiskFile(path.c_str(), FILE_APPEND_DATA, OPEN_ALWAYS);
  ASSERT_NE(b, kNoFile);
  DWORD written = 0;
  EXPECT_TRUE(WriteFile(a, "abc", 3, &written, nullptr));
  EXPECT_EQ(written, 3u);
  EXPECT_TRUE(WriteFile(b, "de", 2, &written, nullptr));
  // The file holds "abcde" by now. If this handle wrote at its own position 3 instead of at the
  // end, the result would be "abcfe".
  EXPECT_TRUE(WriteFile(a, "f", 1, &written, nullptr));
  // Starts at a value other than 0 to prove that the high half is written.
  DWORD high = 99;
  EXPECT_EQ(GetFileSize(a, &high), 6u);
  EXPECT_EQ(high, 0u);
  FILETIME created{}, written_at{};
  ASSERT_TRUE(GetFileTime(a, &created, nullptr, &written_at));
  const std::int64_t now = std::time(nullptr);
  EXPECT_LE(FileTimeToUnixSeconds(created), now);
  EXPECT_GE(FileTimeToUnixSeconds(created), now - 60);
  EXPECT_TRUE(CloseHandle(a));
  EXPECT_TRUE(CloseHandle(b));
  EXPECT_EQ(Read("log.bin"), "abcdef") << "both appends land at the end";
  EXPECT_FALSE(CloseHandle(kNoFile));
  EXPECT_EQ(GetFileSize(kNoFile, nullptr), INVALID_FILE_SIZE);
}

// The steps build on each other: the file is missing at first, then created with "old", then
// refused by CREATE_NEW because it exists, and finally emptied by CREATE_ALWAYS. Changing their
// order changes what each open should return.
TEST_F(PlatformFiles, CreationDispositions) {
  const std::u16string path = W("f");
  EXPECT_EQ(OpenDiskFile(path.c_str(), GENERIC_WRITE, OPEN_EXISTING), kNoFile);
  DiskFile* h = OpenDiskFile(path.c_str(), GENERIC_WRITE, CREATE_NEW);
  ASSERT_NE(h, kNoFile);
  WriteFile(h, "old", 3, nullptr, nullptr);
  CloseHandle(h);
  EXPECT_EQ(OpenDiskFile(path.c_str(), GENERIC_WRITE, CREATE_NEW), kNoFile);
  h = OpenDiskFile(path.c_str(), GENERIC_WRITE, CREATE_ALWAYS);
  ASSERT_NE(h, kNoFile);
  CloseHandle(h);
  EXPECT_EQ(Read("f"), "");
  fs::create_directory(dir_ + "/d");
  EXPECT_EQ(OpenDiskFile(W("d").c_str(), FILE_APPEND_DATA, OPEN_ALWAYS), kNoFile) << "a directory is not a file";
}

TEST_F(PlatformFiles, OnlyRegularFilesOpenAsDiskFiles) {
  const std::string fifo = dir_ + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // With a reader the open itself would not block: what is refused is writing into the pipe.
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  // The link itself leads to a character device, so following it must not make the target
  // acceptable.
  fs::create_symlink("/dev/null", dir_ + "/null");
  struct Row {
    const char* name;
    DWORD access, creation;
  } rows[] = {
      {"fifo", FILE_APPEND_DATA, OPEN_ALWAYS}, {"fifo", GENERIC_WRITE, CREATE_ALWAYS},
      {"fifo", GENERIC_READ, OPEN_EXISTING},   {"fifo", GENERIC_WRITE, TRUNCATE_EXISTING},
      {"null", FILE_APPEND_DATA, OPEN_ALWAYS}, {"null", GENERIC_WRITE, CREATE_ALWAYS},
  };
  for (const Row& r : rows) {
    DiskFile* h = OpenDiskFile(W(r.name).c_str(), r.access, r.creation);
    EXPECT_EQ(h, kNoFile) << r.name << " " << r.creation;
    // Reached only if an open was not refused. The byte then goes into the pipe, where the read
    // below would find it.
    if (h != kNoFile) {
      WriteFile(h, "x", 1, nullptr, nullptr);
      CloseHandle(h);
    }
  }
  char c;
  // 0 means end of file: the pipe is empty and no writer holds it open. A write end left open
  // would give -1 instead, since the reader does not block.
  EXPECT_EQ(read(reader, &c, 1), 0) << "nothing reached the FIFO";
  close(reader);
}

TEST_F(PlatformFiles, DirectoriesAndDeletion) {
  const std::u16string d = W("Log");
  EXPECT_TRUE(CreateDirectoryW(d.c_str(), nullptr));
  EXPECT_FALSE(CreateDirectoryW(d.c_str(), nullptr)) << "exists";
  // The parent "a" does not exist, and it is not created along the way.
  EXPECT_FALSE(CreateDirectoryW(W("a\\b").c_str(), nullptr)) << "one level only";
  EXPECT_FALSE(DeleteFileW(d.c_str())) << "a directory is not deleted";
  EXPECT_TRUE(fs::is_directory(dir_ + "/Log"));
  Put("Log/x", "1");
  EXPECT_TRUE(DeleteFileW(W("Log\\x").c_str())) << "backslashes are separators";
  EXPECT_FALSE(fs::exists(dir_ + "/Log/x"));
  EXPECT_FALSE(DeleteFileW(W("Log\\x").c_str()));
}

TEST(GetModuleFileNameW, ExecutableInBackslashForm) {
  WCHAR buf[1024];
  const DWORD n = GetModuleFileNameW(nullptr, buf, 1024);
  ASSERT_GT(n, 0u);
  const std::string path = Utf16ToUtf8(buf);
  // n counts UTF-16 units and path holds UTF-8 bytes; the two agree for an ASCII path.
  EXPECT_EQ(path.size(), n);
  EXPECT_EQ(path.find('/'), std::string::npos) << path;
  EXPECT_EQ(path.substr(path.rfind('\\') + 1), "kvrsdk_platform_tests");
  EXPECT_TRUE(fs::exists(HostPath(buf)));

  // Filled with x so that the check on small[0] proves the failing call stored an empty string.
  WCHAR small[4] = {u'x', u'x', u'x', u'x'};
  EXPECT_EQ(GetModuleFileNameW(nullptr, small, 4), 0u) << "never cut";
  EXPECT_EQ(small[0], 0);
}

TEST(GetModuleFileNameW, OverrideForTests) {
  WCHAR buf[8];
  test::SetModuleFileName(u"\\a\\b.exe");
  // The name has 8 characters and buf has room for 8, which leaves no place for the terminator.
  EXPECT_EQ(GetModuleFileNameW(nullptr, buf, 9 - 1), 0u) << "8 characters need 9";
  WCHAR fits[9];
  EXPECT_EQ(GetModuleFileNameW(nullptr, fits, 9), 8u);
  EXPECT_EQ(std::u16string(fits), u"\\a\\b.exe");
  test::SetModuleFileName(u"");
  EXPECT_EQ(GetModuleFileNameW(nullptr, fits, 9), 0u);
  // NULL removes the override, so later calls see the real path of the program again.
  test::SetModuleFileName(nullptr);
  WCHAR real[1024];
  EXPECT_GT(GetModuleFileNameW(nullptr, real, 1024), 0u) << "restored";
  EXPECT_EQ(GetModuleFileNameW(nullptr, buf, 0), 0u);
}

TEST_F(PlatformFiles, WideStreamIsUtf16LittleEndian) {
  const std::u16string path = W("w.txt");
  std::FILE* f = _wfopen(path.c_str(), u"wb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(plat::CrtFputws(u"A\u20ac\r\n", f), 1);
  EXPECT_EQ(plat::CrtFputws(u"", f), 1);
  EXPECT_EQ(plat::CrtFputws(nullptr, f), -1);
  std::fclose(f);
  // Four units make eight bytes, low byte first: U+20AC is stored as AC 20. The length is given
  // because the text contains zeros, and the line end is written as it stands.
  EXPECT_EQ(Read("w.txt"), std::string("A\0\xac\x20\r\0\n\0", 8));

  // Fifteen bytes are seven whole units and the single byte of "f", which is read back as a unit
  // with a zero high byte.
  Put("r.txt", std::string("a\0b\0\n\0c\0d\0e\0\n\0f", 15));  // ends in a lone byte
  f = _wfopen(W("r.txt").c_str(), u"rb");
  ASSERT_NE(f, nullptr);
  WCHAR buf[8];
  ASSERT_NE(plat::CrtFgetws(buf, 8, f), nullptr);
  EXPECT_EQ(std::u16string(buf), u"ab\n") << "line feed kept, line ends there";
  // A count of 3 leaves room for two units and the terminator. The rest of the line, "e" and the
  // line feed, stays for the next call.
  ASSERT_NE(plat::CrtFgetws(buf, 3, f), nullptr);
  EXPECT_EQ(std::u16string(buf), u"cd") << "count - 1 units";
  ASSERT_NE(plat::CrtFgetws(buf, 8, f), nullptr);
  EXPECT_EQ(std::u16string(buf), u"e\n");
  ASSERT_NE(plat::CrtFgetws(buf, 8, f), nullptr);
  EXPECT_EQ(std::u16string(buf), u"f") << "the lone last byte is not lost";
  EXPECT_EQ(plat::CrtFgetws(buf, 8, f), nullptr);
  EXPECT_EQ(plat::CrtFgetws(buf, 0, f), nullptr);
  std::fclose(f);
}

TEST(CTime, ConversionsAndArithmetic) {
  const FILETIME epoch{0xD53E8000u, 0x019DB1DEu};  // 1970-01-01 00:00:00 UTC
  EXPECT_EQ(CTime(epoch).GetTime(), 0);
  const FILETIME back = UnixToFileTime(1234567890, 500);
  EXPECT_EQ(CTime(back).GetTime(), 1234567890);

  SYSTEMTIME local{};
  GetLocalTime(&local);
  const CTime now = CTime::GetCurrentTime();
  // Goes from local time back to a point in time, so the time zone has to cancel out. The clock is
  // read twice, hence the tolerance of two seconds.
  const CTime fromLocal(local);
  EXPECT_LE((now - fromLocal).GetTotalSeconds() < 0 ? -(now - fromLocal).GetTotalSeconds()
                                                    : (now - fromLocal).GetTotalSeconds(),
            2);

  const CTime t(100000);
  // One day and two hours are 26 hours or 93600 seconds, which leaves 6400.
  EXPECT_EQ((t - CTimeSpan(1, 2, 0, 0)).GetTime(), 100000 - 26 * 3600);
  EXPECT_TRUE(t - CTimeSpan(0, 1, 0, 0) < t);
  EXPECT_TRUE(t >= CTime(100000));
  EXPECT_FALSE(t > CTime(100000));
}

}  // namespace
