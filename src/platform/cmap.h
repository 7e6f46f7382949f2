// The platform's keyed map, on std::map: the logic only looks keys up, sets, removes and walks.
#pragma once

#include <map>

namespace plat {

template <class Key, class Value>
class CMap {
 public:
  using Map = std::map<Key, Value>;

  // Bucket count of a Windows hash map; an ordered map has no use for it.
  void InitHashTable(unsigned) {}
  bool Lookup(const Key& key, Value& value) const {
    const auto it = m_map.find(key);
    if (it == m_map.end()) return false;
    value = it->second;
    return true;
  }
  // A later SetAt of the same key overwrites.
  void SetAt(const Key& key, const Value& value) { m_map[key] = value; }
  // True when the key was present.
  bool RemoveKey(const Key& key) { return m_map.erase(key) != 0; }
  void RemoveAll() { m_map.clear(); }
  int GetCount() const { return static_cast<int>(m_map.size()); }
  bool IsEmpty() const { return m_map.empty(); }

  typename Map::const_iterator begin() const { return m_map.begin(); }
  typename Map::const_iterator end() const { return m_map.end(); }

 private:
  Map m_map;
};

}  // namespace plat
