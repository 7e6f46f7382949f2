// The converters' code table: a hash map from a UTF-16 unit to a byte. A later SetAt of the same
// key overwrites. Entries live in one array and buckets are indexes, so loading a 256-entry table
// costs two allocations instead of one per entry.
#pragma once

#include <cstdint>
#include <vector>

class CCodeMap {
 public:
  // Sizes the bucket array; existing entries are rehashed.
  void InitHashTable(unsigned int buckets);
  void SetAt(std::uint16_t key, std::uint8_t value);
  bool Lookup(std::uint16_t key, std::uint8_t& value) const;
  int GetCount() const { return static_cast<int>(m_entries.size()); }
  bool IsEmpty() const { return m_entries.empty(); }
  void RemoveAll();

 private:
  struct Entry {
    std::uint16_t key;
    std::uint8_t value;
    std::int32_t next;
  };
  std::vector<std::int32_t> m_buckets;
  std::vector<Entry> m_entries;
};
