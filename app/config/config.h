// Configuration files: the main settings "main.zri" and one "aircraft/<name>.cfg" per model,
// both text files of "key value..." lines described by tables of ConfigEntry rows.
#pragma once

#include "app/gamestate.h"

#include <cstddef>
#include <cstdint>

enum {
    ConfigEnd = 0,      // value_type of the row that ends a table
    ConfigString = 1,
    ConfigInt = 2,
    ConfigFloat = 3,
};

// What a loaded number outside its row's range becomes: clamped into the range, or refused
// (the target keeps the value it had). A float that is not finite is always refused.
enum { ConfigRefuse = 0, ConfigClamp = 1 };

// Extra checks of a row beyond its range.
enum {
    ConfigRulePlain = 0,
    ConfigRulePowerOfTwo = 1,   // int rows: texture sizes
    ConfigRuleFileName = 2,     // string rows: a name joined into a path, no folder in it
};

struct ConfigEntry {
    int32_t value_type;
    // Values on the line for the row that starts it (1, 3 or 9); 0 for the rows it owns.
    int32_t value_count;
    void* target;
    float default_value;        // int rows take it truncated
    const char* default_text;
    // The key that starts the line; for an owned row the text written after its value ("" or,
    // for the line's last value, the line break).
    const char* key;
    double lowest, highest;     // number rows: the accepted range
    int32_t on_range;           // ConfigClamp or ConfigRefuse
    int32_t rule;               // ConfigRule*
    int32_t size;               // string rows: bytes of the target, with its NUL
};

extern ConfigEntry MainConfigTable[];
extern ConfigEntry AircraftConfigTable[];
// The work copy of the aircraft record that the aircraft table reads and writes, and the
// scenery named in the aircraft file.
extern AircraftState AircraftConfigSnapshot;
extern char AircraftConfigScenery[128];

// Where an aircraft starts in the current scenery when its file was saved elsewhere or holds no
// pose: the scenery's first start position, its heading in degrees and the pilot's eye there.
struct ConfigStart {
    float position[3];
    float heading;
    float viewer[3];
};

// Every row gets its default.
void ConfigTableReset(ConfigEntry* table);

// 1 on success, 0 on failure (logged "fail"). A load keeps the defaults for every value that
// is missing, does not scan or is refused; a save replaces the file whole or not at all.
int32_t MainConfigLoad();
int32_t MainConfigSave();
int32_t AircraftConfigLoad(AircraftState* record, const ConfigStart& start);
int32_t AircraftConfigSave(AircraftState* record);

// True for a name that may be joined into "folder/<name>.ext": not empty, shorter than 128
// bytes, and without a folder separator, so that it cannot reach outside its folder.
bool ConfigNameIsPlain(const char* name);

// Writes text to path through a temporary file beside it (written, flushed to the disk,
// renamed over the old file): the file on disk is always the old or the new one, whole.
bool ConfigWriteFileAtomic(const char* path, const char* text, size_t length);
