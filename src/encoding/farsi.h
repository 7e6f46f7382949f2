// Persian text for a printer whose Farsi code table holds one byte per letter plus separate
// bytes for the joined and word-end glyphs. Each unit becomes one byte by table lookup; every
// line is shaped and put into visual order for a left-to-right printer, and written followed by
// a line feed. Empty lines are dropped.
#pragma once

#include "encoding/codepage.h"

class CFarsi : public CCodepage {
 public:
  CFarsi();
  ~CFarsi() override = default;

  int ConvertUni2Codepage() override { return ConvertByTable(); }
  int ConvertCodepage() override;

  void InitCodeTable();
  // Writes the n shaped bytes of src to dst (a different buffer); returns n.
  int ShapeFarsiLine(const char* src, int n, char* dst);
  // True when the byte does not join the letter after it.
  bool IsNonJoining(unsigned char b);
  // Puts the n bytes of line into visual order and copies them to dst; line and dst may be the
  // same buffer. line is used as working space.
  void ReorderFarsiLine(char* line, int n, char* dst);
};
