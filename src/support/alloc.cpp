#include "support/alloc.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/charset.h"

using namespace plat;

namespace {

// Sizes of n characters plus a terminator; a count that cannot be represented gives a request
// that fails instead of a small block.
std::size_t WideBytes(int n) {
  // Unsigned arithmetic keeps n + 1 defined for the largest int: 0x7FFFFFFF becomes 0x80000000,
  // which the next test turns into the failing size. An n of 3 gives 4 characters, 8 bytes.
  const unsigned int chars = static_cast<unsigned int>(n) + 1u;
  if (chars > 0x7FFFFFFFu) return static_cast<std::size_t>(-1);
  return static_cast<std::size_t>(chars) * sizeof(WCHAR);
}

std::size_t ByteCount(int n) { return n > 0 ? static_cast<std::size_t>(n) : 0; }

char* NewBytes(std::size_t n) {
  char* p = new char[n];
  std::memset(p, 0, n);
  return p;
}

WCHAR* NewWide(std::size_t bytes) {
  // The marker from WideBytes has to be caught here, because dividing it by the character size
  // would give an ordinary-looking count.
  if (bytes == static_cast<std::size_t>(-1)) throw std::bad_alloc();
  const std::size_t chars = bytes / sizeof(WCHAR);
  WCHAR* p = new WCHAR[chars];
  std::memset(p, 0, chars * sizeof(WCHAR));
  return p;
}

}  // namespace

void* NewZero(int n) { return NewBytes(ByteCount(n)); }
char* NewStringA(int n) { return NewBytes(ByteCount(n) + 1); }
WCHAR* NewStringW(int n) { return NewWide(WideBytes(n < 0 ? 0 : n)); }
void AllocZero(void** p, int n) { *p = NewZero(n); }
void AllocStringA(char** p, int n) { *p = NewStringA(n); }
void AllocStringW(WCHAR** p, int n) { *p = NewStringW(n); }

void MallocZero(void** p, int n) {
  // calloc may return null for a size of zero, so at least one byte is requested and null can only
  // mean failure.
  const std::size_t size = ByteCount(n);
  *p = std::calloc(size == 0 ? 1 : size, 1);
  if (*p == nullptr) throw std::bad_alloc();
}

void MallocResize(void** p, int n) {
  const std::size_t size = ByteCount(n);
  void* fresh = std::calloc(size == 0 ? 1 : size, 1);
  if (fresh == nullptr) throw std::bad_alloc();
  if (*p != nullptr) std::memcpy(fresh, *p, size);
  std::free(*p);
  *p = fresh;
}

// Unlike MallocResize, this works on new[] blocks and wipes the first n bytes of the old block
// before releasing it.
void SecureResize(void** p, int n) {
  char* fresh = NewBytes(ByteCount(n));
  if (*p != nullptr) std::memcpy(fresh, *p, ByteCount(n));
  SecureDelete(p, n);
  *p = fresh;
}

void GrowStringA(char** p, int n) {
  // A null *p counts as empty text, so this also makes a first block. With 5 characters held, n =
  // 3 still gives room for 5 and the terminator, while n = 10 gives room for 10.
  const std::size_t old = *p ? std::strlen(*p) : 0;
  // Never shrink below the old text: the copy must fit.
  char* fresh = NewStringA(n > static_cast<int>(old) ? n : static_cast<int>(old));
  // The terminator is not copied; the zero fill of the new block supplies it.
  if (old) std::memcpy(fresh, *p, old);
  SecureDeleteStringA(p);
  *p = fresh;
}

void GrowStringW(WCHAR** p, int n) {
  const std::size_t old = *p ? TextLength(*p) : 0;
  WCHAR* fresh = NewStringW(n > static_cast<int>(old) ? n : static_cast<int>(old));
  if (old) std::memcpy(fresh, *p, old * sizeof(WCHAR));
  SecureDeleteStringW(p);
  *p = fresh;
}

void FreeAndNull(void** p) {
  std::free(*p);
  *p = nullptr;
}

void SecureDelete(void** p, int n) {
  if (*p == nullptr) return;
  SecureZero(*p, ByteCount(n));
  // Deleting through void* is undefined, so the block goes back as the char array it was made as.
  delete[] static_cast<char*>(*p);
  *p = nullptr;
}

void SecureDeleteStringA(char** p) {
  char* s = *p;
  if (s == nullptr) return;
  SecureZero(s, std::strlen(s));
  delete[] s;
  *p = nullptr;
}

void SecureDeleteStringW(WCHAR** p) {
  WCHAR* s = *p;
  if (s == nullptr) return;
  SecureZero(s, TextLength(s) * sizeof(WCHAR));
  delete[] s;
  *p = nullptr;
}

// A null source returns 0 and leaves *out alone, while an empty text also returns 0 but allocates
// a one-byte block. The caller should therefore set *out to null beforehand and test the pointer,
// not the result.
int DupStringA(const char* src, char** out) {
  if (src == nullptr) return 0;
  const std::size_t n = std::strlen(src);
  char* p = NewBytes(n + 1);
  std::memcpy(p, src, n);
  *out = p;
  return static_cast<int>(n);
}

int DupStringW(const WCHAR* src, WCHAR** out) {
  if (src == nullptr) return 0;
  const std::size_t n = TextLength(src);
  WCHAR* p = NewWide((n + 1) * sizeof(WCHAR));
  std::memcpy(p, src, n * sizeof(WCHAR));
  *out = p;
  return static_cast<int>(n);
}

int CopyStringA(const char* src, char* dst, int n) {
  if (src == nullptr || dst == nullptr) return 0;
  std::memset(dst, 0, ByteCount(n));
  const std::size_t len = std::strlen(src);
  std::memcpy(dst, src, len + 1);
  return static_cast<int>(len);
}

int CopyStringW(const WCHAR* src, WCHAR* dst, int n) {
  if (src == nullptr || dst == nullptr) return 0;
  std::memset(dst, 0, ByteCount(n) * sizeof(WCHAR));
  const std::size_t len = TextLength(src);
  std::memcpy(dst, src, (len + 1) * sizeof(WCHAR));
  return static_cast<int>(len);
}

int SafeStrLen(const char* s) { return static_cast<int>(TextLength(s)); }
int SafeStrLenW(const WCHAR* s) { return static_cast<int>(TextLength(s)); }

int UnicodeToMultiByte(const WCHAR* text, char** out, UINT codePage) {
  const int len = SafeStrLenW(text);
  if (len == 0) return 0;
  // The first pass has no output buffer and only counts. The length passed excludes the
  // terminator, so the count does too, and the block gets one extra byte for it.
  const int count = WideCharToMultiByte(codePage, 0, text, len, nullptr, 0, nullptr, nullptr);
  if (count <= 0) return 0;
  // Zero-filled, so even a failed second pass leaves a terminated (empty) block.
  char* block = NewBytes(static_cast<std::size_t>(count) + 1);
  *out = block;
  const int m = WideCharToMultiByte(codePage, 0, text, len, block, count, nullptr, nullptr);
  if (m <= 0) return -1;
  block[m] = 0;
  return m;
}

int MultiByteToUnicode(const char* text, WCHAR** out, UINT codePage) {
  const int len = SafeStrLen(text);
  if (len == 0) return 0;
  const int count = MultiByteToWideChar(codePage, 0, text, len, nullptr, 0);
  if (count <= 0) return 0;
  WCHAR* block = NewWide(WideBytes(count));
  *out = block;
  const int m = MultiByteToWideChar(codePage, 0, text, len, block, count);
  if (m <= 0) return -1;
  block[m] = 0;
  return m;
}
