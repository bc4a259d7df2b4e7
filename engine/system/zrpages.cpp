#include "engine/system/zrpages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace {

// A block the C library maps on its own starts with its chunk header: the offset from the
// mapping's start (0 for plain allocations), then the chunk's size with this bit set.
constexpr size_t HeapBlockMapped = 2;

size_t pagesize()
{
    static const size_t size = (size_t)sysconf(_SC_PAGESIZE);
    return size;
}

// Reads the first bytes of any mapping, which may be an allocator's guarded memory under the
// address sanitizer (whose blocks never carry this header).
__attribute__((no_sanitize("address"))) bool heapblock(const zrpagespan& s)
{
    const size_t* header = reinterpret_cast<const size_t*>(s.begin);
    return s.end - s.begin >= pagesize() && header[0] == 0 &&
           header[1] == ((s.end - s.begin) | HeapBlockMapped);
}

bool zeros(const unsigned char* p, size_t n)
{
    static const unsigned char none[64] = {};
    for (size_t i = 0; i < n; i += sizeof none)
        if (memcmp(p + i, none, std::min(sizeof none, n - i)) != 0) return false;
    return true;
}

}   // namespace

std::vector<zrpagespan> zrsystem_anonymousmappings()
{
    std::vector<zrpagespan> out;
    FILE* f = fopen("/proc/self/maps", "r");
    if (!f) return out;
    char line[512];
    while (fgets(line, sizeof line, f)) {
        uintptr_t begin, end, offset;
        char perms[8];
        unsigned major, minor;
        unsigned long inode;
        int name = 0;
        if (sscanf(line, "%" SCNxPTR "-%" SCNxPTR " %7s %" SCNxPTR " %x:%x %lu %n", &begin, &end,
                   perms, &offset, &major, &minor, &inode, &name) < 7)
            continue;
        // Anonymous: no file and no name ([heap] and [stack] are the kernel's own areas).
        const bool named = name > 0 && line[name] != '\n' && line[name] != 0;
        if (inode == 0 && !named && strcmp(perms, "rw-p") == 0) out.push_back({begin, end});
    }
    fclose(f);
    return out;
}

std::vector<zrpagespan> zrsystem_newheapblocks(const std::vector<zrpagespan>& before,
                                                const std::vector<zrpagespan>& after)
{
    std::vector<zrpagespan> out;
    for (const zrpagespan& s : after)
        if (std::find(before.begin(), before.end(), s) == before.end() && heapblock(s))
            out.push_back(s);
    return out;
}

size_t zrsystem_dropzeropages(zrpagespan span)
{
    const size_t page = pagesize();
    size_t dropped = 0;
    uintptr_t run = 0;   // start of the current run of zero pages; 0 when none
    auto flush = [&](uintptr_t end) {
        if (run && madvise(reinterpret_cast<void*>(run), end - run, MADV_DONTNEED) == 0)
            dropped += end - run;
        run = 0;
    };
    uintptr_t p = span.begin;
    for (; p + page <= span.end; p += page) {
        if (zeros(reinterpret_cast<const unsigned char*>(p), page)) {
            if (!run) run = p;
        } else {
            flush(p);
        }
    }
    flush(p);
    return dropped;
}
