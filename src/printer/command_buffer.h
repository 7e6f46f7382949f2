// The rules every command builder follows: the status pre-check, direct commands and the
// append rule of the command buffer, plus the buffer and status builders themselves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

struct KVRSDK;

// Returns 0 when the builder may go on, otherwise the pending status bits it must return.
std::int32_t StatusPreCheck(KVRSDK& ctx, const char* logName);

// An argument outside [lo, hi] is replaced by the builder's default, never refused.
inline std::int32_t InRange(std::int32_t v, std::int32_t lo, std::int32_t hi, std::int32_t otherwise) {
  return (v < lo || v > hi) ? otherwise : v;
}

// One Write of a direct command: 0 when all went out, KVR_E_WRITE otherwise.
std::int32_t SendDirect(KVRSDK& ctx, const void* data, std::size_t count);

struct CmdPiece {
  const void* data;
  std::size_t size;
};

// Adds the pieces to the command buffer as one command, then runs BufferCheck. A command that
// does not fit in the room left first makes the collected bytes go out; one that does not fit
// even in the empty buffer is then written at once. Order is kept and nothing is cut.
// Returns 0 or KVR_E_WRITE (the buffer keeps what it held; the command is not added).
std::int32_t AppendCommand(KVRSDK& ctx, std::initializer_list<CmdPiece> pieces);
inline std::int32_t AppendCommand(KVRSDK& ctx, const char* text, std::size_t size) {
  return AppendCommand(ctx, {CmdPiece{text, size}});
}

std::int32_t BufferCheck(KVRSDK& ctx);
std::int32_t cCheckPrinterStatus(KVRSDK& ctx);
std::int32_t cPrints(KVRSDK& ctx, std::int32_t value1, std::int32_t value2);
std::int32_t cClearBuffer(KVRSDK& ctx);
std::int32_t cPrintDirect(KVRSDK& ctx, const char* data);
