// Converters for the printer's katakana (code 1), Thai (23, 31, 34, 35, 39) and Khmer (42) tables.
// Each converts one byte per UTF-16 unit through its table; Thai and Khmer text is taken in
// logical order, as the printer receives it from every other converter.
#pragma once

#include "encoding/tables/table_codepage.h"

KVR_DECLARE_TABLE_CODEPAGE(CKatakana);
KVR_DECLARE_TABLE_CODEPAGE(CThai23);
KVR_DECLARE_TABLE_CODEPAGE(CThai31);
KVR_DECLARE_TABLE_CODEPAGE(CThai34);
KVR_DECLARE_TABLE_CODEPAGE(CThai35);
KVR_DECLARE_TABLE_CODEPAGE(CThai39);
KVR_DECLARE_TABLE_CODEPAGE(CKhmer);
