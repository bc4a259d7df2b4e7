/*
 * Tests the report on processors, memory and operating system, first on described data and then on
 * the running machine. For the processor count, a table row is turned into a zrcpumachine whose
 * bind callback answers from that row and notes which processors were asked for. The text
 * functions are fed fixed values and compared to the character. The last two tests run the real
 * report and count, so they depend on the thread's affinity and on the log, which they empty
 * first.
 */
#include "engine/system/zrreport.h"
#include "engine/system/zrsystem.h"

#include "support/zrtest.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

// ---------------------------------------------------------------------------------------------
// Processor count over described machines

namespace {

// One described machine and, in the last row of fields, the results expected for it. The two masks
// are compared with each other by the count; bindable is separate, so a processor can be in both
// masks and still refuse the binding.
struct MachineCase {
    const char* what;
    const char* vendor;
    uint32_t family, extfamily;
    bool htflag;
    uint8_t logicalperpackage;
    long processors;
    uint64_t processmask, systemmask;
    uint64_t bindable;                // processors the thread can be bound to
    std::vector<uint8_t> apicids;     // APIC id seen on processor 0, 1, ...
    uint8_t status, logical, physical;
};

// The state behind the callback's context pointer. It holds only a pointer to the case, so the
// case has to outlive the walk.
struct Walk {
    const MachineCase* machine;
    std::vector<int> visited;
};

// Takes the place of binding the thread to a processor and reading its APIC id there. A processor
// without an entry in apicids reports id 0.
bool tablebind(void* context, int cpu, uint8_t* apicid)
{
    auto* walk = static_cast<Walk*>(context);
    // Noted before the refusal below, so visited also holds processors that could not be bound.
    walk->visited.push_back(cpu);
    // The test for 64 comes first because shifting a 64-bit value by 64 or more is undefined. The
    // shift binds tighter than &, so this picks bit cpu of the mask.
    if (cpu >= 64 || !(walk->machine->bindable >> cpu & 1)) return false;
    *apicid = (size_t)cpu < walk->machine->apicids.size() ? walk->machine->apicids[cpu] : 0;
    return true;
}

// Packs the fields into register values the way the CPUID instruction returns them, so the code
// under test has to unpack them itself.
zrcpuid cpuidof(const char* vendor, uint32_t family, uint32_t extfamily, bool htflag,
                uint8_t logicalperpackage)
{
    zrcpuid id{};
    id.ok = 1;
    // Both vendor names used here are exactly 12 characters long, so strncpy writes no terminator.
    std::strncpy(id.vendor, vendor, 12);
    // The family sits in bits 8 to 11 and the extended family from bit 20 on. Family 15 gives
    // 0xF21; family 6 with extended family 1 gives 0x100621.
    id.signature = (extfamily & 0xF) << 20 | (family & 0xF) << 8 | 0x21;   // model, stepping
    // With 2 logical processors per package this is 0x5A020000: the count is in bits 16 to 23 and
    // the APIC id above it.
    id.misc = (uint32_t)logicalperpackage << 16 | 0x5A << 24;              // APIC id of the caller
    // Bit 28 is the hyper-threading flag. It is clear in the constant, so htflag alone decides it.
    id.features = 0x078BFBFF | (htflag ? 1u << 28 : 0);                    // other flags set too
    return id;
}

// The result keeps the walk's address as context, so the walk must live until the count is done.
zrcpumachine machineof(const MachineCase& c, Walk* walk)
{
    zrcpumachine m{};
    m.id = cpuidof(c.vendor, c.family, c.extfamily, c.htflag, c.logicalperpackage);
    m.processors = c.processors;
    m.processmask = zrcpumask(c.processmask);
    m.systemmask = zrcpumask(c.systemmask);
    m.bindandreadapic = tablebind;
    m.context = walk;
    return m;
}

}  // namespace

TEST(CpuCount, DecidesStatusAndCountsFromTheMachine)
{
    // With 2 logical processors per package, the lowest bit of an APIC id tells the two apart. Ids
    // 0, 1, 6, 7 have that bit set twice, so it is enabled and 4 processors make 2 packages. Ids
    // 0, 2, 4, 6 never set it, so each processor counts as a package: 4. In the row with mask 0xD,
    // processor 1 cannot be bound and its id 1 is never seen; the ids left are 0, 2 and 4, which
    // gives "not enabled" while the physical count stays at 4.
    const MachineCase cases[] = {
        {"other vendor", "AuthenticAMD", 15, 0, true, 2, 8, 0xFF, 0xFF, 0xFF, {}, 0, 1, 8},
        {"Intel family 6 without extended family", "GenuineIntel", 6, 0, true, 2, 4, 0xF, 0xF, 0xF,
         {0, 1, 2, 3}, 0, 1, 4},
        {"Intel family 15 without the flag", "GenuineIntel", 15, 0, false, 2, 4, 0xF, 0xF, 0xF,
         {0, 1, 2, 3}, 0, 1, 4},
        {"2 packages x 2 logical, active", "GenuineIntel", 15, 0, true, 2, 4, 0xF, 0xF, 0xF,
         {0, 1, 6, 7}, zrsystem_htenabled, 2, 2},
        {"extended family counts as capable", "GenuineIntel", 6, 1, true, 2, 2, 0x3, 0x3, 0x3,
         {0, 1}, zrsystem_htenabled, 2, 1},
        {"4 logical per package", "GenuineIntel", 15, 0, true, 4, 8, 0xFF, 0xFF, 0xFF,
         {0, 1, 2, 3, 4, 5, 6, 7}, zrsystem_htenabled, 4, 2},
        {"one logical per package", "GenuineIntel", 15, 0, true, 1, 2, 0x3, 0x3, 0x3, {0, 6},
         zrsystem_htdisabled, 1, 2},
        {"package ids only", "GenuineIntel", 15, 0, true, 2, 4, 0xF, 0xF, 0xF, {0, 2, 4, 6},
         zrsystem_htnotenabled, 2, 4},
        {"package ids only, 4 per package", "GenuineIntel", 15, 0, true, 4, 4, 0xF, 0xF, 0xF,
         {0, 4, 8, 12}, zrsystem_htnotenabled, 4, 4},
        {"restricted affinity", "GenuineIntel", 15, 0, true, 2, 4, 0x1, 0xF, 0xF, {0, 1, 6, 7},
         zrsystem_htundetectable, 2, 255},
        {"zero logical per package", "GenuineIntel", 15, 0, true, 0, 4, 0xF, 0xF, 0xF,
         {0, 1, 2, 3}, 0, 0, 4},
        {"a processor that cannot be bound is skipped", "GenuineIntel", 15, 0, true, 2, 4, 0xF,
         0xF, 0xD, {0, 1, 2, 4}, zrsystem_htnotenabled, 2, 4},
        {"more processors than a byte holds", "AuthenticAMD", 15, 0, false, 1, 256, 0xFF, 0xFF,
         0xFF, {}, 0, 1, 255},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Walk walk{&c, {}};
        // No row expects 77, so an output that was left unwritten shows up as a failure.
        uint8_t logical = 77, physical = 77;
        EXPECT_EQ(zrreport_cpucount(machineof(c, &walk), &logical, &physical), c.status);
        EXPECT_EQ(logical, c.logical);
        EXPECT_EQ(physical, c.physical);
    }
}

TEST(CpuCount, RefusedCpuidCountsOneLogicalProcessor)
{
    // The zeroed id has ok at 0, which stands for a CPUID that gave nothing.
    zrcpumachine m{};
    m.processors = 4;
    // The masks are equal, so differing masks cannot be the reason that the walk does not happen.
    m.processmask = m.systemmask = zrcpumask(0xF);
    // ADD_FAILURE records the failure without leaving the function, so a return value is still
    // needed.
    m.bindandreadapic = [](void*, int, uint8_t*) -> bool {
        ADD_FAILURE() << "no affinity walk without CPUID";
        return false;
    };
    uint8_t logical = 0, physical = 0;
    EXPECT_EQ(zrreport_cpucount(m, &logical, &physical), zrsystem_htnone);
    EXPECT_EQ(logical, 1);
    EXPECT_EQ(physical, 4);
    EXPECT_EQ(zrreport_htsupported(m.id), 0u);
    EXPECT_EQ(zrreport_logicalperpackage(m.id), 1);
}

TEST(CpuCount, WalksEveryProcessorOfTheProcessAndOnlyThose)
{
    // Online processors 0, 1, 3 and 9: the walk binds to each of them once, in order.
    MachineCase c{"gaps", "GenuineIntel", 15, 0, true, 2, 4, 0x20B, 0x20B, 0x20B, {}, 0, 0, 0};
    // 0x20B has bits 0, 1, 3 and 9 set while the count says 4 processors. A walk over 0 to 3 would
    // try processor 2 and miss 9.
    Walk walk{&c, {}};
    uint8_t logical, physical;
    zrreport_cpucount(machineof(c, &walk), &logical, &physical);
    EXPECT_EQ(walk.visited, (std::vector<int>{0, 1, 3, 9}));

    // No walk when the masks differ or the processor is not capable.
    c.processmask = 0x3;
    // The same walk is used again, and the callback only appends, so the earlier visits have to go
    // first.
    walk.visited.clear();
    zrreport_cpucount(machineof(c, &walk), &logical, &physical);
    EXPECT_TRUE(walk.visited.empty());
    // With the masks equal again, only the vendor is left to prevent the walk.
    c.processmask = c.systemmask;
    c.vendor = "AuthenticAMD";
    zrreport_cpucount(machineof(c, &walk), &logical, &physical);
    EXPECT_TRUE(walk.visited.empty());
}

TEST(CpuCount, ProcessorListsOfTheSystem)
{
    struct Case {
        const char* text;
        std::vector<int> cpus;
    };
    // Reading stops at text that is no number, and what was read up to there counts: "1-2," still
    // gives 1 and 2. A range that runs backwards adds nothing. A range whose end is too large is
    // cut at the last processor of the set, 1023, while a single number beyond the set is left out
    // and the list goes on.
    const Case cases[] = {
        {"0-7\n", {0, 1, 2, 3, 4, 5, 6, 7}},
        {"0,2-3,9\n", {0, 2, 3, 9}},
        {"0\n", {0}},
        {"", {}},
        {"x", {}},
        {"3-1", {}},
        {"0,5000,2", {0, 2}},   // beyond the set
        {"1022-99999999999999999999999", {1022, 1023}},
        {"1-2,", {1, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        zrcpumask expected;
        for (int cpu : c.cpus) expected.set((size_t)cpu);
        EXPECT_EQ(zrreport_parsecpulist(c.text), expected);
    }
}

// ---------------------------------------------------------------------------------------------
// Memory and operating-system lines

TEST(Memory, ProcFieldsInBytes)
{
    // The Huge line holds more digits than 64 bits can take, and the last line ends without a
    // newline.
    const char* meminfo =
        "MemTotal:       16315612 kB\n"
        "MemFree:          892412 kB\n"
        "MemAvailable:   12093232 kB\n"
        "Huge:           99999999999999999999999 kB\n"
        "Buffers:          123 kB";
    // The file counts in units of 1024 bytes, hence the shift by 10.
    EXPECT_EQ(zrreport_procbytes(meminfo, "MemTotal"), 16315612ull << 10);
    EXPECT_EQ(zrreport_procbytes(meminfo, "MemAvailable"), 12093232ull << 10);
    EXPECT_EQ(zrreport_procbytes(meminfo, "Buffers"), 123ull << 10);   // last line, no newline
    EXPECT_EQ(zrreport_procbytes(meminfo, "Mem"), 0u);                 // a prefix is no match
    EXPECT_EQ(zrreport_procbytes(meminfo, "SwapTotal"), 0u);
    EXPECT_EQ(zrreport_procbytes("", "MemTotal"), 0u);
    // The cap applies to the number before it is multiplied, so the result is the largest multiple
    // of 1024 that fits, and not UINT64_MAX itself.
    EXPECT_EQ(zrreport_procbytes(meminfo, "Huge"), (UINT64_MAX >> 10) << 10);   // saturated
}

TEST(Memory, LineInMegabytes)
{
    // Megabytes are rounded down: 16315612 kB / 1024 is 15933.2 and prints as 15933. The virtual
    // size, 2^47 bytes, is 2^27 = 134217728 MB.
    zrmemorystatus m{16315612ull << 10, 3ull << 30, 1ull << 47, (1ull << 47) - (5ull << 20)};
    EXPECT_EQ(zrreport_memoryline(m),
              "zrsystem:  memory=(physical=15933MB, avail=3072MB) "
              "(virtual=134217728MB, avail=134217723MB)\n");
    // UINT64_MAX bytes are 2^44 - 1 MB, more than an int holds, so the printed number stops at
    // 2147483647.
    zrmemorystatus huge{UINT64_MAX, 0, 0, 0};
    EXPECT_EQ(zrreport_memoryline(huge),
              "zrsystem:  memory=(physical=2147483647MB, avail=0MB) (virtual=0MB, avail=0MB)\n");
}

TEST(OperatingSystem, VersionFromTheKernelRelease)
{
    struct Case {
        const char* release;
        uint32_t major, minor, build;
    };
    const Case cases[] = {
        {"6.1.0-21-amd64", 6, 1, 0},
        {"6.18.44-fc-v2836", 6, 18, 44},
        {"5.15.153.1-microsoft-standard-WSL2", 5, 15, 153},
        {"6.8", 6, 8, 0},
        {"4.19-rc7", 4, 19, 0},
        {"", 0, 0, 0},
        {"unknown", 0, 0, 0},
        {"99999999999999999999.1.2", 999999999, 1, 2},   // saturated, not wrapped
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.release);
        zrosversion os = zrreport_osfromuname("Linux", c.release);
        // The name carries its own trailing blank, because the text puts "Version" straight behind
        // it.
        EXPECT_EQ(os.name, "Linux ");
        EXPECT_EQ(os.major, c.major);
        EXPECT_EQ(os.minor, c.minor);
        EXPECT_EQ(os.build, c.build);
        EXPECT_EQ(os.servicepack, "");
    }
}

TEST(OperatingSystem, TextHasNameVersionOptionalServicePackAndLineEnd)
{
    // The service pack comes before the build in the field order. When it is empty, its two
    // surrounding blanks stay, which explains the double blank before "(Build".
    zrosversion plain{"Linux ", 6, 1, "", 44};
    EXPECT_EQ(zrreport_ostext(plain), "Linux Version 6.1  (Build 44)\n");
    // The build number keeps its low 16 bits, in both places it appears.
    zrosversion pack{"", 5, 1, "Pack 2", 0x12A28};
    // 0x12A28 without its upper bits is 0x2A28, which is 10792.
    EXPECT_EQ(zrreport_ostext(pack), "Version 5.1 Pack 2 (Build 10792)  Service Pack: Pack 2 (Build 10792)\n");
}

TEST(Report, CpuTypeLineCarriesTheStatusText)
{
    const char* const texts[] = {
        "(no hyper-threading)\n",
        "(hyper-threading enabled)\n",
        "(hyper-threading disabled)\n",
        "(hyper-threading supported, but not enabled)\n",
        "(hyper-threading technology cannot be detected)\n",
        "",
    };
    // Status 5 is one past the known codes. It gets no text and therefore no line end either.
    for (uint8_t status = 0; status <= 5; status++) {
        EXPECT_EQ(zrreport_cputypeline(status, 2, 255),
                  std::string("zrsystem:  cpu type=(nlogical=2)  (nphysical=255)  ") + texts[status]);
    }
}

// ---------------------------------------------------------------------------------------------
// The whole report on this machine, through the real log

class MachineReport : public ZrTempDir {};

TEST_F(MachineReport, WritesFourLinesAndLeavesTheAffinityAsItWas)
{
    // Reading the APIC ids may move the thread from one processor to another, so the affinity is
    // recorded before and compared after.
    cpu_set_t before, after;
    ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
    zrsystem_inittimer();
    zrsystem_resetlog();
    zrsystem_reportsystem();
    ASSERT_EQ(sched_getaffinity(0, sizeof after, &after), 0);
    EXPECT_TRUE(CPU_EQUAL(&before, &after));

    // Each line read back with its own format, then formatted again: they must agree exactly.
    std::string log = zrtest_readfile("zr.log");
    std::vector<std::string> lines;
    // Text behind the last newline would not be collected here, which is why the log's last
    // character is checked as well.
    for (size_t at = 0, end; (end = log.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(log.substr(at, end - at));
    ASSERT_EQ(lines.size(), 4u) << log;
    ASSERT_EQ(log.back(), '\n');

    int logical = -1, physical = -1, statusat = 0;
    // %n stores how many characters were read so far and does not count in the result of sscanf,
    // so 2 means that both numbers were found.
    ASSERT_EQ(std::sscanf(lines[0].c_str(), "zrsystem:  cpu type=(nlogical=%d)  (nphysical=%d)  %n",
                          &logical, &physical, &statusat), 2) << lines[0];
    // The newline was cut off when the log was split; the status texts end with one, so it is put
    // back for the search.
    std::string statustext = lines[0].substr((size_t)statusat) + "\n";
    int status = -1;
    // Finds the status by its text. The opening bracket is part of it, so "(hyper-threading
    // enabled)" is not found inside "(hyper-threading supported, but not enabled)".
    for (int code = 0; code <= 4; code++)
        if (zrreport_cputypeline((uint8_t)code, 0, 0).find(statustext) != std::string::npos) status = code;
    ASSERT_NE(status, -1) << lines[0];
    // sscanf accepts extra blanks and leading zeros; formatting the values again and comparing
    // does not.
    EXPECT_EQ(zrreport_cputypeline((uint8_t)status, (uint8_t)logical, (uint8_t)physical), lines[0] + "\n");
    long online = sysconf(_SC_NPROCESSORS_ONLN);
    if (!zrsystem_htsupported()) {
        EXPECT_EQ(status, zrsystem_htnone);
        EXPECT_EQ(logical, 1);
        // The count is reported in a byte, so 255 is its upper limit.
        EXPECT_EQ(physical, online > 255 ? 255 : online);
    }

    int mhz = -1, mhzend = 0;
    ASSERT_EQ(std::sscanf(lines[1].c_str(), "zrsystem:  cpu=%d Mhz%n", &mhz, &mhzend), 1) << lines[1];
    // Nothing may follow "Mhz" on the line.
    EXPECT_EQ((size_t)mhzend, lines[1].size());
#if defined(__x86_64__) || defined(__i386__)
    EXPECT_GT(mhz, 100);   // every processor this runs on ticks faster than that
#endif
    // The short measurement agrees with the time-stamp rate over a longer span.
    uint64_t start = 0;
    zrsystem_timestampstart(&start);
    const uint32_t t0 = zrsystem_microseconds();
    // Runs for 0.2 seconds. The unsigned difference stays right when the 32-bit microsecond
    // counter wraps around during the loop.
    while ((uint32_t)(zrsystem_microseconds() - t0) < 200000) {
    }
    const double rate = zrsystem_timestampelapsed(&start) / double(zrsystem_microseconds() - t0);
    // Ticks per microsecond are megahertz. At a rate of 3000 the line may be off by 301; the added
    // 1 matters when the rate is small.
    EXPECT_NEAR(mhz, rate, rate * 0.1 + 1);

    int physicalmb, physicalavail, virtualmb, virtualavail;
    ASSERT_EQ(std::sscanf(lines[2].c_str(),
                          "zrsystem:  memory=(physical=%dMB, avail=%dMB) (virtual=%dMB, avail=%dMB)",
                          &physicalmb, &physicalavail, &virtualmb, &virtualavail), 4) << lines[2];
    // Whole megabytes turned into bytes come back unchanged from the rounding down, so the line
    // can be rebuilt exactly.
    zrmemorystatus memory{(uint64_t)physicalmb << 20, (uint64_t)physicalavail << 20,
                          (uint64_t)virtualmb << 20, (uint64_t)virtualavail << 20};
    EXPECT_EQ(zrreport_memoryline(memory), lines[2] + "\n");
    EXPECT_GT(physicalmb, 0);
    EXPECT_GT(physicalavail, 0);
    EXPECT_LE(physicalavail, physicalmb);
    EXPECT_GT(virtualavail, 0);
    EXPECT_LT(virtualavail, virtualmb);   // this process uses some of it

    utsname name;
    ASSERT_EQ(uname(&name), 0);
    zrosversion os = zrreport_osfromuname(name.sysname, name.release);
    // The two blanks before "(Build" stand around the empty service pack.
    EXPECT_EQ(lines[3], "zrsystem:  operating system=" + std::string(name.sysname) + " Version " +
                            std::to_string(os.major) + "." + std::to_string(os.minor) + "  (Build " +
                            std::to_string(os.build & 0xFFFF) + ")");
    // A major number of 0 would mean that the release text did not begin with a number.
    EXPECT_NE(os.major, 0u);

    // The console text holds the same four lines.
    EXPECT_EQ(std::string(zrsystem_loglinefromend(4)), lines[0]);
}

TEST_F(MachineReport, RestrictedAffinityIsReadAndKept)
{
    cpu_set_t all, one, after;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    // With a single processor, narrowing the affinity would change nothing.
    if (CPU_COUNT(&all) < 2) GTEST_SKIP() << "needs two processors";
    int first = 0;
    while (!CPU_ISSET(first, &all)) first++;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    // Now the thread's own mask differs from the one of the system, which is the condition for
    // "undetectable".
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);

    zrsystem_resetlog();
    uint8_t logical = 0, physical = 0;
    uint8_t status = zrsystem_cpucount(&logical, &physical);
    ASSERT_EQ(sched_getaffinity(0, sizeof after, &after), 0);
    EXPECT_TRUE(CPU_EQUAL(&one, &after));
    // The count decides in this order: a processor that is not capable, or that names 0 logical
    // processors per package, gives "none" even under a restricted affinity.
    if (zrsystem_htsupported() && zrsystem_logicalperpackage() != 0) {
        EXPECT_EQ(status, zrsystem_htundetectable);
        EXPECT_EQ(physical, 255);
    } else {
        EXPECT_EQ(status, zrsystem_htnone);
    }
    EXPECT_EQ(zrsystem_logtextlength, 0);   // nothing to complain about
    // The affinity belongs to the thread and would otherwise carry over into the tests that run
    // after this one.
    sched_setaffinity(0, sizeof all, &all);
}
