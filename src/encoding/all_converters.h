// Every converter class that the factory can make (see converters.def).
#pragma once

#include "encoding/codepage.h"
