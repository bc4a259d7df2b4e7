// Machine report: decisions and line formats; no probe of the running machine here.
#include "engine/system/zrreport.h"
#include "engine/system/zrsystem.h"

#include <cstdio>
#include <cstring>

// Turns raw CPUID words, processor masks and /proc text into counts and finished log text,
// reaching the machine only through the bindandreadapic callback. The Hyper-Threading test gates
// the logical count, both feed zrreport_cpucount, and its status picks the ending of the processor
// line. The parsers stop at the first thing they cannot read and keep what they have. Nothing is
// remembered between calls.
uint32_t zrreport_htsupported(const zrcpuid& id)
{
    if (!id.ok) return 0;
    uint32_t family = (id.signature >> 8) & 0xF;
    uint32_t extfamily = (id.signature >> 20) & 0xF;
    if (std::strcmp(id.vendor, "GenuineIntel") != 0) return 0;
    // Either family 15 or a nonzero extended family passes. Signature 0x306A9 gives family 6 and
    // extended family 0, so the answer is 0 whatever the feature bit says.
    if (family != 15 && extfamily == 0) return 0;
    // The result is the masked bit, 0x10000000 rather than 1, so test it for nonzero.
    return id.features & (1u << 28);
}

uint8_t zrreport_logicalperpackage(const zrcpuid& id)
{
    if (!zrreport_htsupported(id)) return 1;
    return (uint8_t)((id.misc >> 16) & 0xFF);
}

uint8_t zrreport_cpucount(const zrcpumachine& m, uint8_t* logical, uint8_t* physical)
{
    // A byte holds the count; 256 processors would wrap to 0, so stop at 255.
    long processors = m.processors < 0 ? 0 : m.processors > 255 ? 255 : m.processors;
    *logical = 0;
    *physical = (uint8_t)processors;
    if (!zrreport_htsupported(m.id)) {
        *logical = 1;
        return zrsystem_htnone;
    }
    *logical = zrreport_logicalperpackage(m.id);
    // The CPUID byte itself can be 0; leaving here also keeps the later division from dividing by
    // zero.
    if (*logical == 0) return zrsystem_htnone;

    // The bits of the APIC id below the package part number the logical processors.
    uint8_t packagemask = 0xFF;
    // One low bit is cleared per doubling: 2 logical processors give 0xFE, 3 or 4 give 0xFC, and 1
    // leaves 0xFF.
    for (uint32_t i = 1; i < *logical; i *= 2) packagemask = (uint8_t)(packagemask << 1);

    // A process confined to some processors could miss the siblings on the others, so it gives up
    // before any binding, with 255 as the physical count.
    if (m.processmask != m.systemmask) {
        *physical = 255;
        return zrsystem_htundetectable;
    }

    bool htseen = false;
    for (int cpu = 0; cpu < zrreport_maxcpus; cpu++) {
        if (!m.processmask[cpu]) continue;
        uint8_t apicid = 0;
        if (!m.bindandreadapic(m.context, cpu, &apicid)) continue;
        // With mask 0xFE, APIC ids 0 and 2 prove nothing, while id 1 shows a second logical
        // processor in use.
        if ((apicid & (uint8_t)~packagemask) != 0) htseen = true;
    }

    if (*logical == 1) return zrsystem_htdisabled;
    if (htseen) {
        *physical = (uint8_t)(*physical / *logical);
        return zrsystem_htenabled;
    }
    return zrsystem_htnotenabled;
}

zrcpumask zrreport_parsecpulist(const char* text)
{
    zrcpumask mask;
    const char* p = text;
    auto number = [&p](long* out) {
        if (*p < '0' || *p > '9') return false;
        long v = 0;
        while (*p >= '0' && *p <= '9') {
            // Digits stop counting once v exceeds 1024 but are still consumed, so v stays at or
            // below 10249 and an oversized number remains out of range.
            if (v <= zrreport_maxcpus) v = v * 10 + (*p - '0');
            p++;
        }
        *out = v;
        return true;
    };
    while (*p) {
        long first = 0, last = 0;
        if (!number(&first)) break;
        last = first;
        if (*p == '-') {
            p++;
            if (!number(&last)) break;
        }
        // A single number is a range of one, and a reversed range such as "5-3" sets nothing.
        for (long cpu = first; cpu <= last && cpu < zrreport_maxcpus; cpu++) mask.set((size_t)cpu);
        if (*p != ',') break;
        p++;
    }
    return mask;
}

uint64_t zrreport_procbytes(const char* text, const char* key)
{
    size_t keylength = std::strlen(key);
    for (const char* line = text; line && *line;) {
        // The colon must follow at once, so a key that is only the beginning of a longer field
        // name does not match.
        if (std::strncmp(line, key, keylength) == 0 && line[keylength] == ':') {
            const char* p = line + keylength + 1;
            while (*p == ' ' || *p == '\t') p++;
            uint64_t kb = 0;
            while (*p >= '0' && *p <= '9') {
                // Below this bound another digit keeps kb within 54 bits, so the final shift by 10
                // cannot lose bits.
                if (kb < (UINT64_MAX >> 10) / 10) kb = kb * 10 + (uint64_t)(*p - '0');
                else kb = UINT64_MAX >> 10;   // saturate rather than wrap
                p++;
            }
            return kb << 10;
        }
        line = std::strchr(line, '\n');
        if (line) line++;
    }
    return 0;
}

zrosversion zrreport_osfromuname(const char* sysname, const char* release)
{
    zrosversion os{};
    os.name = std::string(sysname) + " ";
    // The release reads "major.minor.patch" followed by anything the distribution adds.
    uint32_t numbers[3] = {0, 0, 0};
    const char* p = release;
    for (int i = 0; i < 3; i++) {
        if (*p < '0' || *p > '9') break;
        uint32_t v = 0;
        while (*p >= '0' && *p <= '9') {
            // Further digits are dropped from 100000000 on, which keeps v under 1000000000 and
            // within an int for printing.
            if (v < 100000000u) v = v * 10 + (uint32_t)(*p - '0');
            p++;
        }
        numbers[i] = v;
        if (*p != '.') break;
        p++;
    }
    os.major = numbers[0];
    os.minor = numbers[1];
    os.build = numbers[2];
    return os;
}

std::string zrreport_cputypeline(uint8_t status, uint8_t logical, uint8_t physical)
{
    // Indexed by the zrsystem_ht* status, so the order must follow that enum.
    static const char* const statustexts[] = {
        "(no hyper-threading)\n",
        "(hyper-threading enabled)\n",
        "(hyper-threading disabled)\n",
        "(hyper-threading supported, but not enabled)\n",
        "(hyper-threading technology cannot be detected)\n",
    };
    char text[96];
    std::snprintf(text, sizeof text, "zrsystem:  cpu type=(nlogical=%d)  (nphysical=%d)  ",
                  (int)logical, (int)physical);
    std::string line = text;
    if (status < sizeof statustexts / sizeof statustexts[0]) line += statustexts[status];
    return line;
}

static int megabytes(uint64_t bytes)
{
    uint64_t mb = bytes >> 20;
    return mb > INT32_MAX ? INT32_MAX : (int)mb;
}

std::string zrreport_memoryline(const zrmemorystatus& m)
{
    char text[160];
    std::snprintf(text, sizeof text,
                  "zrsystem:  memory=(physical=%dMB, avail=%dMB) (virtual=%dMB, avail=%dMB)\n",
                  megabytes(m.physical), megabytes(m.physicalavail), megabytes(m.virtualtotal),
                  megabytes(m.virtualavail));
    return text;
}

std::string zrreport_ostext(const zrosversion& os)
{
    char text[96];
    std::string out = os.name;
    std::snprintf(text, sizeof text, "Version %d.%d ", (int)os.major, (int)os.minor);
    out += text;
    out += os.servicepack;
    // Only the low 16 bits are printed: build 70000 appears as 4464. The piece stays in text and
    // is appended again when there is a service pack.
    std::snprintf(text, sizeof text, " (Build %d)", (int)(os.build & 0xFFFF));
    out += text;
    if (!os.servicepack.empty()) {
        out += "  Service Pack: " + os.servicepack;
        out += text;
    }
    out += "\n";
    return out;
}
