// zrmodel: a tool for people who write aircraft model files.
//   zrmodel dump FILE   reads FILE with the simulator's reader and prints one line per part:
//                       class keyword, Name, then every non-zero field as Field=value.
//   zrmodel fly FILE [options]
//                       FILE is <dir>/aircraft/<name>.dns; loads the model in <dir> with the
//                       simulator's loader (and its mesh <name>.obj when there is one) and flies it in free air (no ground contact; the
//                       ground for wind and thermals is the plane z = 0). Options:
//                         --channel N=VALUE   set control channel N (0 to 31); repeatable
//                         --launch            hand launch after placing
//                         --at X,Y,Z          start position, metres (default 0,0,100)
//                         --heading DEG       start heading, degrees clockwise from +x
//                         --step S            frame step, seconds (default 0.01)
//                         --seconds T         simulated time (default 10)
//                         --every T           print interval (default 1)
//                         --scenery DIR/scenery/NAME.geo
//                                             fly over that scenery: its collision tree is the
//                                             ground (the crash state when the centre of gravity
//                                             passes through it); at the end one line
//                                               contact surface=.. z=..
//                                             names the surface the centre of gravity first
//                                             went through (1 scenery, 6 the sea: water) and
//                                             its height there, or "contact none"
//                         --start K           start at the scenery's start position K, settled
//                                             on its ground
//                       Prints one line per interval:
//                         t=.. x=.. y=.. z=.. vx=.. vy=.. vz=.. heading=.. pitch=.. roll=.. state=..
//                       (metres, m/s, degrees; state 2 flying, 4 on its wheels, bit 0 crashed)
//                       then wheels=touching/all when it has wheels, and engine=.. rotor=..
//                       (rad/s) for each engine and rotor, and at the end
//                         realtime=..  simulated seconds per wall-clock second of the dynamics.
#include "dynamics/dnsfile.h"
#include "dynamics/modelloader.h"
#include "dynamics/modelpool.h"
#include "dynamics/parts.h"
#include "dynamics/simulation.h"
#include "app/gamestate.h"
#include "app/world/scenery.h"
#include "engine/collision/zrcollision.h"
#include "engine/geometry/zrgeometry.h"
#include "engine/system/zrsystem.h"

#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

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
    if (!list) std::fprintf(stderr, "zrmodel: %s holds no parts\n", path);
    for (object* p = list; p; p = p->next) std::printf("%s\n", partline(p).c_str());
    while (list) {
        object* next = list->next;
        ModelPoolFree(list);
        list = next;
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}

// ---------------------------------------------------------------------------------------------
// fly

bool parsefloat(std::string_view text, float* out)
{
    if (text.empty()) return false;
    if (text[0] == '+') text.remove_prefix(1);
    auto r = std::from_chars(text.data(), text.data() + text.size(), *out);
    return r.ec == std::errc() && r.ptr == text.data() + text.size() && std::isfinite(*out);
}

bool parsedouble(std::string_view text, double* out)
{
    if (text.empty()) return false;
    if (text[0] == '+') text.remove_prefix(1);
    auto r = std::from_chars(text.data(), text.data() + text.size(), *out);
    return r.ec == std::errc() && r.ptr == text.data() + text.size() && std::isfinite(*out);
}

bool parsefloats(std::string_view text, float* out, int n)
{
    for (int i = 0; i < n; i++) {
        size_t comma = i + 1 < n ? text.find(',') : text.size();
        if (comma == std::string_view::npos || !parsefloat(text.substr(0, comma), &out[i])) return false;
        text.remove_prefix(i + 1 < n ? comma + 1 : text.size());
    }
    return true;
}

struct flyoptions {
    float channels[ControlChannelCount] = {};
    bool channelset[ControlChannelCount] = {};
    bool launch = false;
    float at[3] = {0, 0, 100};
    float heading = 0;    // degrees
    double step = 0.01;   // s
    double seconds = 10;
    double every = 1;
    std::string scenery;   // absolute path of the .geo file, empty for free air
    int start = -1;
};

constexpr double Degrees = 180.0 / 3.14159265358979323846;

void printstate(double t, const AircraftState& a)
{
    const float* r = a.pose_rows;
    // Rows hold forward, side, up and position per world component.
    const double fx = r[0], fy = r[4], fz = r[8];
    const double sz = r[9], uz = r[10];
    double heading = std::atan2(-fy, fx) * Degrees;
    if (heading <= 0) heading += 360;
    if (heading >= 359.995) heading = 0;
    const double pitch = std::asin(std::fmax(-1.0, std::fmin(1.0, fz))) * Degrees;
    const double roll = std::atan2(sz, uz) * Degrees;
    std::printf("t=%.3f x=%.3f y=%.3f z=%.3f vx=%.3f vy=%.3f vz=%.3f heading=%.2f pitch=%.2f "
                "roll=%.2f state=%d",
                t, r[3] + 0.0, r[7] + 0.0, r[11] + 0.0, a.velocity[0] + 0.0, a.velocity[1] + 0.0,
                a.velocity[2] + 0.0, heading, pitch + 0.0, roll + 0.0, int(a.state));
    // The drive and the ground, for the models that have them: wheels touching of all wheels,
    // engine and rotor speeds in rad/s in list order.
    int wheels = 0, touching = 0;
    std::string speeds;
    for (object* p = a.part_list; p; p = p->next) {
        const std::string kind = p->TypeName();
        if (kind == "wheel") {
            wheels++;
            if (static_cast<wheel*>(p)->friction_state != 0) touching++;
        } else if (kind == "engine" || kind == "rotor") {
            char text[64];
            const float w = kind == "engine" ? static_cast<engine*>(p)->speed : static_cast<rotor*>(p)->speed;
            std::snprintf(text, sizeof text, " %s=%.1f", kind.c_str(), double(w));
            speeds += text;
        }
    }
    if (wheels) std::printf(" wheels=%d/%d", touching, wheels);
    std::printf("%s\n", speeds.c_str());
}

// The program's mesh loading: "aircraft/<name>.obj" beside the model, when there is one.
int32_t loadobj(AircraftState* a)
{
    static char path[160];
    std::snprintf(path, sizeof path, "aircraft/%s.obj", a->name);
    return zrgeometry_load(path, &a->meshes, 0);
}

int flyusage(const char* why)
{
    std::fprintf(stderr, "zrmodel fly: %s\n", why);
    return 2;
}

// --- flying over a scenery

// The first surface the centre of gravity went through: its surface word and height.
struct {
    bool hit = false;
    int surface = 0;
    float z = 0;
} firstcontact;

// The flight gathers the areas near the aircraft once per frame; this tool's probe gathers
// around the centre of gravity (the list's last record) before each probe instead.
void flyprobe(ContactRecord* list)
{
    if (!list) return;
    const ContactRecord* centre = list;
    while (centre->next) centre = centre->next;
    float radius = 0;
    for (const ContactRecord* r = list; r; r = r->next)
        for (const vec3& q : {r->point_a, r->point_b})
            radius = std::fmax(radius, std::hypot(q.x - centre->point_a.x, q.y - centre->point_a.y,
                                                  q.z - centre->point_a.z));
    const float p[3] = {centre->point_a.x, centre->point_a.y, centre->point_a.z};
    zrcollision_gather(&zrcollision_world, p, radius + 1.0f);
    zrcollision_probe(&zrcollision_world, list);
    if (centre->hits && !firstcontact.hit) {
        // Straight down from the sweep's start by its distance from the plane.
        const vec3 n = centre->hit_normal[0];
        firstcontact = {true, int(centre->hit_surface[0]),
                        centre->point_a.z - centre->hit_depth[0] * (n.z < 0 ? -n.z : n.z)};
    }
}

// Loads the scenery in its own working directory and takes start position K; 0, or the
// tool's exit status.
int flyscenery(flyoptions* o)
{
    std::filesystem::path geo = o->scenery;
    std::filesystem::path dir = geo.parent_path().parent_path();
    std::string name = geo.stem().string();
    if (geo.extension() != ".geo" || geo.parent_path().filename() != "scenery" ||
        name.size() >= sizeof TheSceneryState.name)
        return flyusage("--scenery needs DIR/scenery/NAME.geo");
    if (zrsystem_filesize(o->scenery.c_str()) < 0) {
        std::fprintf(stderr, "zrmodel: cannot read %s\n", o->scenery.c_str());
        return 1;
    }
    std::error_code error;
    const std::filesystem::path here = std::filesystem::current_path(error);
    if (error || chdir(dir.c_str()) != 0) {
        std::fprintf(stderr, "zrmodel: cannot work in %s\n", dir.c_str());
        return 1;
    }
    std::memcpy(TheSceneryState.name, name.c_str(), name.size() + 1);
    SceneryLoad(&TheGameState, &TheSceneryState);
    ContactProbe = flyprobe;
    if (chdir(here.c_str()) != 0) return 1;
    if (o->start >= 0) {
        if (o->start >= TheSceneryState.start_count) return flyusage("--start names no start position of the scenery");
        for (int k = 0; k < 3; k++) o->at[k] = TheSceneryState.start_positions[o->start][k];
        o->heading = TheSceneryState.start_headings[o->start];
    }
    return 0;
}

void printcontact()
{
    if (firstcontact.hit) std::printf("contact surface=%d z=%.3f\n", firstcontact.surface, firstcontact.z + 0.0);
    else std::printf("contact none\n");
}

int fly(int argc, char** argv)
{
    if (argc < 1) return flyusage("no model file");
    flyoptions o;
    for (int i = 1; i < argc; i++) {
        std::string_view arg = argv[i];
        const bool hasvalue = i + 1 < argc;
        for (const char* valued : {"--channel", "--at", "--heading", "--step", "--seconds", "--every",
                                   "--scenery", "--start"})
            if (arg == valued && !hasvalue) return flyusage((std::string(arg) + " needs a value").c_str());
        if (arg == "--launch") {
            o.launch = true;
        } else if (arg == "--channel" && hasvalue) {
            std::string_view v = argv[++i];
            size_t eq = v.find('=');
            int n = -1;
            if (eq == std::string_view::npos ||
                std::from_chars(v.data(), v.data() + eq, n).ptr != v.data() + eq || n < 0 ||
                n >= ControlChannelCount || !parsefloat(v.substr(eq + 1), &o.channels[n]))
                return flyusage("--channel needs N=VALUE with N from 0 to 31");
            o.channelset[n] = true;
        } else if (arg == "--at" && hasvalue) {
            if (!parsefloats(argv[++i], o.at, 3)) return flyusage("--at needs X,Y,Z");
        } else if (arg == "--heading" && hasvalue) {
            if (!parsefloat(argv[++i], &o.heading)) return flyusage("--heading needs degrees");
        } else if (arg == "--step" && hasvalue) {
            if (!parsedouble(argv[++i], &o.step) || !(o.step > 0)) return flyusage("--step needs seconds > 0");
        } else if (arg == "--seconds" && hasvalue) {
            if (!parsedouble(argv[++i], &o.seconds) || o.seconds < 0) return flyusage("--seconds needs seconds >= 0");
        } else if (arg == "--scenery" && hasvalue) {
            o.scenery = std::filesystem::absolute(argv[++i]).string();
        } else if (arg == "--start" && hasvalue) {
            std::string_view v = argv[++i];
            if (std::from_chars(v.data(), v.data() + v.size(), o.start).ptr != v.data() + v.size() || o.start < 0)
                return flyusage("--start needs a start position number from 0");
        } else if (arg == "--every" && hasvalue) {
            if (!parsedouble(argv[++i], &o.every) || !(o.every > 0)) return flyusage("--every needs seconds > 0");
        } else {
            return flyusage(("unknown option " + std::string(arg)).c_str());
        }
    }

    if (o.seconds / o.step > 1e9) return flyusage("more than 1e9 frames");
    if (o.start >= 0 && o.scenery.empty()) return flyusage("--start needs --scenery");

    // The program finds a model as "aircraft/<name>.dns" in its working directory.
    std::filesystem::path file = argv[0];
    if (file.extension() != ".dns" || file.parent_path().filename() != "aircraft")
        return flyusage("FILE must be <dir>/aircraft/<name>.dns");
    if (zrsystem_filesize(argv[0]) < 0) {
        std::fprintf(stderr, "zrmodel: cannot read %s\n", argv[0]);
        return 1;
    }
    std::filesystem::path dir = file.parent_path().parent_path();
    if (!dir.empty() && chdir(dir.c_str()) != 0) {
        std::fprintf(stderr, "zrmodel: cannot work in %s\n", dir.c_str());
        return 1;
    }

    static AircraftState a;
    std::string name = file.stem().string();
    if (name.size() >= sizeof a.name) return flyusage("model name too long");
    std::memcpy(a.name, name.c_str(), name.size() + 1);
    ModelLoaderSetHooks(loadobj, nullptr);   // no sound: the tool plays nothing
    if (!LoadAircraftModel(&TheSimulation, &a)) {
        std::fprintf(stderr, "zrmodel: %s has no body with a positive mass; it cannot fly\n", argv[0]);
        FreeAircraftModel(&TheSimulation, &a);
        zrgeometry_free(&a.meshes);
        return 1;
    }

    if (!o.scenery.empty()) {
        if (int status = flyscenery(&o)) {
            FreeAircraftModel(&TheSimulation, &a);
            zrgeometry_free(&a.meshes);
            return status;
        }
    }

    const double h = o.heading / Degrees;
    const float fwd[3] = {float(std::cos(h)), float(-std::sin(h)), 0};
    const float side[3] = {-fwd[1], fwd[0], 0};
    const float up[3] = {0, 0, 1};
    for (int r = 0; r < 3; r++) {
        a.pose_rows[r * 4 + 0] = fwd[r];
        a.pose_rows[r * 4 + 1] = side[r];
        a.pose_rows[r * 4 + 2] = up[r];
        a.pose_rows[r * 4 + 3] = o.at[r];
    }
    a.pose_rows[15] = 1;
    a.ground_normal[2] = 1;
    SimulationSetPose(&TheSimulation, &a);
    if (o.start >= 0) SimulationReset(&TheSimulation, &a);
    if (o.launch) SimulationLaunch(&TheSimulation, &a);

    // Frames are counted, not summed, so that the intervals come out exact; the printed time is
    // the simulated time (less than the frames' when a step is beyond what the dynamics take).
    const long frames = long(std::ceil(o.seconds / o.step - 1e-9));
    double t = 0, next = o.every, busy = 0;
    printstate(t, a);
    for (long k = 1; k <= frames && !(a.state & DynamicsCrashed); k++) {
        for (int n = 0; n < ControlChannelCount; n++)
            if (o.channelset[n]) a.channels[n] = o.channels[n];
        const double clock = k == frames ? o.seconds : double(k) * o.step;
        a.dt = float(clock - double(k - 1) * o.step);
        auto start = std::chrono::steady_clock::now();
        SimulationStep(&TheSimulation, &a);
        busy += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        t += a.dt;
        if (clock >= next - 1e-9 || k == frames || a.state & DynamicsCrashed) {
            printstate(t, a);
            while (next <= clock + 1e-9) next += o.every;
        }
    }
    if (!o.scenery.empty()) printcontact();
    std::printf("realtime=%.0f\n", busy > 0 ? t / busy : 0.0);
    FreeAircraftModel(&TheSimulation, &a);
    zrgeometry_free(&a.meshes);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

}   // namespace

int main(int argc, char** argv)
{
    zrsystem_setlogsink(zrlog_stderr);
    const bool help = argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0);
    if (argc == 3 && std::strcmp(argv[1], "dump") == 0) return dump(argv[2]);
    if (argc >= 3 && std::strcmp(argv[1], "fly") == 0) return fly(argc - 2, argv + 2);
    std::fprintf(help ? stdout : stderr,
                 "usage: zrmodel dump FILE\n       zrmodel fly FILE [--channel N=VALUE]... [--launch]"
                 " [--at X,Y,Z] [--heading DEG] [--step S] [--seconds T] [--every T]"
                 " [--scenery DIR/scenery/NAME.geo [--start K]]\n");
    return help ? 0 : 2;
}
