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

// Fault hook for device and socket calls. It is asked before each call; returning kPass lets the
// call go on unchanged, kFail makes it fail, and a value >= 0 for a write or send caps the bytes
// handed to the real call (a short write).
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
  kAllocate,  // requested: the bytes wanted; kFail refuses the allocation
};
constexpr long kPass = -1;
constexpr long kFail = -2;
// For WriteFile: write n bytes, then fail (a device that breaks off part way).
constexpr long FailAfter(long n) { return -3 - n; }
using FaultHook = long (*)(Op op, std::size_t requested, void* user);
void SetFaultHook(FaultHook hook, void* user);
long AskFault(Op op, std::size_t requested);

// Allocation-failure seam: the library asks it before each allocation whose size comes from the
// caller's data (texts, commands, pictures); true means that allocation fails as if memory ran out.
bool AllocationRefused(std::size_t bytes);

}  // namespace plat::test
