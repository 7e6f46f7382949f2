/*
 * Finds printer queries in a byte stream and, separately, cuts that stream into commands for a
 * listing. Both classes keep unfinished input between Feed calls, so the caller may split the
 * stream at any byte. CommandSplitter decides by the front of pending_, trying zero runs, then
 * rasters, then fixed tokens, then lines up to CR, and waits when the bytes are still ambiguous.
 * Finish must follow the last Feed, or an incomplete command stays unreported.
 */
#include "responder.h"

#include <cstdio>

namespace printer_sim {
namespace {

// These end with their own last character, not a CR. "^cu\r" needs no entry, since the line rule
// already cuts it at its CR.
const char* const kTokens[] = {"^PI0", "*MBR1,3"};

// True only for an incomplete token: "^PI" matches, "^PI0" does not.
bool IsPrefixOfToken(const std::string& s) {
  for (const char* t : kTokens) {
    const std::string token(t);
    if (s.size() < token.size() && token.compare(0, s.size(), s) == 0) return true;
  }
  return false;
}

}  // namespace

void QueryScanner::Feed(const std::uint8_t* data, std::size_t size, const std::function<void(Query)>& onQuery) {
  static const struct {
    const char* text;
    Query query;
  } kQueries[] = {{"^PI0", Query::kModel}, {"*MBR1,3", Query::kCodeTable}, {"^cu\r", Query::kStatus}};
  for (std::size_t i = 0; i < size; ++i) {
    tail_ += static_cast<char>(data[i]);
    // Sixteen bytes are enough, as the longest query has seven.
    if (tail_.size() > 16) tail_.erase(0, tail_.size() - 16);
    for (const auto& q : kQueries) {
      const std::string t(q.text);
      if (tail_.size() >= t.size() && tail_.compare(tail_.size() - t.size(), t.size(), t) == 0) {
        onQuery(q.query);
        // Forgetting the matched bytes keeps them from counting towards another query.
        tail_.clear();
        break;
      }
    }
  }
}

void CommandSplitter::Feed(const std::uint8_t* data, std::size_t size, const std::function<void(Command&&)>& onCommand) {
  pending_.append(reinterpret_cast<const char*>(data), size);
  for (;;) {
    if (pending_.empty()) return;
    if (pending_[0] == '\0') {
      std::size_t n = 0;
      while (n < pending_.size() && pending_[n] == '\0') ++n;
      if (n == pending_.size()) return;  // the run may go on
      Command c;
      c.bytes = pending_.substr(0, n);
      pending_.erase(0, n);
      onCommand(std::move(c));
      continue;
    }
    if (pending_.compare(0, 2, "LD") == 0 || pending_.compare(0, 3, "LCR") == 0) {
      const int r = TryRaster(onCommand, false);
      if (r > 0) continue;
      // A result of -1 falls through, so the bytes are treated as an ordinary line.
      if (r == 0) return;
    }
    bool token = false;
    for (const char* t : kTokens) {
      const std::string s(t);
      if (pending_.compare(0, s.size(), s) == 0) {
        Command c;
        c.bytes = s;
        pending_.erase(0, s.size());
        onCommand(std::move(c));
        token = true;
        break;
      }
    }
    if (token) continue;
    if (IsPrefixOfToken(pending_)) return;
    // A command runs to its CR; value bytes inside it may be zero ("SF\x00\r").
    const std::size_t end = pending_.find('\r');
    if (end == std::string::npos) {
      // Without a CR, waiting stops at 1 MiB and everything held goes out as one command, which
      // bounds the buffer.
      if (pending_.size() < (1u << 20)) return;
      Command c;
      c.bytes.swap(pending_);
      onCommand(std::move(c));
      return;
    }
    std::size_t take = end + 1;
    if (take < pending_.size() && pending_[take] == '\n') ++take;
    Command c;
    c.bytes = pending_.substr(0, take);
    pending_.erase(0, take);
    onCommand(std::move(c));
  }
}

void CommandSplitter::Finish(const std::function<void(Command&&)>& onCommand) {
  if (!pending_.empty() && (pending_.compare(0, 2, "LD") == 0 || pending_.compare(0, 3, "LCR") == 0)) {
    if (TryRaster(onCommand, true) > 0 && pending_.empty()) return;
  }
  if (pending_.empty()) return;
  Command c;
  // Leftovers go out undivided, and the swap leaves pending_ empty.
  c.bytes.swap(pending_);
  onCommand(std::move(c));
}

std::string Escape(const std::string& bytes) {
  std::string out;
  char hex[40];
  for (std::size_t i = 0; i < bytes.size();) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    std::size_t run = 1;
    while (i + run < bytes.size() && bytes[i + run] == bytes[i]) ++run;
    const bool printable = b >= 0x20 && b < 0x7F;
    // Five zero bytes become \x00*5, while four are written out singly. This test precedes the
    // named escapes, so five CRs become \x0D*5.
    if (!printable && run > 4) {
      std::snprintf(hex, sizeof hex, "\\x%02X*%zu", b, run);
      out += hex;
      i += run;
      continue;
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
