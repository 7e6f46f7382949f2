/**
 * @file kvrsdk.h
 * @brief kvrsdk: drive a label printer over a serial port, another device node or TCP.
 *
 * One printer connection at a time. ConnectPrinter opens it, the other calls build commands of
 * the printer's label command language, and DisconnectPrinter closes it. This header says, for
 * every function, which bytes reach the printer, when, how long the call can block and what it
 * returns. What a field of a command means to the printer (which font, which barcode type, which
 * unit a position is in) belongs to the printer: see the printer's programming manual.
 *
 * @par Two kinds of command
 * - Label content (text, barcodes, 2D symbols, blocks, circles) is collected in the library's
 *   2048-byte command buffer and sent with Prints. The buffer is also sent on its own as soon as
 *   it holds 1792 bytes or more, so a large label reaches the printer in several writes; a
 *   command that does not fit in the room left first sends what was collected, and one larger
 *   than the whole buffer is then sent at once. Nothing is ever cut.
 * - Everything else (settings, printer control, PrintDirect, PrintTest, pictures, the status
 *   query) is sent at once, ahead of label content still collected.
 *
 * @par Results
 * Every function returns an int32_t: KVR_OK (0), a negative KVR_E_* code, or a positive value.
 * A positive value is the printer's status bits (see KVR_STATUS_MASK): the last status answer of
 * the printer was not 0, so the call asked again first, and the printer still reported those bits
 * (or did not answer, in which case the bits of its last answer are returned). Then nothing but
 * the status query was sent, and nothing was collected. Once the printer answers 0 again, calls
 * go on as normal.
 *
 * @par Text parameters
 * Text is a zero-terminated string of UTF-16 code units (kvr_char16), not wchar_t, which is 32
 * bits on Linux. NULL is the empty text. The text is converted into the printer's code table (see
 * SetCharacterSet) and sent between apostrophes, and the command ends with a carriage return. So
 * text whose converted bytes hold an apostrophe (0x27) or a carriage return (0x0D) is refused with
 * KVR_E_TEXT and nothing is collected: caller text can never end a command or add one. A line
 * feed (0x0A) is allowed. Under the Arabic (KVR_CODE_TABLE_ARABIC) and Farsi
 * (KVR_CODE_TABLE_FARSI) code tables, label text is shaped and put into visual order, and every
 * line of it, the last one included, ends with a line feed inside the apostrophes; barcode data is
 * converted character by character there instead (see the barcode functions). Under every other
 * code table, text is converted with the program's ANSI code page, which follows the LC_CTYPE
 * locale the program set; characters it lacks become '?'. Only PrintDirect sends bytes as they
 * are.
 *
 * @par How long a call can block
 * - Writes: a write that gets no byte to the printer for max(5 s, the connection's time-out)
 *   gives up with KVR_E_WRITE (the I/O limit), on every port and at every line speed. A printer
 *   that keeps taking bytes, however slowly, gets everything. Over TCP the host's kernel asks a
 *   printer whose receive window is full for room only at intervals that double up to 2 minutes;
 *   so once a printer has shown on the connection that it reads (it took bytes after its window
 *   had closed), a write held up by its window is waited for up to 2 minutes past the limit while
 *   the printer answers those probes. A printer that has not shown it, or stops answering, is
 *   given up at the limit.
 * - Status reads (CheckPrinterStatus, and the query a call repeats while a status is pending):
 *   over TCP each read waits at least 300 ms and gives up after 1.2 s without an answer; on a
 *   device port it polls every 100 ms, so it waits at least 100 ms, and gives up after about the
 *   connection's time-out.
 * - ConnectPrinter: see there.
 * - Before each query, bytes the printer sent unasked, or too late for an earlier question, are
 *   dropped, with the rest of a burst still arriving (for at most the I/O limit), so every answer
 *   belongs to its question.
 *
 * The library is not thread-safe: call it from one thread at a time, and never call
 * DisconnectPrinter while another call runs. It starts no threads and installs no signal handler.
 */
#ifndef KVRSDK_H
#define KVRSDK_H

/* The library's version, major.minor.patch; the build, the pkg-config file and the CMake
 * package take theirs from these lines. */
#define KVRSDK_VERSION_MAJOR 1
#define KVRSDK_VERSION_MINOR 1
#define KVRSDK_VERSION_PATCH 0

#include <stdint.h>

#if defined(KVRSDK_BUILDING)
#define KVRSDK_API __attribute__((visibility("default")))
#else
#define KVRSDK_API
#endif

/** One UTF-16 code unit: char16_t in C++, uint16_t in C. Not wchar_t. */
#ifdef __cplusplus
typedef char16_t kvr_char16;
#else
typedef uint16_t kvr_char16;
#endif

/**
 * A flag parameter: one byte, 0 false. The library reads the caller's byte as it is: where a
 * function says "1 on", any other byte counts as off; where it says "non-zero", any byte but 0
 * counts as on.
 */
#if defined(KVRSDK_BUILDING)
typedef uint8_t kvr_bool;
#elif defined(__cplusplus)
typedef bool kvr_bool;
#else
typedef _Bool kvr_bool;
#endif

/** Status codes: the negative results. */
enum {
  /** Success. For a command that is sent at once: its bytes were handed to the operating system,
   *  not necessarily printed. For label content: it was collected (and sent, if the buffer was
   *  due). */
  KVR_OK = 0,
  /** No printer is connected; or ConnectPrinter could not open or set up the device: it does not
   *  exist, the user may not open it, another program holds it, or the port name is not a
   *  character device (a regular file, a FIFO, a directory or a block device is refused before
   *  anything is written); or the port string has no colon. */
  KVR_E_NOT_CONNECTED = -101,
  /** ConnectPrinter while a printer is connected (that connection is left as it is), or the
   *  connection record could not be made (memory ran out while connecting). */
  KVR_E_ALREADY_CONNECTED = -102,
  /** ConnectPrinter: the TCP connection could not be made (refused, or no answer within the I/O
   *  limit), or the printer failed the handshake: no model reply within about 4 s, or a model
   *  the library does not support. */
  KVR_E_OPEN_FAILED = -105,
  /** PrintBlock: the block type is not one of KVR_BLOCK_O .. KVR_BLOCK_B; nothing collected. */
  KVR_E_BLOCK_TYPE = -107,
  /** The text holds a byte that would end the command: its bytes in the printer's code table hold
   *  an apostrophe (0x27) or a carriage return (0x0D). Nothing was collected or sent. */
  KVR_E_TEXT = -108,
  /** Fewer bytes written than the command holds: the printer took no byte for the I/O limit (it
   *  stopped reading), or the connection broke. Label content that could not be sent stays
   *  collected when it fitted, and was not added when the buffer was full. Also: memory ran out
   *  while building the command; then nothing was sent and the collected content is unchanged.
   *  After this code, DisconnectPrinter and ConnectPrinter again to start afresh. */
  KVR_E_WRITE = -300,
  /** The printer did not answer the status query. */
  KVR_E_NO_ANSWER = -301,
  /** PrintImage: the picture cannot be printed; see PrintImage for every cause. Nothing sent. */
  KVR_E_PICTURE = -400
};

/**
 * Printer status bits. A positive result is a combination of 0x04, 0x08, 0x10, 0x20, 0x40 and
 * 0x80: the status byte the printer answered to the query "^cu" CR, with its two lowest bits
 * cleared. What each bit means belongs to the printer.
 */
enum { KVR_STATUS_MASK = 0xFC };

/** Code tables with converters of the library's own (SetCharacterSet, and the printer's answer
 *  at connection). Every other id converts with the program's ANSI code page. */
enum {
  KVR_CODE_TABLE_ARABIC = 19, /**< Arabic: shaped, visual order, code page 864 bytes */
  KVR_CODE_TABLE_FARSI = 24   /**< Farsi: shaped, visual order, the printer's Farsi table */
};

/** Block types of PrintBlock, named by the letter each puts into the command. */
enum {
  KVR_BLOCK_O = 0, /**< 'O' */
  KVR_BLOCK_E = 1, /**< 'E' */
  KVR_BLOCK_D = 2, /**< 'D' */
  KVR_BLOCK_S = 3, /**< 'S', with the sixth value */
  KVR_BLOCK_B = 4  /**< 'B', with the sixth value */
};

/** The letter choices of the other functions, named by the letter they send. */
enum {
  KVR_MEDIA_C = 1,   /**< SetPaper media 'C' */
  KVR_MEDIA_B = 2,   /**< SetPaper media 'B'; any other value sends 'G' */
  KVR_QR_M = 1,      /**< PrintQRCode level 'M' */
  KVR_QR_Q = 2,      /**< PrintQRCode level 'Q' */
  KVR_QR_H = 3,      /**< PrintQRCode level 'H'; any other value sends 'L' */
  KVR_VFONT_K = 1,   /**< PrintVectorFont font 'K' */
  KVR_VFONT_B = 2,   /**< PrintVectorFont font 'B' */
  KVR_VFONT_G = 3,   /**< PrintVectorFont font 'G' */
  KVR_VFONT_J = 4,   /**< PrintVectorFont font 'J' */
  KVR_VFONT_A = 5,   /**< PrintVectorFont font 'a' */
  KVR_VFONT_SB = 6,  /**< PrintVectorFont font 'b'; any other value sends 'U' */
  KVR_VALUE11_C = 1, /**< PrintVectorFont value11 'C' */
  KVR_VALUE11_R = 2  /**< PrintVectorFont value11 'R'; any other value sends 'L' */
};

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Connection ---------------------------------------------------------------------------- */

/**
 * @brief Connects to the printer named by @p port and runs the open handshake.
 *
 * Port strings (white space at both ends is ignored; the prefixes are case-sensitive):
 * - "NET<address>:<port>" or "ETH<address>:<port>": TCP to a dotted IPv4 address (no host-name
 *   look-up); port 9100 when it is 0 or empty. "NET192.168.0.10:9100".
 * - "COM<n>:<rate>", "BSP<n>:<rate>", "BTC<n>:<rate>": a serial port, set to 8 data bits, no
 *   parity, one stop bit, raw, at one of the rates 110, 300, 600, 1200, 2400, 4800, 9600, 14400,
 *   19200, 38400, 56000, 57600, 115200, 128000, 256000 (any other rate gives 14400). "COM1:"
 *   opens /dev/COM1, "COM10:" /dev/COM10 (give the port that name with a udev SYMLINK rule).
 * - Any other name ending in a colon is opened as a device without serial settings: a name
 *   starting with '/' is that path ("/dev/usb/lp0:"), others are looked for in /dev. A terminal
 *   opened so is put in raw mode (every byte passes unchanged both ways) and keeps its line
 *   speed: a rate written after the colon is ignored, so a serial port whose rate must be set
 *   needs a COMn name.
 * - A string without a colon names no device and gives KVR_E_NOT_CONNECTED.
 * The device is opened for this program alone: a second program cannot open it meanwhile.
 *
 * The handshake: 255 zero bytes, then CR LF and after 100 ms the model query "^PI0" (sent once
 * more after 1 s without a reply); the reply is a line ending in CR LF whose first three bytes are
 * "KV3" or "KV4". Then the code-table query "*MBR1,3", whose one-byte answer becomes the code
 * table for text (see SetCharacterSet); without an answer the connection still succeeds and text
 * uses the ANSI code page. A new connection starts with nothing collected, no setting remembered
 * and no status pending.
 *
 * Blocking: the handshake's pauses and reads take at least about 1.05 s over TCP and 0.46 s on a
 * device port; a serial port waits 1 s more when @p timeout_ms is above 1000. A TCP connect waits
 * at most the I/O limit, max(5 s, timeout_ms). A printer that does not answer the code-table
 * query adds about 0.9 s over TCP, or about timeout_ms on a device port; one that does not answer
 * the model query makes the call fail after 4 to 5 s.
 *
 * @param port        zero-terminated UTF-16 port string, as above; NULL is the empty string.
 * @param timeout_ms  the read time-out in milliseconds; below 700 (also 0 or negative) counts as
 *                    700. Status reads on device ports take up to about this long.
 * @return KVR_OK; KVR_E_ALREADY_CONNECTED; KVR_E_NOT_CONNECTED (device cannot be opened or set
 *         up, is not a character device, or no colon); KVR_E_OPEN_FAILED (TCP connection or
 *         handshake failed); KVR_E_WRITE (the wake-up bytes could not be written). After any
 *         failure nothing of the attempt stays open.
 */
KVRSDK_API int32_t ConnectPrinter(const kvr_char16* port, int32_t timeout_ms);

/**
 * @brief Closes the connection. Label content collected and not yet sent is dropped.
 * @return KVR_OK, also when no printer was connected.
 */
KVRSDK_API int32_t DisconnectPrinter(void);

/* ---- Job control and status ---------------------------------------------------------------- */

/**
 * @brief Sends "CB" CR at once: asks the printer to clear its own buffer.
 * Content collected in the library stays collected and goes out with the next Prints.
 * @return KVR_OK, KVR_E_NOT_CONNECTED, KVR_E_WRITE or status bits.
 */
KVRSDK_API int32_t ClearBuffer(void);

/**
 * @brief Sends the bytes of @p data up to its terminating zero at once, unconverted and with
 * nothing added, ahead of collected label content.
 * This is the one raw path: the text rule (KVR_E_TEXT) does not apply, and a command sent here
 * (a reset, say) changes nothing the library remembers.
 * @param data  zero-terminated 8-bit string; NULL or "" sends nothing and returns KVR_OK.
 * @return KVR_OK, KVR_E_NOT_CONNECTED, KVR_E_WRITE or status bits.
 */
KVRSDK_API int32_t PrintDirect(const char* data);

/**
 * @brief Prints the collected label: appends "P<value1>,<value2>" CR to the collected content and
 * sends all of it. Both values go out unchanged, in decimal (the printer reads them as its print
 * command's two fields, for example the number of copies).
 * @return KVR_OK (everything sent, the buffer is empty again); KVR_E_NOT_CONNECTED; KVR_E_WRITE
 *         (everything stays collected, the print command included, and the next Prints sends it
 *         again with its own print command); or status bits (nothing appended).
 */
KVRSDK_API int32_t Prints(int32_t value1, int32_t value2);

/**
 * @brief Sends the status query "^cu" CR and reads the printer's one-byte answer.
 * Blocks for the status read (see the top of this header).
 * @return 0 when the printer is ready; the status bits (0x04 .. 0x80, see KVR_STATUS_MASK), which
 *         every later call then asks for again first; KVR_E_NOT_CONNECTED; KVR_E_WRITE;
 *         KVR_E_NO_ANSWER (the bits known before stay).
 */
KVRSDK_API int32_t CheckPrinterStatus(void);

/* ---- Printer set-up: sent at once ---------------------------------------------------------- */

/**
 * @brief Sends up to five setting commands, in this order, each only when its value differs from
 * the last one sent on this connection (or since ResetPrinter or InitializePrinter):
 * - speed: "SS", one byte holding the speed (below 0 sends 0, above 5 sends 5), CR;
 * - density: "SS", two decimal digits (below 0 sends "00", above 20 sends "20"), CR;
 * - orientation: "SO", 'B' when @p orientation is 'B' (0x42), else 'T', CR;
 * - cutter: "CUT", 'y' when @p cutter is 1 else 'n', then, when @p cut_count is not 0, ',' and one
 *   byte holding the low 8 bits of @p cut_count, then CR;
 * - back feed: "SF", one byte 0x01 when @p back_feed is 1 else 0x00, CR.
 * Speed, density and orientation compare the request with the value that was sent after bounding,
 * so a request out of range (speed 9) is sent on every call. All five are always tried.
 * @return the first failure of the five (KVR_E_WRITE or status bits), else KVR_OK;
 *         KVR_E_NOT_CONNECTED without a printer.
 */
KVRSDK_API int32_t SetConfigOfPrinter(int32_t speed, int32_t density, int32_t orientation, kvr_bool cutter,
                                      int32_t cut_count, kvr_bool back_feed);

/**
 * @brief Sends "SL<second>,<fifth>,<media>,<fourth>" CR "SW<first>" CR, followed by zero bytes up
 * to a block of 64 bytes. The four numbers go out unchanged in decimal; @p media sends 'C' for
 * KVR_MEDIA_C (1), 'B' for KVR_MEDIA_B (2) and 'G' for any other value.
 * Skipped (KVR_OK, nothing sent) when all five equal those of the last SetPaper sent on this
 * connection (or since ResetPrinter or InitializePrinter).
 * @return KVR_OK, KVR_E_NOT_CONNECTED, KVR_E_WRITE or status bits.
 */
KVRSDK_API int32_t SetPaper(int32_t first, int32_t second, int32_t media, int32_t fourth, int32_t fifth);

/**
 * @brief Sends "SM<first>,<second>" CR followed by zero bytes up to a block of 24 bytes (a longer
 * text goes out whole, with one zero byte after it). Both values go out unchanged in decimal.
 * Skipped when both equal those of the last SetMargin sent (as SetPaper).
 * @return KVR_OK, KVR_E_NOT_CONNECTED, KVR_E_WRITE or status bits.
 */
KVRSDK_API int32_t SetMargin(int32_t first, int32_t second);

/**
 * @brief Sends "CS<char_set>,<code_table>" CR followed by zero bytes up to 24 bytes, and converts
 * the text of later commands for @p code_table. Always sent.
 * @param char_set    0..15; any other value sends 0.
 * @param code_table  the printer's code-table id, 0..255; any other value sends 0. With
 *                    KVR_CODE_TABLE_ARABIC (19) and KVR_CODE_TABLE_FARSI (24) text goes through
 *                    the library's own converters; with every other id through the program's
 *                    ANSI code page (the library's other built-in tables are not used here).
 * @return KVR_OK, KVR_E_NOT_CONNECTED, KVR_E_WRITE (the code table stays as it was) or status bits.
 */
KVRSDK_API int32_t SetCharacterSet(int32_t char_set, int32_t code_table);

/* ---- Label content: text, collected until Prints ------------------------------------------- */

/**
 * @brief Collects device-font text: "T<x>,<y>,<font>,<value4>,<value5>,0,<value6>,N,<flag>,'<text>'"
 * CR.
 * @param x, y    the first two fields, unchanged.
 * @param font    0..9 sends that digit; 97..110 sends the letter 'a'..'n'; any other value sends 3.
 * @param value4  1..9, else 1.
 * @param value5  1..9, else 1.
 * @param value6  0..3, else 0 (the field after the fixed 0).
 * @param flag    non-zero sends 'B', zero 'N'.
 * @param text    zero-terminated UTF-16, converted for the printer's code table (see the top of
 *                this header); must not convert to an apostrophe or a carriage return.
 * @return KVR_OK, KVR_E_NOT_CONNECTED, KVR_E_TEXT (nothing collected), KVR_E_WRITE (the buffer
 *         was due and could not be sent) or status bits (checked before the text).
 */
KVRSDK_API int32_t PrintDeviceFont(int32_t x, int32_t y, int32_t font, int32_t value4, int32_t value5, int32_t value6,
                                   int32_t flag, const kvr_char16* text);

/**
 * @brief Collects vector-font text: "V<x>,<y>,<font>,<value4>,<value5>,<value6>,<flag7>,<flag8>,
 * <flag9>,<value10>,<value11>,<value12>,'<text>'" CR (one line, no spaces).
 * @param x, y                    the first two fields, unchanged.
 * @param font                    KVR_VFONT_K .. KVR_VFONT_SB (1..6) send 'K', 'B', 'G', 'J', 'a',
 *                                'b'; any other value sends 'U'.
 * @param value4, value5, value6  unchanged.
 * @param flag7                   non-zero sends 'B', zero 'N'.
 * @param flag8                   non-zero sends 'R', zero 'N'.
 * @param flag9                   non-zero sends 'I', zero 'N'.
 * @param value10                 0..3, else 0.
 * @param value11                 KVR_VALUE11_C (1) sends 'C', KVR_VALUE11_R (2) 'R', else 'L'.
 * @param value12                 0 or 1, else 0.
 * @param text                    as for PrintDeviceFont.
 * @return as PrintDeviceFont.
 */
KVRSDK_API int32_t PrintVectorFont(int32_t x, int32_t y, int32_t font, int32_t value4, int32_t value5, int32_t value6,
                                   int32_t flag7, int32_t flag8, int32_t flag9, int32_t value10, int32_t value11,
                                   int32_t value12, const kvr_char16* text);

/**
 * @brief Sends the built-in test label at once: a block of exactly 1024 bytes holding
 * "T10,10,2,1,1,0,0,N,N,'KAVORIN LABEL SDK TEST.'" CR "P1" CR followed by zero bytes.
 * Collected content stays collected.
 * @return KVR_OK, KVR_E_NOT_CONNECTED, KVR_E_WRITE or status bits.
 */
KVRSDK_API int32_t PrintTest(void);

/* ---- Label content: barcodes and 2D symbols, collected until Prints ------------------------ */

/*
 * Each collects one command: its fixed part (below), then the data between apostrophes, then CR.
 * x and y go out unchanged; every other value is bounded as listed ("a..b, else d": a value
 * outside a..b sends d), never refused; "as given" goes out unchanged. A kvr_bool flag is true for
 * any non-zero byte. The data is zero-terminated UTF-16 (NULL is empty) converted for the
 * printer's code table; under KVR_CODE_TABLE_ARABIC and KVR_CODE_TABLE_FARSI it is converted
 * character by character, each character as its table's byte standing alone (a character the
 * table lacks as '?'), never shaped, reordered or given a line end, so the symbol encodes the
 * caller's data. Data that converts to an apostrophe or a carriage return is refused.
 * Each returns KVR_OK, KVR_E_NOT_CONNECTED, KVR_E_TEXT (nothing collected), KVR_E_WRITE (the
 * buffer was due and could not be sent) or status bits (checked before the data).
 */

/** @brief Linear barcode: "B1<x>,<y>,<p3>,<p4>,<p5>,<p6>,<p7>,<p8>,'<data>'" CR.
 *  p3 0..16, else 1; p4, p5, p6 as given; p7 0..3, else 0; p8 0..8, else 0. */
KVRSDK_API int32_t Print1DBarcode(int32_t x, int32_t y, int32_t p3, int32_t p4, int32_t p5, int32_t p6, int32_t p7,
                                  int32_t p8, const kvr_char16* data);

/** @brief MaxiCode: "B2<x>,<y>,M,<p3>,'<data>'" CR. p3 0, 2, 3 or 4; any other value sends 0. */
KVRSDK_API int32_t PrintMaxiCode(int32_t x, int32_t y, int32_t p3, const kvr_char16* data);

/** @brief PDF417: "B2<x>,<y>,P,<p3>,<p4>,<p5>,<p6>,<p7>,<p8>,<p9>,<p10>,<p11>,'<data>'" CR.
 *  p3 3..90, else 30; p4 1..30, else 5; p5 0..8, else 0; p6 0..2, else 0; p7 and p8 send 1 when
 *  non-zero, else 0; p9 below 2 sends 3, larger as given; p10 below 4 sends 10, larger as given;
 *  p11 0..3, else 0. */
KVRSDK_API int32_t PrintPDF417(int32_t x, int32_t y, int32_t p3, int32_t p4, int32_t p5, int32_t p6, int32_t p7,
                               int32_t p8, int32_t p9, int32_t p10, int32_t p11, const kvr_char16* data);

/** @brief QR Code: "B2<x>,<y>,Q,<p3>,<level>,<p5>,<p6>,'<data>'" CR.
 *  p3 1 or 2, else 1; level KVR_QR_M (1) sends 'M', KVR_QR_Q (2) 'Q', KVR_QR_H (3) 'H', any other
 *  value 'L'; p5 1..4, else 4; p6 0..3, else 0. */
KVRSDK_API int32_t PrintQRCode(int32_t x, int32_t y, int32_t p3, int32_t level, int32_t p5, int32_t p6,
                               const kvr_char16* data);

/** @brief Data Matrix: "B2<x>,<y>,D,<p3>,<flag>,<p5>,'<data>'" CR.
 *  p3 1..4, else 2; flag true sends 'R', false 'N'; p5 0..3, else 0. */
KVRSDK_API int32_t PrintDataMatrix(int32_t x, int32_t y, int32_t p3, kvr_bool flag, int32_t p5, const kvr_char16* data);

/** @brief Aztec: "B2<x>,<y>,A,<p3>,<p4>,<p5>,<flag>,<p7>,<p8>,<p9>,'<data>'" CR.
 *  p3 1..10, else 2; p4 0 or 1, else 0; p5 0..300, else 0; flag sends 1 or 0; p7 1..26, else 15;
 *  p8 as given; p9 0..3, else 0. */
KVRSDK_API int32_t PrintAztec(int32_t x, int32_t y, int32_t p3, int32_t p4, int32_t p5, kvr_bool flag, int32_t p7,
                              int32_t p8, int32_t p9, const kvr_char16* data);

/** @brief Code 49: "B2<x>,<y>,F,<p3>,<p4>,<p5>,<p6>,<p7>,<p8>,'<data>'" CR.
 *  p3, p4, p5 as given; p6 0..2, else 0; p7 0..7, else 0; p8 0..3, else 0. */
KVRSDK_API int32_t PrintCode49(int32_t x, int32_t y, int32_t p3, int32_t p4, int32_t p5, int32_t p6, int32_t p7,
                               int32_t p8, const kvr_char16* data);

/** @brief Codablock: "B2<x>,<y>,C,<p3>,<p4>,<p5>,<flag>,<p7>,<mode>,<p9>,0,'<data>'" CR.
 *  p3, p4, p5 as given; flag sends 1 or 0; p7 2..62, else 30; mode 'A', 'E' or 'F' (upper case)
 *  as given, any other character 'E'; p9 1..18, else 10; the field after p9 is always 0. */
KVRSDK_API int32_t PrintCODELOCK(int32_t x, int32_t y, int32_t p3, int32_t p4, int32_t p5, kvr_bool flag, int32_t p7,
                                 char mode, int32_t p9, const kvr_char16* data);

/** @brief MicroPDF417: "B2<x>,<y>,B,<p3>,<p4>,<p5>,<p6>,'<data>'" CR.
 *  p3 2..8, else 5; p4 1..99, else 50; p5 0..33, else 0; p6 0..3, else 0. */
KVRSDK_API int32_t PrintMicroPDF(int32_t x, int32_t y, int32_t p3, int32_t p4, int32_t p5, int32_t p6,
                                 const kvr_char16* data);

/** @brief GS1 DataBar: "B3<x>,<y>,R,<p3>,<p4>,<p5>,<p6>,<p7>,<p8>,'<data>'" CR.
 *  p3 0..5, else 5; p4 1..10, else 1; p5 1 or 2, else 1; p6 as given; p7 an even number 0..22,
 *  else 6; p8 0..3, else 0. */
KVRSDK_API int32_t PrintGS1DataBar(int32_t x, int32_t y, int32_t p3, int32_t p4, int32_t p5, int32_t p6, int32_t p7,
                                   int32_t p8, const kvr_char16* data);

/* ---- Label content: blocks and circles, collected until Prints ----------------------------- */

/**
 * @brief Collects "BD<value1>,<value2>,<value3>,<value4>,<letter>" CR, or for KVR_BLOCK_S and
 * KVR_BLOCK_B "BD<value1>,<value2>,<value3>,<value4>,<letter>,<value6>" CR. The numbers go out
 * unchanged.
 * @param type  KVR_BLOCK_O .. KVR_BLOCK_B (0..4), sending 'O', 'E', 'D', 'S', 'B'; any other value
 *              is refused.
 * @return KVR_OK, KVR_E_NOT_CONNECTED, KVR_E_BLOCK_TYPE (nothing collected), KVR_E_WRITE (the
 *         buffer was due and could not be sent) or status bits (checked before the type).
 */
KVRSDK_API int32_t PrintBlock(int32_t value1, int32_t value2, int32_t value3, int32_t value4, int32_t type,
                              int32_t value6);

/**
 * @brief Collects "CD<x>,<y>,<value3>,<value4>" CR. x and y go out unchanged; value3 1..6, else 2;
 * value4 1..4, else 1.
 * @return KVR_OK, KVR_E_NOT_CONNECTED, KVR_E_WRITE (the buffer was due and could not be sent) or
 *         status bits.
 */
KVRSDK_API int32_t PrintCircle(int32_t x, int32_t y, int32_t value3, int32_t value4);

/* ---- Pictures: sent at once ---------------------------------------------------------------- */

/**
 * @brief Prints a picture file at (x, y) at once as a 1-bit raster, ahead of collected label
 * content (which stays collected).
 *
 * A path that contains ".bmp" (case-sensitive, anywhere) is read as a Windows bitmap (BMP: 1, 2,
 * 4, 8, 16, 24 and 32 bits per pixel, bit fields, run-length coded); any other as JPEG, PNG or
 * GIF, or as a bitmap when its content is one. Only regular files are read. No scaling: one
 * picture pixel is one printer dot; orientation tags are ignored; a GIF prints its first frame.
 *
 * The picture is turned into black and white. Without dithering every pixel that is not pure
 * white prints (a light grey of 254 too): use dithering for photos. With dithering, the picture
 * is first brightened (each channel + 38), turned grey, and reduced to black and white by
 * Floyd-Steinberg error diffusion, so pure black prints with light dots (about 15 % white).
 *
 * The command, with 16-bit fields least significant byte first, rows top first, the leftmost
 * pixel in the most significant bit, a 1 bit for a pixel that prints, and bytes per row
 * = (width + 7) / 8:
 * - uncompressed: "LD", x, y, bytes per row, rows, the raster, CR;
 * - compressed: "LCR", 0x00, x, y, bytes per row, rows, the run-length coded raster, CR. In the
 *   code, a 0x00 or 0xFF byte is followed by the length of its run (1..255, runs continue across
 *   rows); every other byte stands for itself.
 *
 * @param x, y      the command's first two fields, 0..65535; a value outside is refused before
 *                  the file is read.
 * @param path      zero-terminated UTF-16 path of the picture file.
 * @param dither    1: brighten and dither; any other byte: threshold at pure white.
 * @param compress  1: "LCR"; any other byte: "LD".
 * @return KVR_OK; KVR_E_NOT_CONNECTED; KVR_E_PICTURE: x or y outside 0..65535; the file is
 *         missing, unreadable, broken or of another kind, or not a regular file (a FIFO, folder
 *         or device); more than 65535 rows or 65535 bytes per row (524,280 pixels), or more than
 *         268,435,456 (2^28) pixels, refused before any pixel is decoded; dithered with its rows
 *         out of order (an interlaced PNG or GIF, a run-length bitmap), more than 134,217,728
 *         (2^27) pixels in the decoded frame, as such a picture waits whole at one byte a pixel
 *         (without dithering it waits at one bit a pixel); a progressive JPEG whose decoding
 *         would need more than 256 MB; or memory for it not available. KVR_E_WRITE; or status
 *         bits (checked before the file is opened). Every picture call stays under 300 MB.
 */
KVRSDK_API int32_t PrintImage(int32_t x, int32_t y, const kvr_char16* path, kvr_bool dither, kvr_bool compress);

/* ---- Printer control: sent at once --------------------------------------------------------- */

/**
 * @brief Sends "@" CR (0x40 0x0D). Once it has gone out whole, the printer is taken to be at its
 * defaults: every setting of SetConfigOfPrinter, SetPaper and SetMargin is sent again on its next
 * call, as after connecting. The code table for text stays.
 * @return KVR_OK, KVR_E_NOT_CONNECTED, KVR_E_WRITE or status bits.
 */
KVRSDK_API int32_t InitializePrinter(void);

/** @brief Sends "~JC" CR LF. @return KVR_OK, KVR_E_NOT_CONNECTED, KVR_E_WRITE or status bits. */
KVRSDK_API int32_t CalibrateMedia(void);

/**
 * @brief Sends "~JR" CR LF. Once it has gone out whole, every setting is sent again on its next
 * call, as after InitializePrinter.
 * @return KVR_OK, KVR_E_NOT_CONNECTED, KVR_E_WRITE or status bits.
 */
KVRSDK_API int32_t ResetPrinter(void);

/** @brief Sends "~PH" CR LF. @return KVR_OK, KVR_E_NOT_CONNECTED, KVR_E_WRITE or status bits. */
KVRSDK_API int32_t FeedOneLabel(void);

#ifdef __cplusplus
} /* extern "C" */

/* C++ only: exported under its C++ name. */

/**
 * @brief Sends "RWD", 'y' when @p on is true or 'n' when false, then CR LF; sent on every call.
 * @return KVR_OK, KVR_E_NOT_CONNECTED, KVR_E_WRITE or status bits.
 */
KVRSDK_API int32_t SetRewinder(bool on);
#endif

#endif /* KVRSDK_H */
