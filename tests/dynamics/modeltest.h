// Helpers shared by the model tests: the pool's free blocks and a one-line text of a part.
#pragma once

#include "dynamics/modelpool.h"
#include "dynamics/parts.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

// (arena offset, size) of every free block, in list order.
inline std::vector<std::pair<int32_t, int32_t>> zrtest_freeblocks()
{
    std::vector<std::pair<int32_t, int32_t>> blocks;
    // The head is a pointer but the links are arena offsets, ended by ModelPoolNone. The bound on
    // the count makes a list that loops back on itself end instead of hanging the test.
    for (modelpoolblock* b = ModelPool.freelist; b && blocks.size() <= size_t(ModelPool.size);) {
        blocks.push_back({int32_t(reinterpret_cast<uint8_t*>(b) - ModelPool.arena), b->size});
        b = b->next == ModelPoolNone ? nullptr
                                     : reinterpret_cast<modelpoolblock*>(ModelPool.arena + b->next);
    }
    return blocks;
}

// One block from offset 0 over the full size means that nothing is still allocated and that all
// free neighbours were merged.
inline bool zrtest_poolisempty()
{
    auto blocks = zrtest_freeblocks();
    return blocks.size() == 1 && blocks[0].first == 0 && blocks[0].second == ModelPoolSize;
}

inline void zrtest_freeparts(object* list)
{
    while (list) {
        // Read the link first: once freed, the part's memory belongs to the pool again.
        object* next = list->next;
        ModelPoolFree(list);
        list = next;
    }
}

// "class Name Field=value ..." with every non-zero field after Name, in schema order.
inline std::string zrtest_parttext(object* part)
{
    std::string s = std::string(part->TypeName()) + " " + part->Name;
    // Field 0 is the name, already written above. The loop ends when FieldInfo no longer reports a
    // field.
    for (int i = 1;; i++) {
        char field[FieldInfoTextSize], type[FieldInfoTypeSize];
        // The index goes in as decimal text, and FieldInfo replaces it with the field's name,
        // which is printed below.
        std::snprintf(field, sizeof field, "%d", i);
        FieldLocation at;
        if (FieldInfo(part->TypeName(), field, type, &at) != FieldIsField) break;
        const char* p = reinterpret_cast<const char*>(part) + at.offset;
        char value[128] = "";
        if (at.kind == FieldInt) {
            int32_t v;
            std::memcpy(&v, p, sizeof v);
            if (v) std::snprintf(value, sizeof value, "%d", int(v));
        } else if (at.kind == FieldFloat) {
            float v;
            std::memcpy(&v, p, sizeof v);
            if (v != 0) std::snprintf(value, sizeof value, "%g", double(v));
        } else if (at.kind == FieldVector) {
            vec3 v;
            std::memcpy(&v, p, sizeof v);
            if (v.x != 0 || v.y != 0 || v.z != 0)
                std::snprintf(value, sizeof value, "%g,%g,%g", double(v.x), double(v.y), double(v.z));
        } else if (p[0]) {
            // The size limits the read, so text that fills its field without a terminator is not
            // overrun.
            std::snprintf(value, sizeof value, "%.*s", int(at.size), p);
        }
        if (value[0]) s += std::string(" ") + field + "=" + value;
    }
    return s;
}

// One line per part in list order, with no newline after the last; an empty list gives an empty
// string.
inline std::string zrtest_listtext(object* list)
{
    std::string s;
    for (object* p = list; p; p = p->next) s += (s.empty() ? "" : "\n") + zrtest_parttext(p);
    return s;
}
