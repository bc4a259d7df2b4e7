// Fuzzes the scenery reader: the input is "scenery/fuzz.geo" in a private working directory
// whose object folder holds one small object, "box.obj". The loaded scenery must keep its
// tables in bounds and its collision tree must hold what it counted.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "app/gamestate.h"
#include "app/world/scenery.h"
#include "engine/collision/zrcollision.h"

namespace {

std::filesystem::path workdir;

void removework() { std::filesystem::remove_all(workdir); }

void prepare()
{
    if (!workdir.empty()) return;
    char pattern[] = "/tmp/zrfuzzsceneryXXXXXX";
    if (!mkdtemp(pattern)) abort();
    workdir = pattern;
    atexit(removework);
    if (chdir(pattern) != 0) abort();
    std::filesystem::create_directories("scenery/fuzz");
    std::ofstream("scenery/fuzz/box.obj") << "g box\nf v\nv 0 0 1\nv 1 0 1\nv 1 1 1\nv 0 1 2\n"
                                             "t 0 1 2\nt 0 2 3\nq 3 0 1 2\n";
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    prepare();
    {
        std::ofstream geo("scenery/fuzz.geo", std::ios::binary);
        geo.write((const char*)data, (std::streamsize)size);
    }
    SceneryState& s = TheSceneryState;
    std::strcpy(s.name, "fuzz");
    SceneryLoad(&TheGameState, &s);
    if (s.start_count < 0 || s.start_count > SceneryMaxStarts) abort();
    if (s.world_size < 2 || !(s.fov_base > 0)) abort();
    for (SceneryObject* o = s.objects; o; o = o->next)
        if (!std::memchr(o->path, 0, sizeof o->path)) abort();
    if (s.transparent_meshes && s.transparent_meshes[s.transparent_count].mesh) abort();
    const zrcollisionworld& w = zrcollision_world;
    if (w.nodes && (w.areacursor != w.areas + w.areacount ||
                    w.planecursor != w.edgeplanes + w.planecount || w.nodecount > zrcollision_maxnodes))
        abort();
    SceneryFree(&TheGameState, &s);
    return 0;
}
