#include "support/file.h"
#include "fixtures/temp_dir.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Runs each test in a fresh current directory.
class FileTest : public ::testing::Test {
 protected:
  // The stream is a temporary, so it is closed at the end of the statement and the bytes are in
  // the file before the code under test opens it. An existing file is replaced.
  static void Put(const std::string& name, const std::string& bytes) { std::ofstream(name, std::ios::binary) << bytes; }
  static std::string Read(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Byte i is the digit i % 10, so a read from a slightly wrong offset gives different text:
  // offset 7 must start with '7'.
  static std::string Digits(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>('0' + i % 10);
    return s;
  }
  // Must stay ahead of dir_, whose initializer reads temp_.path(); members are initialized in
  // order of declaration.
  testing_support::InTempDir temp_{"kvr-file"};
  const std::string dir_ = temp_.path();
};

TEST_F(FileTest, FileExists) {
  EXPECT_FALSE(FileExists(u"trace.txt", true));
  EXPECT_FALSE(FileExists(u"trace.txt", false));
  fs::create_directory("sub");
  Put("sub/trace.txt", "");
  EXPECT_FALSE(FileExists(u"trace.txt", true)) << "relative looks only in the current directory";
  // A backslash in the name reaches a file created with a forward slash.
  EXPECT_TRUE(FileExists(u"sub\\trace.txt", false));
  Put("trace.txt", "");
  EXPECT_TRUE(FileExists(u"trace.txt", true));
  EXPECT_TRUE(FileExists(u"trace.txt", false));
  // The file was closed again: it can be removed and is gone.
  fs::remove("trace.txt");
  EXPECT_FALSE(FileExists(u"trace.txt", true));
}

TEST_F(FileTest, OnlyRegularFilesAreFiles) {
  Put("plain", "abc");
  fs::create_directory("dir");
  ASSERT_EQ(mkfifo("fifo", 0600), 0);
  fs::create_symlink("plain", "to_plain");
  fs::create_directory_symlink("dir", "to_dir");
  // A reader keeps the FIFO open, so that anything written into it would stay there.
  const int reader = open("fifo", O_RDONLY | O_NONBLOCK);
  // O_NONBLOCK lets a read-only open of a FIFO return at once; without it the call would wait for
  // a writer and hang the test.
  ASSERT_GE(reader, 0);
  struct Row {
    const char16_t* name;
    bool file;
    std::int64_t size;
    const char* note;
  } rows[] = {
      {u"plain", true, 3, "a regular file"},
      {u"to_plain", true, 3, "a link to one"},
      {u"dir", false, 0, "a directory"},
      {u"to_dir", false, 0, "a link to a directory"},
      {u"fifo", false, 0, "a FIFO, refused without waiting for a writer"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(FileExists(r.name, false), r.file) << r.note;
    EXPECT_EQ(ReadWholeFile(r.name, nullptr), r.size) << r.note;
    // The writes below would change "plain", which must still hold "abc" at the end.
    if (r.file) continue;
    CSimpleFile f;
    EXPECT_FALSE(f.Open(r.name, u"rb")) << r.note;
    EXPECT_EQ(f.GetSize(), 0) << r.note;
    EXPECT_EQ(WriteNewFile(r.name, "x", 1), 0) << r.note;
    EXPECT_EQ(AppendToFile(r.name, "x", 1), 0) << r.note;
  }
  char c;
  // End of file needs both an empty FIFO and no open writer: a stray byte would return 1, a writer
  // left open -1.
  EXPECT_EQ(read(reader, &c, 1), 0) << "nothing was written into the FIFO (no writer left, nothing buffered)";
  close(reader);
  EXPECT_EQ(Read("plain"), "abc");
}

TEST_F(FileTest, WholeFileAndPartReads) {
  const std::string fifty = Digits(50);
  Put("f50", fifty);
  Put("empty", "");
  char buf[128] = {};
  struct Row {
    std::int64_t offset, count, expected;
    const char* note;
  } rows[] = {
      {0, 50, 50, "whole"},         {10, 100, 40, "clipped to the size"},        {10, 5, 5, "inside"},
      {50, 10, 0, "at the end"},    {60, 10, 0, "beyond the end reads nothing"}, {-1, 10, 0, "negative offset"},
      {0, -5, 0, "negative count"},
  };
  for (const Row& r : rows) {
    std::fill(std::begin(buf), std::end(buf), '#');
    EXPECT_EQ(ReadFilePart(u"f50", buf, r.offset, r.count), r.expected) << r.note;
    if (r.expected > 0) {
      EXPECT_EQ(std::string(buf, static_cast<std::size_t>(r.expected)),
                fifty.substr(static_cast<std::size_t>(r.offset), static_cast<std::size_t>(r.expected)))
          << r.note;
    }
    EXPECT_EQ(buf[r.expected], '#') << r.note << ": nothing written past the bytes read";
  }
  EXPECT_EQ(ReadFilePart(u"f50", nullptr, 0, 10), 0) << "NULL buffer gives 0, not the count";
  EXPECT_EQ(ReadFilePart(u"missing", buf, 0, 10), 0);
  EXPECT_EQ(ReadFileHead(u"f50", buf, 7), 7);
  EXPECT_EQ(std::string(buf, 7), fifty.substr(0, 7));

  EXPECT_EQ(ReadWholeFile(u"f50", nullptr), 50) << "NULL buffer gives the size";
  EXPECT_EQ(ReadWholeFile(u"f50", buf), 50);
  EXPECT_EQ(ReadWholeFile(u"empty", buf), 0);
  EXPECT_EQ(ReadWholeFile(u"missing", nullptr), 0);

  CSimpleFile f(u"f50", u"rb");
  EXPECT_EQ(f.ReadAt(nullptr, 10, 100), 40) << "NULL buffer gives the clipped count";
}

TEST_F(FileTest, WriteNewAndAppend) {
  EXPECT_EQ(AppendToFile(u"a.bin", "abc", 3), 1) << "creates a missing file";
  EXPECT_EQ(AppendToFile(u"a.bin", "de", 2), 1);
  EXPECT_EQ(Read("a.bin"), "abcde");
  EXPECT_EQ(WriteNewFile(u"a.bin", "xy", 2), 1);
  EXPECT_EQ(Read("a.bin"), "xy") << "truncated first";
  EXPECT_EQ(WriteNewFile(u"a.bin", "xy", 0), 0) << "a count of 0 reports 0";
  EXPECT_TRUE(fs::exists("a.bin"));
  EXPECT_EQ(Read("a.bin"), "") << "and empties the file";
  EXPECT_EQ(WriteNewFile(u"nodir\\a.bin", "xy", 2), 0);
  EXPECT_EQ(AppendToFile(u"a.bin", nullptr, 2), 0) << "NULL data is never read";
}

TEST_F(FileTest, SimpleFileMembers) {
  Put("s", Digits(20));
  CSimpleFile f;
  // Before a successful Open the members report zero or false instead of failing hard.
  EXPECT_EQ(f.GetSize(), 0);
  EXPECT_EQ(f.Tell(), 0);
  EXPECT_EQ(f.Seek(3), 0);
  EXPECT_EQ(f.Write("x", 1), 0);
  EXPECT_FALSE(f.WriteString(u"x"));
  char16_t line[1024];
  EXPECT_FALSE(f.ReadLine(line));
  EXPECT_FALSE(f.Open(u"missing", u"rb"));

  ASSERT_TRUE(f.Open(u"s", u"a+"));
  EXPECT_EQ(f.GetSize(), 20);
  EXPECT_EQ(f.Tell(), 0);
  // Seek moves from the current position and returns the new one: 0 + 5 = 5, then 5 - 2 = 3.
  EXPECT_EQ(f.Seek(5), 5);
  EXPECT_EQ(f.Seek(-2), 3);
  // Success is reported as 1, not as the byte count. Append mode writes at the end whatever the
  // position, so the file grows from 20 to 25 bytes.
  EXPECT_EQ(f.Write("12345", 5), 1);
  EXPECT_EQ(f.Flush(), 0);
  EXPECT_EQ(f.GetSize(), 20) << "the size measured at opening";
  EXPECT_EQ(f.ReadAt(nullptr, 0, 100), 20) << "clipping uses that size";
  f.Close();
  EXPECT_EQ(Read("s").size(), 25u);

  CSimpleFile failed(u"missing", u"rb");
  EXPECT_EQ(failed.GetSize(), 0);
  EXPECT_EQ(failed.Tell(), 0);
}

TEST_F(FileTest, LinesAreUtf16) {
  {
    // The inner block destroys the writer before the file is read back; nothing else here flushes
    // or closes it.
    CSimpleFile w(u"lines.txt", u"w+");
    EXPECT_TRUE(w.WriteString(u"first\r\n"));
    std::u16string longLine(1500, u'\u0416');
    longLine += u'\n';
    EXPECT_TRUE(w.WriteString(longLine.c_str()));
    EXPECT_TRUE(w.WriteString(u"last"));
  }
  // Seven characters of two bytes each, low byte first, with no byte order mark ahead. The length
  // 14 is given because the literal contains zero bytes.
  EXPECT_EQ(Read("lines.txt").substr(0, 14), std::string("f\0i\0r\0s\0t\0\r\0\n\0", 14));

  CSimpleFile r(u"lines.txt", u"rb");
  char16_t buf[1024];
  ASSERT_TRUE(r.ReadLine(buf));
  EXPECT_EQ(std::u16string(buf), u"first\r\n");
  ASSERT_TRUE(r.ReadLine(buf));
  EXPECT_EQ(std::u16string(buf), std::u16string(1023, u'\u0416')) << "1023 characters at most";
  ASSERT_TRUE(r.ReadLine(buf));
  // 1500 letters and the newline make 1501 characters; 1023 went into the first read, leaving 477
  // letters and the newline.
  EXPECT_EQ(std::u16string(buf), std::u16string(477, u'\u0416') + u"\n") << "the rest of the line";
  ASSERT_TRUE(r.ReadLine(buf));
  // A last line without a newline still counts as a line; only the call after it returns false.
  EXPECT_EQ(std::u16string(buf), u"last");
  EXPECT_FALSE(r.ReadLine(buf));
}

}  // namespace
