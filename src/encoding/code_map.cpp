#include "encoding/code_map.h"

#include <vector>

namespace {

// No unit has a byte: every read gives `none`, and no unit is its key.
constexpr std::uint8_t kEmptyBytes[1] = {0};
constexpr CodeLookup kEmpty{kEmptyBytes, 0, code_lookup::kNoUnit, 0, 0};

}  // namespace

CCodeMap::CCodeMap() : m_lookup(&kEmpty) {}

void CCodeMap::Load(const CodeSource& source) {
  const std::uint32_t end = code_lookup::EndOf(source);
  std::unique_ptr<std::uint8_t[]> bytes(new std::uint8_t[end + 1]);
  std::vector<std::uint16_t> map(end == 0 ? 1 : end);
  code_lookup::Shape shape;
  // A table of 256 bytes always leaves a byte to mark the units without one.
  if (!code_lookup::Build(source, end, map.data(), bytes.get(), shape)) return;
  m_owned = std::move(bytes);
  m_ownedLookup = CodeLookup{m_owned.get(), end, shape.noneKey, shape.none, shape.keys};
  m_lookup = &m_ownedLookup;
}
