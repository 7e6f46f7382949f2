/*
 * Zeroes memory through explicit_bzero, whose stores the optimiser must keep.
 */
#include "platform/wipe.h"

#include <string.h>

namespace plat {

void SecureZero(void* p, std::size_t n) {
  if (p != nullptr && n != 0) explicit_bzero(p, n);
}

}  // namespace plat
