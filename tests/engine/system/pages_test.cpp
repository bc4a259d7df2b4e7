#include "engine/system/zrpages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

namespace {

const size_t Page = (size_t)sysconf(_SC_PAGESIZE);

// A private anonymous mapping of n pages, every page written (so resident), unmapped at the end.
struct mapping {
    explicit mapping(size_t pages) : bytes(pages * Page)
    {
        void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        base = p == MAP_FAILED ? nullptr : static_cast<unsigned char*>(p);
        if (base) memset(base, 0, bytes);
    }
    ~mapping()
    {
        if (base) munmap(base, bytes);
    }
    zrpagespan span() const { return {(uintptr_t)base, (uintptr_t)base + bytes}; }
    std::vector<bool> resident() const
    {
        std::vector<unsigned char> v(bytes / Page);
        mincore(base, bytes, v.data());
        std::vector<bool> out;
        for (unsigned char c : v) out.push_back(c & 1);
        return out;
    }
    size_t bytes;
    unsigned char* base;
};

}   // namespace

TEST(Pages, OnlyPagesOfZerosAreGivenBackAndEveryByteReadsAsBefore)
{
    mapping m(8);
    ASSERT_NE(m.base, nullptr);
    // Data at the first byte of page 1, the last byte of page 4 and in the middle of page 7;
    // pages 0, 2, 3, 5 and 6 hold zeros only (two runs and a single page).
    m.base[1 * Page] = 7;
    m.base[5 * Page - 1] = 9;
    m.base[7 * Page + Page / 2] = 11;
    std::vector<unsigned char> copy(m.base, m.base + m.bytes);

    EXPECT_EQ(zrsystem_dropzeropages(m.span()), 5 * Page);
    EXPECT_EQ(m.resident(),
              (std::vector<bool>{false, true, false, false, true, false, false, true}));
    EXPECT_TRUE(std::equal(copy.begin(), copy.end(), m.base));
    // A page given back takes writes again like any other.
    m.base[2 * Page + 3] = 5;
    EXPECT_EQ(m.base[2 * Page + 3], 5);
}

TEST(Pages, NewHeapBlocksAreFoundByTheirHeaderInTheNewlyMappedParts)
{
    // One mapping as the kernel may join them: an old part, two blocks and a page between.
    mapping joined(10), toolarge(4), offset(4), old(4), tiny(1);
    for (const mapping* m : {&joined, &toolarge, &offset, &old, &tiny}) ASSERT_NE(m->base, nullptr);
    auto header = [](unsigned char* at, size_t first, size_t second) {
        memcpy(at, &first, sizeof first);
        memcpy(at + sizeof first, &second, sizeof second);
    };
    const uintptr_t j = (uintptr_t)joined.base;
    header(joined.base, 0, (2 * Page) | 2);               // inside the old part: not new
    header(joined.base + 2 * Page, 0, (2 * Page) | 2);    // block of pages 2 and 3
    header(joined.base + 4 * Page, 7, 7);                 // no block
    header(joined.base + 5 * Page, 0, (5 * Page) | 2);    // block of pages 5 to 9
    header(toolarge.base, 0, (toolarge.bytes + Page) | 2);   // would end past its mapping
    header(offset.base, 16, offset.bytes | 2);             // an aligned block inside a mapping
    header(old.base, 0, old.bytes | 2);                    // there before
    header(tiny.base, 0, tiny.bytes);                      // not marked as mapped on its own
    const std::vector<zrpagespan> before = {old.span(), {j, j + 2 * Page}};
    const std::vector<zrpagespan> after = {joined.span(), toolarge.span(), offset.span(),
                                           old.span(), tiny.span()};
    EXPECT_EQ(zrsystem_newheapblocks(before, after),
              (std::vector<zrpagespan>{{j + 2 * Page, j + 4 * Page}, {j + 5 * Page, j + 10 * Page}}));
    // Without the old spans the first block counts too.
    EXPECT_EQ(zrsystem_newheapblocks({}, {joined.span()}).size(), 3u);
}

TEST(Pages, AnonymousMappingsListAFreshMappingAndNoFileMapping)
{
    mapping m(3);
    ASSERT_NE(m.base, nullptr);
    // Neighbours with the same rights may join it in the kernel's list: look for a span
    // that covers it.
    const std::vector<zrpagespan> all = zrsystem_anonymousmappings();
    EXPECT_TRUE(std::any_of(all.begin(), all.end(), [&](const zrpagespan& s) {
        return s.begin <= m.span().begin && m.span().end <= s.end;
    }));
    // The program's own code is mapped from its file, so it is never among them.
    const uintptr_t code = reinterpret_cast<uintptr_t>(&zrsystem_anonymousmappings);
    EXPECT_TRUE(std::none_of(all.begin(), all.end(), [&](const zrpagespan& s) {
        return s.begin <= code && code < s.end;
    }));
}
