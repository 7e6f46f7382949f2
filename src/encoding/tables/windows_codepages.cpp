/*
 * Binds each converter class declared in the header to its own table, the included data staying
 * private to this source through the unnamed namespace.
 */
#include "encoding/tables/windows_codepages.h"

#include <cstdint>

namespace {
#include "encoding/tables/windows_codepages.inc"
}  // namespace

// A class named here needs its matching KVR_DECLARE_TABLE_CODEPAGE line in the header.
KVR_DEFINE_TABLE_CODEPAGE(CCodepage1250, kTable1250)
KVR_DEFINE_TABLE_CODEPAGE(CCodepage1251, kTable1251)
KVR_DEFINE_TABLE_CODEPAGE(CCodepage1252, kTable1252)
KVR_DEFINE_TABLE_CODEPAGE(CCodepage1253, kTable1253)
KVR_DEFINE_TABLE_CODEPAGE(CCodepage1254, kTable1254)
KVR_DEFINE_TABLE_CODEPAGE(CCodepage1255, kTable1255)
KVR_DEFINE_TABLE_CODEPAGE(CCodepage1256, kTable1256)
KVR_DEFINE_TABLE_CODEPAGE(CCodepage1257, kTable1257)
KVR_DEFINE_TABLE_CODEPAGE(CCodepage1258, kTable1258)
