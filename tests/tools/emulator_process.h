// The emulator and the examples as separate processes, the way a customer runs them: started with
// their output in files, waited for within a limit, and the emulator's listing read back.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "fixtures/temp_dir.h"

namespace emulator_process {

std::string ReadAll(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);

// Starts argv[0] with stdout and stderr in files, env added to the test's environment, and SIGINT
// and SIGTERM at their defaults, as from a terminal, whatever the test runner has set.
pid_t Spawn(const std::vector<std::string>& argv, const std::string& out, const std::string& err,
            const std::vector<std::string>& env = {});
// The emulator with these options.
pid_t SpawnEmulator(std::vector<std::string> options, const std::string& out, const std::string& err);

// Waits at most limit for the process to end; its wait status, or -1 (and it is killed) when it
// was still running.
int WaitFor(pid_t pid, std::chrono::milliseconds limit);

class Emulator {
 public:
  // pty selects the terminal (with the link COM1 in the emulator's folder, which becomes the
  // library's device folder) or TCP on a free port.
  explicit Emulator(bool pty, std::vector<std::string> extra = {});
  ~Emulator();
  Emulator(const Emulator&) = delete;
  Emulator& operator=(const Emulator&) = delete;

  // Its wait status, or -1 when it did not end within 10 s.
  int Stop(int sig);
  // The TCP port or the terminal's path, as the emulator wrote it to its port file.
  const std::string& endpoint() const { return endpoint_; }
  // "NET127.0.0.1:<port>" for the library.
  std::string TcpPortString() const { return "NET127.0.0.1:" + endpoint_; }
  // A file in the emulator's own folder (pictures, listing).
  std::string Path(const std::string& name) const { return temp_.File(name); }
  // The listing without the "#" lines that mark connections.
  std::vector<std::string> Listing() const;
  // The listing once it has at least lines lines, or as it is after limit.
  std::vector<std::string> WaitForListing(std::size_t lines,
                                          std::chrono::milliseconds limit = std::chrono::seconds(2)) const;
  // Sends bytes over a plain TCP connection, as a host that needs no answer would.
  void Send(const std::string& bytes) const;

 private:
  testing_support::TempDir temp_{"kvrsdk-emu"};
  std::string endpoint_;
  pid_t pid_ = -1;
  bool pty_ = false;
};

}  // namespace emulator_process
