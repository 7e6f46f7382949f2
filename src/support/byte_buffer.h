// A growable byte array: zero-filled when allocated, exact-fit growth, wiped before release.
#pragma once

#include <cstdint>

#include "platform/cstring.h"
#include "platform/wintypes.h"
#include "support/text.h"

class CByteBuffer {
 public:
  struct NoBlock {};

  CByteBuffer() { Init(64); }
  explicit CByteBuffer(int n) { Init(n); }
  // Starts with no block at all; the first append or Init makes one.
  explicit CByteBuffer(NoBlock) {}
  ~CByteBuffer();
  CByteBuffer(const CByteBuffer&) = delete;
  CByteBuffer& operator=(const CByteBuffer&) = delete;

  // Starts afresh with a zero-filled block of n bytes (a negative n gives an empty block).
  void Init(int n);
  void Reset(int n) { Init(n); }
  // Takes over a block of size bytes made with new char[], the first count of them held; the old
  // block is wiped and released.
  void Adopt(char* block, unsigned int size, unsigned int count);
  // Hands the block over (NULL when there is none), its held bytes included, and leaves the buffer
  // without a block. The caller releases it with delete[].
  char* Release();
  // Zeroes the held bytes and empties the buffer; the block stays.
  void Clear();
  static void SecureFree(std::uint8_t** block, unsigned int n);

  unsigned int GetCount() const { return m_nCount; }
  std::uint8_t* GetData() const { return m_pBuffer; }
  unsigned int GetBufferSize() const { return m_nBufferSize; }
  unsigned int CopyTo(void* dst) const;

  // Appending returns the number of bytes appended.
  unsigned int Append(const void* data, unsigned int n);
  unsigned int Append(const void* data, int n);
  unsigned int Append(const char* data, int n);
  unsigned int Append(const char* text);
  unsigned int Append(const plat::WCHAR* text, int n);  // n characters
  unsigned int Append(const plat::WCHAR* text);
  // The first n bytes of the text's ANSI form (at most the whole conversion).
  unsigned int Append(plat::CString text, int n);
  // The text's ANSI form up to its first zero byte; a failed conversion appends nothing.
  unsigned int Append(CTextW text);
  unsigned int Append(const CByteBuffer& other);
  unsigned int Append(const CByteBuffer* other);
  unsigned int AppendByte(char c);
  void AppendExact(const void* data, unsigned int n);

  // Prepending returns 0.
  int Prepend(const char* data, unsigned int n);
  int Prepend(const char* data, int n);
  int Prepend(const char* text);
  int Prepend(const plat::WCHAR* text, int n);
  int Prepend(const plat::WCHAR* text);
  int Prepend(plat::CString text, int n);

  // Copies the first n bytes (n = 0: all) without removing them. Returns n, or 0 when nothing is
  // held or fewer than n bytes are held (then nothing is copied).
  unsigned int Read(void* dst, unsigned int n) const;
  unsigned int Read(char* dst, unsigned int n) const { return Read(static_cast<void*>(dst), n); }
  unsigned int Read(plat::WCHAR* dst, unsigned int n) const;  // in characters

  // Removes up to n bytes from the front into dst; returns the number taken.
  unsigned int Take(void* dst, unsigned int n);
  unsigned int Take(char* dst, unsigned int n) { return Take(static_cast<void*>(dst), n); }
  unsigned int Take(plat::WCHAR* dst, unsigned int n);  // in characters
  // Copies everything out and starts afresh with 64 bytes; returns the bytes copied.
  unsigned int TakeAll(void* dst);
  unsigned int TakeAll(char* dst) { return TakeAll(static_cast<void*>(dst)); }
  unsigned int TakeAll(plat::WCHAR* dst) { return TakeAll(static_cast<void*>(dst)); }

 private:
  void Grow(unsigned int n);

  std::uint8_t* m_pBuffer = nullptr;
  unsigned int m_nCount = 0;
  unsigned int m_nBufferSize = 0;
};
