// The rewinder export is found by its C++ name in the shared library and works through it.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>

#include "fixtures/fake_printer.h"
#include "kvrsdk.h"

using testing_support::FakePrinter;
using testing_support::Hex;

namespace {

// Loads the shared library at run time, connects to a fake printer through the library's own
// exports and checks that switching the rewinder on and off sends RWDy and RWDn.
TEST(RewinderExport, ResolvesByItsCppNameAndSendsTheCommand) {
  void* lib = dlopen(KVRSDK_SHARED_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  using Rewinder = std::int32_t (*)(bool);
  using Connect = std::int32_t (*)(const char16_t*, std::int32_t);
  using Disconnect = std::int32_t (*)();
  // The mangled name encodes a function name of 11 letters and one bool parameter, but no return
  // type; the cast has to supply that.
  auto setRewinder = reinterpret_cast<Rewinder>(dlsym(lib, "_Z11SetRewinderb"));
  auto connect = reinterpret_cast<Connect>(dlsym(lib, "ConnectPrinter"));
  auto disconnect = reinterpret_cast<Disconnect>(dlsym(lib, "DisconnectPrinter"));
  ASSERT_NE(setRewinder, nullptr);
  ASSERT_NE(connect, nullptr);
  ASSERT_NE(disconnect, nullptr);

  EXPECT_EQ(setRewinder(true), KVR_E_NOT_CONNECTED) << "not connected yet";
  {
    FakePrinter fake(FakePrinter::Kind::kTcp);
    ASSERT_EQ(connect(fake.Port().c_str(), 1000), 0);
    fake.ClearReceived();
    EXPECT_EQ(setRewinder(true), 0);
    EXPECT_EQ(setRewinder(false), 0);
    const std::string expected = "RWDy\r\nRWDn\r\n";
    EXPECT_TRUE(fake.WaitForBytes(expected.size()));
    EXPECT_EQ(fake.Received(), expected) << Hex(fake.Received());
    // Disconnects while the fake still exists and the library is still loaded.
    disconnect();
  }
  dlclose(lib);
}

}  // namespace
