// The shape shared by the converters that bring one fixed 256-entry table and nothing else: the
// constructor attaches the table's shared lookup to m_mapCode, conversion is CCodepage's generic
// lookup.
#pragma once

#include "encoding/codepage.h"

// Declares such a converter class; KVR_DEFINE_TABLE_CODEPAGE in its .cpp names its table.
#define KVR_DECLARE_TABLE_CODEPAGE(Name) \
  class Name : public CCodepage {        \
   public:                               \
    Name();                              \
    ~Name() override;                    \
    int ConvertUni2Codepage() override;  \
                                         \
   protected:                            \
    void InitCodeTable();                \
  }

#define KVR_DEFINE_TABLE_CODEPAGE(Name, table)                 \
  Name::Name() { InitCodeTable(); }                            \
  Name::~Name() = default;                                     \
  int Name::ConvertUni2Codepage() { return ConvertByTable(); } \
  void Name::InitCodeTable() { m_mapCode.Attach(StaticCodeLookup<kTableSource<table>>::kLookup); }
