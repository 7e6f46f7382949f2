// The programs in examples/ run as a customer runs them, against the emulator, which must receive
// exactly the label each one builds.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "emulator_process.h"

namespace {

using namespace emulator_process;

// What both programs send first: the handshake, then the media set-up.
const std::vector<std::string> kConnectAndMedia = {
    "\\x00*255",        "\\r\\n",   "^PI0",     "*MBR1,3",  // handshake, model and code-table queries
    "SS\\x03\\r",       "SS10\\r",  "SOT\\r",   "CUTn\\r",
    "SF\\x00\\r",                                // speed 3, density 10, top, no cutter or back feed
    "SL1248,0,G,24\\r", "SW832\\r", "\\x00*44",  // the paper, in its block of 64 bytes
};

std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Runs the program to its end (at most 60 s) and checks that every call succeeded.
void RunExample(const std::vector<std::string>& argv, const Emulator& emu, const std::vector<std::string>& env = {}) {
  const int status =
      WaitFor(Spawn(argv, emu.Path("example.out"), emu.Path("example.err"), env), std::chrono::seconds(60));
  const std::string said = ReadAll(emu.Path("example.out")) + ReadAll(emu.Path("example.err"));
  ASSERT_NE(status, -1) << argv[0] << " still running:\n" << said;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << argv[0] << ": status " << status << "\n" << said;
}

TEST(Examples, CProgramPrintsAWholeLabel) {
  Emulator emu(false);
  RunExample({KVRSDK_C_EXAMPLE, emu.TcpPortString(), emu.Path("demo-picture.bmp")}, emu);
  const std::vector<std::string> expected =
      Join(kConnectAndMedia, {
                                 // The picture goes out at once, ahead of the content collected for the same label.
                                 "LCR <raster 320x200, 7126 bytes, saved as " + emu.Path("picture-1.png") + ">",
                                 "BD10,10,820,1230,O\\r",
                                 "T40,40,3,1,1,0,0,N,N,'KVRSDK DEMO LABEL'\\r",
                                 "T40,90,3,1,1,0,0,N,N,'Caf\\xE9 au lait'\\r",
                                 "V40,140,K,30,30,0,B,N,N,0,L,0,'Vector text'\\r",
                                 "B140,220,1,2,6,80,1,0,'123456789012'\\r",
                                 "B2500,220,Q,1,Q,4,0,'https://example.invalid/label'\\r",
                                 "P1,1\\r",
                                 "^cu\\r",
                             });
  EXPECT_EQ(emu.WaitForListing(expected.size()), expected);
  EXPECT_EQ(ReadAll(emu.Path("picture-1.png")).compare(1, 3, "PNG"), 0);
}

TEST(Examples, PythonProgramPrintsALabel) {
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizer build's library needs its runtime loaded before python starts.
  GTEST_SKIP() << "an address-sanitized library cannot be loaded into python without preloading";
#endif
  Emulator emu(false);
  // The library converts text for the code page of the locale's language; C.UTF-8 gives 1252.
  RunExample({KVRSDK_PYTHON, KVRSDK_PYTHON_EXAMPLE, "--library", KVRSDK_SHARED_LIBRARY, emu.TcpPortString()}, emu,
             {"LC_ALL=C.UTF-8", "PYTHONDONTWRITEBYTECODE=1"});
  const std::vector<std::string> expected =
      Join(kConnectAndMedia, {
                                 "BD10,10,820,600,O\\r",
                                 "T40,40,3,1,1,0,0,N,N,'FROM PYTHON'\\r",
                                 "T40,90,3,1,1,0,0,N,N,'Cr\\xE8me br\\xFBl\\xE9e'\\r",
                                 "B140,160,1,2,6,80,1,0,'4006381333931'\\r",
                                 "B2500,160,Q,1,Q,4,0,'https://example.invalid/python'\\r",
                                 "P1,1\\r",
                                 "^cu\\r",
                             });
  EXPECT_EQ(emu.WaitForListing(expected.size()), expected);
}

}  // namespace
