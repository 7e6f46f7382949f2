/*
 * Binds each converter class to one fixed table, attached on construction, so converting is the
 * base class's lookup, one byte per unit.
 */
#include "encoding/tables/katakana_thai_khmer.h"

#include <cstdint>

namespace {
#include "encoding/tables/katakana_thai_khmer.inc"
}  // namespace

// The table is passed as a template argument, so classes naming the same one, as CThai35 and
// CThai39 do, share a single lookup.
KVR_DEFINE_TABLE_CODEPAGE(CKatakana, kTableKatakana)
KVR_DEFINE_TABLE_CODEPAGE(CThai23, kTableThai23)
KVR_DEFINE_TABLE_CODEPAGE(CThai31, kTableThai31)
KVR_DEFINE_TABLE_CODEPAGE(CThai34, kTableThai34)
// The printer's code tables 35 and 39 are the same.
KVR_DEFINE_TABLE_CODEPAGE(CThai35, kTableThai39)
KVR_DEFINE_TABLE_CODEPAGE(CThai39, kTableThai39)
KVR_DEFINE_TABLE_CODEPAGE(CKhmer, kTableKhmer)
