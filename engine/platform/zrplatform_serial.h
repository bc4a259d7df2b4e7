// Serial ports for the transmitter cable over termios, and the event a reader thread waits on
// besides its port. File descriptors stand for the port handles.
#pragma once

#include <cstdint>

// Opens a serial device for reading and writing, not shared with other programs, without
// becoming its controlling terminal and without waiting for a carrier. -1 on failure, with
// errno telling why.
int zrplatform_serialopen(const char* path);
void zrplatform_serialclose(int fd);

// 9600 baud, 8 data bits, no parity, one stop bit, raw bytes, no flow control.
enum zrserialconfig { zrserial_configured, zrserial_getfailed, zrserial_setfailed };
zrserialconfig zrplatform_serialconfigure(int fd);
// Drops whatever waits in both directions.
void zrplatform_serialpurge(int fd);
// Raises DTR and RTS; 0 when the line has no modem control (a pseudo-terminal), errno says
// why. The caller logs it and carries on: such a line needs no power from them.
int32_t zrplatform_serialraiselines(int fd);
// Sends one byte; a full output queue drops it.
void zrplatform_serialsend(int fd, uint8_t byte);

// What ended a reader's wait.
enum zrserialwake { zrserial_data, zrserial_stop, zrserial_hangup };
// Waits until bytes arrive on fd or stopevent is signalled. With watchport 0 only the stop
// event is watched (a hung-up line reports itself for ever and would keep the reader spinning).
zrserialwake zrplatform_serialwait(int fd, int stopevent, int watchport);
// Reads at most capacity of the bytes that wait. Returns the count, 0 when nothing waits,
// -1 when the line has hung up, -2 when the read failed (the bytes are lost).
int32_t zrplatform_serialread(int fd, uint8_t* buffer, int32_t capacity);

// A stop event: created unsignalled; signalling it wakes every wait on it.
int zrplatform_eventcreate();
void zrplatform_eventsignal(int event);
void zrplatform_eventclose(int event);
