// The base class of every code-page converter. One object converts one text: SetUnicode (or
// SetBytes) runs ConvertUni2Codepage and ConvertCodepage, GetResult hands the bytes out.
// A plain CCodepage converts through the platform's WideCharToMultiByte; table-driven classes
// use a code table (InitCodeTable) and convert with ConvertByTable.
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

  // Two operations that do nothing and that nothing calls. They keep their places in the order of
  // the converter's virtual operations, ahead of the two conversion steps.
  virtual void Reserved1(int) {}
  virtual void Reserved2(int) {}
  // Turns m_pszUnicode into m_pConverted / m_nConvertedLen, then returns ConvertCodepage().
  virtual int ConvertUni2Codepage();
  // Turns m_pConverted into the contents of m_Output; returns the byte count.
  virtual int ConvertCodepage();

  void Init();
  // Converts length units of text, or fewer where the text ends at a zero unit first (a negative
  // length converts nothing). The converter reads the caller's text in place and keeps no copy of
  // it, so the text must stay as it is while the converter uses it.
  int SetUnicode(const plat::WCHAR* text, int length, int codepage);
  // As SetUnicode, but each unit becomes the byte the code table gives it standing alone
  // (m_cReplace where it gives none), with no shaping, reordering or line ends: for data that
  // must stay the caller's characters, such as barcode data.
  int SetUnicodeByCharacter(const plat::WCHAR* text, int length, int codepage);
  // Bytes already in the code page: only ConvertCodepage runs. length is clamped to the bytes
  // before the first zero byte (0 for a negative one).
  int SetBytes(const char* bytes, int length, int codepage);
  void SetReplaceChar(char c) { m_cReplace = c; }
  int CopyResult(char* dst, int n);
  // *out = a new zero-terminated block of count + 1 bytes (release with delete[]); returns count.
  int GetResult(char** out);
  // As GetResult, but hands over the output's own block where it has room for the zero byte,
  // which leaves the output empty: for a converter that is deleted next.
  int TakeResult(char** out);

 protected:
  // Builds the code table from a table indexed by byte (0xFFFD: the byte stands for no
  // character); when several bytes give one character, the highest byte wins. Classes with a
  // fixed table use the shared one of their class instead (m_mapCode.Attach).
  void InitCodeTable(const std::uint16_t (&table)[256]);
  // The generic lookup: one byte per UTF-16 unit, m_cReplace for a unit without one.
  int ConvertByTable();
  // The units to convert: m_nUnicodeLen, or fewer where the text ends at a zero unit first.
  int UnitsToConvert() const;
  // A block for n converted bytes and a zero byte, not zero-filled: conversion writes it.
  static char* NewConverted(int n);
  // Wipes and releases m_pConverted.
  void ReleaseConverted();

  int m_nCodepage = 0;
  char m_cReplace = '?';
  const plat::WCHAR* m_pszUnicode = nullptr;  // the caller's text
  int m_nUnicodeLen = 0;
  char* m_pConverted = nullptr;
  int m_nConvertedLen = 0;
  CByteBuffer m_Output{CByteBuffer::NoBlock{}};
  bool m_bReverse = true;
  bool m_bShape = true;
  CCodeMap m_mapCode;

 private:
  void InitFields();
  // Takes the caller's text for the next conversion, with its length bounded as SetUnicode says.
  void BorrowText(const plat::WCHAR* text, int length, int codepage);
};

// Converts units of text until n of them or a zero unit, one byte each through the table and
// replace for a unit without one; returns the units converted.
int ConvertUnits(const CodeLookup& table, const plat::WCHAR* text, int n, char* out, char replace);
// As ConvertUnits, but stops before a unit without a byte as well.
int ConvertMappedUnits(const CodeLookup& table, const plat::WCHAR* text, int n, char* out);
