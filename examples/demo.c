/* A customer's view of the library: connect, send a label, print it, ask for the status. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "kvrsdk.h"

/* ASCII to UTF-16, enough for port strings and texts of this example. */
static const kvr_char16* U16(const char* s) {
  static kvr_char16 buf[4][256];
  static int next = 0;
  kvr_char16* out = buf[next++ % 4];
  size_t i = 0;
  for (; s[i] && i < 255; ++i) out[i] = (unsigned char)s[i];
  out[i] = 0;
  return out;
}

static int Check(const char* what, int32_t rc) {
  printf("%-28s -> %d\n", what, (int)rc);
  return rc;
}

int main(int argc, char** argv) {
  const char* port = argc > 1 ? argv[1] : "NET127.0.0.1:9100";
  if (Check("ConnectPrinter", ConnectPrinter(U16(port), 3000)) != KVR_OK) return 1;

  /* A label written in the printer's own command language, sent unchanged. */
  Check("PrintDirect", PrintDirect("T20,20,3,1,1,0,0,N,N,'RAW LABEL'\r"));
  Check("Prints", Prints(1, 1));
  Check("CheckPrinterStatus", CheckPrinterStatus());

  Check("DisconnectPrinter", DisconnectPrinter());
  return 0;
}
