// Test seams of the platform layer. Internal: never exported, used only by the test suites to
// reach states that real devices and peers cannot be made to produce on demand.
#pragma once

#include <cstddef>
#include <string>

namespace plat::test {

// Directory in which "COM1:" style device names are looked up (default "/dev").
void SetDeviceDirectory(const std::string& dir);
const std::string& DeviceDirectory();

// Virtual clock: Sleep advances the tick count at once instead of waiting the full time. A
// little real time still passes (1/divisor of the pause) so that peers on other threads can answer.
void SetVirtualClock(bool on, unsigned divisor = 10);
bool VirtualClockOn();

// Fault hook for device and socket calls and for allocations sized by caller data. It is asked
// before each such call and answers with a Fault: pass, fail, or, for a write or send, a short
// write (at most n bytes go to the real call) or a write that fails after n bytes.
enum class Op {
  kCreateFile,
  kWriteFile,
  kReadFile,
  kGetCommState,
  kSetCommState,
  kSetCommTimeouts,
  kWSAStartup,
  kSocket,
  kConnect,
  kSend,
  kRecv,
  kSelect,
  kAllocate,  // requested: the bytes wanted; a failure refuses the allocation
};

struct Fault {
  enum class Kind { kPass, kFail, kShort, kFailAfter };
  Kind kind = Kind::kPass;
  std::size_t bytes = 0;  // kShort and kFailAfter: the bytes that go to the real call
};
constexpr bool operator==(const Fault& a, const Fault& b) { return a.kind == b.kind && a.bytes == b.bytes; }
constexpr bool operator!=(const Fault& a, const Fault& b) { return !(a == b); }
constexpr Fault kPass{};
constexpr Fault kFail{Fault::Kind::kFail, 0};
// A write or send that hands at most n bytes to the real call.
constexpr Fault Short(std::size_t n) { return {Fault::Kind::kShort, n}; }
// For WriteFile: write n bytes, then fail (a device that breaks off part way).
constexpr Fault FailAfter(std::size_t n) { return {Fault::Kind::kFailAfter, n}; }

using FaultHook = Fault (*)(Op op, std::size_t requested, void* user);
void SetFaultHook(FaultHook hook, void* user);
Fault AskFault(Op op, std::size_t requested);

// The library asks this before each allocation whose size comes from the caller's data (texts,
// commands, pictures): true means that allocation fails as if memory ran out.
bool AllocationRefused(std::size_t bytes);

// Files: GetModuleFileNameW reports path (written with backslashes) instead of the real
// executable; an empty text makes it fail as when the path is not available; NULL restores.
void SetModuleFileName(const char16_t* path);
// Files: every file looks as on a file system that keeps no birth time; false restores.
void HideBirthTimes(bool hide);

}  // namespace plat::test
