#include "support/byte_buffer.h"

#include <cstring>
#include <new>

#include "platform/charset.h"
#include "support/alloc.h"

using namespace plat;

namespace {

// Blocks are char arrays, so that one can be handed to a caller who releases it with delete[].
std::uint8_t* NewBlock(unsigned int n) {
  // An empty buffer still gets a block of one byte, although m_nBufferSize then says 0.
  char* p = new char[n == 0 ? 1 : n];
  std::memset(p, 0, n == 0 ? 1 : n);
  return reinterpret_cast<std::uint8_t*>(p);
}

void FreeBlock(std::uint8_t* p) { delete[] reinterpret_cast<char*>(p); }

// The size a buffer grows to; a count past the 32-bit range cannot be held.
unsigned int GrownSize(unsigned int count, unsigned int n) {
  // Tested by subtraction because the sum itself could wrap: a count of 0xFFFFFFF0 plus 0x20 would
  // come out as 0x10, but here 0x20 exceeds the remaining 0x0F and throws.
  if (n > 0xFFFFFFFFu - count) throw std::bad_alloc();
  return count + n;
}

unsigned int WideLen(const WCHAR* s) { return static_cast<unsigned int>(plat::TextLength(s)); }

// The first n bytes of the text's ANSI form in a new block; *len gets its size.
char* AnsiBytes(const CString& text, int n, unsigned int* len) {
  *len = 0;
  // n limits the converted bytes, not the characters. If the conversion gives 5 bytes and n is 3,
  // *len is 3 while the block still holds all 5, and the cut may fall inside a multi-byte
  // character.
  if (n <= 0) return nullptr;
  char* conv = nullptr;
  const int m = UnicodeToMultiByte(text.GetString(), &conv, CP_ACP);
  if (m <= 0) {
    // A failed second pass returns -1 with a block already allocated, so it is released here. When
    // nothing was allocated the pointer is still null and this does nothing.
    SecureDeleteStringA(&conv);
    return nullptr;
  }
  *len = static_cast<unsigned int>(n < m ? n : m);
  return conv;
}

void WipeAnsi(char** conv) {
  if (*conv == nullptr) return;
  void* p = *conv;
  SecureDelete(&p, SafeStrLen(*conv));
  *conv = nullptr;
}

}  // namespace

CByteBuffer::~CByteBuffer() {
  if (m_nCount) SecureZero(m_pBuffer, m_nCount);
  FreeBlock(m_pBuffer);
}

void CByteBuffer::Init(int n) {
  if (m_pBuffer != nullptr) {
    SecureZero(m_pBuffer, m_nBufferSize);
    FreeBlock(m_pBuffer);
    // Set to null before NewBlock, which can throw; otherwise the destructor would release the old
    // block a second time.
    m_pBuffer = nullptr;
  }
  const unsigned int size = n > 0 ? static_cast<unsigned int>(n) : 0;
  m_pBuffer = NewBlock(size);
  m_nCount = 0;
  m_nBufferSize = size;
}

// The block must come from new char[], and count must not exceed size, as neither is checked. A
// null block leaves the buffer without storage, whatever sizes are passed.
void CByteBuffer::Adopt(char* block, unsigned int size, unsigned int count) {
  if (m_pBuffer != nullptr) {
    SecureZero(m_pBuffer, m_nBufferSize);
    FreeBlock(m_pBuffer);
  }
  m_pBuffer = reinterpret_cast<std::uint8_t*>(block);
  m_nBufferSize = block != nullptr ? size : 0;
  m_nCount = block != nullptr ? count : 0;
}

char* CByteBuffer::Release() {
  char* block = reinterpret_cast<char*>(m_pBuffer);
  // Ownership passes to the caller, including the duty to wipe. With the capacity at 0, the next
  // non-empty append makes a new block.
  m_pBuffer = nullptr;
  m_nCount = 0;
  m_nBufferSize = 0;
  return block;
}

void CByteBuffer::Clear() {
  SecureZero(m_pBuffer, m_nCount);
  m_nCount = 0;
}

void CByteBuffer::SecureFree(std::uint8_t** block, unsigned int n) {
  if (*block == nullptr) return;
  SecureZero(*block, n);
  FreeBlock(*block);
  *block = nullptr;
}

// There is no size argument, so dst must have room for GetCount() bytes.
unsigned int CByteBuffer::CopyTo(void* dst) const {
  if (dst == nullptr) return 0;
  if (m_nCount) std::memcpy(dst, m_pBuffer, m_nCount);
  return m_nCount;
}

void CByteBuffer::Grow(unsigned int n) {
  // The size is counted from the held bytes, not from the old capacity, and leaves no spare room:
  // 60 bytes held in a block of 64 plus 10 new ones give a block of 70.
  const unsigned int size = GrownSize(m_nCount, n);
  std::uint8_t* fresh = NewBlock(size);
  if (m_nCount) std::memcpy(fresh, m_pBuffer, m_nCount);
  SecureZero(m_pBuffer, m_nCount);
  FreeBlock(m_pBuffer);
  m_pBuffer = fresh;
  m_nBufferSize = size;
}

unsigned int CByteBuffer::Append(const void* data, unsigned int n) {
  if (n == 0 || data == nullptr) return 0;
  // Grow releases the old block before the new bytes are copied, so data must not point into this
  // buffer.
  if (m_nBufferSize < GrownSize(m_nCount, n)) Grow(n);
  std::memcpy(m_pBuffer + m_nCount, data, n);
  m_nCount += n;
  return n;
}

unsigned int CByteBuffer::Append(const void* data, int n) {
  // A negative count would become a huge unsigned one, so it is dropped before the cast.
  return n > 0 ? Append(data, static_cast<unsigned int>(n)) : 0;
}
unsigned int CByteBuffer::Append(const char* data, int n) { return Append(static_cast<const void*>(data), n); }
unsigned int CByteBuffer::Append(const char* text) {
  return Append(static_cast<const void*>(text), static_cast<unsigned int>(SafeStrLen(text)));
}
unsigned int CByteBuffer::Append(const WCHAR* text, int n) {
  // Doubling cannot wrap, since the largest int gives 0xFFFFFFFE bytes.
  return n > 0 ? Append(static_cast<const void*>(text), static_cast<unsigned int>(n) * 2u) : 0;
}
unsigned int CByteBuffer::Append(const WCHAR* text) {
  return Append(static_cast<const void*>(text), WideLen(text) * 2u);
}

unsigned int CByteBuffer::Append(CString text, int n) {
  unsigned int len = 0;
  char* conv = AnsiBytes(text, n, &len);
  // Wipes the converted text even when Append throws. The lambda holds conv by reference, and
  // WipeAnsi accepts null.
  const CReleaseOnExit release([&] { WipeAnsi(&conv); });
  return Append(static_cast<const void*>(conv), len);
}

unsigned int CByteBuffer::Append(CTextW text) {
  const char* ansi = text.GetOtherWidth(CP_ACP);
  if (ansi == nullptr) return 0;
  const CTextA bytes(ansi);
  return Append(bytes.GetBuffer());
}

unsigned int CByteBuffer::Append(const CByteBuffer& other) {
  const unsigned int n = other.GetCount();
  if (n == 0) return 0;
  // Through a copy, so that appending a buffer to itself works.
  std::uint8_t* tmp = NewBlock(n);
  other.Read(tmp, 0u);
  const unsigned int added = Append(static_cast<const void*>(tmp), n);
  SecureFree(&tmp, n);
  return added;
}

unsigned int CByteBuffer::Append(const CByteBuffer* other) { return other ? Append(*other) : 0; }

unsigned int CByteBuffer::AppendByte(char c) { return Append(static_cast<const void*>(&c), 1u); }

// Always moves to a new block, so the capacity ends up equal to the count: 10 bytes held in a
// block of 64 plus 5 give a block of 15. The old block is released only after both copies, so data
// may point into it.
void CByteBuffer::AppendExact(const void* data, unsigned int n) {
  if (data == nullptr) n = 0;
  const unsigned int size = GrownSize(m_nCount, n);
  std::uint8_t* fresh = NewBlock(size);
  if (m_nCount) std::memcpy(fresh, m_pBuffer, m_nCount);
  if (n) std::memcpy(fresh + m_nCount, data, n);
  SecureZero(m_pBuffer, m_nBufferSize);
  FreeBlock(m_pBuffer);
  m_pBuffer = fresh;
  m_nCount = size;
  m_nBufferSize = size;
}

int CByteBuffer::Prepend(const char* data, unsigned int n) {
  if (n == 0 || data == nullptr) return 0;
  const unsigned int size = GrownSize(m_nCount, n);
  // The result is put together apart from the live block, so data may point into this buffer. With
  // 3 bytes held and 2 prepended, the new ones go to offset 0 and the old ones to offset 2.
  std::uint8_t* tmp = NewBlock(size);
  std::memcpy(tmp, data, n);
  if (m_nCount) std::memcpy(tmp + n, m_pBuffer, m_nCount);
  if (m_nBufferSize < size) {
    SecureZero(m_pBuffer, m_nBufferSize);
    FreeBlock(m_pBuffer);
    m_pBuffer = NewBlock(size);
    m_nBufferSize = size;
  }
  std::memcpy(m_pBuffer, tmp, size);
  m_nCount = size;
  SecureFree(&tmp, size);
  return 0;
}

int CByteBuffer::Prepend(const char* data, int n) { return n > 0 ? Prepend(data, static_cast<unsigned int>(n)) : 0; }
int CByteBuffer::Prepend(const char* text) { return Prepend(text, static_cast<unsigned int>(SafeStrLen(text))); }
int CByteBuffer::Prepend(const WCHAR* text, int n) {
  return n > 0 ? Prepend(reinterpret_cast<const char*>(text), static_cast<unsigned int>(n) * 2u) : 0;
}
int CByteBuffer::Prepend(const WCHAR* text) { return Prepend(reinterpret_cast<const char*>(text), WideLen(text) * 2u); }

int CByteBuffer::Prepend(CString text, int n) {
  unsigned int len = 0;
  char* conv = AnsiBytes(text, n, &len);
  const CReleaseOnExit release([&] { WipeAnsi(&conv); });
  Prepend(conv, len);
  return 0;
}

unsigned int CByteBuffer::Read(void* dst, unsigned int n) const {
  if (m_nCount == 0 || dst == nullptr) return 0;
  if (n == 0) n = m_nCount;
  if (n > m_nCount) return 0;
  std::memcpy(dst, m_pBuffer, n);
  return n;
}

unsigned int CByteBuffer::Read(WCHAR* dst, unsigned int n) const {
  if (m_nCount < 2 || dst == nullptr) return 0;
  // An odd last byte is not counted: 5 held bytes are read as 2 characters.
  if (n == 0) n = m_nCount / 2;
  if (n > m_nCount / 2) return 0;
  std::memcpy(dst, m_pBuffer, static_cast<std::size_t>(n) * 2);
  return n;
}

unsigned int CByteBuffer::Take(void* dst, unsigned int n) {
  // Here n = 0 takes nothing, whereas in Read it means everything.
  if (m_nCount == 0 || n == 0 || dst == nullptr) return 0;
  // A request for more than is held gives what there is: asking for 8 with 3 held returns 3 and
  // empties the buffer.
  if (m_nCount < n) {
    const unsigned int taken = m_nCount;
    std::memcpy(dst, m_pBuffer, taken);
    SecureZero(m_pBuffer, taken);
    m_nCount = 0;
    return taken;
  }
  std::memcpy(dst, m_pBuffer, n);
  // The source and destination overlap when the rest is longer than n, which memcpy does not
  // allow.
  std::memmove(m_pBuffer, m_pBuffer + n, m_nCount - n);
  m_nCount -= n;
  return n;
}

unsigned int CByteBuffer::Take(WCHAR* dst, unsigned int n) {
  if (m_nCount == 0 || n == 0 || dst == nullptr) return 0;
  if (n > m_nCount / 2 + 1) n = m_nCount / 2 + 1;  // keeps 2n from wrapping
  // With 5 bytes held and n = 10, the cap makes n 3, and 6 bytes are still more than are held. All
  // 5 bytes are then copied out and the result is 2 characters.
  if (m_nCount < 2 * n) {
    const unsigned int bytes = m_nCount;
    std::memcpy(dst, m_pBuffer, bytes);
    SecureZero(m_pBuffer, bytes);
    m_nCount = 0;
    return bytes / 2;
  }
  return Take(static_cast<void*>(dst), 2 * n) / 2;
}

unsigned int CByteBuffer::TakeAll(void* dst) {
  if (m_nCount == 0 || dst == nullptr) return 0;
  const unsigned int n = m_nCount;
  std::memcpy(dst, m_pBuffer, n);
  // Init wipes the old block and replaces it, so a buffer that had grown large goes back to 64
  // bytes.
  Init(64);
  return n;
}
