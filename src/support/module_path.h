// Names that relative paths are built from: the base directory and the path, directory, file
// name and title of the running program's executable. Paths use backslashes.
#pragma once

#include "support/text.h"

// The text ".".
CTextW GetBaseDirectory();
// The executable's whole path, or only the part after its last backslash.
CTextW GetModulePath(bool fullPath);
// GetModulePath, cut before its last '.' unless keepExtension is set.
CTextW GetModuleFileTitle(bool fullPath, bool keepExtension);
// The executable's file name without directory and extension.
CTextW GetModuleTitle();
// The whole path cut before its last backslash.
CTextW GetModuleDirectory();
