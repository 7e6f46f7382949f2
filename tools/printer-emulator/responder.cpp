/*
 * Turns received bytes into two independent results: queries reported as soon as their last byte
 * arrives, and commands cut out for a listing. The splitter appends input to a buffer, classifies
 * the command at head_ from its first bytes, then emits it or waits for the next call. Progress is
 * kept relative to head_, so every emission has to reset it together with the kind. Escape is
 * separate and keeps no state.
 */
#include "responder.h"

#include <cstdio>
#include <cstring>

namespace printer_sim {
namespace {

const char* const kTokens[] = {"^PI0", "*MBR1,3"};

bool StartsWith(const char* p, std::size_t n, const char* token) {
  const std::size_t t = std::strlen(token);
  return n >= t && std::memcmp(p, token, t) == 0;
}

// The bytes so far are the start of token but not all of it.
bool IsPartOf(const char* p, std::size_t n, const char* token) {
  const std::size_t t = std::strlen(token);
  return n < t && std::memcmp(p, token, n) == 0;
}

}  // namespace

void QueryScanner::Feed(const std::uint8_t* data, std::size_t size, const std::function<void(Query)>& onQuery) {
  static const struct {
    const char* text;
    Query query;
  } kQueries[] = {{"^PI0", Query::kModel}, {"*MBR1,3", Query::kCodeTable}, {"^cu\r", Query::kStatus}};
  for (std::size_t i = 0; i < size; ++i) {
    tail_ += static_cast<char>(data[i]);
    // The longest query has 7 bytes, so 16 are enough to match one that is split between calls.
    if (tail_.size() > 16) tail_.erase(0, tail_.size() - 16);
    for (const auto& q : kQueries) {
      const std::string t(q.text);
      if (tail_.size() >= t.size() && tail_.compare(tail_.size() - t.size(), t.size(), t) == 0) {
        onQuery(q.query);
        // Starting empty keeps the bytes of a reported query from counting towards another.
        tail_.clear();
        break;
      }
    }
  }
}

void CommandSplitter::Emit(std::size_t length, const std::function<void(Command&&)>& onCommand) {
  Command c;
  c.bytes.assign(pending_, head_, length);
  // The bytes stay in pending_ until Feed or Finish drops them; only head_ moves. The state is
  // reset before the callback runs.
  head_ += length;
  kind_ = Kind::kUnknown;
  scanned_ = 0;
  produced_ = 0;
  onCommand(std::move(c));
}

void CommandSplitter::Feed(const std::uint8_t* data, std::size_t size,
                           const std::function<void(Command&&)>& onCommand) {
  pending_.append(reinterpret_cast<const char*>(data), size);
  for (;;) {
    const std::size_t left = pending_.size() - head_;
    if (left == 0) break;
    const char* p = pending_.data() + head_;
    if (kind_ == Kind::kUnknown) {
      if (p[0] == '\0') {
        kind_ = Kind::kZeros;
      } else if (StartsWith(p, left, "LD") || StartsWith(p, left, "LCR")) {
        kind_ = Kind::kRaster;
      } else if (IsPartOf(p, left, "LD") || IsPartOf(p, left, "LCR")) {
        // A lone "L" or "LC" may still become a raster, so the kind stays open.
        break;
      } else {
        const char* token = nullptr;
        bool partial = false;
        for (const char* t : kTokens) {
          if (StartsWith(p, left, t)) token = t;
          if (IsPartOf(p, left, t)) partial = true;
        }
        if (token != nullptr) {
          // These queries have no closing CR, so their own length ends them: "^PI0^cu\r" gives
          // "^PI0" and then "^cu\r".
          Emit(std::strlen(token), onCommand);
          continue;
        }
        if (partial) break;
        kind_ = Kind::kLine;
      }
    }
    if (kind_ == Kind::kZeros) {
      std::size_t n = scanned_;
      while (n < left && p[n] == '\0') ++n;
      scanned_ = n;
      if (n == left) break;  // the run may go on
      Emit(n, onCommand);
      continue;
    }
    if (kind_ == Kind::kRaster) {
      const int r = TryRaster(onCommand);
      if (r > 0) continue;
      if (r == 0) break;
      kind_ = Kind::kLine;  // stays so: more bytes cannot make these a raster
      // The count so far was for raster code; the search for CR has to begin again at the
      // command's start.
      scanned_ = 0;
      produced_ = 0;
    }
    // A command runs to its CR; value bytes inside it may be zero ("SF\x00\r").
    const std::size_t cr = pending_.find('\r', head_ + scanned_);
    if (cr == std::string::npos) {
      scanned_ = left;
      // Without a CR, 1 MiB or more is emitted as one command, which bounds how much an unfinished
      // line can hold.
      if (left < (1u << 20)) break;
      Emit(left, onCommand);
      continue;
    }
    std::size_t take = cr - head_ + 1;
    if (take < left && p[take] == '\n') ++take;
    Emit(take, onCommand);
  }
  // Each byte moves at most once: what stays is the start of one unfinished command.
  if (head_ > 0) {
    pending_.erase(0, head_);
    head_ = 0;
  }
}

void CommandSplitter::Finish(const std::function<void(Command&&)>& onCommand) {
  // An unfinished raster also comes out here, as plain bytes without pixels.
  if (head_ < pending_.size()) Emit(pending_.size() - head_, onCommand);
  pending_.clear();
  head_ = 0;
}

std::string Escape(const std::string& bytes) {
  std::string out;
  out.reserve(bytes.size());
  char hex[40];
  for (std::size_t i = 0; i < bytes.size();) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    const bool printable = b >= 0x20 && b < 0x7F;
    if (!printable) {
      // Only runs of non-printable bytes are shortened; a long one is taken whole, so no byte is
      // counted twice.
      std::size_t run = 1;
      while (i + run < bytes.size() && bytes[i + run] == bytes[i]) ++run;
      // Five zero bytes give "\x00*5", four are written out singly. This comes before the named
      // escapes, so five CRs give "\x0D*5", not "\r" repeated.
      if (run > 4) {
        std::snprintf(hex, sizeof hex, "\\x%02X*%zu", b, run);
        out += hex;
        i += run;
        continue;
      }
    }
    if (b == '\\') {
      out += "\\\\";
    } else if (b == '\r') {
      out += "\\r";
    } else if (b == '\n') {
      out += "\\n";
    } else if (b == '\t') {
      out += "\\t";
    } else if (printable) {
      out += static_cast<char>(b);
    } else {
      std::snprintf(hex, sizeof hex, "\\x%02X", b);
      out += hex;
    }
    ++i;
  }
  return out;
}

}  // namespace printer_sim
