#include "support/file_finder.h"
#include "fixtures/temp_dir.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "platform/utf.h"

using plat::CString;
namespace fs = std::filesystem;

namespace {

std::string U8(const CString& s) { return plat::Utf16ToUtf8(s.GetString()); }

class FileFinderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The listing works on backslash patterns; the host directory is written that way too.
    for (char c : dir_) wdir_ += c == '/' ? u'\\' : static_cast<char16_t>(c);
  }
  // Has to be declared before dir_, which is initialised from its path.
  testing_support::TempDir temp_{"kvr-finder"};
  const std::string dir_ = temp_.path();
  void Put(const std::string& name, const std::string& bytes) {
    // The temporary stream closes at the end of the statement, so the file has its full length
    // when Put returns.
    std::ofstream(dir_ + "/" + name, std::ios::binary) << bytes;
  }
  std::u16string Pattern(const char16_t* mask) const { return wdir_ + u"\\" + mask; }
  std::u16string wdir_;
};

TEST(FileFinder, RootOfThePattern) {
  struct Row {
    const char16_t* pattern;
    const char* root;
    const char* note;
  } rows[] = {
      {u"\\Temp\\*.log", "\\Temp", "directory part"},  {u"\\*.*", "\\", "root directory"},
      {nullptr, "\\", "NULL lists the root"},          {u"*.log", "", "no directory"},
      {u"a/b\\c/*.log", "a/b\\c", "either separator"},
  };
  for (const Row& r : rows) {
    CFileFinder f;
    f.FindFile(r.pattern);
    EXPECT_EQ(U8(f.GetRoot()), r.root) << r.note;
  }
}

TEST(FileFinder, RootListingHasNoDoubledSeparator) {
  CFileFinder f;
  ASSERT_TRUE(f.FindFile(nullptr));
  bool more = true;
  bool sawEntry = false;
  while (more) {
    // The return value tells whether another entry follows, not whether this step worked. The
    // entry just loaded must be handled even when it is false, or the last one would be missed.
    more = f.FindNextFile();
    if (f.IsDots()) continue;
    const std::string path = U8(f.GetFilePath());
    // The root already is a separator, so a name such as tmp must give "\tmp" with a single one.
    EXPECT_EQ(path, "\\" + U8(f.GetFileName()));
    sawEntry = true;
  }
  EXPECT_TRUE(sawEntry);
}

TEST_F(FileFinderTest, OneMatchIsReportedAsTheLast) {
  Put("only.log", "123");
  Put("other.txt", "");
  CFileFinder f;
  const std::u16string pattern = Pattern(u"*.log");
  ASSERT_TRUE(f.FindFile(pattern.c_str()));
  EXPECT_FALSE(f.FindNextFile()) << "nothing follows the one entry";
  EXPECT_EQ(U8(f.GetFileName()), "only.log");
  EXPECT_EQ(U8(f.GetFilePath()), U8(CString(wdir_.c_str())) + "\\only.log");
  EXPECT_EQ(f.GetLength(), 3u);
  EXPECT_FALSE(f.IsDirectory());
  EXPECT_TRUE(f.IsNormal());
  EXPECT_FALSE(f.IsDots());

  EXPECT_FALSE(f.FindNextFile()) << "an exhausted listing stays exhausted";
  EXPECT_EQ(U8(f.GetFileName()), "only.log") << "and keeps its last entry";
}

TEST_F(FileFinderTest, WalkSeesEveryEntry) {
  Put("a.log", "");
  Put("b", "");
  fs::create_directory(dir_ + "/sub");
  CFileFinder f;
  const std::u16string pattern = Pattern(u"*.*");
  // The mask "*.*" also matches names without a dot, as on Windows, so "b" and "sub" are expected
  // too.
  bool more = f.FindFile(pattern.c_str());
  std::set<std::string> names, dots;
  while (more) {
    more = f.FindNextFile();
    (f.IsDots() ? dots : names).insert(U8(f.GetFileName()));
    if (U8(f.GetFileName()) == "sub") {
      EXPECT_TRUE(f.IsDirectory());
      // One shared attribute bit is enough: the directory matches directory-or-hidden, but not
      // hidden alone.
      EXPECT_TRUE(f.MatchesMask(plat::FILE_ATTRIBUTE_DIRECTORY | plat::FILE_ATTRIBUTE_HIDDEN));
      EXPECT_FALSE(f.MatchesMask(plat::FILE_ATTRIBUTE_HIDDEN));
    }
  }
  EXPECT_EQ(names, (std::set<std::string>{"a.log", "b", "sub"}));
  EXPECT_EQ(dots, (std::set<std::string>{".", ".."}));
}

// Covers three states without a current entry: never searched, searched but not yet stepped, and
// searched without a match. In each of them the getters must give zero, empty or false.
TEST_F(FileFinderTest, NothingIsCurrentBeforeTheFirstStep) {
  Put("a.log", "abc");
  CFileFinder fresh;
  CFileFinder started;
  const std::u16string pattern = Pattern(u"*.log");
  ASSERT_TRUE(started.FindFile(pattern.c_str()));
  CFileFinder failed;
  const std::u16string none = Pattern(u"*.none");
  EXPECT_FALSE(failed.FindFile(none.c_str()));
  EXPECT_FALSE(failed.FindNextFile());
  CFileFinder missingDir;
  EXPECT_FALSE(missingDir.FindFile(u"\\no\\such\\dir\\*.*"));

  for (const CFileFinder* f : {&fresh, &started, &failed}) {
    plat::FILETIME ft{};
    plat::CTime t;
    EXPECT_EQ(f->GetLength(), 0u);
    EXPECT_TRUE(f->GetFileName().IsEmpty());
    EXPECT_FALSE(f->GetCreationTime(&ft));
    EXPECT_FALSE(f->GetLastAccessTime(&ft));
    EXPECT_FALSE(f->GetLastWriteTime(&ft));
    EXPECT_FALSE(f->GetCreationTime(t));
    EXPECT_FALSE(f->GetLastAccessTime(t));
    EXPECT_FALSE(f->GetLastWriteTime(t));
    // With all bits set this would match an entry having any attribute, so false shows that there
    // is no entry.
    EXPECT_FALSE(f->MatchesMask(0xFFFFFFFFu));
    EXPECT_FALSE(f->IsDots());
    EXPECT_FALSE(f->IsNormal());
    EXPECT_FALSE(f->IsArchived());
  }
  // The root is known as soon as the search starts, while the file name is still empty.
  EXPECT_EQ(U8(started.GetFilePath()), U8(CString(wdir_.c_str())) + "\\") << "root and separator only";
}

TEST_F(FileFinderTest, TimesAndAttributes) {
  Put("t.log", "x");
  Put("ro.log", "x");
  // Mode 0444 takes away write permission, which the listing reports as the read-only attribute.
  chmod((dir_ + "/ro.log").c_str(), 0444);
  // utimensat takes the access time first and the modification time second. Two different values
  // reveal getters that mix them up.
  const timespec times[2] = {{1000000000, 0}, {1100000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, (dir_ + "/t.log").c_str(), times, 0), 0);
  CFileFinder f;
  const std::u16string pattern = Pattern(u"*.log");
  bool more = f.FindFile(pattern.c_str());
  int seen = 0;
  while (more) {
    more = f.FindNextFile();
    ++seen;
    if (U8(f.GetFileName()) == "t.log") {
      plat::CTime t;
      ASSERT_TRUE(f.GetLastAccessTime(t));
      EXPECT_EQ(t.GetTime(), 1000000000);
      ASSERT_TRUE(f.GetLastWriteTime(t));
      EXPECT_EQ(t.GetTime(), 1100000000);
      plat::FILETIME ft{};
      ASSERT_TRUE(f.GetLastWriteTime(&ft));
      // FILETIME counts 100 ns steps from 1601, so it is converted back to Unix seconds before
      // comparing.
      EXPECT_EQ(plat::FileTimeToUnixSeconds(ft), 1100000000);
      EXPECT_FALSE(f.GetLastWriteTime(static_cast<plat::FILETIME*>(nullptr)));
      EXPECT_TRUE(f.GetCreationTime(t));
      EXPECT_FALSE(f.IsReadOnly());
    } else {
      EXPECT_TRUE(f.IsReadOnly());
      EXPECT_FALSE(f.IsNormal()) << "normal means no other attribute";
      EXPECT_FALSE(f.IsArchived());
    }
  }
  // The checks above run only for entries that turn up; the count makes sure both files did.
  EXPECT_EQ(seen, 2);
}

TEST_F(FileFinderTest, NewListingForgetsTheOldEntry) {
  Put("a.log", "");
  CFileFinder f;
  const std::u16string pattern = Pattern(u"*.log");
  ASSERT_TRUE(f.FindFile(pattern.c_str()));
  f.FindNextFile();
  ASSERT_EQ(U8(f.GetFileName()), "a.log");
  // Restarts on the same object without a Close, and the old name must be gone before the first
  // step.
  ASSERT_TRUE(f.FindFile(pattern.c_str()));
  EXPECT_TRUE(f.GetFileName().IsEmpty());
  // The second listing still has its entry unread, so the false below comes from closing and not
  // from reaching the end.
  f.Close();
  EXPECT_FALSE(f.FindNextFile()) << "closed";
}

}  // namespace
