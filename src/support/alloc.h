// Zero-filled allocation, copies of C strings, code-page conversion into new buffers, and the
// wipe-then-release functions. Every block is released by the partner of the function that made
// it: FreeAndNull for MallocZero/MallocResize, SecureDeleteStringA for the 8-bit text blocks,
// SecureDeleteStringW for the 16-bit ones, SecureDelete for the untyped byte blocks (which are
// 8-bit blocks, so SecureDelete also releases an 8-bit text with a known size).
// Allocation failure throws std::bad_alloc, as operator new does.
#pragma once

#include <cstddef>
#include <new>

#include "platform/seams.h"
#include "platform/wintypes.h"
#include "platform/wipe.h"

// Every wiping release goes through the platform's one wipe.
using plat::SecureZero;

// A heap block of count elements (at least one) for caller text or printer data: asks the
// allocation seam first, since the size comes from the caller, and is wiped before release
// unless it was handed out. kZeroed fills it with zeros first.
template <class T>
class CWipedBlock {
 public:
  enum Fill { kAsIs, kZeroed };
  explicit CWipedBlock(std::size_t count, Fill fill = kAsIs) : m_count(count == 0 ? 1 : count) {
    if (plat::test::AllocationRefused(m_count * sizeof(T))) throw std::bad_alloc();
    m_p = fill == kZeroed ? new T[m_count]() : new T[m_count];
  }
  ~CWipedBlock() {
    if (m_p == nullptr) return;
    SecureZero(m_p, m_count * sizeof(T));
    delete[] m_p;
  }
  CWipedBlock(const CWipedBlock&) = delete;
  CWipedBlock& operator=(const CWipedBlock&) = delete;

  T* Data() { return m_p; }
  const T* Data() const { return m_p; }
  // Hands the block out (release it with delete[], after wiping it); this object forgets it.
  T* Release() {
    T* p = m_p;
    m_p = nullptr;
    return p;
  }

 private:
  std::size_t m_count;
  T* m_p = nullptr;
};

// Runs a release when the scope ends, an exception included: for copies of caller text that must
// be wiped whichever way the code leaves. The release must leave nothing to release twice.
template <class Release>
class CReleaseOnExit {
 public:
  explicit CReleaseOnExit(Release release) : m_release(release) {}
  ~CReleaseOnExit() { m_release(); }
  CReleaseOnExit(const CReleaseOnExit&) = delete;
  CReleaseOnExit& operator=(const CReleaseOnExit&) = delete;

 private:
  Release m_release;
};

void* NewZero(int n);
char* NewStringA(int n);         // n + 1 bytes
plat::WCHAR* NewStringW(int n);  // n + 1 characters
void AllocZero(void** p, int n);
void MallocZero(void** p, int n);
void AllocStringA(char** p, int n);
void AllocStringW(plat::WCHAR** p, int n);

void MallocResize(void** p, int n);
void SecureResize(void** p, int n);
void GrowStringA(char** p, int n);
void GrowStringW(plat::WCHAR** p, int n);

void FreeAndNull(void** p);
void SecureDelete(void** p, int n);
void SecureDeleteStringA(char** p);
void SecureDeleteStringW(plat::WCHAR** p);

int DupStringA(const char* src, char** out);
int DupStringW(const plat::WCHAR* src, plat::WCHAR** out);
int CopyStringA(const char* src, char* dst, int n);
int CopyStringW(const plat::WCHAR* src, plat::WCHAR* dst, int n);
int SafeStrLen(const char* s);
int SafeStrLenW(const plat::WCHAR* s);

// Converts the whole zero-terminated text into a new zero-terminated buffer in *out. Returns the
// byte (or character) count; 0 allocates nothing and leaves *out as it was; -1 means the second
// conversion failed and *out holds an empty, zero-filled block that the caller releases.
int UnicodeToMultiByte(const plat::WCHAR* text, char** out, plat::UINT codePage);
int MultiByteToUnicode(const char* text, plat::WCHAR** out, plat::UINT codePage);
