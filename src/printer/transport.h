// Write and Read: the only way bytes reach and leave the printer.
#pragma once

#include <cstdint>

struct KVRSDK;

// Returns the bytes written: the count when all went out, fewer after a failure.
std::int32_t Write(KVRSDK& ctx, const void* data, std::uint32_t count);

// Mode 1 makes a single try; any other mode tries for about the connection's time-out.
// Never returns more than count bytes; count above 1024 is cut to 1024.
std::int32_t Read(KVRSDK& ctx, void* buffer, std::uint32_t count, std::int32_t mode);

// A write that gets no byte out for this long gives up (KVR_E_WRITE for the caller), and a TCP connect
// that has no answer for this long fails: max(5 s, the connection's time-out). A printer that
// keeps draining, however slowly, gets all its data.
std::uint32_t NoProgressLimitMs(const KVRSDK& ctx);

// Drops the bytes already waiting from the printer, so that the answer read after the next query
// belongs to that query and not to an earlier, late one.
void DiscardInput(KVRSDK& ctx);
