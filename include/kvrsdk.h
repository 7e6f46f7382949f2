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

/* Status codes. */
enum {
  KVR_OK = 0,
  KVR_E_NOT_CONNECTED = -101,  /* no printer connected, or the device cannot be opened or set up */
  KVR_E_ALREADY_CONNECTED = -102, /* already connected, or the connection record cannot be made */
  KVR_E_OPEN_FAILED = -105,    /* TCP start-up or connection failed, or the printer failed the handshake */
  KVR_E_BLOCK_TYPE = -107,     /* PrintBlock: unknown block type */
  KVR_E_WRITE = -300,          /* fewer bytes written than the command holds */
  KVR_E_NO_ANSWER = -301,      /* the printer did not answer the status query */
  KVR_E_PICTURE = -400         /* the picture file cannot be loaded or decoded */
};

/* Printer status bits (a positive result is a combination of these). */
enum {
  KVR_STATUS_MASK = 0xFC
};

#ifdef __cplusplus
extern "C" {
#endif

/* Connection */

/* Connects to the printer named by port ("COM1:9600", "NET192.168.0.10:9100", "/dev/usb/lp0:")
 * and runs the open handshake. timeout_ms is the read time-out, at least 700.
 * Returns KVR_OK, KVR_E_ALREADY_CONNECTED, KVR_E_NOT_CONNECTED (device cannot be opened),
 * KVR_E_OPEN_FAILED or KVR_E_WRITE. */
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

/* Prints the collected label: appends "P<sets>,<copies>" and sends everything.
 * Returns KVR_OK, KVR_E_NOT_CONNECTED, KVR_E_WRITE (content kept) or pending status bits. */
KVRSDK_API int32_t Prints(int32_t sets, int32_t copies);

/* Reads the printer's status byte. Returns 0 when ready, the status bits, KVR_E_NOT_CONNECTED,
 * KVR_E_WRITE or KVR_E_NO_ANSWER. */
KVRSDK_API int32_t CheckPrinterStatus(void);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* KVRSDK_H */
