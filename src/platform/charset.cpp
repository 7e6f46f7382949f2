// Code-page conversion on ICU.
#include "platform/charset.h"

#include <clocale>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/unorm2.h>
#include <unicode/uset.h>
#include <unicode/utf16.h>

#include "platform/seams.h"
#include "platform/wipe.h"

namespace plat {
namespace {

// Converters stay open across calls: opening one costs more than converting a short text.
// The cache is per thread, so no locking is needed even if callers use several threads.
struct CachedConverter {
  UINT codePage = 0;
  UConverter* cnv = nullptr;
  USet* encodable = nullptr;  // built on first use by the composition check
  bool utf8 = false;
  bool singleByte = false;   // every code point gives exactly one byte, the default one included
  bool usedDefault = false;  // set by the noting callback during one call
  int callback = 0;          // installed from-Unicode callback: kSubstituting, kNoting or kSkipping
  char subst = 0;            // the default character last given to ICU, 0 before the first
  // For the single-byte ANSI pages: ICU's byte for every BMP unit, kNoByte where ICU puts the
  // default character and kDropped where it puts nothing (the default-ignorable characters),
  // learned from the converter on first use; mapTried tells that learning was attempted.
  std::unique_ptr<std::uint16_t[]> map;
  bool mapTried = false;
};

constexpr std::uint16_t kNoByte = 0x100;
constexpr std::uint16_t kDropped = 0x101;
constexpr int kSubstituting = 0;  // ICU's own, as a converter opens
constexpr int kNoting = 1;
constexpr int kSkipping = 2;

void NoteSubstitution(const void* context, UConverterFromUnicodeArgs* args, const UChar* units, int32_t length,
                      UChar32 cp, UConverterCallbackReason reason, UErrorCode* err) {
  if (reason <= UCNV_IRREGULAR) {
    static_cast<CachedConverter*>(const_cast<void*>(context))->usedDefault = true;
  }
  UCNV_FROM_U_CALLBACK_SUBSTITUTE(nullptr, args, units, length, cp, reason, err);
}

class ConverterCache {
 public:
  ConverterCache() = default;
  ConverterCache(const ConverterCache&) = delete;
  ConverterCache& operator=(const ConverterCache&) = delete;
  ~ConverterCache() {
    for (CachedConverter& e : entries_) Close(e);
  }

  CachedConverter* Get(UINT codePage) {
    for (CachedConverter& e : entries_) {
      if (e.cnv != nullptr && e.codePage == codePage) return &e;
    }
    UConverter* cnv = Open(codePage);
    if (cnv == nullptr) return nullptr;
    CachedConverter& slot = entries_[next_];
    next_ = (next_ + 1) % kSize;
    Close(slot);
    slot.codePage = codePage;
    slot.cnv = cnv;
    slot.utf8 = codePage == CP_UTF8;
    slot.singleByte = ucnv_getMaxCharSize(cnv) == 1;
    slot.subst = 0;
    slot.callback = kSubstituting;
    slot.mapTried = false;
    return &slot;
  }

 private:
  static constexpr int kSize = 8;

  static UConverter* Open(UINT codePage) {
    // UTF-16 and UTF-32 are not byte code pages for these calls.
    if (codePage == 1200 || codePage == 1201 || codePage == 12000 || codePage == 12001) return nullptr;
    char name[32];
    if (codePage == 28591) {
      std::snprintf(name, sizeof name, "ISO-8859-1");
      return OpenName(name);
    }
    std::snprintf(name, sizeof name, "windows-%u", codePage);
    if (UConverter* cnv = OpenName(name)) return cnv;
    std::snprintf(name, sizeof name, "ibm-%u", codePage);
    return OpenName(name);
  }

  static UConverter* OpenName(const char* name) {
    // Some aliases (windows-1252, windows-1256) open with an ambiguity warning: only failures count.
    UErrorCode err = U_ZERO_ERROR;
    UConverter* cnv = ucnv_open(name, &err);
    if (U_FAILURE(err)) return nullptr;
    // IBM tables reach some ordinary letters only through fallback mappings.
    ucnv_setFallback(cnv, TRUE);
    return cnv;
  }

  static void Close(CachedConverter& e) {
    if (e.encodable != nullptr) uset_close(e.encodable);
    if (e.cnv != nullptr) ucnv_close(e.cnv);
    e.encodable = nullptr;
    e.cnv = nullptr;
    e.map.reset();
  }

  CachedConverter entries_[kSize];
  int next_ = 0;
};

CachedConverter* Converter(UINT codePage) {
  thread_local ConverterCache cache;
  if (codePage == CP_ACP || codePage == CP_THREAD_ACP) codePage = GetACP();
  return cache.Get(codePage);
}

// The single-byte pages that GetACP can name. Their ICU converters are stateless and map one code
// point to at most one byte, so a text converts unit by unit exactly as ICU converts it whole.
bool LearnsMap(UINT codePage) { return codePage == 874 || (codePage >= 1250 && codePage <= 1258); }

// Converts units with the callback given, recording for each output byte the unit it came from.
bool ConvertRecording(UConverter* cnv, UConverterFromUCallback callback, const std::vector<UChar>& units,
                      std::vector<char>& bytes, std::vector<int32_t>& from) {
  UErrorCode err = U_ZERO_ERROR;
  ucnv_setFromUCallBack(cnv, callback, nullptr, nullptr, nullptr, &err);
  bytes.assign(units.size(), 0);
  from.assign(units.size(), -1);
  char* target = bytes.data();
  const UChar* source = units.data();
  ucnv_resetFromUnicode(cnv);
  ucnv_fromUnicode(cnv, &target, bytes.data() + bytes.size(), &source, units.data() + units.size(), from.data(), TRUE,
                   &err);
  ucnv_resetFromUnicode(cnv);
  bytes.resize(static_cast<std::size_t>(target - bytes.data()));
  for (int32_t k : from)
    if (k >= static_cast<int32_t>(units.size())) return false;
  return U_SUCCESS(err);
}

// Every BMP code point but the surrogates in one ICU conversion that skips what has no byte; the
// offsets tell which code point each byte came from. The code points left over go once more
// through ICU's substitution, which puts the default character for each but the default-ignorable
// ones, for which it puts nothing.
const std::uint16_t* LearnedMap(CachedConverter& c) {
  if (c.mapTried) return c.map.get();
  c.mapTried = true;
  std::vector<UChar> units;
  units.reserve(0x10000 - 0x800);
  for (std::uint32_t u = 0; u < 0x10000; ++u)
    if (!U16_IS_SURROGATE(u)) units.push_back(static_cast<UChar>(u));
  std::vector<char> bytes;
  std::vector<int32_t> from;
  c.callback = kSkipping;  // whatever is installed last, the next call through ICU installs its own
  if (!ConvertRecording(c.cnv, UCNV_FROM_U_CALLBACK_SKIP, units, bytes, from)) return nullptr;
  std::unique_ptr<std::uint16_t[]> map(new std::uint16_t[0x10000]);
  for (std::uint32_t u = 0; u < 0x10000; ++u) map[u] = kDropped;
  for (std::size_t k = 0; k < bytes.size() && k < from.size(); ++k)
    if (from[k] >= 0 && static_cast<std::size_t>(from[k]) < units.size())
      map[units[static_cast<std::size_t>(from[k])]] = static_cast<unsigned char>(bytes[k]);

  std::vector<UChar> missing;
  for (UChar u : units)
    if (map[u] == kDropped) missing.push_back(u);
  if (!missing.empty()) {
    if (!ConvertRecording(c.cnv, UCNV_FROM_U_CALLBACK_SUBSTITUTE, missing, bytes, from)) return nullptr;
    for (std::size_t k = 0; k < bytes.size() && k < from.size(); ++k)
      if (from[k] >= 0 && static_cast<std::size_t>(from[k]) < missing.size())
        map[missing[static_cast<std::size_t>(from[k])]] = kNoByte;
  }
  for (std::uint32_t u = 0xD800; u <= 0xDFFF; ++u) map[u] = kNoByte;
  c.map = std::move(map);
  return c.map.get();
}

// Converts through the learned map; false (nothing decided) at a surrogate, which ICU handles as
// one code point with the pair, or when out might not hold the bytes.
bool ConvertByMap(const std::uint16_t* map, const UChar* src, int length, char* out, int outSize, char subst,
                  int* count) {
  if (length > outSize) return false;
  const unsigned int replacement = static_cast<unsigned char>(subst);
  int n = 0;
  for (int i = 0; i < length; ++i) {
    const UChar u = src[i];
    unsigned int b = map[u];
    if (__builtin_expect(b > 0xFF, 0)) {
      if (b == kDropped) continue;
      if (U16_IS_SURROGATE(u)) return false;
      b = replacement;
    }
    out[n++] = static_cast<char>(b);
  }
  *count = n;
  return true;
}

bool Encodable(CachedConverter& c, UChar32 cp) {
  if (c.utf8) return true;
  if (c.encodable == nullptr) {
    UErrorCode err = U_ZERO_ERROR;
    c.encodable = uset_openEmpty();
    ucnv_getUnicodeSet(c.cnv, c.encodable, UCNV_ROUNDTRIP_AND_FALLBACK_SET, &err);
    if (U_FAILURE(err)) uset_clear(c.encodable);
  }
  return uset_contains(c.encodable, cp) != 0;
}

bool HasCombiningMark(const WCHAR* text, int length) {
  for (int i = 0; i < length; ++i) {
    if (text[i] >= 0x0300 && u_getCombiningClass(text[i]) != 0) return true;
  }
  return false;
}

// A copy of the caller's text that is wiped before it is released, an exception included.
class WipedUnits {
 public:
  explicit WipedUnits(std::size_t capacity) : m_capacity(capacity) {
    const std::size_t bytes = (capacity == 0 ? 1 : capacity) * sizeof(UChar);
    if (test::AllocationRefused(bytes)) throw std::bad_alloc();
    m_units.reset(new UChar[capacity == 0 ? 1 : capacity]);
  }
  ~WipedUnits() { SecureZero(m_units.get(), (m_capacity == 0 ? 1 : m_capacity) * sizeof(UChar)); }
  WipedUnits(const WipedUnits&) = delete;
  WipedUnits& operator=(const WipedUnits&) = delete;

  UChar* Data() { return m_units.get(); }

 private:
  std::unique_ptr<UChar[]> m_units;
  std::size_t m_capacity;
};

// Composes each base character with the combining marks that follow it, as long as the code
// page has the composed character; marks that do not compose stay separate. Composition only
// ever shortens the text, so out needs room for length units; returns the units written.
int ComposeForCodePage(CachedConverter& c, const WCHAR* text, int length, UChar* out) {
  UErrorCode err = U_ZERO_ERROR;
  const UNormalizer2* nfc = unorm2_getNFCInstance(&err);
  int n = 0;
  auto push = [&](UChar32 cp) {
    if (U_IS_BMP(cp)) {
      out[n++] = static_cast<UChar>(cp);
    } else {
      out[n++] = static_cast<UChar>(U16_LEAD(cp));
      out[n++] = static_cast<UChar>(U16_TRAIL(cp));
    }
  };
  UChar32 base = -1;
  int baseAt = 0;
  bool blocked = false;
  int i = 0;
  while (i < length) {
    UChar32 cp;
    // ICU's macro compares a unit with a code point; the unit is never negative.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wsign-conversion"
    U16_NEXT(text, i, length, cp);
#pragma GCC diagnostic pop
    if (U_SUCCESS(err) && base >= 0 && !blocked && u_getCombiningClass(cp) != 0) {
      const UChar32 composed = unorm2_composePair(nfc, base, cp);
      if (composed >= 0 && Encodable(c, composed)) {
        // The composed character is never longer than the base and the mark together.
        n = baseAt;
        base = composed;
        push(composed);
        continue;
      }
      blocked = true;
    } else if (u_getCombiningClass(cp) == 0) {
      base = cp;
      baseAt = n;
      blocked = false;
    }
    push(cp);
  }
  return n;
}

bool LanguageIs(const std::string& lang, const char* name) { return lang == name; }

}  // namespace

UINT AnsiCodePageForLocale(const char* localeName) {
  if (localeName == nullptr) return 1252;
  // language[_territory][.codeset][@modifier]; the language decides, not the codeset.
  std::string lang;
  std::string territory;
  const char* p = localeName;
  for (; *p && *p != '_' && *p != '.' && *p != '@'; ++p) lang += static_cast<char>(*p | 0x20);
  if (*p == '_') {
    for (++p; *p && *p != '.' && *p != '@'; ++p) territory += static_cast<char>(*p & ~0x20);
  }
  struct Row {
    const char* lang;
    UINT cp;
  };
  static constexpr Row kRows[] = {
      {"ru", 1251}, {"el", 1253}, {"tr", 1254}, {"he", 1255}, {"ar", 1256}, {"lt", 1257}, {"lv", 1257},
      {"et", 1257}, {"vi", 1258}, {"cs", 1250}, {"pl", 1250}, {"sk", 1250}, {"hu", 1250}, {"sl", 1250},
      {"hr", 1250}, {"ro", 1250}, {"th", 874},  {"ja", 932},  {"ko", 949},
  };
  for (const Row& r : kRows) {
    if (LanguageIs(lang, r.lang)) return r.cp;
  }
  if (lang == "zh") {
    if (territory == "CN") return 936;
    if (territory == "TW") return 950;
  }
  return 1252;
}

// The answer for the locale name asked last, so that a call costs one string comparison; when
// LC_CTYPE names another locale, the name differs and is looked up again. The name is compared as
// text, since the C library may reuse one block for the names of different locales.
UINT GetACP() {
  struct Answer {
    char name[64];
    UINT codePage;
    bool known;
  };
  thread_local Answer last{};
  const char* name = std::setlocale(LC_CTYPE, nullptr);
  if (name == nullptr) return AnsiCodePageForLocale(nullptr);
  if (last.known) {
    std::size_t i = 0;
    while (last.name[i] == name[i] && name[i] != '\0') ++i;
    if (last.name[i] == name[i]) return last.codePage;
  }
  const UINT codePage = AnsiCodePageForLocale(name);
  const std::size_t length = std::strlen(name);
  // A name too long to keep is simply looked up on every call.
  last.known = length < sizeof last.name;
  if (last.known) {
    std::memcpy(last.name, name, length + 1);
    last.codePage = codePage;
  }
  return codePage;
}

int WideCharToMultiByte(UINT codePage, DWORD flags, const WCHAR* text, int length, char* out, int outSize,
                        const char* defaultChar, BOOL* usedDefault) {
  if (usedDefault) *usedDefault = FALSE;
  if (text == nullptr || length == 0 || length < -1 || outSize < 0 || (outSize > 0 && out == nullptr)) return 0;
  if (length == -1) length = static_cast<int>(TextLength(text)) + 1;
  CachedConverter* c = Converter(codePage);
  if (c == nullptr) return 0;

  std::optional<WipedUnits> composed;
  const UChar* src = text;
  if ((flags & WC_COMPOSITECHECK) && HasCombiningMark(text, length)) {
    composed.emplace(static_cast<std::size_t>(length));
    length = ComposeForCodePage(*c, text, length, composed->Data());
    src = composed->Data();
  }

  // Sizing a single-byte conversion needs no conversion: one byte per code point, and an
  // unpaired surrogate is one code point that becomes the default character.
  if (outSize == 0 && c->singleByte && usedDefault == nullptr) {
    int count = 0;
    for (int i = 0; i < length; ++count) U16_FWD_1(src, i, length);
    return count;
  }

  const char subst = defaultChar ? *defaultChar : '?';
  const bool note = usedDefault != nullptr;
  // A single-byte ANSI page converts through the map learned from its converter.
  if (outSize > 0 && !note && c->singleByte && LearnsMap(c->codePage)) {
    int n = 0;
    if (const std::uint16_t* map = LearnedMap(*c)) {
      if (ConvertByMap(map, src, length, out, outSize, subst, &n)) {
        if (n < outSize) out[n] = '\0';
        return n;
      }
    }
  }

  // The converter keeps its default character and callback from call to call; each is set only
  // when a call asks for another one, and substitutions are noted only when the caller asks.
  UErrorCode err = U_ZERO_ERROR;
  if (!c->utf8 && (c->subst != subst || subst == 0)) {
    ucnv_setSubstChars(c->cnv, &subst, 1, &err);
    if (U_FAILURE(err)) return 0;
    c->subst = subst;
  }
  const int callback = note ? kNoting : kSubstituting;
  if (c->callback != callback) {
    if (note) {
      ucnv_setFromUCallBack(c->cnv, NoteSubstitution, c, nullptr, nullptr, &err);
    } else {
      ucnv_setFromUCallBack(c->cnv, UCNV_FROM_U_CALLBACK_SUBSTITUTE, nullptr, nullptr, nullptr, &err);
    }
    if (U_FAILURE(err)) return 0;
    c->callback = callback;
  }
  c->usedDefault = false;
  if (outSize == 0) {
    const int32_t n = ucnv_fromUChars(c->cnv, nullptr, 0, src, length, &err);
    if (usedDefault) *usedDefault = c->usedDefault ? TRUE : FALSE;
    return (err == U_BUFFER_OVERFLOW_ERROR || U_SUCCESS(err)) ? n : 0;
  }
  // The conversion proper; a zero byte follows the output where there is room for one, which
  // callers that size for the terminator rely on. A complete conversion leaves the converter
  // reset; only a failed one must be.
  char* target = out;
  const UChar* source = src;
  ucnv_fromUnicode(c->cnv, &target, out + outSize, &source, src + length, nullptr, TRUE, &err);
  if (usedDefault) *usedDefault = c->usedDefault ? TRUE : FALSE;
  if (U_FAILURE(err)) {
    ucnv_resetFromUnicode(c->cnv);
    return 0;
  }
  const int n = static_cast<int>(target - out);
  if (n < outSize) out[n] = '\0';
  return n;
}

int MultiByteToWideChar(UINT codePage, DWORD flags, const char* text, int length, WCHAR* out, int outSize) {
  if (text == nullptr || length == 0 || length < -1 || outSize < 0 || (outSize > 0 && out == nullptr)) return 0;
  if (length == -1) length = static_cast<int>(std::strlen(text)) + 1;
  CachedConverter* c = Converter(codePage);
  if (c == nullptr) return 0;
  UErrorCode err = U_ZERO_ERROR;
  if (flags & MB_ERR_INVALID_CHARS) {
    ucnv_setToUCallBack(c->cnv, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
  } else {
    ucnv_setToUCallBack(c->cnv, UCNV_TO_U_CALLBACK_SUBSTITUTE, nullptr, nullptr, nullptr, &err);
  }
  err = U_ZERO_ERROR;
  const int32_t n = ucnv_toUChars(c->cnv, out, outSize, text, length, &err);
  if (outSize == 0) return (err == U_BUFFER_OVERFLOW_ERROR || U_SUCCESS(err)) ? n : 0;
  if (U_FAILURE(err)) return 0;
  return n;
}

}  // namespace plat
