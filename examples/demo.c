/* A whole label, as a customer's program builds one: connect, set up the media, put text, a
 * barcode, a QR code, a box and a picture on the label, print it, ask for the status and
 * disconnect.
 *
 * usage: demo [PORT [PICTURE]]    e.g. demo NET127.0.0.1:9100 /tmp/demo-picture.bmp
 * PICTURE is the BMP file the demo writes and then prints (default: demo-picture.bmp here).
 * The exit status is 0 when every call returned KVR_OK. */
#include <stdio.h>
#include <stdlib.h>

#include "kvrsdk.h"

/* ASCII to UTF-16, enough for the port string and the plain texts below. */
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

static int failures = 0;

/* Every call returns a status: KVR_OK, a negative KVR_E_* code, or the printer's status bits. */
static int32_t Check(const char* what, int32_t rc) {
  printf("%-26s -> %d\n", what, (int)rc);
  if (rc != KVR_OK) ++failures;
  return rc;
}

int main(int argc, char** argv) {
  const char* port = argc > 1 ? argv[1] : "NET127.0.0.1:9100";
  const char* picture = argc > 2 ? argv[2] : "demo-picture.bmp";
  /* UTF-16 text with letters beyond ASCII: converted for the printer's code table. */
  const kvr_char16 cafe[] = {'C', 'a', 'f', 0x00E9, ' ', 'a', 'u', ' ', 'l', 'a', 'i', 't', 0};

  if (Check("ConnectPrinter", ConnectPrinter(U16(port), 3000)) != KVR_OK) return 1;

  /* The media: speed 3, density 10, top first, no cutter, no back feed; then the paper. */
  Check("SetConfigOfPrinter", SetConfigOfPrinter(3, 10, 'T', 0, 0, 0));
  Check("SetPaper", SetPaper(832, 1248, 0, 24, 0));

  /* The label content is collected and goes out with Prints. */
  Check("PrintBlock (box)", PrintBlock(10, 10, 820, 1230, 0, 0));
  Check("PrintDeviceFont", PrintDeviceFont(40, 40, 3, 1, 1, 0, 0, U16("KVRSDK DEMO LABEL")));
  Check("PrintDeviceFont (accent)", PrintDeviceFont(40, 90, 3, 1, 1, 0, 0, cafe));
  Check("PrintVectorFont", PrintVectorFont(40, 140, 1, 30, 30, 0, 1, 0, 0, 0, 0, 0, U16("Vector text")));
  Check("Print1DBarcode", Print1DBarcode(40, 220, 1, 2, 6, 80, 1, 0, U16("123456789012")));
  Check("PrintQRCode", PrintQRCode(500, 220, 1, 2, 4, 0, U16("https://example.invalid/label")));

  /* A picture, dithered and run-length coded. It goes out at once, ahead of the collected
   * content, and prints on the same label. */
  if (WriteDemoBmp(picture, 320, 200) == 0) {
    Check("PrintImage", PrintImage(40, 420, U16(picture), 1, 1));
  } else {
    printf("cannot write %s\n", picture);
    ++failures;
  }

  Check("Prints", Prints(1, 1));
  Check("CheckPrinterStatus", CheckPrinterStatus());
  Check("DisconnectPrinter", DisconnectPrinter());
  return failures == 0 ? 0 : 1;
}
