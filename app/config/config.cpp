// Configuration files: one writer and one reader for both tables, the main settings and the
// aircraft's pose and view settings.
#include "app/config/config.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cstdarg>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/input/zrinput.h"
#include "engine/system/zrsystem.h"

// Moves settings between text files and memory through two tables whose rows each tie a key to a
// typed target, a default and an accepted range. A load first resets the rows, then lets matching
// lines of the file overwrite the targets, so a missing value keeps its default. The main table
// points straight at the live settings. The pose and view rows of the aircraft table point into
// this snapshot instead, so a load or save copies the record in before the table is used, and a
// successful load copies it back. Complaints about single values are collected while scanning and
// logged afterwards.
AircraftState AircraftConfigSnapshot;
// Target of the SCENERY row: a save fills it from the running game, and a load compares it with
// the running game to decide whether the saved pose still applies.
char AircraftConfigScenery[128];

namespace {

const char* const MainConfigPath = "main.zri";

// Ranges of the loaded values.
constexpr double IntLowest = -2147483648.0, IntHighest = 2147483647.0;
constexpr double PositionLimit = 100000.0;      // m from the scenery's origin
constexpr double SpeedLimit = 1000.0;           // m/s
constexpr double ViewSettingLimit = 100.0;      // m, the cockpit and follow distances and heights
constexpr float DegreesToRadians = 3.14159265358979f / 180.0f;

// The default travels as a float and ConfigTableReset truncates it back, so whole numbers above
// 16777216 may not come back exact.
constexpr ConfigEntry introw(const char* key, int32_t* target, float value, double lowest,
                             double highest, int32_t on_range, int32_t rule = ConfigRulePlain)
{
    return {ConfigInt, 1, target, value, nullptr, key, lowest, highest, on_range, rule, 0};
}

// A count above 1 promises that count - 1 owned rows follow directly: readtable reaches the
// further values as row[1], row[2] and so on.
constexpr ConfigEntry floatrow(const char* key, float* target, float value, double lowest,
                               double highest, int32_t on_range, int32_t count = 1)
{
    return {ConfigFloat, count, target, value, nullptr, key, lowest, highest, on_range,
            ConfigRulePlain, 0};
}

// The number range is left at 0 because scanvalue returns from its string branch before it looks
// at ranges; the size is what limits a text.
constexpr ConfigEntry textrow(const char* key, char* target, int32_t size, const char* value,
                              int32_t rule)
{
    return {ConfigString, 1, target, 0, value, key, 0, 0, ConfigRefuse, rule, size};
}

// A value of a multi-value line after its first: "" between values, the line break at the end.
constexpr ConfigEntry ownedrow(float* target, float value, double limit, bool last)
{
    // The count of 0 marks a row that cannot start a line: readtable passes over it, and
    // writetable puts its key after the value instead of before it.
    return {ConfigFloat, 0, target, value, nullptr, last ? "\n" : "", -limit, limit,
            ConfigRefuse, ConfigRulePlain, 0};
}

// The tables store addresses of members of these two records, so a row reaches whatever the record
// holds at the time of the load or save.
GameState& G = TheGameState;
AircraftState& S = AircraftConfigSnapshot;

}   // namespace

// Row order is the order of lines in a saved file. Keys are matched as prefixes of a line, so a
// new key must not begin with an existing one, or its line would set both rows.
ConfigEntry MainConfigTable[] = {
    introw("winwidth", &zrsystemstate.width, 640, 320, 16384, ConfigRefuse),
    introw("winheight", &zrsystemstate.height, 480, 200, 16384, ConfigRefuse),
    introw("fullscreen", &zrsystemstate.fullscreen, 0, 0, 1, ConfigClamp),
    introw("show_velocity", &G.show_velocity, 1, 0, 1, ConfigClamp),
    introw("show_height", &G.show_height, 1, 0, 1, ConfigClamp),
    introw("show_altitude", &G.show_altitude, 1, 0, 1, ConfigClamp),
    introw("show_fps", &G.show_fps, 1, 0, 1, ConfigClamp),
    introw("show_vario", &G.show_vario, 1, 0, 1, ConfigClamp),
    introw("show_wind", &G.show_wind, 0, 0, 1, ConfigClamp),
    introw("use_sound", &G.use_sound, 1, 0, 1, ConfigClamp),
    introw("game_type", &G.game_type, 10, IntLowest, IntHighest, ConfigRefuse),
    textrow("scenery", G.scenery, sizeof G.scenery, "isle", ConfigRuleFileName),
    textrow("aircraft", G.aircraft, sizeof G.aircraft, "cap232", ConfigRuleFileName),
    floatrow("distance_viewer_aircraft", &G.distance_viewer_aircraft, 5.0f, 0.1, 1000, ConfigClamp),
    introw("gl_procedural_texture_size", &G.gl_procedural_texture_size, 256, 16, 2048,
           ConfigRefuse, ConfigRulePowerOfTwo),
    introw("gl_max_texture_size", &G.gl_max_texture_size, 512, 64, 16384, ConfigRefuse,
           ConfigRulePowerOfTwo),
    floatrow("simulation_speed", &G.simulation_speed, 1.0f, 0.3, 1.2, ConfigClamp),
    floatrow("control_sensitivity", &G.control_sensitivity, 0.75f, 0, 1, ConfigClamp),
    textrow("inputdevice_calibration", zrinput_calibrationpath, zrinput_calibrationpathsize,
            "<none>", ConfigRulePlain),
    {},
};

// The matrix holds its axes in columns: 0 to 2 forward, 4 to 6 side, 8 to 10 up, 12 to 14
// position. That is why the orientation rows step through 0, 4, 8, then 1, 5, 9, then 2, 6, 10.
ConfigEntry AircraftConfigTable[] = {
    floatrow("AIRCRAFTPOSITION", &S.model_matrix[12], 0, -PositionLimit, PositionLimit,
             ConfigRefuse, 3),
    ownedrow(&S.model_matrix[13], 0, PositionLimit, false),
    ownedrow(&S.model_matrix[14], 0, PositionLimit, true),
    // Row by row: forward.x, side.x, up.x, forward.y, ...; made a rotation again after loading.
    floatrow("AIRCRAFTORIENTATION", &S.model_matrix[0], 1, -1000, 1000, ConfigRefuse, 9),
    ownedrow(&S.model_matrix[4], 0, 1000, false),
    ownedrow(&S.model_matrix[8], 0, 1000, false),
    ownedrow(&S.model_matrix[1], 0, 1000, false),
    ownedrow(&S.model_matrix[5], 1, 1000, false),
    ownedrow(&S.model_matrix[9], 0, 1000, false),
    ownedrow(&S.model_matrix[2], 0, 1000, false),
    ownedrow(&S.model_matrix[6], 0, 1000, false),
    ownedrow(&S.model_matrix[10], 1, 1000, true),
    floatrow("AIRCRAFTVELOCITY", &S.velocity[0], 0, -SpeedLimit, SpeedLimit, ConfigRefuse, 3),
    ownedrow(&S.velocity[1], 0, SpeedLimit, false),
    ownedrow(&S.velocity[2], 0, SpeedLimit, true),
    floatrow("VIEWING_POSITION", &S.viewer_position[0], 0, -PositionLimit, PositionLimit,
             ConfigRefuse, 3),
    ownedrow(&S.viewer_position[1], 0, PositionLimit, false),
    ownedrow(&S.viewer_position[2], 0, PositionLimit, true),
    introw("VIEW_MODE", &S.VIEW_MODE, 30, 30, 33, ConfigRefuse),
    floatrow("FIELD_OF_VIEW_RCPILOT", &S.FIELD_OF_VIEW_RCPILOT, 0.7f, 0, 1, ConfigClamp),
    floatrow("FIELD_OF_VIEW_AUTOZOOM", &S.FIELD_OF_VIEW_AUTOZOOM, 0.7f, 0, 1, ConfigClamp),
    floatrow("FIELD_OF_VIEW_FOLLOW", &S.FIELD_OF_VIEW_FOLLOW, 0.25f, 0, 1, ConfigClamp),
    floatrow("FIELD_OF_VIEW_COCKPIT", &S.FIELD_OF_VIEW_COCKPIT, 0.25f, 0, 1, ConfigClamp),
    floatrow("FOLLOWMODE_TIMEDISTANCE", &S.FOLLOWMODE_TIMEDISTANCE, 0.5f, 0, 1, ConfigClamp),
    floatrow("FOLLOWMODE_MIN_DISTANCE", &S.FOLLOWMODE_MIN_DISTANCE, 0.5f, -ViewSettingLimit,
             ViewSettingLimit, ConfigClamp),
    floatrow("FOLLOWMODE_HEIGHT", &S.FOLLOWMODE_HEIGHT, 0.1f, -ViewSettingLimit,
             ViewSettingLimit, ConfigClamp),
    floatrow("COCKPITMODE_DISTANCE", &S.COCKPITMODE_DISTANCE, 1.0f, -ViewSettingLimit,
             ViewSettingLimit, ConfigClamp),
    floatrow("COCKPITMODE_HEIGHT", &S.COCKPITMODE_HEIGHT, 0.05f, -ViewSettingLimit,
             ViewSettingLimit, ConfigClamp),
    floatrow("COCKPITMODE_MIN_HEIGHT", &S.COCKPITMODE_MIN_HEIGHT, -1.0f, -ViewSettingLimit,
             ViewSettingLimit, ConfigClamp),
    floatrow("COCKPITMODE_MAX_HEIGHT", &S.COCKPITMODE_MAX_HEIGHT, 1.0f, -ViewSettingLimit,
             ViewSettingLimit, ConfigClamp),
    floatrow("COCKPITMODE_MIN_DISTANCE", &S.COCKPITMODE_MIN_DISTANCE, 0.5f, -ViewSettingLimit,
             ViewSettingLimit, ConfigClamp),
    floatrow("COCKPITMODE_MAX_DISTANCE", &S.COCKPITMODE_MAX_DISTANCE, 2.0f, -ViewSettingLimit,
             ViewSettingLimit, ConfigClamp),
    floatrow("WIND_DIRECTION", &S.channels[30], 0, -1, 1, ConfigClamp),
    floatrow("WIND_VELOCITY", &S.channels[31], 0.1f, 0, 1, ConfigClamp),
    floatrow("AUTOZOOM_FACTOR", &G.AUTOZOOM_FACTOR, 12.0f, 0, 1000, ConfigClamp),
    floatrow("AUTOZOOM_DISTMIN", &G.AUTOZOOM_DISTMIN, 5.0f, 0, PositionLimit, ConfigClamp),
    // The projection divides by the range.
    floatrow("AUTOZOOM_DISTRANGE", &G.AUTOZOOM_DISTRANGE, 300.0f, 0.01, PositionLimit,
             ConfigRefuse),
    textrow("SCENERY", AircraftConfigScenery, sizeof AircraftConfigScenery, "isle",
            ConfigRuleFileName),
    {},
};

namespace {

// What the reader refused or clamped, logged after the load's "ok".
struct ReadNotes {
    static const int capacity = 8;
    char text[capacity][200];
    int count = 0;
    // With 11 bad values, 8 are kept as text and this reaches 3, which lognotes reports as one
    // closing line.
    int dropped = 0;
};

// Shared by the functions of one load: readtable empties it, note fills it, lognotes prints it.
// Printing at once would break into the log line that still waits for its "ok" or "fail".
ReadNotes notes;

void note(const char* path, int32_t line, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

void note(const char* path, int32_t line, const char* format, ...)
{
    if (notes.count == ReadNotes::capacity) {
        notes.dropped++;
        return;
    }
    char* out = notes.text[notes.count++];
    // The result is used as an offset, so the prefix must stay below 200 bytes. The longest path
    // aircraftpath returns has 159 characters, and the line number and words add at most 18.
    int n = snprintf(out, sizeof notes.text[0], "%s line %d: ", path, line);
    va_list args;
    va_start(args, format);
    vsnprintf(out + n, sizeof notes.text[0] - n, format, args);
    va_end(args);
}

void lognotes()
{
    for (int i = 0; i < notes.count; i++) zrsystem_log("%s\n", notes.text[i]);
    if (notes.dropped) zrsystem_log("and %d more values refused or clamped\n", notes.dropped);
    notes.count = notes.dropped = 0;
}

// Only a space separates values here. With a tab between key and number, readtable's walk runs on
// past both and scanvalue finds no value there, so the target stays as it was.
bool isblank(char c) { return c == ' '; }
// The cast matters for bytes above 127: where char is signed they would reach isspace as negative
// numbers, for which it is undefined.
bool isspacechar(char c) { return isspace((unsigned char)c) != 0; }

// The word at p (after white space), cut for the log and with unprintable bytes shown as '?'.
void wordforlog(const char* p, char* out, size_t size)
{
    while (isspacechar(*p)) p++;
    size_t n = 0;
    for (; *p && !isspacechar(*p) && n + 1 < size; p++, n++)
        out[n] = isprint((unsigned char)*p) ? *p : '?';
    out[n] = 0;
}

// Subtracting 1 flips the lowest set bit and those below it, so only a single-bit number gives 0:
// 512 & 511 is 0, but 768 & 767 is 512. The first test keeps out 0, which would pass the second.
bool ispoweroftwo(int64_t v) { return v > 0 && (v & (v - 1)) == 0; }

// Scans one value into the row's target, as "%d", "%f" or "%s" would, and checks it. A value
// that does not scan leaves the target alone without a word; one that is refused leaves it
// alone with a note; one out of a clamped range is clamped with a note.
void scanvalue(const ConfigEntry& row, const char* key, int32_t index, const char* p,
               const char* path, int32_t line)
{
    // Holds at most 39 characters of the word, so one long word cannot crowd the rest out of a
    // note.
    char shown[40];
    wordforlog(p, shown, sizeof shown);
    char which[48] = "";
    // Index 0 stands for a line with a single value and adds nothing; the second number of a
    // position line is logged as "value 2".
    if (index > 0) snprintf(which, sizeof which, " value %d", index);

    if (row.value_type == ConfigString) {
        while (isspacechar(*p)) p++;
        size_t n = 0;
        while (p[n] && !isspacechar(p[n])) n++;
        if (n == 0) return;
        char* target = static_cast<char*>(row.target);
        // The comparison includes equality because the NUL needs a byte too: a 128-byte target
        // takes up to 127 characters. A longer word is refused whole, since a cut name would point
        // at something else.
        if (n >= (size_t)row.size) {
            note(path, line, "%s too long, kept %s", key, target);
            return;
        }
        // The word sits inside the line without an end of its own, and ConfigNameIsPlain needs a
        // terminated string.
        std::string word(p, n);
        if (row.rule == ConfigRuleFileName && !ConfigNameIsPlain(word.c_str())) {
            note(path, line, "%s %s is not a plain name, kept %s", key, shown, target);
            return;
        }
        memcpy(target, word.c_str(), n + 1);
        return;
    }

    char* end = nullptr;
    double v;
    if (row.value_type == ConfigInt) {
        // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would
        // spoil a good number.
        errno = 0;
        long long i = strtoll(p, &end, 10);
        if (end == p) return;
        // A number too big for long long becomes 1e300, which fails the finite test below. It is
        // therefore refused even in a clamped row, while 5 for "fullscreen" is merely clamped to
        // 1.
        v = errno == ERANGE ? (i < 0 ? -1e300 : 1e300) : double(i);
    } else {
        // strtof also accepts "inf" and "nan" and returns infinity on overflow; the finite test
        // below catches all of these.
        v = strtof(p, &end);
        if (end == p) return;
    }

    // A float row's ends as the float that the file's text of them reads as.
    double lowest = row.lowest, highest = row.highest;
    // Without this, a value saved at its own limit could fall outside on reading: 1.2 read as a
    // float is about 1.20000005, which is above the double 1.2.
    if (row.value_type == ConfigFloat) {
        lowest = (float)lowest;
        highest = (float)highest;
    }
    bool finite = std::isfinite(v) && std::fabs(v) < 1e300;
    bool inrange = finite && v >= lowest && v <= highest;
    // Tested only for values in range. For "gl_procedural_texture_size", 300 lies within 16 to
    // 2048 but is no power of two, so it is refused and 256 stays.
    bool ruled = !inrange || row.rule != ConfigRulePowerOfTwo || ispoweroftwo((int64_t)v);
    // Only finite numbers are clamped, as NaN is on neither side of the range. With a refusing row
    // such as "winwidth", 100 goes to the next branch and the old width stays.
    if (!inrange && finite && row.on_range == ConfigClamp) {
        v = v < lowest ? lowest : highest;
        note(path, line, "%s%s %s out of range, set to %g", key, which, shown, v);
    } else if (!inrange || !ruled) {
        // What is kept is the value the target has now: the default, or what an earlier line with
        // the same key has set.
        double kept = row.value_type == ConfigInt ? *static_cast<int32_t*>(row.target)
                                                  : *static_cast<float*>(row.target);
        note(path, line, "%s%s %s refused, kept %g", key, which, shown, kept);
        return;
    }
    if (row.value_type == ConfigInt)
        *static_cast<int32_t*>(row.target) = (int32_t)v;
    else
        *static_cast<float*>(row.target) = (float)v;
}

// Every line whose start is a row's key sets that row's values, in file order; other lines
// are ignored.
void readtable(ConfigEntry* table, FILE* file, const char* path)
{
    // Starts the notes afresh, so that line numbers from another file cannot appear under this
    // load.
    notes.count = notes.dropped = 0;
    for (int32_t number = 1; !zrsystem_feof(file); number++) {
        const char* line = zrsystem_freadline(file);
        for (ConfigEntry* row = table; row->value_type != ConfigEnd; row++) {
            // An owned row's key can be empty, and comparing zero characters would match every
            // line.
            if (row->value_count <= 0) continue;
            // Only the start of the line is compared, and the search goes on after a match. A key
            // that appears twice in the file ends with its last accepted value.
            if (strncmp(line, row->key, strlen(row->key)) != 0) continue;
            const char* p = line;
            // Each round steps over one word and the spaces after it. For "AIRCRAFTPOSITION 1 2 3"
            // the first round passes the key and stops at 1, the second passes 1 and stops at 2.
            // On a short line the later rounds find nothing and those targets stay.
            for (int32_t k = 0; k < row->value_count && row[k].value_type != ConfigEnd; k++) {
                while (*p && !isblank(*p)) p++;
                while (isblank(*p)) p++;
                scanvalue(row[k], row->key, row->value_count > 1 ? k + 1 : 0, p, path, number);
            }
            // Skips the owned rows just served; the loop's own step adds the last one, so a row
            // with 3 values moves on by 3.
            row += row->value_count - 1;
        }
    }
}

// A line is put together across rows: the starting row adds the key, every number adds a space and
// its digits, and the last owned row adds the line break. A velocity at rest gives
// "AIRCRAFTVELOCITY 0.00000 0.00000 0.00000".
std::string writetable(const ConfigEntry* table)
{
    std::string text;
    char value[64];
    for (const ConfigEntry* row = table; row->value_type != ConfigEnd; row++) {
        if (row->value_count > 0) text += row->key;
        switch (row->value_type) {
        case ConfigInt: snprintf(value, sizeof value, " %d", *static_cast<int32_t*>(row->target)); break;
        case ConfigFloat:
            snprintf(value, sizeof value, " %.5f", (double)*static_cast<float*>(row->target));
            break;
        // Clears the buffer for string rows, which would otherwise repeat the number of the row
        // before them.
        default: value[0] = 0; break;
        }
        text += value;
        if (row->value_type == ConfigString) {
            const char* s = static_cast<const char*>(row->target);
            text += ' ';
            // The length is bounded by the target's size, so a text without its NUL cannot run the
            // read past the target.
            text.append(s, strnlen(s, row->size));
        }
        if (row->value_count == 0) text += row->key;
        if (row->value_count == 1) text += '\n';
    }
    // The files are written with CR LF line ends.
    std::string crlf;
    // The rows above work with a bare line feed, so this one place decides the line ends of the
    // whole file.
    for (char c : text) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    return crlf;
}

bool savetable(const ConfigEntry* table, const char* path)
{
    std::string text = writetable(table);
    return ConfigWriteFileAtomic(path, text.data(), text.size());
}

// Reads the table from path; false (nothing read) when the file is missing or empty.
bool loadtable(ConfigEntry* table, const char* path)
{
    if (zrsystem_filesize(path) <= 0) return false;
    FILE* file = zrsystem_fopen(path, zrsystem_openread);
    if (!file) return false;
    readtable(table, file, path);
    zrsystem_fclose(file);
    return true;
}

void setidentity(float* m)
{
    // In a 4x4 matrix stored flat, the diagonal sits at 0, 5, 10 and 15, the multiples of 5.
    for (int i = 0; i < 16; i++) m[i] = i % 5 == 0 ? 1.0f : 0.0f;
}

float dot3(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The forward and side axes made orthonormal (forward leading), up their cross product; a
// matrix without two independent axes becomes the identity rotation.
void makerotation(float* m, const char* path)
{
    float f[3] = {m[0], m[1], m[2]}, s[3] = {m[4], m[5], m[6]};
    // Kept for the comparison at the end. The up axis from the file counts only there, as the new
    // one is computed from the other two.
    float before[9] = {m[0], m[1], m[2], m[4], m[5], m[6], m[8], m[9], m[10]};
    float fl = std::sqrt(dot3(f, f));
    // Written as a negation so that a NaN length also counts as degenerate.
    bool degenerate = !(fl > 1e-6f);
    if (!degenerate) {
        for (float& c : f) c /= fl;
        // Takes the part of side that runs along forward out of it: with forward (1, 0, 0) and
        // side (0.1, 1, 0), d is 0.1 and side becomes (0, 1, 0). If nothing is left, the two axes
        // were parallel.
        float d = dot3(s, f);
        for (int i = 0; i < 3; i++) s[i] -= d * f[i];
        float sl = std::sqrt(dot3(s, s));
        degenerate = !(sl > 1e-6f);
        if (!degenerate)
            for (float& c : s) c /= sl;
    }
    if (degenerate) {
        // setidentity clears all 16 numbers, so the position has to be carried across it.
        float position[3] = {m[12], m[13], m[14]};
        setidentity(m);
        memcpy(&m[12], position, sizeof position);
        zrsystem_log("%s: AIRCRAFTORIENTATION is no rotation, set to level\n", path);
        return;
    }
    // The order of the factors gives the handedness: forward (1, 0, 0) and side (0, 1, 0) make up
    // (0, 0, 1).
    float u[3] = {f[1] * s[2] - f[2] * s[1], f[2] * s[0] - f[0] * s[2], f[0] * s[1] - f[1] * s[0]};
    memcpy(&m[0], f, sizeof f);
    memcpy(&m[4], s, sizeof s);
    memcpy(&m[8], u, sizeof u);
    float after[9] = {m[0], m[1], m[2], m[4], m[5], m[6], m[8], m[9], m[10]};
    for (int i = 0; i < 9; i++) {
        // The file holds five decimals; more than that is a matrix that was no rotation.
        if (std::fabs(after[i] - before[i]) > 1e-3f) {
            zrsystem_log("%s: AIRCRAFTORIENTATION made a rotation\n", path);
            break;
        }
    }
}

std::string aircraftpath(const AircraftState* record)
{
    // A name of up to 127 characters fits with folder and ending, 140 characters in all. A longer
    // one is cut here, but the callers reject it with ConfigNameIsPlain before they open the path.
    char path[160];
    snprintf(path, sizeof path, "%s%s.cfg", "aircraft/", record->name);
    return path;
}

// The start pose of the current scenery: the turn by the heading about the vertical axis, the
// start position, at rest, the pilot at the start's eye point.
void placeatstart(AircraftState& a, const ConfigStart& start, float heading_degrees)
{
    float h = heading_degrees * DegreesToRadians;
    setidentity(a.model_matrix);
    // A positive heading turns the nose from +x towards -y: at 90 degrees forward is (0, -1, 0)
    // and side is (1, 0, 0). Up stays vertical from setidentity.
    a.model_matrix[0] = std::cos(h);
    a.model_matrix[1] = -std::sin(h);
    a.model_matrix[4] = std::sin(h);
    a.model_matrix[5] = std::cos(h);
    memcpy(&a.model_matrix[12], start.position, sizeof start.position);
    memset(a.velocity, 0, sizeof a.velocity);
    memcpy(a.viewer_position, start.viewer, sizeof start.viewer);
}

// This pose is what F3 and the return after a crash put the aircraft back to, so load and save
// both set it.
void takestartpose(AircraftState* record)
{
    memcpy(record->start_matrix, record->model_matrix, sizeof record->start_matrix);
    memcpy(record->start_velocity, record->velocity, sizeof record->start_velocity);
}

}   // namespace

bool ConfigNameIsPlain(const char* name)
{
    // The null and empty tests come first, and strnlen looks at no more than 128 bytes, so an
    // unterminated buffer is not read further than that.
    if (!name || !*name || strnlen(name, 128) >= 128) return false;
    return strpbrk(name, "/\\") == nullptr;
}

bool ConfigWriteFileAtomic(const char* path, const char* text, size_t length)
{
    return zrsystem_writefileatomic(path, text, length);
}

void ConfigTableReset(ConfigEntry* table)
{
    for (ConfigEntry* row = table; row->value_type != ConfigEnd; row++) {
        switch (row->value_type) {
        case ConfigInt: *static_cast<int32_t*>(row->target) = (int32_t)row->default_value; break;
        case ConfigFloat: *static_cast<float*>(row->target) = row->default_value; break;
        case ConfigString:
            snprintf(static_cast<char*>(row->target), row->size, "%s", row->default_text);
            break;
        default: break;
        }
    }
}

int32_t MainConfigLoad()
{
    zrsystem_log("loading main configfile %s=", MainConfigPath);
    // Done before the file is opened, so a failed load still leaves every main setting at its
    // default.
    ConfigTableReset(MainConfigTable);
    if (!loadtable(MainConfigTable, MainConfigPath)) {
        zrsystem_log("fail\n");
        return 0;
    }
    zrsystem_log("ok\n");
    lognotes();
    return 1;
}

int32_t MainConfigSave()
{
    zrsystem_log("saving main configfile %s=", MainConfigPath);
    if (!savetable(MainConfigTable, MainConfigPath)) {
        zrsystem_log("fail\n");
        return 0;
    }
    zrsystem_log("ok\n");
    return 1;
}

int32_t AircraftConfigSave(AircraftState* record)
{
    std::string path = aircraftpath(record);
    zrsystem_log("saving aircraft config file %s=", path.c_str());
    // The SCENERY row writes this buffer, not the game's own name, so it must be filled before the
    // table is saved.
    snprintf(AircraftConfigScenery, sizeof AircraftConfigScenery, "%s", TheGameState.scenery);
    AircraftConfigSnapshot = *record;
    if (!ConfigNameIsPlain(record->name) || !savetable(AircraftConfigTable, path.c_str())) {
        zrsystem_log("fail\n");
        return 0;
    }
    // The saved pose becomes the start pose of the running flight.
    takestartpose(record);
    zrsystem_log("ok\n");
    return 1;
}

int32_t AircraftConfigLoad(AircraftState* record, const ConfigStart& start)
{
    std::string path = aircraftpath(record);
    zrsystem_log("loading config file %s=", path.c_str());
    // Brings along the fields that have no row, such as the name; the copy back at the end would
    // otherwise wipe them.
    AircraftConfigSnapshot = *record;
    // Most rows change only the snapshot, but the three AUTOZOOM rows reach into the game state,
    // so those return to their defaults even when the load then fails.
    ConfigTableReset(AircraftConfigTable);
    // Must follow the reset, which puts the pose rows at the origin, and precede the reading, so
    // that pose lines in the file win.
    placeatstart(AircraftConfigSnapshot, start, 0);
    // On this way out the caller's record is untouched, since it is written only near the end.
    if (!ConfigNameIsPlain(record->name) || !loadtable(AircraftConfigTable, path.c_str())) {
        zrsystem_log("fail\n");
        return 0;
    }
    zrsystem_log("ok\n");
    lognotes();
    makerotation(AircraftConfigSnapshot.model_matrix, path.c_str());

    if (strcmp(TheGameState.scenery, AircraftConfigScenery) != 0) {
        zrsystem_log("current scenery different from scenery in aircraft file: >%s<=>%s<\n",
                     TheGameState.scenery, AircraftConfigScenery);
        // Replaces only pose, velocity and eye point; view settings and wind from the file stay. A
        // file without a SCENERY line is compared under the default "isle".
        placeatstart(AircraftConfigSnapshot, start, start.heading);
    }
    *record = AircraftConfigSnapshot;
    takestartpose(record);
    return 1;
}
