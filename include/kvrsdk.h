/* kvrsdk: label printer driver library.
 *
 * One printer connection at a time, over a serial port, another device node or TCP. Every
 * function returns a status: KVR_OK, one of the negative KVR_E_* codes, or a positive value
 * holding the printer status bits that stopped the command. Text parameters are zero-terminated
 * UTF-16 strings. The library is not thread-safe: call it from one thread at a time.
 */
#ifndef KVRSDK_H
#define KVRSDK_H

#include <stdint.h>

#if defined(KVRSDK_BUILDING)
#define KVRSDK_API __attribute__((visibility("default")))
#else
#define KVRSDK_API
#endif

#ifdef __cplusplus
typedef char16_t kvr_char16;
#else
typedef uint16_t kvr_char16;
#endif

/* A flag parameter: one byte, 0 false. The library reads the caller's byte as it is, so a
 * setter documented as "only 1 turns it on" treats any other byte as off. */
#if defined(KVRSDK_BUILDING)
typedef uint8_t kvr_bool;
#elif defined(__cplusplus)
typedef bool kvr_bool;
#else
typedef _Bool kvr_bool;
#endif

/* Status codes. */
enum {
  KVR_OK = 0,
  KVR_E_NOT_CONNECTED = -101,  /* no printer connected, or the device cannot be opened or set up;
                                * a port name that is not a character device (a file, a FIFO, a
                                * directory, a block device) is refused before anything is written */
  KVR_E_ALREADY_CONNECTED = -102, /* already connected, or the connection record cannot be made
                                   * (also: memory ran out while connecting) */
  KVR_E_OPEN_FAILED = -105,    /* TCP start-up or connection failed (also: no answer to the
                                * connection within the I/O limit below), or the printer failed
                                * the handshake */
  KVR_E_BLOCK_TYPE = -107,     /* PrintBlock: unknown block type */
  KVR_E_WRITE = -300,          /* fewer bytes written than the command holds: the printer took no
                                * byte for the I/O limit below (it stopped reading), or the
                                * connection broke. A label command whose collected content could
                                * not be sent is still collected when it fitted, and was not added
                                * when the buffer was full. Also: memory ran out while building the
                                * command; then nothing was sent and the collected content is
                                * unchanged */
  KVR_E_NO_ANSWER = -301,      /* the printer did not answer the status query */
  KVR_E_PICTURE = -400         /* the picture file cannot be loaded or decoded */
};

/* The I/O limit: a write that gets no byte to the printer for max(5 s, the connection's time-out)
 * gives up with KVR_E_WRITE, and so does a TCP connect with KVR_E_OPEN_FAILED. A printer that
 * keeps taking bytes, however slowly, gets everything. On a serial port below 19200 bit/s the
 * last stalled piece of 1024 bytes first waits out the port's own write time-out of 19200/rate ms
 * per byte (about 2 s at 9600, 178 s at 110). Bytes the printer sent unasked, or too
 * late for an earlier question, are dropped before each query, so every answer belongs to its
 * question. */

/* Printer status bits (a positive result is a combination of these). */
enum {
  KVR_STATUS_MASK = 0xFC
};

#ifdef __cplusplus
extern "C" {
#endif

/* Connection */

/* Connects to the printer named by port ("COM1:9600", "NET192.168.0.10:9100", "/dev/usb/lp0:")
 * and runs the open handshake. timeout_ms is the read time-out, at least 700; a TCP connect
 * waits at most max(5 s, timeout_ms).
 * Returns KVR_OK, KVR_E_ALREADY_CONNECTED, KVR_E_NOT_CONNECTED (device cannot be opened, or is
 * not a character device), KVR_E_OPEN_FAILED or KVR_E_WRITE. */
KVRSDK_API int32_t ConnectPrinter(const kvr_char16* port, int32_t timeout_ms);

/* Closes the connection; label content not yet printed is dropped. Always returns KVR_OK. */
KVRSDK_API int32_t DisconnectPrinter(void);

/* Job and printer control */

/* Asks the printer to clear its own buffer; content collected here stays and prints with Prints.
 * Returns KVR_OK, KVR_E_NOT_CONNECTED, KVR_E_WRITE or pending status bits. */
KVRSDK_API int32_t ClearBuffer(void);

/* Sends an 8-bit command string unchanged and at once (ahead of collected label content).
 * Returns KVR_OK, KVR_E_NOT_CONNECTED, KVR_E_WRITE or pending status bits. */
KVRSDK_API int32_t PrintDirect(const char* data);

/* Prints the collected label: appends the print command "P<value1>,<value2>" CR (the two print
 * values go out unchanged) and sends everything collected.
 * Returns KVR_OK, KVR_E_NOT_CONNECTED, KVR_E_WRITE (content kept) or pending status bits. */
KVRSDK_API int32_t Prints(int32_t value1, int32_t value2);

/* Reads the printer's status byte. Returns 0 when ready, the status bits, KVR_E_NOT_CONNECTED,
 * KVR_E_WRITE or KVR_E_NO_ANSWER. */
KVRSDK_API int32_t CheckPrinterStatus(void);

/* Printer set-up */

/* Sets speed (0..5, nearer bound outside), density (0..20, likewise), orientation ('T' or 'B',
 * anything else 'T'), cutter (1 on) with its count (0: none; else its low 8 bits) and back feed
 * (1 on). Each setting is sent only when it differs from the last one sent on this connection;
 * all five are always tried. Returns the first failure of the five: KVR_E_WRITE or pending status
 * bits; else KVR_OK. KVR_E_NOT_CONNECTED without a printer. */
KVRSDK_API int32_t SetConfigOfPrinter(int32_t speed, int32_t density, int32_t orientation, kvr_bool cutter,
                                      int32_t cut_count, kvr_bool back_feed);

/* Sends the paper block "SL<second>,<fifth>,<media>,<fourth>" CR "SW<first>" CR (64 bytes with
 * zeros); media 1 'C', 2 'B', else 'G'. Skipped when all five equal the last ones sent.
 * Returns KVR_OK, KVR_E_NOT_CONNECTED, KVR_E_WRITE or pending status bits. */
KVRSDK_API int32_t SetPaper(int32_t first, int32_t second, int32_t media, int32_t fourth, int32_t fifth);

/* Sends the margins "SM<first>,<second>" CR in a zero-filled block of 24 bytes (longer text goes
 * out whole with one zero after it). Skipped when both equal the last ones sent.
 * Returns KVR_OK, KVR_E_NOT_CONNECTED, KVR_E_WRITE or pending status bits. */
KVRSDK_API int32_t SetMargin(int32_t first, int32_t second);

/* Selects character set (0..15, else 0) and printer code table (0..255, else 0); text of later
 * commands is converted for that table. Always sent. Returns KVR_OK, KVR_E_NOT_CONNECTED,
 * KVR_E_WRITE or pending status bits. */
KVRSDK_API int32_t SetCharacterSet(int32_t char_set, int32_t code_table);

/* Label content: text */

/* Adds device-font text at (x, y). font 0..9 or 97..110 ('a'..'n'), else 3; value4 and value5
 * 1..9 (else 1); value6 0..3 (else 0); flag non-zero 'B'. text is converted for the printer's
 * code table; NULL is empty. Returns KVR_OK, KVR_E_NOT_CONNECTED, KVR_E_WRITE or status bits. */
KVRSDK_API int32_t PrintDeviceFont(int32_t x, int32_t y, int32_t font, int32_t value4, int32_t value5,
                                   int32_t value6, int32_t flag, const kvr_char16* text);

/* Adds vector-font text at (x, y): font 1..6 ('K','B','G','J','a','b'), else 'U'; value4-6 as
 * given; bold, reverse, italic non-zero on; value10 0..3 (else 0); align 1 'C', 2 'R', else 'L';
 * value12 0..1 (else 0). Returns as PrintDeviceFont. */
KVRSDK_API int32_t PrintVectorFont(int32_t x, int32_t y, int32_t font, int32_t value4, int32_t value5,
                                   int32_t value6, int32_t bold, int32_t reverse, int32_t italic, int32_t value10,
                                   int32_t align, int32_t value12, const kvr_char16* text);

/* Prints the built-in test label at once (collected content stays collected).
 * Returns KVR_OK, KVR_E_NOT_CONNECTED, KVR_E_WRITE or pending status bits. */
KVRSDK_API int32_t PrintTest(void);

/* Label content: barcodes and 2D symbols */

/* Each adds one symbol at (x, y) with data (converted like text; NULL is empty). Values out of
 * their range are replaced by defaults, never refused; flags: any non-zero byte is true. Each
 * returns KVR_OK, KVR_E_NOT_CONNECTED, KVR_E_WRITE (a full buffer could not be sent) or status bits. */

/* Linear barcode "B1": p3 0..16 (else 1), p4-p6 as given, p7 0..3, p8 0..8 (else 0). */
KVRSDK_API int32_t Print1DBarcode(int32_t x, int32_t y, int32_t p3, int32_t p4, int32_t p5, int32_t p6, int32_t p7,
                                  int32_t p8, const kvr_char16* data);
/* MaxiCode: mode 0, 2, 3 or 4 (else 0). */
KVRSDK_API int32_t PrintMaxiCode(int32_t x, int32_t y, int32_t mode, const kvr_char16* data);
/* PDF417: p3 3..90 (else 30), p4 1..30 (else 5), p5 0..8, p6 0..2, p7 and p8 non-zero 1, p9 below 2
 * gives 3, p10 below 4 gives 10, p11 0..3 (else 0). */
KVRSDK_API int32_t PrintPDF417(int32_t x, int32_t y, int32_t p3, int32_t p4, int32_t p5, int32_t p6, int32_t p7,
                               int32_t p8, int32_t p9, int32_t p10, int32_t p11, const kvr_char16* data);
/* QR Code: p3 1 or 2 (else 1); level 1 'M', 2 'Q', 3 'H', else 'L'; p5 1..4 (else 4); p6 0..3. */
KVRSDK_API int32_t PrintQRCode(int32_t x, int32_t y, int32_t p3, int32_t level, int32_t p5, int32_t p6,
                               const kvr_char16* data);
/* Data Matrix: p3 1..4 (else 2); flag 'R' when true, else 'N'; p5 0..3 (else 0). */
KVRSDK_API int32_t PrintDataMatrix(int32_t x, int32_t y, int32_t p3, kvr_bool flag, int32_t p5,
                                   const kvr_char16* data);
/* Aztec: p3 1..10 (else 2), p4 0 or 1, p5 0..300, flag 1/0, p7 1..26 (else 15), p8 as given,
 * p9 0..3. */
KVRSDK_API int32_t PrintAztec(int32_t x, int32_t y, int32_t p3, int32_t p4, int32_t p5, kvr_bool flag, int32_t p7,
                              int32_t p8, int32_t p9, const kvr_char16* data);
/* Code 49: p3-p5 as given, p6 0..2, p7 0..7, p8 0..3 (else 0). */
KVRSDK_API int32_t PrintCode49(int32_t x, int32_t y, int32_t p3, int32_t p4, int32_t p5, int32_t p6, int32_t p7,
                               int32_t p8, const kvr_char16* data);
/* Codablock: p3-p5 as given, flag 1/0, p7 2..62 (else 30), mode 'A', 'E' or 'F' (else 'E'),
 * p9 1..18 (else 10). */
KVRSDK_API int32_t PrintCODELOCK(int32_t x, int32_t y, int32_t p3, int32_t p4, int32_t p5, kvr_bool flag,
                                 int32_t p7, char mode, int32_t p9, const kvr_char16* data);
/* MicroPDF417: p3 2..8 (else 5), p4 1..99 (else 50), p5 0..33, p6 0..3 (else 0). */
KVRSDK_API int32_t PrintMicroPDF(int32_t x, int32_t y, int32_t p3, int32_t p4, int32_t p5, int32_t p6,
                                 const kvr_char16* data);
/* GS1 DataBar "B3": p3 0..5 (else 5), p4 1..10 (else 1), p5 1 or 2 (else 1), p6 as given,
 * p7 even 0..22 (else 6), p8 0..3 (else 0). */
KVRSDK_API int32_t PrintGS1DataBar(int32_t x, int32_t y, int32_t p3, int32_t p4, int32_t p5, int32_t p6, int32_t p7,
                                   int32_t p8, const kvr_char16* data);

/* Label content: blocks and circles */

/* Adds a block from (x1, y1) to (x2, y2): type 0 'O', 1 'E', 2 'D', 3 'S', 4 'B'; types 3 and 4
 * also carry value. Returns KVR_OK, KVR_E_BLOCK_TYPE (nothing added), KVR_E_NOT_CONNECTED,
 * KVR_E_WRITE (a full buffer could not be sent) or pending status bits. */
KVRSDK_API int32_t PrintBlock(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t type, int32_t value);

/* Adds a circle at (x, y); size 1..6 (else 2), multiple 1..4 (else 1).
 * Returns KVR_OK, KVR_E_NOT_CONNECTED, KVR_E_WRITE or pending status bits. */
KVRSDK_API int32_t PrintCircle(int32_t x, int32_t y, int32_t size, int32_t multiple);

/* Label content: pictures */

/* Prints a picture file at (x, y) at once as a 1-bit raster, ahead of collected label content
 * (which stays collected). A path containing ".bmp" is read as a Windows bitmap, any other as
 * JPEG, PNG or GIF. dither (1 on) brightens and dithers it, else every pixel that is not pure
 * white prints; compress (1 on) sends it run-length coded. Returns KVR_OK, KVR_E_NOT_CONNECTED,
 * KVR_E_PICTURE (unreadable or broken file; not a regular file, such as a FIFO, folder or device;
 * more than 65535 rows or bytes per row, or more than 268435456 (2^28) pixels, refused before any
 * pixel is decoded; or memory for it not available), KVR_E_WRITE or pending status bits. */
KVRSDK_API int32_t PrintImage(int32_t x, int32_t y, const kvr_char16* path, kvr_bool dither, kvr_bool compress);

/* Printer control */

/* Each sends its command at once, ahead of collected label content: initialise, calibrate the
 * media, reset, feed one label. Returns KVR_OK, KVR_E_NOT_CONNECTED, KVR_E_WRITE or pending
 * status bits. */
KVRSDK_API int32_t InitializePrinter(void);
KVRSDK_API int32_t CalibrateMedia(void);
KVRSDK_API int32_t ResetPrinter(void);
KVRSDK_API int32_t FeedOneLabel(void);

#ifdef __cplusplus
} /* extern "C" */

/* C++ only: exported under its C++ name. */

/* Turns the rewinder on (true) or off, at once; sent on every call.
 * Returns KVR_OK, KVR_E_NOT_CONNECTED, KVR_E_WRITE or pending status bits. */
KVRSDK_API int32_t SetRewinder(bool on);
#endif

#endif /* KVRSDK_H */
