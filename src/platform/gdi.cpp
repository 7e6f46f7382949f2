/*
 * Provides a small set of Windows-style bitmap and device-context calls over plain heap memory.
 * Surfaces come from one allocator that checks their size; selecting a bitmap links it and its
 * memory context to each other, and the copy calls clip a rectangle and move rows into the
 * selected surface. A bitmap has to be deselected, or its context deleted, before it can be
 * deleted itself. Screen contexts carry no bitmap and go back through ReleaseDC, memory contexts
 * through DeleteDC. The live-object count, the pixel limit and the fault hook are process-wide.
 */
#include "platform/gdi.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace plat {

// Tag checked before an object is used; FreeBitmap sets it to kFreed just before the delete.
enum class GdiKind : std::uint32_t { kBitmap = 0x42544D31u, kFreed = 0 };
enum class DcKind : std::uint32_t { kScreen = 0x53435231u, kMemory = 0x4D454D31u, kFreed = 0 };

// Owns its pixels, which come from malloc or calloc and are released with free in FreeBitmap.
struct GdiObject {
  GdiKind kind = GdiKind::kBitmap;
  int width = 0;
  int height = 0;
  BYTE* bits = nullptr;  // width * 4 bytes per row, top row first
  // Only decides whether GetObjectW reveals the pixel pointer; storage is the same either way.
  bool dibSection = false;
  // Back link to the context's selected field. The two must change together, since DeleteObject
  // and SelectObject rely on this one to tell whether the bitmap is in use.
  DeviceContext* selectedInto = nullptr;
};

struct DeviceContext {
  DcKind kind = DcKind::kMemory;
  // Never null in a memory DC that CreateCompatibleDC has returned, which lets BitBlt and
  // StretchDIBits use it unchecked. Null in a screen DC.
  GdiObject* selected = nullptr;
  GdiObject* placeholder = nullptr;  // owned; selected while nothing else is
};

namespace {

// Counts bitmaps and contexts together; a memory DC adds two, itself and its placeholder.
int g_live = 0;
std::size_t g_pixelLimit = 0;
test::PictureFaultHook g_hook = nullptr;
void* g_hookUser = nullptr;

bool IsBitmap(const GdiObject* o) { return o != nullptr && o->kind == GdiKind::kBitmap; }
bool IsMemoryDc(const DeviceContext* dc) { return dc != nullptr && dc->kind == DcKind::kMemory; }
bool IsDc(const DeviceContext* dc) {
  return dc != nullptr && (dc->kind == DcKind::kMemory || dc->kind == DcKind::kScreen);
}

// Does not look at selectedInto: DeleteObject checks it beforehand, and DeleteDC frees a
// placeholder whose context is going away as well.
void FreeBitmap(GdiObject* b) {
  std::free(b->bits);
  b->kind = GdiKind::kFreed;
  delete b;
  --g_live;
}

// Only top-down 32-bit uncompressed DIBs are used by the library.
bool PlainTopDown32(const BITMAPINFO* info) {
  if (info == nullptr) return false;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  // INT32_MIN is refused because its negation, needed for the row count, does not fit 32 bits. A
  // biSize above 40 is accepted, so longer headers with the same leading fields pass.
  return h.biSize >= sizeof(BITMAPINFOHEADER) && h.biWidth > 0 && h.biHeight < 0 &&
         h.biHeight != INT32_MIN && h.biBitCount == 32 && h.biCompression == BI_RGB;
}

}  // namespace

namespace gdi {

bool SurfaceBytes(long long width, long long height, std::size_t* bytes) {
  if (width < 1 || height < 1) return false;
  // Rows are addressed with 32-bit strides.
  if (width > INT32_MAX / 4 || height > INT32_MAX) return false;
  // Cannot overflow: the width is below 2^29 and the height below 2^31, so the product stays below
  // 2^60.
  const unsigned long long pixels = static_cast<unsigned long long>(width) * static_cast<unsigned long long>(height);
  if (g_pixelLimit != 0 && pixels > g_pixelLimit) return false;
  // Matters where size_t has 32 bits; there the byte count could exceed it.
  if (pixels > SIZE_MAX / 4) return false;
  *bytes = static_cast<std::size_t>(pixels * 4);
  return true;
}

HBITMAP NewBitmap(int width, int height, bool zero) {
  std::size_t bytes = 0;
  if (!SurfaceBytes(width, height, &bytes)) return nullptr;
  // Without zero the pixels are indeterminate, and the caller has to write them before they are
  // read.
  BYTE* bits = static_cast<BYTE*>(zero ? std::calloc(bytes, 1) : std::malloc(bytes));
  if (bits == nullptr) return nullptr;
  auto* b = new (std::nothrow) GdiObject;
  if (b == nullptr) {
    std::free(bits);
    return nullptr;
  }
  b->width = width;
  b->height = height;
  b->bits = bits;
  // Counted only once nothing can fail any more, so the error paths need no correction.
  ++g_live;
  return b;
}

BYTE* BitmapBits(HBITMAP bitmap) { return IsBitmap(bitmap) ? bitmap->bits : nullptr; }

// Width and height are set only when a pointer is returned.
BYTE* SelectedBits(HDC dc, int* width, int* height) {
  if (!IsMemoryDc(dc) || dc->selected == nullptr) return nullptr;
  *width = dc->selected->width;
  *height = dc->selected->height;
  return dc->selected->bits;
}

}  // namespace gdi

HDC GetDC(HWND window) {
  if (window != nullptr || test::PictureFault(test::PictureOp::kGetDC)) return nullptr;
  auto* dc = new (std::nothrow) DeviceContext;
  if (dc == nullptr) return nullptr;
  dc->kind = DcKind::kScreen;
  ++g_live;
  return dc;
}

int ReleaseDC(HWND, HDC dc) {
  // Memory DCs are refused, as they also own a placeholder that only DeleteDC frees.
  if (dc == nullptr || dc->kind != DcKind::kScreen) return 0;
  dc->kind = DcKind::kFreed;
  delete dc;
  --g_live;
  return 1;
}

HDC CreateCompatibleDC(HDC dc) {
  // The given DC is only validated; the new one is the same whatever it was.
  if ((dc != nullptr && !IsDc(dc)) || test::PictureFault(test::PictureOp::kCreateCompatibleDC)) return nullptr;
  auto* mem = new (std::nothrow) DeviceContext;
  if (mem == nullptr) return nullptr;
  mem->placeholder = gdi::NewBitmap(1, 1, true);
  if (mem->placeholder == nullptr) {
    delete mem;
    return nullptr;
  }
  // Linked both ways like any selected bitmap, so DeleteObject refuses it while it is selected.
  mem->placeholder->selectedInto = mem;
  mem->selected = mem->placeholder;
  ++g_live;
  return mem;
}

BOOL DeleteDC(HDC dc) {
  if (!IsMemoryDc(dc)) return FALSE;
  // A bitmap still selected is released from the DC, not deleted: its owner deletes it.
  if (dc->selected != nullptr && dc->selected != dc->placeholder) dc->selected->selectedInto = nullptr;
  // Freed whether or not it is selected at this moment. Callers that got it from SelectObject must
  // therefore leave its deletion to the DC.
  FreeBitmap(dc->placeholder);
  dc->kind = DcKind::kFreed;
  delete dc;
  --g_live;
  return TRUE;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
  if (!IsMemoryDc(dc) || !IsBitmap(object) || test::PictureFault(test::PictureOp::kSelectObject)) return nullptr;
  // Keeps a bitmap in one DC at a time; otherwise its single back link could not describe both.
  if (object->selectedInto != nullptr && object->selectedInto != dc) return nullptr;
  GdiObject* old = dc->selected;
  if (old == object) return old;
  old->selectedInto = nullptr;
  object->selectedInto = dc;
  dc->selected = object;
  // The caller normally keeps this and selects it again before deleting its own bitmap, which
  // releases that bitmap from the DC.
  return old;
}

BOOL DeleteObject(HGDIOBJ object) {
  if (!IsBitmap(object) || object->selectedInto != nullptr) return FALSE;
  FreeBitmap(object);
  return TRUE;
}

int GetObjectW(HGDIOBJ object, int size, void* out) {
  if (!IsBitmap(object) || test::PictureFault(test::PictureOp::kGetObject)) return 0;
  // Size query: with no output buffer, only the required byte count is returned.
  if (out == nullptr) return static_cast<int>(sizeof(BITMAP));
  if (size < static_cast<int>(sizeof(BITMAP))) return 0;
  BITMAP bm{};
  bm.bmType = 0;
  bm.bmWidth = object->width;
  bm.bmHeight = object->height;
  bm.bmWidthBytes = object->width * 4;
  bm.bmPlanes = 1;
  bm.bmBitsPixel = 32;
  bm.bmBits = object->dibSection ? object->bits : nullptr;
  std::memcpy(out, &bm, sizeof bm);
  return static_cast<int>(sizeof bm);
}

HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height) {
  if (!IsDc(dc) || test::PictureFault(test::PictureOp::kCreateCompatibleBitmap)) return nullptr;
  return gdi::NewBitmap(width, height, true);
}

HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, void*, DWORD) {
  // Cleared first, so the caller sees null after each failure below.
  if (bits != nullptr) *bits = nullptr;
  if ((dc != nullptr && !IsDc(dc)) || usage != DIB_RGB_COLORS || !PlainTopDown32(info) ||
      test::PictureFault(test::PictureOp::kCreateDIBSection))
    return nullptr;
  GdiObject* b = gdi::NewBitmap(info->bmiHeader.biWidth, -info->bmiHeader.biHeight, true);
  if (b == nullptr) return nullptr;
  b->dibSection = true;
  // The pixels still belong to the bitmap, so this pointer is good only until the bitmap is
  // deleted.
  if (bits != nullptr) *bits = b->bits;
  return b;
}

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY, DWORD rop) {
  if (!IsMemoryDc(dest) || !IsMemoryDc(src) || rop != SRCCOPY || test::PictureFault(test::PictureOp::kBitBlt))
    return FALSE;
  const GdiObject* d = dest->selected;
  const GdiObject* s = src->selected;
  // Clip the rectangle to both surfaces (in 64 bits: the arguments may be anything).
  long long dx = x, dy = y, sx = srcX, sy = srcY, w = width, h = height;
  // Cutting off the left edge moves the source start by the same amount: x = -3, srcX = 0, width
  // 10 becomes dx 0, sx 3, w 7.
  if (dx < 0) { sx -= dx; w += dx; dx = 0; }
  if (dy < 0) { sy -= dy; h += dy; dy = 0; }
  // The mirror case: srcX = -2 with x = 0 and width 10 becomes sx 0, dx 2, w 8.
  if (sx < 0) { dx -= sx; w += sx; sx = 0; }
  if (sy < 0) { dy -= sy; h += sy; sy = 0; }
  // If the start lies beyond the edge, this turns w zero or negative, which the test below
  // catches.
  if (w > d->width - dx) w = d->width - dx;
  if (w > s->width - sx) w = s->width - sx;
  if (h > d->height - dy) h = d->height - dy;
  if (h > s->height - sy) h = s->height - sy;
  // Nothing left after clipping counts as success here, whereas StretchDIBits returns 0 rows.
  if (w <= 0 || h <= 0) return TRUE;
  const std::size_t dStride = static_cast<std::size_t>(d->width) * 4;
  const std::size_t sStride = static_cast<std::size_t>(s->width) * 4;
  BYTE* to = d->bits + static_cast<std::size_t>(dy) * dStride + static_cast<std::size_t>(dx) * 4;
  const BYTE* from = s->bits + static_cast<std::size_t>(sy) * sStride + static_cast<std::size_t>(sx) * 4;
  const std::size_t rowBytes = static_cast<std::size_t>(w) * 4;
  if (to == from) return TRUE;
  // Full-width rows in both surfaces lie back to back, so one copy does for all of them. The
  // bitmaps must differ because memcpy does not allow overlap.
  if (rowBytes == dStride && dStride == sStride && d != s) {
    std::memcpy(to, from, rowBytes * static_cast<std::size_t>(h));
    return TRUE;
  }
  for (long long r = 0; r < h; ++r) std::memmove(to + r * dStride, from + r * sStride, rowBytes);
  return TRUE;
}

int StretchDIBits(HDC dc, int destX, int destY, int destWidth, int destHeight, int srcX, int srcY,
                  int srcWidth, int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage,
                  DWORD rop) {
  if (!IsMemoryDc(dc) || bits == nullptr || usage != DIB_RGB_COLORS || rop != SRCCOPY || !PlainTopDown32(info) ||
      destWidth != srcWidth || destHeight != srcHeight || test::PictureFault(test::PictureOp::kStretchDIBits))
    return 0;
  const GdiObject* d = dc->selected;
  const long long dibW = info->bmiHeader.biWidth;
  // Widened before the sign change, then used as the number of source rows, counted from the top.
  const long long dibH = -static_cast<long long>(info->bmiHeader.biHeight);
  long long dx = destX, dy = destY, sx = srcX, sy = srcY, w = srcWidth, h = srcHeight;
  // Equal negative sizes would pass the no-stretching test above, so they are turned away here.
  if (w < 0 || h < 0) return 0;
  if (dx < 0) { sx -= dx; w += dx; dx = 0; }
  if (dy < 0) { sy -= dy; h += dy; dy = 0; }
  if (sx < 0) { dx -= sx; w += sx; sx = 0; }
  if (sy < 0) { dy -= sy; h += sy; sy = 0; }
  if (w > d->width - dx) w = d->width - dx;
  if (w > dibW - sx) w = dibW - sx;
  if (h > d->height - dy) h = d->height - dy;
  if (h > dibH - sy) h = dibH - sy;
  if (w <= 0 || h <= 0) return 0;
  const std::size_t dStride = static_cast<std::size_t>(d->width) * 4;
  // The source stride follows from the header's width, not the copied width; 32-bit rows have no
  // padding.
  const std::size_t sStride = static_cast<std::size_t>(dibW) * 4;
  BYTE* to = d->bits + static_cast<std::size_t>(dy) * dStride + static_cast<std::size_t>(dx) * 4;
  const BYTE* from = static_cast<const BYTE*>(bits) + static_cast<std::size_t>(sy) * sStride +
                     static_cast<std::size_t>(sx) * 4;
  for (long long r = 0; r < h; ++r) std::memmove(to + r * dStride, from + r * sStride, static_cast<std::size_t>(w) * 4);
  // Counts rows after clipping: 10 rows placed at destY = -2, with room for the rest, return 8.
  return static_cast<int>(h);
}

}  // namespace plat

namespace plat::test {

void SetPictureFaultHook(PictureFaultHook hook, void* user) {
  g_hook = hook;
  g_hookUser = user;
}

// Without a hook nothing fails. The calls above ask only after their handle and argument checks,
// so a hook is not consulted for a bad handle.
bool PictureFault(PictureOp op) { return g_hook != nullptr && g_hook(op, g_hookUser); }

int LiveGdiObjects() { return g_live; }

// Takes effect at the next size check; existing bitmaps stay as they are, and 0 lifts the limit.
void SetPicturePixelLimit(std::size_t pixels) { g_pixelLimit = pixels; }

}  // namespace plat::test
