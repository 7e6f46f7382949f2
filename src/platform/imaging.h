// COM and the imaging component as picture printing uses them: the factory decodes JPEG, PNG and
// GIF (first frame) files; an image reports its size and draws itself into the bitmap of a memory
// DC. COM initialisation is counted per thread.
#pragma once

#include <cstdint>

#include "platform/gdi.h"
#include "platform/wintypes.h"

namespace plat {

using HRESULT = std::int32_t;
using ULONG = std::uint32_t;

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);
constexpr HRESULT CO_E_NOTINITIALIZED = static_cast<HRESULT>(0x800401F0u);
constexpr HRESULT RPC_E_CHANGED_MODE = static_cast<HRESULT>(0x80010106u);
constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }

struct GUID {
  std::uint32_t Data1;
  std::uint16_t Data2;
  std::uint16_t Data3;
  std::uint8_t Data4[8];
};
using CLSID = GUID;
using IID = GUID;
bool operator==(const GUID& a, const GUID& b);

// Identifiers of this layer's own component (no other registry exists here).
inline constexpr CLSID CLSID_ImagingFactory = {0x6b0f2a11, 0x5c1e, 0x4d8a, {0x9e, 0x21, 0x4b, 0x7a, 0x0c, 0x33, 0xd2, 0x01}};
inline constexpr IID IID_IImagingFactory = {0x6b0f2a12, 0x5c1e, 0x4d8a, {0x9e, 0x21, 0x4b, 0x7a, 0x0c, 0x33, 0xd2, 0x01}};

constexpr DWORD COINIT_MULTITHREADED = 0x0;
constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;
constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;

struct RECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};

struct ImageInfo {
  UINT Width;
  UINT Height;
};

class IUnknown {
 public:
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  virtual ~IUnknown() = default;
};

class IImage : public IUnknown {
 public:
  virtual HRESULT GetImageInfo(ImageInfo* info) = 0;
  // Decodes the picture into the bitmap selected into dc. Only the whole picture at its own size
  // ({0, 0, Width, Height}, no source rectangle) is supported. Fails when the data are broken.
  virtual HRESULT Draw(HDC dc, const RECT* dest, const RECT* src) = 0;
};

class IImagingFactory : public IUnknown {
 public:
  // Reads the file and its header; E_FAIL when it is not a JPEG, PNG or GIF file this layer reads.
  virtual HRESULT CreateImageFromFile(const WCHAR* path, IImage** image) = 0;
};

// S_OK the first time on a thread, S_FALSE when already initialised in the same mode (each
// success needs its CoUninitialize), RPC_E_CHANGED_MODE when initialised in the other mode.
HRESULT CoInitializeEx(void* reserved, DWORD coinit);
void CoUninitialize();
HRESULT CoCreateInstance(const CLSID& clsid, IUnknown* outer, DWORD context, const IID& iid, void** out);

}  // namespace plat

namespace plat::test {
// Successful CoInitializeEx calls not yet balanced on the calling thread.
int ComInitCount();
}  // namespace plat::test
