#include "encoding/code_map.h"

void CCodeMap::InitHashTable(unsigned int buckets) {
  if (buckets == 0) buckets = 1;
  m_buckets.assign(buckets, -1);
  for (std::size_t i = 0; i < m_entries.size(); ++i) {
    const std::size_t b = m_entries[i].key % m_buckets.size();
    m_entries[i].next = m_buckets[b];
    m_buckets[b] = static_cast<std::int32_t>(i);
  }
  if (m_entries.capacity() < 256) m_entries.reserve(256);
}

void CCodeMap::SetAt(std::uint16_t key, std::uint8_t value) {
  if (m_buckets.empty()) InitHashTable(17);
  const std::size_t b = key % m_buckets.size();
  for (std::int32_t i = m_buckets[b]; i >= 0; i = m_entries[static_cast<std::size_t>(i)].next) {
    Entry& e = m_entries[static_cast<std::size_t>(i)];
    if (e.key == key) {
      e.value = value;
      return;
    }
  }
  m_entries.push_back(Entry{key, value, m_buckets[b]});
  m_buckets[b] = static_cast<std::int32_t>(m_entries.size() - 1);
}

bool CCodeMap::Lookup(std::uint16_t key, std::uint8_t& value) const {
  if (m_buckets.empty()) return false;
  for (std::int32_t i = m_buckets[key % m_buckets.size()]; i >= 0;
       i = m_entries[static_cast<std::size_t>(i)].next) {
    const Entry& e = m_entries[static_cast<std::size_t>(i)];
    if (e.key == key) {
      value = e.value;
      return true;
    }
  }
  return false;
}

void CCodeMap::RemoveAll() {
  m_buckets.clear();
  m_entries.clear();
}
