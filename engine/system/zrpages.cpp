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
constexpr uintptr_t MaxBlockBytes = uintptr_t(1) << 30;   // larger spans are not searched

size_t pagesize()
{
    static const size_t size = (size_t)sysconf(_SC_PAGESIZE);
    return size;
}

// The block whose header lies at p, when there is one that ends by end. Reads the first bytes
// of a page that may be an allocator's guarded memory under the address sanitizer (whose
// blocks never carry this header).
__attribute__((no_sanitize("address"))) size_t heapblock(uintptr_t p, uintptr_t end)
{
    const size_t* header = reinterpret_cast<const size_t*>(p);
    const size_t size = header[1] & ~size_t(7);
    const bool block = header[0] == 0 && (header[1] & 7) == HeapBlockMapped && size >= pagesize() &&
                       size % pagesize() == 0 && size <= end - p;
    return block ? size : 0;
}

// The parts of s that no span of before covers.
std::vector<zrpagespan> uncovered(zrpagespan s, const std::vector<zrpagespan>& before)
{
    std::vector<zrpagespan> parts = {s};
    for (const zrpagespan& b : before) {
        std::vector<zrpagespan> rest;
        for (const zrpagespan& q : parts) {
            if (b.end <= q.begin || q.end <= b.begin) {
                rest.push_back(q);
                continue;
            }
            if (q.begin < b.begin) rest.push_back({q.begin, b.begin});
            if (b.end < q.end) rest.push_back({b.end, q.end});
        }
        parts = std::move(rest);
    }
    return parts;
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
    // The kernel joins neighbouring mappings of the same rights: a block may share its mapping
    // with older ones. Blocks are looked for at every page of the newly mapped parts, but only
    // in pages already resident (a block's first page holds its header): reading any other
    // would make it resident.
    const size_t page = pagesize();
    std::vector<zrpagespan> out;
    for (const zrpagespan& s : after) {
        for (const zrpagespan& part : uncovered(s, before)) {
            // Reservations of that size (a sanitizer's shadow) hold no heap block.
            if (part.end - part.begin > MaxBlockBytes) continue;
            std::vector<unsigned char> resident((part.end - part.begin) / page);
            if (resident.empty() ||
                mincore(reinterpret_cast<void*>(part.begin), part.end - part.begin,
                        resident.data()) != 0)
                continue;
            for (uintptr_t p = part.begin; p + page <= part.end;) {
                const size_t size =
                    resident[(p - part.begin) / page] & 1 ? heapblock(p, part.end) : 0;
                if (size) out.push_back({p, p + size});
                p += size ? size : page;
            }
        }
    }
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
