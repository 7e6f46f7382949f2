// C-runtime calls on 16-bit paths. Backslashes in paths become '/', so ".\name" is a file in
// the current directory.
#pragma once

#include <cstdio>
#include <string>

#include "platform/wintypes.h"

namespace plat {

std::string HostPath(const WCHAR* path);
std::FILE* _wfopen(const WCHAR* path, const WCHAR* mode);

}  // namespace plat
