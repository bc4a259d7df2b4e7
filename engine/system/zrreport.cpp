// Processor and operating-system report written to the log at every start.
#include "engine/system/zrreport.h"
#include "engine/system/zrsystem.h"

#include <sched.h>
#include <sys/resource.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#define ZR_HAVE_CPUID 1
#endif

static zrcpuid readcpuid()
{
    zrcpuid id{};
#ifdef ZR_HAVE_CPUID
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(0, &a, &b, &c, &d)) return id;
    std::memcpy(id.vendor + 0, &b, 4);
    std::memcpy(id.vendor + 4, &d, 4);
    std::memcpy(id.vendor + 8, &c, 4);
    if (!__get_cpuid(1, &a, &b, &c, &d)) return id;
    id.signature = a;
    id.misc = b;
    id.features = d;
    id.ok = 1;
#endif
    return id;
}

uint32_t zrsystem_htsupported() { return zrreport_htsupported(readcpuid()); }

uint8_t zrsystem_logicalperpackage() { return zrreport_logicalperpackage(readcpuid()); }

// Reads a small text file of /proc or /sys whole; empty when it cannot be read.
static std::string readproc(const char* path)
{
    std::string text;
    FILE* f = std::fopen(path, "rb");
    if (!f) return text;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0 && text.size() < (1u << 20))
        text.append(buffer, n);
    std::fclose(f);
    return text;
}

static zrcpumask tomask(const cpu_set_t& set)
{
    zrcpumask mask;
    for (int cpu = 0; cpu < zrreport_maxcpus && cpu < CPU_SETSIZE; cpu++)
        if (CPU_ISSET(cpu, &set)) mask.set((size_t)cpu);
    return mask;
}

struct affinitywalk {
    bool moved;
};

// The engine runs one thread at this point, so binding the calling thread moves the process.
static bool bindandreadapic(void* context, int cpu, uint8_t* apicid)
{
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    if (sched_setaffinity(0, sizeof one, &one) != 0) return false;
    static_cast<affinitywalk*>(context)->moved = true;
    sched_yield();   // let the scheduler move the thread before reading where it runs
    zrcpuid id = readcpuid();
    *apicid = id.ok ? (uint8_t)(id.misc >> 24) : 255;
    return true;
}

uint8_t zrsystem_cpucount(uint8_t* logical, uint8_t* physical)
{
    zrcpumachine machine{};
    machine.id = readcpuid();
    machine.processors = sysconf(_SC_NPROCESSORS_ONLN);
    if (machine.processors < 1) machine.processors = 1;   // at least the one running this

    cpu_set_t saved;
    CPU_ZERO(&saved);
    bool havesaved = sched_getaffinity(0, sizeof saved, &saved) == 0;
    if (havesaved) machine.processmask = tomask(saved);

    std::string online = readproc("/sys/devices/system/cpu/online");
    if (!online.empty()) {
        machine.systemmask = zrreport_parsecpulist(online.c_str());
    } else {
        for (long cpu = 0; cpu < machine.processors && cpu < zrreport_maxcpus; cpu++)
            machine.systemmask.set((size_t)cpu);
    }

    affinitywalk walk{false};
    machine.bindandreadapic = bindandreadapic;
    machine.context = &walk;
    uint8_t status = zrreport_cpucount(machine, logical, physical);

    // Threads started later inherit the mask, so a failed restore would pin the whole run.
    if (walk.moved && (!havesaved || sched_setaffinity(0, sizeof saved, &saved) != 0))
        zrsystem_log("zrsystem:  restore cpu affinity=fail\n");
    return status;
}

// Time-stamp ticks per microsecond over 10 ms of the microsecond clock. The clock's 1 us steps
// leave the result within 0.01 %; a longer busy wait would only delay the start.
static uint32_t measuremhz()
{
    const uint32_t MeasureUs = 10000;
    uint32_t t0 = zrsystem_microseconds();
    uint32_t t1;
    do {
        t1 = zrsystem_microseconds();
    } while ((uint32_t)(t1 - t0) <= 1000);
    uint64_t start = 0;
    zrsystem_timestampstart(&start);
    uint32_t t2;
    do {
        t2 = zrsystem_microseconds();
    } while ((uint32_t)(t2 - t1) <= MeasureUs);
    uint32_t ticks = zrsystem_timestampelapsed(&start);
    // Divided by the time that passed: a pause of the thread at the end of the wait counts in
    // both.
    return ticks / (uint32_t)(t2 - t1);
}

static zrmemorystatus readmemory()
{
    zrmemorystatus m{};
    std::string meminfo = readproc("/proc/meminfo");
    m.physical = zrreport_procbytes(meminfo.c_str(), "MemTotal");
    m.physicalavail = zrreport_procbytes(meminfo.c_str(), "MemAvailable");

    // Virtual memory: the address-space limit when one is set, else the user half of a
    // 48-bit address space; in use is the process's own size.
    m.virtualtotal = 1ull << 47;
    struct rlimit limit;
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        m.virtualtotal = (uint64_t)limit.rlim_cur;
    std::string status = readproc("/proc/self/status");
    uint64_t used = zrreport_procbytes(status.c_str(), "VmSize");
    m.virtualavail = used < m.virtualtotal ? m.virtualtotal - used : 0;
    return m;
}

void zrsystem_logosversion()
{
    struct utsname name;
    if (uname(&name) != 0) {
        zrsystem_log("fail\n");
        return;
    }
    zrsystem_log("%s", zrreport_ostext(zrreport_osfromuname(name.sysname, name.release)).c_str());
}

void zrsystem_reportsystem()
{
    uint8_t logical = 0, physical = 0;
    uint8_t status = zrsystem_cpucount(&logical, &physical);
    zrsystem_log("%s", zrreport_cputypeline(status, logical, physical).c_str());

    zrsystem_log("zrsystem:  cpu=");
    zrsystem_log("%d Mhz\n", (int)measuremhz());

    zrsystem_log("%s", zrreport_memoryline(readmemory()).c_str());

    zrsystem_log("zrsystem:  operating system=");
    zrsystem_logosversion();
}
