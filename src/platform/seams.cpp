/*
 * Holds test overrides in globals: the directory for device names and one fault hook, with every
 * question answered as a pass while no hook is set.
 */
#include "platform/seams.h"

namespace plat::test {
namespace {
std::string g_deviceDir = "/dev";
FaultHook g_hook = nullptr;
void* g_hookUser = nullptr;
}  // namespace

void SetDeviceDirectory(const std::string& dir) { g_deviceDir = dir.empty() ? "/dev" : dir; }
const std::string& DeviceDirectory() { return g_deviceDir; }

void SetFaultHook(FaultHook hook, void* user) {
  g_hook = hook;
  g_hookUser = user;
}

Fault AskFault(Op op, std::size_t requested) { return g_hook ? g_hook(op, requested, g_hookUser) : kPass; }

// Only a plain kFail refuses; a short answer does not.
bool AllocationRefused(std::size_t bytes) {
  return g_hook != nullptr && g_hook(Op::kAllocate, bytes, g_hookUser) == kFail;
}

}  // namespace plat::test
