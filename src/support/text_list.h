// An ordered list of texts (CTextListA over CTextA, CTextListW over CTextW). Every element is a
// heap copy the list owns; an element holds its source text up to the first zero character.
// Invalid indexes change nothing: RemoveAt does nothing, InsertAt puts the element at the head,
// SetAt does nothing, GetAt gives NULL and the copying GetAt an empty text.
#pragma once

#include <cstddef>
#include <vector>

#include "support/text.h"

template <class C>
class CTextListT {
 public:
  using Text = CTextT<C>;

  CTextListT() = default;
  CTextListT(const CTextListT& other) { CopyFrom(other); }
  virtual ~CTextListT() { RemoveAll(); }

  CTextListT& operator=(const CTextListT& other) {
    if (&other == this) return *this;
    // Copied first: other may be reached through this list (an element's owner).
    std::vector<Text*> fresh = MakeCopies(other);
    RemoveAll();
    m_list.swap(fresh);
    return *this;
  }

  int GetCount() const { return static_cast<int>(m_list.size()); }

  void Add(Text text) { m_list.push_back(NewElement(text)); }
  // Takes the elements other holds when the call begins, so a list appended to itself doubles.
  void Append(CTextListT other) {
    m_list.reserve(m_list.size() + other.m_list.size());
    for (const Text* t : other.m_list) Add(*t);
  }
  // Before the element at index; an index that is not valid (count included) means the head.
  void InsertAt(int index, Text text) {
    Text* element = NewElement(text);
    const std::size_t at = Valid(index) ? static_cast<std::size_t>(index) : 0;
    m_list.insert(m_list.begin() + static_cast<std::ptrdiff_t>(at), element);
  }
  void SetAt(int index, Text text) {
    if (!Valid(index)) return;
    Text* element = m_list[static_cast<std::size_t>(index)];
    element->Empty();
    element->Append(text);
  }
  void RemoveAt(int index) {
    if (!Valid(index)) return;
    Text* element = m_list[static_cast<std::size_t>(index)];
    m_list.erase(m_list.begin() + index);
    delete element;
  }
  // The first element equal to text; nothing when there is none.
  void Remove(Text text) { RemoveAt(Find(text)); }
  void RemoveAll() {
    // The elements leave the list before they are deleted, from the head onwards.
    std::vector<Text*> old;
    old.swap(m_list);
    for (Text* element : old) delete element;
  }

  // The element itself, still owned by the list; NULL for an index that is not valid.
  Text* GetAt(int index) { return Valid(index) ? m_list[static_cast<std::size_t>(index)] : nullptr; }
  // A copy of the element (whole length); empty for an index that is not valid.
  Text GetAt(int index) const { return Valid(index) ? Text(*m_list[static_cast<std::size_t>(index)]) : Text(); }

  // Index of the first element equal to text (compared up to the first zero), or -1.
  int Find(Text text) const {
    for (std::size_t i = 0; i < m_list.size(); ++i) {
      if (m_list[i]->Compare(text) == 0) return static_cast<int>(i);
    }
    return -1;
  }

  // Every element followed by the separator, the last one included.
  Text Join(C separator) const {
    Text out;
    for (const Text* t : m_list) {
      out.Append(*t);
      out.AppendChar(separator);
    }
    return out;
  }

  CTextListT& operator+=(Text text) {
    Add(text);
    return *this;
  }
  CTextListT& operator+=(CTextListT other) {
    Append(other);
    return *this;
  }

 private:
  bool Valid(int index) const { return index >= 0 && index < GetCount(); }

  static Text* NewElement(const Text& source) {
    Text* element = new Text();
    element->Append(source);
    return element;
  }

  static std::vector<Text*> MakeCopies(const CTextListT& other) {
    std::vector<Text*> out;
    out.reserve(other.m_list.size());
    try {
      for (const Text* t : other.m_list) out.push_back(NewElement(*t));
    } catch (...) {
      for (Text* t : out) delete t;
      throw;
    }
    return out;
  }

  void CopyFrom(const CTextListT& other) { m_list = MakeCopies(other); }

  // Owned elements in list order; index 0 is the head.
  std::vector<Text*> m_list;
};

using CTextListA = CTextListT<char>;
using CTextListW = CTextListT<char16_t>;
