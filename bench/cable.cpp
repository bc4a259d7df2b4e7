// Transmitter cable latency: from the last byte of a frame written to the cable's line (a
// pseudo-terminal) to the decoded channel value readable by the main thread. The goal is at
// most 1 ms at the median over 10 000 frames; see the median_us counter.
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

#include "engine/input/zrinput.h"

// The engine calls back into the application; the benchmarks never start it.
void GameInit(const char*) {}

namespace {

void writeall(int fd, const uint8_t* bytes, size_t n)
{
    while (n > 0) {
        ssize_t w = write(fd, bytes, n);
        if (w > 0) {
            bytes += w;
            n -= (size_t)w;
        }
    }
}

void BM_CableFrameToChannel(benchmark::State& state)
{
    int master, slave;
    char name[256];
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    termios t;
    tcgetattr(slave, &t);
    cfmakeraw(&t);
    tcsetattr(slave, TCSANOW, &t);
    setenv("ZELVANE_COM1", name, 1);
    zrcomport& port = zrinput_comports[0];
    port.port = 0;
    if (!zrinput_opencomport(&port)) {
        state.SkipWithError("cannot open the port");
        return;
    }
    // With all keys 0 and no rotation a frame carries its values plainly.
    static const zrcablekeys plain = {zrinput_cablezelvane, {}, {}};
    port.cablekeys = &plain;

    std::vector<double> latencies;
    latencies.reserve((size_t)state.max_iterations);
    int value = 0;
    for (auto _ : state) {
        value = (value + 1) % 256;
        uint8_t frame[11];
        int lowbits = value & 1 ? 0xff : 0;
        frame[0] = (uint8_t)(0x80 | ((lowbits >> 7) & 1) << 6);
        frame[1] = (uint8_t)(lowbits & 0x7f);
        for (int i = 0; i < 8; i++) frame[2 + i] = (uint8_t)(value >> 1);
        frame[10] = zrinput_cablezelvane;
        writeall(master, frame, 10);
        auto start = std::chrono::steady_clock::now();
        writeall(master, frame + 10, 1);
        while (port.channel[7].load(std::memory_order_relaxed) != value) {
        }
        auto end = std::chrono::steady_clock::now();
        double seconds = std::chrono::duration<double>(end - start).count();
        state.SetIterationTime(seconds);
        latencies.push_back(seconds * 1e6);
    }
    zrinput_closecomport(&port);
    close(master);
    close(slave);
    std::sort(latencies.begin(), latencies.end());
    if (!latencies.empty()) {
        state.counters["median_us"] = latencies[latencies.size() / 2];
        state.counters["p99_us"] = latencies[latencies.size() * 99 / 100];
        state.counters["max_us"] = latencies.back();
    }
}
BENCHMARK(BM_CableFrameToChannel)->Iterations(10000)->UseManualTime()->Unit(benchmark::kMicrosecond);

}   // namespace

BENCHMARK_MAIN();
