/* A program built against the installed library only, as a customer builds one. */
#include <kvrsdk.h>
#include <stdio.h>

int main(void) {
  if (ClearBuffer() != KVR_E_NOT_CONNECTED) return 1;
  if (DisconnectPrinter() != KVR_OK) return 1;
  puts("installed kvrsdk works");
  return 0;
}
