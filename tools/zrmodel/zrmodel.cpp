// zrmodel: a tool for people who write aircraft model files.
//   zrmodel dump FILE   reads FILE with the simulator's reader and prints one line per part:
//                       class keyword, Name, then every non-zero field as Field=value.
#include "dynamics/dnsfile.h"
#include "dynamics/modelpool.h"
#include "dynamics/parts.h"
#include "engine/system/zrsystem.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

// The engine calls back into the application; this tool never starts the engine.
void GameInit(const char*) {}

namespace {

std::string number(float v)
{
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::string partline(object* part)
{
    std::string line = std::string(part->TypeName()) + " " + part->Name;
    for (int i = 0;; i++) {
        char field[FieldInfoTextSize], type[FieldInfoTypeSize];
        std::snprintf(field, sizeof field, "%d", i);
        FieldLocation at;
        if (FieldInfo(part->TypeName(), field, type, &at) != FieldIsField) break;
        if (std::strcmp(field, "Name") == 0) continue;
        const char* p = reinterpret_cast<const char*>(part) + at.offset;
        std::string value;
        if (at.kind == FieldInt) {
            int32_t v;
            std::memcpy(&v, p, sizeof v);
            if (v) value = std::to_string(v);
        } else if (at.kind == FieldFloat) {
            float v;
            std::memcpy(&v, p, sizeof v);
            if (v != 0) value = number(v);
        } else if (at.kind == FieldVector) {
            vec3 v;
            std::memcpy(&v, p, sizeof v);
            if (v.x != 0 || v.y != 0 || v.z != 0)
                value = number(v.x) + "," + number(v.y) + "," + number(v.z);
        } else {
            value.assign(p, strnlen(p, size_t(at.size)));
        }
        if (!value.empty()) line += std::string(" ") + field + "=" + value;
    }
    return line;
}

int dump(const char* path)
{
    if (zrsystem_filesize(path) < 0) {
        std::fprintf(stderr, "zrmodel: cannot read %s\n", path);
        return 1;
    }
    object* list = ReadDnsFile(path);
    for (object* p = list; p; p = p->next) std::printf("%s\n", partline(p).c_str());
    while (list) {
        object* next = list->next;
        ModelPoolFree(list);
        list = next;
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}

}   // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "dump") == 0) return dump(argv[2]);
    std::fprintf(stderr, "usage: zrmodel dump FILE\n");
    return 2;
}
