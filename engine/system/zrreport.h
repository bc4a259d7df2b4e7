// Machine report: the rules that decide and format the start-up report, kept apart from the
// probes of the running machine so that any processor and system can be described to them.
#pragma once

#include <bitset>
#include <cstdint>
#include <string>

// Processor sets as the scheduler sees them (CPU_SETSIZE processors).
enum { zrreport_maxcpus = 1024 };
using zrcpumask = std::bitset<zrreport_maxcpus>;

// CPUID leaves 0 and 1 of the running processor.
struct zrcpuid {
    uint32_t ok;          // 0: the processor refuses CPUID (or has no leaf 1)
    char vendor[13];      // leaf 0: EBX, EDX, ECX, NUL-ended
    uint32_t signature;   // leaf 1 EAX: family in bits 8..11, extended family in 20..23
    uint32_t misc;        // leaf 1 EBX: logical count in bits 16..23, APIC id in 24..31
    uint32_t features;    // leaf 1 EDX: Hyper-Threading flag in bit 28
};

uint32_t zrreport_htsupported(const zrcpuid& id);
uint8_t zrreport_logicalperpackage(const zrcpuid& id);

// What the processor count needs to know of the machine.
struct zrcpumachine {
    zrcpuid id;
    long processors;          // processors online
    zrcpumask processmask;    // where the process may run; empty when it cannot be read
    zrcpumask systemmask;     // every processor online
    // Binds the thread to one processor and reads the APIC id there; false when it cannot bind.
    bool (*bindandreadapic)(void* context, int cpu, uint8_t* apicid);
    void* context;
};

// Counts logical and physical processors; returns the zrsystem_ht* status. The caller restores
// the thread's affinity after it (bindandreadapic moved it).
uint8_t zrreport_cpucount(const zrcpumachine& machine, uint8_t* logical, uint8_t* physical);

// "0-3,5,8-11" as in /sys/devices/system/cpu/online; numbers beyond the set are dropped.
zrcpumask zrreport_parsecpulist(const char* text);

// A "Key:   value kB" field of /proc/meminfo or /proc/self/status in bytes; 0 when missing.
uint64_t zrreport_procbytes(const char* text, const char* key);

struct zrmemorystatus {
    uint64_t physical, physicalavail;   // bytes
    uint64_t virtualtotal, virtualavail;
};

struct zrosversion {
    std::string name;          // ends with a blank when not empty
    uint32_t major, minor;
    std::string servicepack;
    uint32_t build;
};

// Name and version from uname(): "Linux " and the numbers of a release such as "6.1.0-21-amd64".
zrosversion zrreport_osfromuname(const char* sysname, const char* release);

// The lines (or their pieces after the tag) exactly as they go into the log.
std::string zrreport_cputypeline(uint8_t status, uint8_t logical, uint8_t physical);
std::string zrreport_memoryline(const zrmemorystatus& memory);
std::string zrreport_ostext(const zrosversion& os);
