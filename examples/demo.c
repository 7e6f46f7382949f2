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

static void Put32(unsigned char* p, unsigned v) {
  p[0] = (unsigned char)v;
  p[1] = (unsigned char)(v >> 8);
  p[2] = (unsigned char)(v >> 16);
  p[3] = (unsigned char)(v >> 24);
}

/* A w x h 24-bit BMP of our own: a grey ramp from black to white with a black ring. */
static int WriteDemoBmp(const char* path, int w, int h) {
  const int stride = (w * 3 + 3) & ~3;
  unsigned char header[54] = {'B', 'M'};
  unsigned char* row;
  int x, y;
  FILE* f = fopen(path, "wb");
  if (!f) return -1;
  Put32(header + 2, (unsigned)(54 + stride * h));
  Put32(header + 10, 54);
  Put32(header + 14, 40);
  Put32(header + 18, (unsigned)w);
  Put32(header + 22, (unsigned)h);
  header[26] = 1;
  header[28] = 24;
  fwrite(header, 1, sizeof header, f);
  row = calloc((size_t)stride, 1);
  if (!row) {
    fclose(f);
    return -1;
  }
  for (y = h - 1; y >= 0; --y) { /* bottom-up rows */
    for (x = 0; x < w; ++x) {
      const int dx = x - w / 2, dy = y - h / 2, d = dx * dx + dy * dy, r = h / 3;
      const unsigned char v = (d < r * r && d > (r - 12) * (r - 12)) ? 0 : (unsigned char)(255 * x / w);
      row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = v;
    }
    fwrite(row, 1, (size_t)stride, f);
  }
  free(row);
  return fclose(f);
}

static int Check(const char* what, int32_t rc) {
  printf("%-28s -> %d\n", what, (int)rc);
  return rc;
}

int main(int argc, char** argv) {
  const char* port = argc > 1 ? argv[1] : "NET127.0.0.1:9100";
  const char* picture = argc > 2 ? argv[2] : "demo-picture.bmp";
  if (Check("ConnectPrinter", ConnectPrinter(U16(port), 3000)) != KVR_OK) return 1;

  /* Media set-up: speed 3, density 10, top first, no cutter, no back feed; the paper. */
  Check("SetConfigOfPrinter", SetConfigOfPrinter(3, 10, 'T', 0, 0, 0));
  Check("SetPaper", SetPaper(832, 1248, 0, 24, 0));

  /* A label written in the printer's own command language, sent unchanged. */
  Check("PrintDirect", PrintDirect("T20,20,3,1,1,0,0,N,N,'RAW LABEL'\r"));
  Check("Prints", Prints(1, 1));

  /* A label built from the library's commands; text is UTF-16, accents included. */
  {
    const kvr_char16 cafe[] = {'C', 'a', 'f', 0x00E9, ' ', 'a', 'u', ' ', 'l', 'a', 'i', 't', 0};
    const kvr_char16 decomposed[] = {'e', 0x0301, ' ', 'c', 'o', 'm', 'p', 'o', 's', 'e', 'd', 0};
    Check("PrintDeviceFont", PrintDeviceFont(20, 20, 3, 1, 1, 0, 0, U16("DEVICE FONT")));
    Check("PrintDeviceFont (accents)", PrintDeviceFont(20, 60, 3, 1, 1, 0, 0, cafe));
    Check("PrintVectorFont", PrintVectorFont(20, 100, 1, 30, 30, 0, 0, 0, 0, 0, 0, 0, decomposed));
    Check("Print1DBarcode", Print1DBarcode(20, 160, 1, 2, 6, 80, 1, 0, U16("123456789012")));
    Check("PrintQRCode", PrintQRCode(400, 160, 1, 2, 4, 0, U16("https://example.invalid/label")));
    Check("PrintPDF417", PrintPDF417(20, 300, 30, 5, 0, 0, 0, 0, 3, 10, 0, U16("PDF417 DEMO DATA")));
    Check("PrintBlock", PrintBlock(10, 10, 820, 480, 0, 0));
    Check("PrintCircle", PrintCircle(700, 60, 3, 2));
    Check("Prints", Prints(1, 1));
  }
  /* A picture, dithered and run-length compressed; it goes out at once. */
  if (WriteDemoBmp(picture, 320, 200) == 0) {
    Check("PrintImage", PrintImage(20, 500, U16(picture), 1, 1));
    Check("Prints", Prints(1, 1));
  }
  Check("CheckPrinterStatus", CheckPrinterStatus());

  Check("DisconnectPrinter", DisconnectPrinter());
  return 0;
}
