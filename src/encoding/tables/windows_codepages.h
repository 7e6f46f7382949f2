// Converters for the Windows single-byte code pages 1250-1258, byte for UTF-16 unit: no
// composition of the 1258 tone marks, no handling of the 1255 points.
// CCodepage1256 exists for direct use only: the factory's 1256 is the Arabic shaping converter.
#pragma once

#include "encoding/tables/table_codepage.h"

KVR_DECLARE_TABLE_CODEPAGE(CCodepage1250);
KVR_DECLARE_TABLE_CODEPAGE(CCodepage1251);
KVR_DECLARE_TABLE_CODEPAGE(CCodepage1252);
KVR_DECLARE_TABLE_CODEPAGE(CCodepage1253);
KVR_DECLARE_TABLE_CODEPAGE(CCodepage1254);
KVR_DECLARE_TABLE_CODEPAGE(CCodepage1255);
KVR_DECLARE_TABLE_CODEPAGE(CCodepage1256);
KVR_DECLARE_TABLE_CODEPAGE(CCodepage1257);
KVR_DECLARE_TABLE_CODEPAGE(CCodepage1258);
