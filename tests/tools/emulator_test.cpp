// The bundled emulator as a customer would meet it: a separate process on TCP or on a pty,
// driven through the library, listing what it received.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/temp_dir.h"
#include "kvrsdk.h"
#include "platform/seams.h"

// posix_spawn takes the environment explicitly; passing this one on gives the emulator the test's
// own.
extern char** environ;

namespace {

// Owns one emulator process and the directory for its listing, port file and pictures. If the port
// file does not appear within about two seconds (200 waits of 10 ms), endpoint() stays empty,
// which the tests check first.
class Emulator {
 public:
  explicit Emulator(bool pty) {
    std::vector<std::string> args = {KVRSDK_EMULATOR, "--listing", dir_ + "/listing.txt", "--port-file",
                                     dir_ + "/port", "--png-dir", dir_, "--code-table", "7"};
    if (pty) {
      args.insert(args.end(), {"--pty", "--link", dir_ + "/COM1"});
    } else {
      // Port 0 lets the system choose a free one; the number is read back from the port file.
      args.insert(args.end(), {"--port", "0"});
    }
    // Holds pointers into the strings of args, so args must not change from here on. The closing
    // null marks the end of the list.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    EXPECT_EQ(posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ), 0);
    for (int i = 0; i < 200 && !std::filesystem::exists(dir_ + "/port"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(dir_ + "/port");
    std::getline(in, endpoint_);
    // Lets the library find "COM1" as the link in dir_; the destructor puts "/dev" back.
    if (pty) plat::test::SetDeviceDirectory(dir_);
  }
  ~Emulator() {
    Stop();
    plat::test::SetDeviceDirectory("/dev");
  }
  void Stop() {
    // Makes a second Stop harmless. Without it, kill would get -1, which addresses every process
    // it may signal.
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }
  const std::string& endpoint() const { return endpoint_; }
  std::vector<std::string> Listing() {
    std::ifstream in(dir_ + "/listing.txt");
    std::vector<std::string> lines;
    // Leaves out the emulator's own "#" lines, which mark connections.
    for (std::string l; std::getline(in, l);)
      if (l.rfind("#", 0) != 0) lines.push_back(l);
    return lines;
  }

 private:
  // Must precede dir_, which is initialised from it.
  testing_support::TempDir temp_{"kvrsdk-emu"};
  const std::string dir_ = temp_.path();
  std::string endpoint_;
  pid_t pid_ = -1;
};

// Returns void because ASSERT_EQ needs that; a failed connection ends only this function.
void RunLabel(const std::u16string& port) {
  ASSERT_EQ(ConnectPrinter(port.c_str(), 1000), 0);
  EXPECT_EQ(PrintDirect("T20,20,3,1,1,0,0,N,N,'RAW'\r"), 0);
  EXPECT_EQ(Prints(1, 2), 0);
  EXPECT_EQ(CheckPrinterStatus(), 0);
  EXPECT_EQ(ClearBuffer(), 0);
  EXPECT_EQ(DisconnectPrinter(), 0);
}

const std::vector<std::string> kExpectedListing = {
    "\\x00*255", "\\r\\n", "^PI0", "*MBR1,3", "T20,20,3,1,1,0,0,N,N,'RAW'\\r", "P1,2\\r", "^cu\\r", "CB\\r",
};

// The emulator writes from its own process, so the lines may arrive after the calls have returned.
// On timeout the short list is returned, and the comparison shows what is absent.
std::vector<std::string> WaitForListing(Emulator& emu, std::size_t lines) {
  std::vector<std::string> got;
  for (int i = 0; i < 200; ++i) {
    got = emu.Listing();
    if (got.size() >= lines) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return got;
}

TEST(Emulator, ServesTheLibraryOverTcp) {
  Emulator emu(false);
  ASSERT_FALSE(emu.endpoint().empty());
  const std::string port = "NET127.0.0.1:" + emu.endpoint();
  RunLabel(std::u16string(port.begin(), port.end()));
  EXPECT_EQ(WaitForListing(emu, kExpectedListing.size()), kExpectedListing);
}

TEST(Emulator, ServesTheLibraryOverAPty) {
  Emulator emu(true);
  ASSERT_FALSE(emu.endpoint().empty());
  RunLabel(u"COM1:19200");
  EXPECT_EQ(WaitForListing(emu, kExpectedListing.size()), kExpectedListing);
}

}  // namespace
