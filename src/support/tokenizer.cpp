#include "support/tokenizer.h"

#include "platform/cstr.h"
#include "support/alloc.h"

using namespace plat;

namespace {

const char kNoDelimsA[1] = {0};
const WCHAR kNoDelimsW[1] = {0};

}  // namespace

CTokenizer::CTokenizer(CTextA text, CTextA delims) { Init(text.GetBuffer(), delims.GetBuffer()); }

CTokenizer::CTokenizer(CTextW text, CTextW delims) { Init(text.GetBuffer(), delims.GetBuffer()); }

CTokenizer::~CTokenizer() { Release(); }

void CTokenizer::Release() {
  // The wipe has to precede both the freeing and the reset of m_nTextLength, which gives its size;
  // the + 1 takes in the terminator.
  if (m_pszText != nullptr) SecureZero(m_pszText, static_cast<std::size_t>(m_nTextLength) + 1);
  if (m_pwszText != nullptr) SecureZero(m_pwszText, (static_cast<std::size_t>(m_nTextLength) + 1) * sizeof(WCHAR));
  SecureDeleteStringA(&m_pszText);
  SecureDeleteStringW(&m_pwszText);
  SecureDeleteStringA(&m_pszDelims);
  SecureDeleteStringW(&m_pwszDelims);
  m_pszToken = m_pszNext = nullptr;
  m_pwszToken = m_pwszNext = nullptr;
  m_nTextLength = 0;
}

// Release frees the old copies before the arguments are duplicated, so text and delims must not
// point into this tokenizer, for instance at a token it returned.
void CTokenizer::Init(const char* text, const char* delims) {
  Release();
  m_bWide = false;
  m_nValue = 0;
  m_nTextLength = DupStringA(text, &m_pszText);
  DupStringA(delims != nullptr ? delims : kNoDelimsA, &m_pszDelims);
  m_bFirst = true;
}

void CTokenizer::Init(const WCHAR* text, const WCHAR* delims) {
  Release();
  m_bWide = true;
  m_nValueW = 0;
  m_nTextLength = DupStringW(text, &m_pwszText);
  DupStringW(delims != nullptr ? delims : kNoDelimsW, &m_pwszDelims);
  m_bFirst = true;
}

char* CTokenizer::Next() {
  if (m_bWide) return nullptr;
  if (m_pszText == nullptr) return nullptr;
  // The text is passed on the first call only; later calls pass NULL and go on from m_pszNext.
  m_pszToken = plat::CrtStrtokS(m_bFirst ? m_pszText : nullptr, m_pszDelims, &m_pszNext);
  m_bFirst = false;
  return m_pszToken;
}

WCHAR* CTokenizer::NextW() {
  if (!m_bWide) return nullptr;
  if (m_pwszText == nullptr) return nullptr;
  m_pwszToken = plat::CrtWcstokS(m_bFirst ? m_pwszText : nullptr, m_pwszDelims, &m_pwszNext);
  m_bFirst = false;
  return m_pwszToken;
}

bool CTokenizer::NextToken(char** out) {
  if (m_bWide || out == nullptr) return false;
  *out = Next();
  return *out != nullptr;
}

bool CTokenizer::NextToken(WCHAR** out) {
  if (!m_bWide || out == nullptr) return false;
  *out = NextW();
  return *out != nullptr;
}

bool CTokenizer::NextToken(CTextA& out) {
  if (m_bWide) return false;
  out = Next();
  return !out.IsEmpty();
}

bool CTokenizer::NextToken(CTextW& out) {
  if (!m_bWide) return false;
  out = NextW();
  return !out.IsEmpty();
}

bool CTokenizer::GetValue(int* out) const {
  if (m_bWide || m_nValue == 0 || out == nullptr) return false;
  *out = m_nValue;
  return true;
}
