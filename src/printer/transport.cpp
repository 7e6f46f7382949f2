#include "printer/transport.h"

#include <cstring>

#include "printer/context.h"
#include "printer/link.h"

namespace {

constexpr std::uint32_t kReadArea = 1024;
constexpr std::uint32_t kMinNoProgressMs = 5000;

}  // namespace

std::uint32_t NoProgressLimitMs(const KVRSDK& ctx) {
  return ctx.m_dwTimeout > kMinNoProgressMs ? ctx.m_dwTimeout : kMinNoProgressMs;
}

void DiscardInput(KVRSDK& ctx) {
  if (ctx.m_link) ctx.m_link->DiscardInput(NoProgressLimitMs(ctx));
}

std::int32_t Write(KVRSDK& ctx, const void* data, std::uint32_t count) {
  if (data == nullptr || !ctx.m_link) return 0;
  const std::uint32_t done = ctx.m_link->Write(static_cast<const unsigned char*>(data), count, NoProgressLimitMs(ctx));
  return done > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<std::int32_t>(done);
}

std::int32_t Read(KVRSDK& ctx, void* buffer, std::uint32_t count, std::int32_t mode) {
  if (buffer == nullptr || count == 0 || !ctx.m_link) return 0;
  if (count > kReadArea) count = kReadArea;
  const std::uint32_t tries = mode == 1 ? 1 : (ctx.m_dwTimeout <= 100 ? 10 : ctx.m_dwTimeout / 100);
  // Collected apart and copied out whole: a read that fails part way leaves the caller's buffer alone.
  unsigned char area[kReadArea] = {};
  std::uint32_t total = ctx.m_link->Read(area, count, tries);
  if (total > count) total = count;
  std::memcpy(buffer, area, total);
  return static_cast<std::int32_t>(total);
}
