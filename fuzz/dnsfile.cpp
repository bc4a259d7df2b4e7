// Model file reader: any bytes, plain or taken as scrambled, must read without a crash or a
// stray write, and must hand every pool block back once the parts are returned.
#include "dynamics/dnsfile.h"
#include "dynamics/modelpool.h"
#include "dynamics/parts.h"
#include "engine/system/zrsystem.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

void GameInit(const char*) {}

namespace {

bool poolisempty()
{
    return ModelPool.freelist && ModelPool.freelist->next == ModelPoolNone &&
           ModelPool.freelist->size == ModelPoolSize &&
           reinterpret_cast<uint8_t*>(ModelPool.freelist) == ModelPool.arena;
}

// Touches every field of every part through the schema, so that a part with a broken
// dispatch table or a field outside its object shows up here.
void walk(object* list)
{
    for (object* p = list; p; p = p->next) {
        char field[FieldInfoTextSize], type[FieldInfoTypeSize];
        std::snprintf(field, sizeof field, "%s", p->TypeName());
        FieldLocation whole;
        if (FieldInfo(p->TypeName(), field, type, &whole) != FieldIsClass) std::abort();
        volatile char sink = 0;
        for (int i = 0;; i++) {
            std::snprintf(field, sizeof field, "%d", i);
            FieldLocation at;
            if (FieldInfo(p->TypeName(), field, type, &at) != FieldIsField) break;
            if (at.offset + at.size > whole.size) std::abort();
            const char* bytes = reinterpret_cast<const char*>(p) + at.offset;
            for (int b = 0; b < at.size; b++) sink = char(sink + bytes[b]);
            if (at.kind == FieldChar && !std::memchr(bytes, 0, size_t(at.size))) std::abort();
        }
        if (!std::memchr(p->Name, 0, sizeof p->Name)) std::abort();
    }
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static std::string path = "/tmp/zrfuzz_dnsfile_" + std::to_string(getpid()) + ".dns";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);

    object* list = ReadDnsFile(path.c_str());
    walk(list);
    while (list) {
        object* next = list->next;
        ModelPoolFree(list);
        list = next;
    }
    if (!poolisempty()) std::abort();
    std::remove(path.c_str());
    return 0;
}
