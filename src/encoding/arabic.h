// Arabic text for a printer whose code table is IBM code page 864. Each letter first becomes the
// byte of its isolated form; every line is then shaped word by word (initial, medial and final
// bytes by position in the word) and put into visual order for a left-to-right printer. Each
// output line ends with a line feed, so the output always ends with one.
//
// Code page 864 lacks ALEF WITH HAMZA BELOW: it is sent as an inline code-table switch of the
// printer around the byte code page 1256 has for it. Vowel marks are dropped.
#pragma once

#include "encoding/codepage.h"
#include "support/text.h"

class CArabic : public CCodepage {
 public:
  CArabic();
  ~CArabic() override = default;

  int ConvertUni2Codepage() override;
  int ConvertCodepage() override;

  void InitCodeTable();
  // Shapes every space-separated word of one line; the spaces stay where they are.
  CTextA ConvertArabicLine(const CTextA& line);
  // Gives each letter of one word the byte of its position (first, middle, last).
  CTextA ConvertArabicWord(const CTextA& word);
  // Visual order of one shaped line: runs of Arabic words reversed byte by byte, numbers and
  // Latin words inside a run kept in reading order.
  CTextA ReverseArabic(const CTextA& line);
  // Every byte an ASCII digit or an Arabic-Indic digit (0xB0-0xB9); true for an empty word.
  bool IsArabicNumber(const CTextA& word);
  // The word belongs to a right-to-left run: bytes of 0x80 and above, ASCII punctuation and
  // digits, and the code-table switch.
  bool IsArabicWord(const CTextA& word);
};
