// Converters for the printer's Vietnamese code tables: the two TCVN 5712:1993 tables (one for the
// lower-case letters, one for the capitals) and VISCII, which also takes decomposed text.
#pragma once

#include "encoding/tables/table_codepage.h"

KVR_DECLARE_TABLE_CODEPAGE(CTcvn3Lower);
KVR_DECLARE_TABLE_CODEPAGE(CTcvn3Upper);

class CViscii : public CCodepage {
 public:
  CViscii();
  ~CViscii() override;
  // The table lookup, but a base letter followed by a tone mark becomes the one precomposed
  // letter, so decomposed and precomposed text give the same bytes.
  int ConvertUni2Codepage() override;
  // When the unit at index is one of the 24 base letters and the next unit one of the five tone
  // marks, stores their precomposed letter in out and returns true; otherwise leaves out alone.
  // Both units must lie within the length being converted.
  bool ComposeVietnamese(int index, plat::WCHAR& out) const;

 protected:
  void InitCodeTable();
};
