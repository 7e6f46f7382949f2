#include "support/module_path.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/files.h"
#include "platform/seams.h"

namespace {

std::u16string S(const CTextW& t) { return std::u16string(t.GetBuffer(), static_cast<std::size_t>(t.GetLength())); }

// Holds a substitute module path for one scope. The destructor passes null to the seam, so a row
// cannot leak its path into RealExecutable.
struct ModulePathOverride {
  explicit ModulePathOverride(const char16_t* path) { plat::test::SetModuleFileName(path); }
  ~ModulePathOverride() { plat::test::SetModuleFileName(nullptr); }
};

TEST(ModulePath, DerivedNames) {
  struct Row {
    const char16_t* exe;
    const char16_t* name;           // GetModulePath(false)
    const char16_t* title;          // GetModuleTitle
    const char16_t* fullTitle;      // GetModuleFileTitle(true, false)
    const char16_t* fileTitleKeep;  // GetModuleFileTitle(false, true)
    const char16_t* directory;      // GetModuleDirectory
    const char* note;
  } rows[] = {
      {u"\\Windows\\app.exe", u"app.exe", u"app", u"\\Windows\\app", u"app.exe", u"\\Windows", "usual"},
      {u"\\opt\\dir.d\\app", u"app", u"app", u"\\opt\\dir", u"app", u"\\opt\\dir.d", "only dot in a directory"},
      {u"\\a\\b.tar.gz", u"b.tar.gz", u"b.tar", u"\\a\\b.tar", u"b.tar.gz", u"\\a", "last dot only"},
      {u"app.exe", u"app.exe", u"app", u"app", u"app.exe", u"app.exe", "no backslash: whole text"},
      {u"\\app", u"app", u"app", u"\\app", u"app", u"", "in the root"},
      {u"", u"", u"", u"", u"", u"", "path not available"},
  };
  for (const Row& r : rows) {
    ModulePathOverride o(r.exe);
    EXPECT_EQ(S(GetModulePath(true)), r.exe) << r.note;
    EXPECT_EQ(S(GetModulePath(false)), r.name) << r.note;
    EXPECT_EQ(S(GetModuleTitle()), r.title) << r.note;
    EXPECT_EQ(S(GetModuleFileTitle(true, false)), r.fullTitle) << r.note;
    EXPECT_EQ(S(GetModuleFileTitle(false, true)), r.fileTitleKeep) << r.note;
    EXPECT_EQ(S(GetModuleDirectory()), r.directory) << r.note;
  }
  EXPECT_EQ(S(GetBaseDirectory()), u".");
}

TEST(ModulePath, RealExecutable) {
  // Tied to the name of the test binary: renaming the build target breaks this test.
  EXPECT_EQ(S(GetModuleTitle()), u"kvrsdk_support_tests");
  const std::u16string dir = S(GetModuleDirectory());
  ASSERT_FALSE(dir.empty());
  // Directory and name must join to the full path with one backslash, so the directory carries no
  // trailing one.
  EXPECT_EQ(S(GetModulePath(true)), dir + u"\\kvrsdk_support_tests");
}

}  // namespace
