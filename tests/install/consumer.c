/* A program built against the installed library only, as a customer builds one. */
#include <kvrsdk.h>
#include <stdio.h>
#include <string.h>

#define TEXT(x) #x
#define VERSION_TEXT(major, minor, patch) TEXT(major) "." TEXT(minor) "." TEXT(patch)

int main(void) {
  /* KVRSDK_PACKAGE_VERSION: the version pkg-config or CMake's find_package reported for the
   * installed package; the header this program was compiled with must say the same. */
  const char* header = VERSION_TEXT(KVRSDK_VERSION_MAJOR, KVRSDK_VERSION_MINOR, KVRSDK_VERSION_PATCH);
  if (strcmp(header, KVRSDK_PACKAGE_VERSION) != 0) {
    fprintf(stderr, "kvrsdk.h says %s, the package %s\n", header, KVRSDK_PACKAGE_VERSION);
    return 1;
  }
  if (ClearBuffer() != KVR_E_NOT_CONNECTED) return 1;
  if (DisconnectPrinter() != KVR_OK) return 1;
  printf("installed kvrsdk %s works\n", header);
  return 0;
}
