/*
 * Spawn starts a program through posix_spawn, and WaitFor polls for its end and reaps it. Emulator
 * builds on both: its constructor starts the process and waits for the port file, whose first line
 * becomes the endpoint that Send connects to. Everything else comes back through files in the
 * object's temporary folder, so a test sends first and then polls the listing until enough lines
 * are there.
 */
#include "emulator_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "platform/seams.h"

extern char** environ;

namespace emulator_process {

using Clock = std::chrono::steady_clock;

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

pid_t Spawn(const std::vector<std::string>& args, const std::string& out, const std::string& err,
            const std::vector<std::string>& env) {
  // posix_spawn takes pointers to writable strings, hence the copy; it must not change once argv
  // points into it.
  std::vector<std::string> strings = args;
  std::vector<char*> argv;
  for (auto& a : strings) argv.push_back(a.data());
  argv.push_back(nullptr);
  // The test's environment, with env's NAME=value entries in place of their namesakes.
  std::vector<std::string> added = env;
  std::vector<char*> envp;
  for (char** e = environ; *e != nullptr; ++e) {
    bool replaced = false;
    // The comparison includes the '=', so "LC_ALL=C.UTF-8" compares 7 characters and replaces
    // LC_ALL but not a longer name that starts the same. Each entry therefore needs its '='.
    for (const std::string& a : added)
      if (std::strncmp(*e, a.c_str(), a.find('=') + 1) == 0) replaced = true;
    if (!replaced) envp.push_back(*e);
  }
  for (auto& a : added) envp.push_back(a.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&files, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t set;
  sigemptyset(&set);
  // Set while still empty, so the child starts with no signal blocked; the same set is then filled
  // for the defaults.
  posix_spawnattr_setsigmask(&attr, &set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  posix_spawnattr_setsigdefault(&attr, &set);
  // Without these flags posix_spawn ignores the mask and the defaults set above.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  EXPECT_EQ(posix_spawn(&pid, argv[0], &files, &attr, argv.data(), envp.data()), 0) << argv[0];
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&files);
  return pid;
}

pid_t SpawnEmulator(std::vector<std::string> options, const std::string& out, const std::string& err) {
  options.insert(options.begin(), KVRSDK_EMULATOR);
  return Spawn(options, out, err);
}

int WaitFor(pid_t pid, std::chrono::milliseconds limit) {
  // A pid of -1 would make waitpid take any child of the test process.
  if (pid <= 0) return -1;
  const auto end = Clock::now() + limit;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (Clock::now() > end) {
      kill(pid, SIGKILL);
      // Reaps the killed child, so that no zombie is left.
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return status;
}

Emulator::Emulator(bool pty, std::vector<std::string> extra) : pty_(pty) {
  std::vector<std::string> args = {"--listing", Path("listing.txt"), "--port-file",  Path("port"),
                                   "--png-dir", temp_.path(),        "--code-table", "7"};
  if (pty) {
    args.insert(args.end(), {"--pty", "--link", Path("COM1")});
  } else {
    args.insert(args.end(), {"--port", "0"});
  }
  // Extra options come last because the emulator lets a later value overwrite an earlier one.
  args.insert(args.end(), extra.begin(), extra.end());
  pid_ = SpawnEmulator(args, Path("stdout"), Path("stderr"));
  // The port file is renamed into place once the emulator is listening, so its existence means
  // ready and complete. After about 5 s (500 x 10 ms) the wait ends and endpoint_ stays empty,
  // which tests can check.
  for (int i = 0; i < 500 && !std::filesystem::exists(Path("port")); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::ifstream in(Path("port"));
  std::getline(in, endpoint_);
  if (pty) plat::test::SetDeviceDirectory(temp_.path());
}

Emulator::~Emulator() {
  Stop(SIGTERM);
  if (pty_) plat::test::SetDeviceDirectory("/dev");
}

int Emulator::Stop(int sig) {
  if (pid_ <= 0) return 0;
  kill(pid_, sig);
  const int status = WaitFor(pid_, std::chrono::seconds(10));
  // Makes a second Stop, such as the destructor's after a test's own, return 0 without signalling
  // a pid that is already reaped.
  pid_ = -1;
  return status;
}

std::vector<std::string> Emulator::Listing() const {
  std::ifstream in(Path("listing.txt"));
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);)
    if (l.rfind("#", 0) != 0) lines.push_back(l);
  return lines;
}

std::vector<std::string> Emulator::WaitForListing(std::size_t lines, std::chrono::milliseconds limit) const {
  const auto end = Clock::now() + limit;
  std::vector<std::string> got = Listing();
  while (got.size() < lines && Clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    got = Listing();
  }
  return got;
}

void Emulator::Send(const std::string& bytes) const {
  const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(s, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  // Needs the TCP form of the endpoint; a terminal's path is no number and std::stoi would throw.
  addr.sin_port = htons(static_cast<std::uint16_t>(std::stoi(endpoint_)));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(s);
    FAIL() << "cannot connect to the emulator on " << endpoint_;
  }
  for (std::size_t done = 0; done < bytes.size();) {
    // send may take only part of the bytes, hence the loop; MSG_NOSIGNAL turns a closed connection
    // into an error instead of a SIGPIPE that would end the test program.
    const ssize_t n = send(s, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  close(s);
}

}  // namespace emulator_process
