// Every converter class that the factory can make (see converters.def).
#pragma once

#include "encoding/arabic.h"
#include "encoding/codepage.h"
#include "encoding/farsi.h"
#include "encoding/tables/dos_codepages.h"
#include "encoding/tables/katakana_thai_khmer.h"
#include "encoding/tables/vietnamese.h"
#include "encoding/tables/windows_codepages.h"
