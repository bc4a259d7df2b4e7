// Input devices: transmitter cable on the serial ports, joystick, calibration.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

// ---------------------------------------------------------------------------------------------
// Devices

enum { zrinput_typejoystick = 60, zrinput_typetransmitter = 61 };
enum { zrinput_maxchannels = 32, zrinput_maxdevices = 32 };

struct zrinputdevice {
    int32_t type;
    int32_t port;                          // COM index 0..7 of a transmitter; 0 for the joystick
    int32_t channels;                      // device channels in use, at most 32
    int32_t buttons;
    int32_t assign[zrinput_maxchannels];   // per aircraft function: device channel, -1 none
    int32_t raw[zrinput_maxchannels];
    int32_t zero[zrinput_maxchannels];
    int32_t min[zrinput_maxchannels];
    int32_t max[zrinput_maxchannels];
    int32_t invert[zrinput_maxchannels];
    zrinputdevice* next;
};

extern zrinputdevice zrinputdevicelist[zrinput_maxdevices];
extern int32_t zrinput_devicecount;
extern zrinputdevice* zrinput_devicehead;
extern zrinputdevice zrinput_scratchdevice;

// Joystick service: 1 once the joystick subsystem runs.
extern int32_t zrinput_directinput;
extern void* zrinput_joystick;             // the open joystick (platform handle), or null
extern int32_t zrinput_joystickaxes;
extern int32_t zrinput_joystickbuttons;
extern int32_t zrinput_buttonlatch;

// Marks the serial port records closed and starts the joystick service.
void zrinput_init();
void zrinput_initdirectinput();
// Opens the joystick for the pass, if there is one; 1 found.
int32_t zrinput_findjoystick();
// Releases the pass's joystick (logs when there was one).
void zrinput_releasejoystick();
// Takes the joystick again after the window was activated (nothing to do with SDL).
void zrinput_acquirejoystick();
void zrinput_shutdowndirectinput();

void zrinput_searchdevices();
int32_t zrinput_opendevice(int32_t type, int32_t port, zrinputdevice* device);
zrinputdevice* zrinput_finddevice(int32_t type);
void zrinput_poll(zrinputdevice* device);
void zrinput_polldevice(zrinputdevice* device);
void zrinput_polljoystick(zrinputdevice* device);
// A joystick axis as the platform reports it (-32768..32767) in device units: -1000..1000
// with a small dead zone around the centre.
int32_t zrinput_scaleaxis(int32_t value);

// ---------------------------------------------------------------------------------------------
// Transmitter cable

enum { zrinput_cablezelvane = 65, zrinput_cablenorrato = 66 };
enum { zrinput_comportcount = 8, zrinput_comframesize = 16, zrinput_combuffersize = 4096 };
enum { zrinput_dataseen = 13 };

// The key set of one cable kind: 8 key bytes and 8 rotation counts.
struct zrcablekeys {
    int32_t type;
    int32_t key[8];        // 0..255
    int32_t rotation[8];   // right rotations of the 64-bit channel string; 0 or less: none
};
// The key sets of type 65 and 66 in use (from "radio/cablekeys.txt" or built in).
extern zrcablekeys zrinput_cablekeysets[2];
// The built-in key sets, used when the file is missing or damaged.
extern const zrcablekeys zrinput_defaultcablekeys[2];
// Reads "radio/cablekeys.txt"; a missing or damaged file leaves the built-in sets (logged).
// 1 when the file was read.
int32_t zrinput_loadcablekeys();

// One serial port. The reader thread writes channel, cabletype and dataseen; the main thread
// resets cabletype and dataseen and picks the key set; all of them are atomics, and a key set
// is switched as one pointer so the reader never decodes with half of two sets.
struct zrcomport {
    int handle = -1;                   // file descriptor of the open port, -1 when closed
    int stopevent = -1;                // eventfd that ends the reader's wait
    std::thread thread;
    int32_t port = 0;
    int32_t framepos = zrinput_comframesize;   // reader only
    int32_t frame[zrinput_comframesize] = {};  // reader only
    std::atomic<int32_t> channel[8] = {};
    std::atomic<int32_t> cabletype{0};
    std::atomic<int32_t> dataseen{0};
    std::atomic<const zrcablekeys*> cablekeys{&zrinput_defaultcablekeys[0]};
    uint8_t buffer[zrinput_combuffersize] = {};   // reader only
    ~zrcomport();   // stops a reader still running at exit
};
extern zrcomport zrinput_comports[zrinput_comportcount];

// How long the identification waits, in microseconds: the two wake-up pauses, the wait for
// the first byte and the wait for a known cable type. Tests shorten the wake-up.
struct zrcablewaits {
    uint32_t wake = 1000000;
    uint32_t answer = 500000;
    uint32_t identify = 2400000;
};
extern zrcablewaits zrinput_cablewaits;

// The device path of COM port p (0..7): ZELVANE_COM1..ZELVANE_COM8, else the default table.
const char* zrinput_comportpath(int32_t port, char* out, int32_t capacity);
int32_t zrinput_opentransmitter(int32_t port);
int32_t zrinput_closecomport(zrcomport* port);
// Opens and configures the port and starts its reader; 1 on success, else 0 with the failing
// step logged and the port closed again.
int32_t zrinput_opencomport(zrcomport* port);
// Closes every open serial port; each close ends its reader thread and waits for it.
void zrinput_closeallports();
// Drains the received bytes into the frame assembly; the count read, -1 when the line hung up.
int32_t zrinput_readcomport(zrcomport* port);
// Frame assembly over received bytes (what the reader does with each read).
void zrinput_scancomport(zrcomport* port, const uint8_t* bytes, int32_t count);
// Decodes one 11-byte frame with a key set into 8 channel values 0..255.
void zrinput_decodeframe(const int32_t* frame, const zrcablekeys* keys, int32_t* channels);

// ---------------------------------------------------------------------------------------------
// Calibration files

enum { zrinput_calibrationpathsize = 128 };
// Functions whose assignment a calibration file keeps: every one the frontend offers.
enum { zrinput_savedfunctions = 10 };
extern char zrinput_calibrationpath[zrinput_calibrationpathsize];

int32_t zrinput_loadcalibration(const char* path, zrinputdevice* device);
int32_t zrinput_savecalibration(const char* path, zrinputdevice* device);
void zrinput_calibrationstart(zrinputdevice* device);
void zrinput_calibrationupdate(zrinputdevice* device);
