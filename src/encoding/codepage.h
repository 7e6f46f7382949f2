// The base class of every code-page converter. One object converts one text: SetUnicode (or
// SetBytes) runs ConvertUni2Codepage and ConvertCodepage, GetResult hands the bytes out.
// A plain CCodepage converts through the platform's WideCharToMultiByte; table-driven classes
// load a 256-entry table with InitCodeTable and convert with ConvertByTable.
#pragma once

#include <cstdint>

#include "encoding/code_map.h"
#include "platform/wintypes.h"
#include "support/byte_buffer.h"

class CCodepage {
 public:
  CCodepage();
  virtual ~CCodepage();
  CCodepage(const CCodepage&) = delete;
  CCodepage& operator=(const CCodepage&) = delete;

  virtual void Reserved1(int) {}
  virtual void Reserved2(int) {}
  // Turns m_pszUnicode into m_pConverted / m_nConvertedLen, then returns ConvertCodepage().
  virtual int ConvertUni2Codepage();
  // Turns m_pConverted into the contents of m_Output; returns the byte count.
  virtual int ConvertCodepage();

  void Init();
  // length is clamped to the units before the text's first zero unit (and 0 for a negative one).
  int SetUnicode(const plat::WCHAR* text, int length, int codepage);
  // Bytes already in the code page: only ConvertCodepage runs. length is clamped likewise.
  int SetBytes(const char* bytes, int length, int codepage);
  void SetReplaceChar(char c) { m_cReplace = c; }
  int CopyResult(char* dst, int n);
  // *out = a new zero-terminated block of count + 1 bytes (release with delete[]); returns count.
  int GetResult(char** out);

 protected:
  // Loads a table indexed by byte (0xFFFD: the byte stands for no character) into m_mapCode.
  // When several bytes give one character, the highest byte wins.
  void InitCodeTable(const std::uint16_t (&table)[256]);
  // The generic lookup: one byte per UTF-16 unit, m_cReplace for a unit without one.
  int ConvertByTable();

  int m_nCodepage = 0;
  char m_cReplace = '?';
  plat::WCHAR* m_pszUnicode = nullptr;
  int m_nUnicodeLen = 0;
  char* m_pConverted = nullptr;
  int m_nConvertedLen = 0;
  CByteBuffer m_Output;
  bool m_bReverse = true;
  bool m_bShape = true;
  CCodeMap m_mapCode;

 private:
  void InitFields();
  void ReleaseConverted();
};
