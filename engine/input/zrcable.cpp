// Transmitter interface cable: the serial ports, the cable's wake-up and identification, the
// reader thread and the decoding of the scrambled frames into 8 channel values.
#include <errno.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "engine/input/zrinput.h"
#include "engine/platform/zrplatform_serial.h"
#include "engine/system/zrsystem.h"

zrcomport zrinput_comports[zrinput_comportcount];
zrcablewaits zrinput_cablewaits;

// Our own key values: a real cable decodes only with the values its maker uses, which the
// user puts into "radio/cablekeys.txt". The shipped file holds these same values.
const zrcablekeys zrinput_defaultcablekeys[2] = {
    {zrinput_cablezelvane, {0x5a, 0x3c, 0xa5, 0x0f, 0x96, 0x69, 0xc3, 0x1e}, {3, 5, 1, 7, 2, 6, 4, 0}},
    {zrinput_cablenorrato, {0x21, 0xe4, 0x7b, 0x98, 0x46, 0xd2, 0x0d, 0xb7}, {11, 2, 9, 0, 5, 13, 6, 8}},
};
zrcablekeys zrinput_cablekeysets[2] = {zrinput_defaultcablekeys[0], zrinput_defaultcablekeys[1]};

namespace {

const char* const cablekeyfile = "radio/cablekeys.txt";
const int32_t cabletypemask = 0x47;
const int32_t framebytes = 11;
const int32_t startbit = 0x80;
const int32_t wakebytes = 255;

// Linux device paths of COM1..COM8: the first serial ports, then USB serial adapters.
const char* const defaultpaths[zrinput_comportcount] = {
    "/dev/ttyS0", "/dev/ttyS1", "/dev/ttyUSB0", "/dev/ttyUSB1",
    "/dev/ttyACM0", "/dev/ttyACM1", "/dev/ttyS2", "/dev/ttyS3",
};

// Waits up to us microseconds on the engine clock until done() holds; true when it did.
// A short sleep per round keeps the main thread from burning a core meanwhile.
template <typename F>
bool waitfor(uint32_t us, F done)
{
    uint32_t start = zrsystem_microseconds();
    for (;;) {
        if (done()) return true;
        if ((uint32_t)(zrsystem_microseconds() - start) >= us) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void waitidle(uint32_t us)
{
    waitfor(us, [] { return false; });
}

// One key-set line: the type, 8 key bytes 0..255 and 8 rotation counts 0..63.
bool parsekeyline(const char* line, zrcablekeys* out)
{
    long v[17];
    const char* p = line;
    for (int i = 0; i < 17; i++) {
        char* end;
        errno = 0;
        v[i] = strtol(p, &end, 10);
        if (end == p || errno) return false;
        p = end;
    }
    while (*p == ' ' || *p == '\t') p++;
    if (*p) return false;
    if (v[0] != zrinput_cablezelvane && v[0] != zrinput_cablenorrato) return false;
    out->type = (int32_t)v[0];
    for (int i = 0; i < 8; i++) {
        if (v[1 + i] < 0 || v[1 + i] > 255 || v[9 + i] < 0 || v[9 + i] > 63) return false;
        out->key[i] = (int32_t)v[1 + i];
        out->rotation[i] = (int32_t)v[9 + i];
    }
    return true;
}

void comthread(zrcomport* port)
{
    int watchport = 1;
    for (;;) {
        zrserialwake wake = zrplatform_serialwait(port->handle, port->stopevent, watchport);
        if (wake == zrserial_stop) break;
        if (wake == zrserial_data) {
            port->dataseen.store(zrinput_dataseen, std::memory_order_relaxed);
            if (zrinput_readcomport(port) >= 0) continue;
        }
        // The cable was pulled: the line reports its hang-up for ever, so stop watching it
        // and wait only for the close. The last values stay.
        zrsystem_log("zrinput:  comport %d hung up\n", port->port + 1);
        watchport = 0;
    }
}

}   // namespace

int32_t zrinput_loadcablekeys()
{
    zrcablekeys sets[2] = {zrinput_defaultcablekeys[0], zrinput_defaultcablekeys[1]};
    FILE* file = zrsystem_fopen(cablekeyfile, zrsystem_openread);
    if (!file) {
        zrsystem_log("zrinput:  %s missing, using the built-in cable keys\n", cablekeyfile);
        zrinput_cablekeysets[0] = sets[0];
        zrinput_cablekeysets[1] = sets[1];
        return 0;
    }
    bool seen[2] = {false, false};
    int32_t bad = 0;
    for (int32_t number = 1; !zrsystem_feof(file) && !bad; number++) {
        char* line = zrsystem_freadline(file);
        if (char* comment = strstr(line, "//")) *comment = 0;
        if (line[strspn(line, " \t")] == 0) continue;
        zrcablekeys k;
        if (!parsekeyline(line, &k) || seen[k.type - zrinput_cablezelvane]) {
            bad = number;
            break;
        }
        seen[k.type - zrinput_cablezelvane] = true;
        sets[k.type - zrinput_cablezelvane] = k;
    }
    zrsystem_fclose(file);
    if (!bad && !(seen[0] && seen[1])) bad = -1;
    if (bad) {
        if (bad > 0)
            zrsystem_log("zrinput:  %s damaged at line %d, using the built-in cable keys\n",
                         cablekeyfile, bad);
        else
            zrsystem_log("zrinput:  %s lacks a cable type, using the built-in cable keys\n",
                         cablekeyfile);
        sets[0] = zrinput_defaultcablekeys[0];
        sets[1] = zrinput_defaultcablekeys[1];
    }
    zrinput_cablekeysets[0] = sets[0];
    zrinput_cablekeysets[1] = sets[1];
    return bad ? 0 : 1;
}

const char* zrinput_comportpath(int32_t port, char* out, int32_t capacity)
{
    if (!out || capacity <= 0) return "";
    out[0] = 0;
    if (port < 0 || port >= zrinput_comportcount) return out;
    char name[16];
    snprintf(name, sizeof name, "ZELVANE_COM%d", port + 1);
    const char* path = getenv(name);
    if (!path || !*path) path = defaultpaths[port];
    snprintf(out, (size_t)capacity, "%s", path);
    return out;
}

void zrinput_decodeframe(const int32_t* frame, const zrcablekeys* keys, int32_t* channels)
{
    uint32_t c[8];
    for (int i = 0; i < 8; i++) c[i] = (uint32_t)frame[2 + i] & 0x7f;
    const int32_t* key = keys->key;
    int k = frame[0] & 7;
    uint32_t s = ((uint32_t)frame[1] & 0x7f) + ((frame[0] & 0x40) ? 128u : 0u);
    s ^= (uint32_t)key[k];
    uint32_t previous = (uint32_t)key[k];
    int j = (k + 1) & 7;
    for (int i = 0; i < 8; i++) {
        c[i] = (((c[i] << 1) | (s & 1)) ^ (uint32_t)key[j] ^ previous) & 0xff;
        s >>= 1;
        previous = (uint32_t)key[j];
        j = (j + 1) & 7;
    }
    // Rotating the 64-bit string right n times is one rotation by n mod 64.
    int32_t rotation = keys->rotation[k];
    int shift = rotation > 0 ? rotation % 64 : 0;
    if (shift) {
        uint64_t v = 0;
        for (int i = 0; i < 8; i++) v = (v << 8) | c[i];
        v = (v >> shift) | (v << (64 - shift));
        for (int i = 0; i < 8; i++) c[i] = (uint32_t)(v >> (56 - 8 * i)) & 0xff;
    }
    for (int i = 0; i < 8; i++) channels[i] = (int32_t)c[i];
}

void zrinput_scancomport(zrcomport* port, const uint8_t* bytes, int32_t count)
{
    for (int32_t n = 0; n < count; n++) {
        int32_t b = bytes[n];
        if (b & startbit) port->framepos = 0;
        if (port->framepos >= zrinput_comframesize) continue;
        port->frame[port->framepos++] = b;
        if (port->framepos < framebytes) continue;
        int32_t values[8];
        zrinput_decodeframe(port->frame, port->cablekeys.load(std::memory_order_acquire), values);
        port->cabletype.store(port->frame[10], std::memory_order_relaxed);
        for (int i = 0; i < 8; i++) port->channel[i].store(values[i], std::memory_order_relaxed);
    }
}

int32_t zrinput_readcomport(zrcomport* port)
{
    int32_t n = zrplatform_serialread(port->handle, port->buffer, zrinput_combuffersize - 1);
    if (n == -2) {
        // The lost bytes may have held the start of a frame: wait for the next start byte
        // rather than splice the pieces around the gap into one frame.
        port->framepos = zrinput_comframesize;
        return 0;
    }
    if (n > 0) zrinput_scancomport(port, port->buffer, n);
    return n;
}

int32_t zrinput_opencomport(zrcomport* port)
{
    char path[256];
    zrinput_comportpath(port->port, path, sizeof path);
    port->handle = zrplatform_serialopen(path);
    if (port->handle < 0) {
        int e = errno;
        zrsystem_log("createfile failed\n");
        zrsystem_log("zrinput:  %s: %s\n", path, strerror(e));
        zrinput_closecomport(port);
        return 0;
    }
    zrplatform_serialpurge(port->handle);
    zrserialconfig config = zrplatform_serialconfigure(port->handle);
    if (config != zrserial_configured) {
        zrsystem_log(config == zrserial_getfailed ? "getcommstate failed\n"
                                                  : "setcommstate failed\n");
        zrinput_closecomport(port);
        return 0;
    }
    port->stopevent = zrplatform_eventcreate();
    if (port->stopevent < 0) {
        zrsystem_log("create event failed\n");
        zrinput_closecomport(port);
        return 0;
    }
    // Bytes before the first start byte are noise, not a frame.
    port->framepos = zrinput_comframesize;
    try {
        port->thread = std::thread(comthread, port);
    } catch (const std::system_error&) {
        zrsystem_log("createthread failed\n");
        zrinput_closecomport(port);
        return 0;
    }
    return 1;
}

namespace {

// Raises DTR and RTS; notes in *missing why a line without modem control refused.
void raiselines(const zrcomport* port, int* missing)
{
    if (!zrplatform_serialraiselines(port->handle) && !*missing) *missing = errno ? errno : EINVAL;
}

// Steps 5 to 8 of the identification on an open port: 1 when a known cable answers.
int32_t identify(zrcomport* port, const zrcablewaits& waits)
{
    port->cabletype.store(0);
    port->dataseen.store(0);
    if (!waitfor(waits.answer, [port] { return port->dataseen.load() == zrinput_dataseen; })) {
        zrsystem_log("none or transmitter switched off\n");
        return 0;
    }
    uint32_t start = zrsystem_microseconds();
    for (;;) {
        uint32_t spent = zrsystem_microseconds() - start;
        port->cablekeys.store(&zrinput_cablekeysets[0], std::memory_order_release);
        int32_t type = port->cabletype.load();
        if ((type & cabletypemask) == zrinput_cablezelvane) {
            zrsystem_log("found zelvane cable (%d,%d,%d)\n", type, type & cabletypemask,
                         (int32_t)spent);
            return 1;
        }
        port->cablekeys.store(&zrinput_cablekeysets[1], std::memory_order_release);
        type = port->cabletype.load();
        if ((type & cabletypemask) == zrinput_cablenorrato) {
            zrsystem_log("found norrato cable (%d,%d,%d)\n", type, type & cabletypemask,
                         (int32_t)spent);
            return 1;
        }
        if (spent >= waits.identify) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    zrsystem_log("wrong cable type %d, should be 65 or 66\n", port->cabletype.load() & cabletypemask);
    return 0;
}

}   // namespace

int32_t zrinput_opentransmitter(int32_t p)
{
    if (p < 0 || p >= zrinput_comportcount) return 0;
    zrcomport* port = &zrinput_comports[p];
    zrsystem_log("zrinput:  checking for transmitter on comport %d=", p + 1);
    port->port = p;
    port->cabletype.store(0);
    port->dataseen.store(0);
    const zrcablewaits waits = zrinput_cablewaits;
    int missinglines = 0;
    if (port->handle >= 0) {
        zrsystem_log("(comport already open)");
    } else {
        if (!zrinput_opencomport(port)) return 0;
        raiselines(port, &missinglines);
        waitidle(waits.wake);
        for (int i = 0; i < wakebytes; i++) zrplatform_serialsend(port->handle, 0);
        waitidle(waits.wake);
    }
    raiselines(port, &missinglines);
    int32_t found = identify(port, waits);
    // Said after the result, so the line above stays whole.
    if (missinglines)
        zrsystem_log("zrinput:  comport %d has no modem lines, dtr and rts not raised (%s)\n",
                     p + 1, strerror(missinglines));
    if (!found) zrinput_closecomport(port);
    return found;
}

int32_t zrinput_closecomport(zrcomport* port)
{
    if (!port) return 1;
    port->cabletype.store(0);
    port->dataseen.store(0);
    if (port->handle >= 0) {
        // The reader is stopped and joined before the port closes: a close does not wake
        // its wait, and the descriptor number could be reused under it.
        if (port->thread.joinable()) {
            zrplatform_eventsignal(port->stopevent);
            port->thread.join();
        }
        zrplatform_serialclose(port->handle);
        port->handle = -1;
        zrsystem_log("zrinput:  closing comport\n");
    }
    zrplatform_eventclose(port->stopevent);
    port->stopevent = -1;
    return 1;
}

zrcomport::~zrcomport()
{
    if (thread.joinable()) {
        zrplatform_eventsignal(stopevent);
        thread.join();
    }
}

void zrinput_closeallports()
{
    for (zrcomport& port : zrinput_comports) {
        if (port.handle >= 0) zrinput_closecomport(&port);
    }
}
