/* Compiled as C: the public header must be valid C and usable with the shared library alone. */
#include <stdio.h>

#include "kvrsdk.h"

int main(void) {
  /* Not connected: every command reports so without touching any device. */
  if (ClearBuffer() != KVR_E_NOT_CONNECTED) return 1;
  if (Prints(1, 1) != KVR_E_NOT_CONNECTED) return 1;
  if (DisconnectPrinter() != KVR_OK) return 1;
  {
    const kvr_char16 port[] = {'N', 'E', 'T', 0};
    /* No colon: an empty device name, which cannot be opened. */
    if (ConnectPrinter(port, 1000) != KVR_E_NOT_CONNECTED) return 1;
  }
  puts("1 passed, 0 failed");
  return 0;
}
