// The one wipe of the tree: every buffer that held caller text, printer data or picture bytes is
// overwritten through it before release.
#pragma once

#include <cstddef>

namespace plat {

// Overwrites n bytes with zeros in a way the optimiser cannot drop; p may be NULL when n is 0.
void SecureZero(void* p, std::size_t n);

}  // namespace plat
