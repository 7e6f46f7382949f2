// A scripted printer for the tests: a real TCP listener on 127.0.0.1 (ephemeral port) or a real
// pseudo-terminal pair. It answers the handshake, code-table and status queries as scripted,
// records every byte it receives, and can answer late, in pieces, not at all, or hang up.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

struct PrinterScript {
  // Model reply pieces, sent one after another with pieceGapMs between them. Empty: no reply.
  std::vector<std::string> modelReply{"KV4 FAKE\r\n"};
  int pieceGapMs = 5;
  int modelDelayMs = 0;
  // Code-table answer; none: the query is not answered.
  std::optional<std::uint8_t> codeTable = 0x00;
  // Answers to the status query, one per query; when used up, defaultStatus (none: silent).
  std::deque<std::uint8_t> statusAnswers;
  std::optional<std::uint8_t> defaultStatus = 0x00;
  // Hang up once this many bytes have been received (TCP only).
  std::size_t hangUpAfter = SIZE_MAX;
  // Reading: the printer takes readLimit bytes in all and then stops reading, so its buffers
  // fill and the host's writes stall (raise the limit to let it read again). It takes at most
  // readChunk bytes at a time, readGapMs apart: a slow printer that keeps draining.
  std::size_t readLimit = SIZE_MAX;
  std::size_t readChunk = 65536;
  int readGapMs = 0;
  // Every answer byte goes out on its own, this long after the one before.
  int answerByteGapMs = 0;
  // TCP: acknowledge late, as stacks with delayed acknowledgements do.
  bool delayedAcks = false;
  // TCP: a fixed receive buffer of this size instead of the kernel's growing one (0: kernel's),
  // so that a printer that reads little fills up soon.
  int receiveBuffer = 0;
};

class FakePrinter {
 public:
  enum class Kind { kTcp, kPty };

  FakePrinter(Kind kind, PrinterScript script = {});
  ~FakePrinter();
  FakePrinter(const FakePrinter&) = delete;
  FakePrinter& operator=(const FakePrinter&) = delete;

  Kind kind() const { return kind_; }
  int tcpPort() const { return port_; }
  // Path of the pty's device side.
  const std::string& ptyPath() const { return ptyPath_; }
  // A descriptor of the pty's device side held by the fake (for reading line settings).
  int ptyDeviceFd() const { return hold_; }

  // Port string for ConnectPrinter: "NET127.0.0.1:<port>" for TCP. For a pty, the device name
  // given (e.g. "COM1") is linked in the test device directory and "<name>:<rest>" returned.
  std::u16string Port(const std::string& ptyName = "COM1", const std::string& rest = "115200");

  // Everything received so far, and the part after the open handshake.
  std::string Received();
  std::string ReceivedAfterHandshake();
  void ClearReceived();
  // Waits until at least n bytes have been received (false on time-out).
  bool WaitForBytes(std::size_t n, int timeoutMs = 3000);
  // Sends bytes to the host unasked.
  void Send(const std::string& bytes);

  void SetScript(const PrinterScript& script);
  PrinterScript script();
  int modelQueries();
  int statusQueries();
  // Answer bytes sent so far; waits until at least n are out (false on time-out).
  bool WaitForSent(std::size_t n, int timeoutMs = 5000);
  // When the last byte was received.
  std::chrono::steady_clock::time_point lastReceived();
  // Closes the connection (TCP) and stops answering.
  void HangUp();

  static const std::string& HandshakeBytes();

 private:
  void Run();
  void Handle(const std::uint8_t* data, std::size_t n);
  void Answer(const std::string& bytes);

  Kind kind_;
  std::mutex mu_;
  std::condition_variable cv_;
  PrinterScript script_;
  std::string received_;
  int modelQueries_ = 0;
  int statusQueries_ = 0;
  std::size_t readTotal_ = 0;
  std::size_t sent_ = 0;
  std::chrono::steady_clock::time_point lastReceived_{};
  int listener_ = -1;
  int conn_ = -1;
  int master_ = -1;
  int hold_ = -1;
  int wake_[2] = {-1, -1};
  int port_ = 0;
  std::string ptyPath_;
  std::string linkDir_;
  bool hungUp_ = false;
  std::thread thread_;
  struct Scanner;
  std::unique_ptr<Scanner> scanner_;
};

// Points the library's device directory at a private temporary folder for the test's lifetime.
class DeviceDirectory {
 public:
  DeviceDirectory();
  ~DeviceDirectory();
  const std::string& path() const { return path_; }
  // Links name -> target inside the directory.
  void Link(const std::string& name, const std::string& target);

 private:
  std::string path_;
};

// Hex dump of bytes, for failure messages.
std::string Hex(const std::string& bytes);

}  // namespace testing_support
