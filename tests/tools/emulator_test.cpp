// The bundled emulator as a customer would meet it: a separate process on TCP or on a pty,
// driven through the library or a plain socket, listing what it received.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "emulator_process.h"
#include "fixtures/temp_dir.h"
#include "kvrsdk.h"

namespace {

namespace fs = std::filesystem;
using namespace emulator_process;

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

TEST(Emulator, ServesTheLibraryOverTcp) {
  Emulator emu(false);
  ASSERT_FALSE(emu.endpoint().empty());
  const std::string port = "NET127.0.0.1:" + emu.endpoint();
  RunLabel(std::u16string(port.begin(), port.end()));
  EXPECT_EQ(emu.WaitForListing(kExpectedListing.size()), kExpectedListing);
}

TEST(Emulator, ServesTheLibraryOverAPty) {
  Emulator emu(true);
  ASSERT_FALSE(emu.endpoint().empty());
  RunLabel(u"COM1:19200");
  EXPECT_EQ(emu.WaitForListing(kExpectedListing.size()), kExpectedListing);
}

TEST(Emulator, AnswersTheStatusItIsGiven) {
  Emulator emu(false, {"--status", "255"});
  const std::string port = "NET127.0.0.1:" + emu.endpoint();
  ASSERT_EQ(ConnectPrinter(std::u16string(port.begin(), port.end()).c_str(), 1000), 0);
  EXPECT_EQ(CheckPrinterStatus(), 252);
  EXPECT_EQ(DisconnectPrinter(), 0);
}

// A value that is not a number in its range, and an option that does not exist, are refused
// before anything listens.
TEST(Emulator, RefusesWrongOptions) {
  const struct {
    std::vector<std::string> args;
    int exit;
    const char* says;  // in its error output
  } cases[] = {
      {{"--port", "80000"}, 2, "--port"},
      {{"--port", "65536"}, 2, "--port"},
      {{"--port", "-1"}, 2, "--port"},
      {{"--port", "abc"}, 2, "--port"},
      {{"--port", "91x"}, 2, "--port"},
      {{"--port", ""}, 2, "--port"},
      {{"--port"}, 2, "--port"},
      {{"--status", "abc"}, 2, "--status"},
      {{"--status", "256"}, 2, "--status"},
      {{"--code-table", "256"}, 2, "--code-table"},
      {{"--code-table", "-3"}, 2, "--code-table"},
      {{"--pty", "--link", ""}, 2, "--link"},
      {{"--link", "COM1"}, 2, "--pty"},
      {{"--colour"}, 2, "--colour"},
  };
  testing_support::TempDir dir("kvrsdk-emu");
  const std::string out = dir.File("stdout"), err = dir.File("stderr");
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--port-file", dir.File("port")});
    const int status = WaitFor(SpawnEmulator(args, out, err), std::chrono::seconds(3));
    const std::string said = ReadAll(err);
    const std::string note = c.args[0] + (c.args.size() > 1 ? " \"" + c.args[1] + "\"" : "");
    if (status == -1) {
      ADD_FAILURE() << note << ": still running";
      continue;
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.exit) << note << ": status " << status;
    EXPECT_NE(said.find(c.says), std::string::npos) << note << ": " << said;
    EXPECT_EQ(said.find("listening"), std::string::npos) << note << ": " << said;
    EXPECT_FALSE(fs::exists(dir.File("port"))) << note;
  }
}

TEST(Emulator, DescribesEveryOptionOnHelp) {
  testing_support::TempDir dir("kvrsdk-emu");
  const int status =
      WaitFor(SpawnEmulator({"--help"}, dir.File("stdout"), dir.File("stderr")), std::chrono::seconds(3));
  ASSERT_NE(status, -1);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  const std::string help = ReadAll(dir.File("stdout"));
  for (const char* option : {"--port N", "--pty", "--link PATH", "--listing FILE", "--png-dir DIR", "--port-file FILE",
                             "--model TEXT", "--code-table N", "--status N", "--once", "--help"}) {
    // Described: on a line of its own, followed by its text.
    const std::string line = "\n  " + std::string(option) + " ";
    const std::size_t at = help.find(line);
    ASSERT_NE(at, std::string::npos) << option << " in:\n" << help;
    const std::size_t end = help.find('\n', at + 1);
    EXPECT_GT(end - at, line.size() + 10) << option;
  }
}

// A link or port file that cannot be made stops the emulator before it claims to listen; a file
// in the way is left as it was, and a link already made is taken away again.
TEST(Emulator, StopsWhenItCannotSayWhereItListens) {
  testing_support::TempDir dir("kvrsdk-emu");
  WriteFile(dir.File("COM1"), "not a link");
  const std::string noFolder = dir.File("no-such-folder/");
  const struct {
    std::vector<std::string> args;
    std::string named;  // in the error message
    const char* note;
  } cases[] = {
      {{"--pty", "--link", noFolder + "COM1", "--port-file", dir.File("port")},
       noFolder + "COM1",
       "link in a missing folder"},
      {{"--pty", "--link", dir.File("COM1"), "--port-file", dir.File("port")},
       dir.File("COM1"),
       "link over a regular file"},
      {{"--pty", "--link", dir.File("COM2"), "--port-file", noFolder + "port"},
       noFolder + "port",
       "pty: port file in a missing folder"},
      {{"--port", "0", "--port-file", noFolder + "port"}, noFolder + "port", "TCP: port file in a missing folder"},
  };
  for (const auto& c : cases) {
    const int status = WaitFor(SpawnEmulator(c.args, dir.File("out"), dir.File("err")), std::chrono::seconds(3));
    const std::string said = ReadAll(dir.File("err"));
    if (status == -1) {
      ADD_FAILURE() << c.note << ": still running";
      continue;
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << c.note << ": status " << status;
    EXPECT_NE(said.find(c.named), std::string::npos) << c.note << ": " << said;
    EXPECT_EQ(said.find("listening"), std::string::npos) << c.note << ": " << said;
    EXPECT_FALSE(fs::exists(dir.File("port"))) << c.note;
  }
  EXPECT_EQ(ReadAll(dir.File("COM1")), "not a link");
  EXPECT_FALSE(fs::is_symlink(dir.File("COM2")));
}

TEST(Emulator, RemovesItsLinkWhenStoppedBySignal) {
  for (int sig : {SIGTERM, SIGINT}) {
    Emulator emu(true);
    const std::string link = emu.Path("COM1");
    ASSERT_TRUE(fs::is_symlink(link)) << strsignal(sig);
    const int status = emu.Stop(sig);
    ASSERT_NE(status, -1) << strsignal(sig) << ": still running";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << strsignal(sig) << ": status " << status;
    EXPECT_FALSE(fs::is_symlink(link)) << strsignal(sig);
  }
}

// An all-black 8 x 1 picture as the printer gets it.
const std::string kRaster("LD\0\0\0\0\x01\0\x01\0\xFF\r", 12);

TEST(Emulator, NumbersPicturesOnWithoutReplacingAny) {
  Emulator emu(false);
  WriteFile(emu.Path("picture-1.png"), "earlier 1");
  WriteFile(emu.Path("picture-3.png"), "earlier 3");
  emu.Send(kRaster + kRaster);
  const std::vector<std::string> got = emu.WaitForListing(2);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_NE(got[0].find("saved as " + emu.Path("picture-4.png")), std::string::npos) << got[0];
  EXPECT_NE(got[1].find("saved as " + emu.Path("picture-5.png")), std::string::npos) << got[1];
  EXPECT_EQ(ReadAll(emu.Path("picture-1.png")), "earlier 1");
  EXPECT_EQ(ReadAll(emu.Path("picture-3.png")), "earlier 3");
  EXPECT_FALSE(fs::exists(emu.Path("picture-2.png")));
  EXPECT_EQ(ReadAll(emu.Path("picture-5.png")).compare(1, 3, "PNG"), 0);
}

// Listing a command costs time in proportion to its bytes: a million equal bytes take well under
// a second, where a cost per byte pair would take minutes.
TEST(Emulator, ListsALongCommandPromptly) {
  Emulator emu(false);
  const std::string run(1000000, 'A');
  emu.Send(run + "\rP1,1\r");
  const std::vector<std::string> got = emu.WaitForListing(2, std::chrono::seconds(20));
  ASSERT_EQ(got.size(), 2u);
  EXPECT_TRUE(got[0] == run + "\\r") << got[0].size() << " characters";
  EXPECT_EQ(got[1], "P1,1\\r");
}

}  // namespace
