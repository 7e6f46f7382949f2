// Write and Read: the only way bytes reach and leave the printer, through the connection's link.
#pragma once

#include <cstdint>

struct KVRSDK;

// Returns the bytes written: the count when all went out, fewer after a failure.
std::int32_t Write(KVRSDK& ctx, const void* data, std::uint32_t count);

// Mode 1 makes a single try; any other mode tries for about the connection's time-out.
// Never returns more than count bytes; count above 1024 is cut to 1024.
std::int32_t Read(KVRSDK& ctx, void* buffer, std::uint32_t count, std::int32_t mode);

// The I/O limit, max(5 s, the connection's time-out): the one bound of every write, which gives
// up once nothing has gone out for this long (a TCP printer that reads behind a full window is
// given more, see link_stall.h), of a TCP connect, and of dropping stale input.
std::uint32_t NoProgressLimitMs(const KVRSDK& ctx);

// Drops the bytes already waiting from the printer, so that the answer read after the next query
// belongs to that query and not to an earlier, late one.
void DiscardInput(KVRSDK& ctx);
