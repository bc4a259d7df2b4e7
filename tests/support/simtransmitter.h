// A simulated transmitter with its interface cable on the master side of a pseudo-terminal:
// it waits for the 255 zero bytes of the wake-up, then sends a frame every 10 ms. The frame
// encoding is written here from the frame layout, apart from the decoder under test.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "engine/input/zrinput.h"
#include "engine/system/zrsystem.h"

// The key sets shipped in radio/cablekeys.txt, as the cables scramble with them.
struct simkeys {
    int key[8];
    int rotation[8];
};
inline const simkeys simkeys65 = {{90, 60, 165, 15, 150, 105, 195, 30}, {3, 5, 1, 7, 2, 6, 4, 0}};
inline const simkeys simkeys66 = {{33, 228, 123, 152, 70, 210, 13, 183}, {11, 2, 9, 0, 5, 13, 6, 8}};
inline const simkeys* simkeysfor(int type)
{
    return (type & 0x47) == 66 ? &simkeys66 : &simkeys65;
}

// One 11-byte frame carrying 8 channel values 0..255 with key index k.
inline std::vector<uint8_t> simframe(const int* values, int k, int type, const simkeys& keys)
{
    // The cable rotates the 64-bit channel string left; the receiver rotates it back.
    uint64_t v = 0;
    for (int i = 0; i < 8; i++) v = (v << 8) | (uint8_t)values[i];
    int r = keys.rotation[k] > 0 ? keys.rotation[k] % 64 : 0;
    if (r) v = (v << r) | (v >> (64 - r));
    std::vector<uint8_t> f(11);
    int lowbits = 0;
    for (int i = 0; i < 8; i++) {
        int c = (int)((v >> (56 - 8 * i)) & 0xff);
        int x = c ^ keys.key[(k + 1 + i) % 8] ^ keys.key[(k + i) % 8];
        f[2 + i] = (uint8_t)(x >> 1);
        lowbits |= (x & 1) << i;
    }
    int s = lowbits ^ keys.key[k];
    f[0] = (uint8_t)(0x80 | ((s >> 7) & 1) << 6 | k);
    f[1] = (uint8_t)(s & 0x7f);
    f[10] = (uint8_t)type;
    return f;
}

// The in-memory log as text, lines ended by "\n".
inline std::string simlogtext()
{
    std::string s(zrlogtext, (size_t)zrsystem_logtextlength);
    for (char& c : s) c = c ? c : '\n';
    return s;
}

// Waits up to ms milliseconds until done() holds.
template <typename F>
bool simwaitfor(int ms, F done)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class SimTransmitter {
public:
    int type = 65;          // the cable type byte it sends
    bool answers = true;    // false: a transmitter switched off
    std::atomic<int> values[8] = {};
    std::atomic<int> zeros{0};   // zero bytes received (the wake-up)
    std::atomic<int> frames{0};  // frames sent
    int master = -1;
    int slave = -1;
    std::string path;

    SimTransmitter()
    {
        char name[256];
        if (openpty(&master, &slave, name, nullptr, nullptr) != 0) return;
        path = name;
        termios t;
        tcgetattr(slave, &t);
        cfmakeraw(&t);
        tcsetattr(slave, TCSANOW, &t);
        fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    }
    ~SimTransmitter()
    {
        stop();
        if (master >= 0) close(master);
        if (slave >= 0) close(slave);
    }
    void start()
    {
        running = true;
        worker = std::thread([this] { run(); });
    }
    // Stops sending; the line stays connected.
    void stop()
    {
        running = false;
        if (worker.joinable()) worker.join();
    }
    // Pulls the cable: the line hangs up.
    void unplug()
    {
        stop();
        close(master);
        master = -1;
    }
    void send(const std::vector<uint8_t>& bytes) const
    {
        size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = write(master, bytes.data() + done, bytes.size() - done);
            if (n > 0) done += (size_t)n;
        }
    }
    std::vector<uint8_t> frame(const int* v, int k) const { return simframe(v, k, type, *simkeysfor(type)); }

private:
    std::atomic<bool> running{false};
    std::thread worker;

    void run()
    {
        int k = 0;
        auto last = std::chrono::steady_clock::now();
        while (running) {
            pollfd p = {master, POLLIN, 0};
            if (poll(&p, 1, 2) > 0 && (p.revents & POLLIN)) {
                uint8_t buf[512];
                ssize_t n = read(master, buf, sizeof buf);
                for (ssize_t i = 0; i < n; i++) zeros += buf[i] == 0 ? 1 : 0;
            }
            auto now = std::chrono::steady_clock::now();
            if (!answers || zeros < 255 || now - last < std::chrono::milliseconds(10)) continue;
            last = now;
            int v[8];
            for (int i = 0; i < 8; i++) v[i] = values[i];
            send(frame(v, k));
            k = (k + 1) % 8;
            frames++;
        }
    }
};
