// Pages handed back to the system: a library that clears a large block in full but then uses
// only a part of it keeps every page of it resident. The pages that still hold nothing but
// zeros can be given back; they read as zeros again when next touched.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct zrpagespan {
    uintptr_t begin, end;   // bytes [begin, end), page aligned
    bool operator==(const zrpagespan&) const = default;
};

// The private, writable, anonymous mappings of the process, in address order.
std::vector<zrpagespan> zrsystem_anonymousmappings();

// The blocks that the C library's heap mapped on their own (each begins with its header) in
// the parts of `after` that no span of `before` covers: blocks mapped in between, still held.
std::vector<zrpagespan> zrsystem_newheapblocks(const std::vector<zrpagespan>& before,
                                                const std::vector<zrpagespan>& after);

// Gives back the pages of the span that hold only zeros; returns their bytes. The caller makes
// sure that nothing writes into the span meanwhile.
size_t zrsystem_dropzeropages(zrpagespan span);
