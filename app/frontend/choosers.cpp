// The frontend's choosers (aircraft and scenery, each a list with a preview picture and a
// description), the start of a flight, and the options window with the window resolution.
#include <GL/gl.h>

#include <cstdio>
#include <cstring>

#include "app/config/config.h"
#include "app/frontend/frontend.h"
#include "app/frontend/frontendstate.h"
#include "app/game.h"
#include "app/gamestate.h"
#include "app/world/aircraftprep.h"
#include "app/world/scenery.h"
#include "dynamics/modelloader.h"
#include "dynamics/simulation.h"
#include "engine/audio/zrsound.h"
#include "engine/gl/zrgltext.h"
#include "engine/system/zrsystem.h"
#include "gui/node/zrnode.h"
#include "gui/widgets/zrwidget.h"

char AircraftList[FrontEndListSize];
char SceneryList[FrontEndListSize];
// 1 while PendingResolutionText holds a choice not yet applied. FrontEndStoreResolution sets it,
// FrontEndOptionsOpen clears it and FrontEndOptionsOk acts on it; the text has no meaning while
// this is 0.
int32_t PendingResolution;
char PendingResolutionText[FrontEndResolutionSize];

namespace {

const int32_t MinimumWidth = 640, MinimumHeight = 480;   // pixels: the smallest window
const int32_t MaximumSize = 16384;                       // pixels, either side
const float OverlayAlpha = 0.8f;

// One chooser: its files, its widgets and the game's chosen name.
struct Chooser {
    const char* pattern;
    const char* folder;
    char* list;
    const char* window;
    const char* box;
    const char* image;
    const char* text;
    const char* description;
    char* chosen;   // GameState name, 128 bytes
};

Chooser aircraftchooser()
{
    return {"aircraft/*.dns", "aircraft/", AircraftList, "WindowLoad", "WindowLoadBox",
            "WindowLoadImage", "WindowLoadText", "WindowLoadDescription",
            TheGameState.aircraft};
}

Chooser scenerychooser()
{
    return {"scenery/*.geo", "scenery/", SceneryList, "WindowLoadScenery",
            "WindowLoadSceneryBox", "WindowLoadSceneryImage", "WindowLoadSceneryText",
            "WindowLoadSceneryDescription", TheGameState.scenery};
}

zrnode* find(const char* name)
{
    return zrdisplay_instance ? zrnode_find(zrdisplay_instance, name) : nullptr;
}

// Returns null both when no node has the name and when the node is of another type. The test
// compares the address of the type record, so it accepts just the exact class, which is what makes
// the static_cast valid.
template <class T>
T* findas(const char* name, const zrtype& type)
{
    zrnode* n = find(name);
    return n && n->type == &type ? static_cast<T*>(n) : nullptr;
}

zrtext* findtext(const char* name)
{
    zrnode* n = find(name);
    return n && zrwidget_istext(n) ? static_cast<zrtext*>(n) : nullptr;
}

void settext(const char* name, const char* text)
{
    if (zrtext* t = findtext(name)) snprintf(t->Text, sizeof t->Text, "%s", text);
}

void openchooser(const Chooser& c, zreventfunction preview)
{
    zrsystem_listfiles(c.pattern, c.list, FrontEndListSize, 0, 1);
    if (zrlistbox* box = findas<zrlistbox>(c.box, zrlistbox_class)) {
        // Each item copies the box's handler, so it must be set before the items.
        box->OnSelect = preview;
        zrlistbox_setitems(box, c.list);
    }
    DisplayShowCentered(c.window);
    // Shows the game's current choice at once, so that OK without a selection takes the same name
    // again.
    preview(c.chosen);
    // While this is set, FrontEndKey hands Return to the GUI and does not start a flight.
    // takechoice sets it back to null.
    zrdisplay_modal = zrwidget(find(c.window));
}

// A path made of folder, name and ending; false when it does not fit the path buffer.
bool composepath(char* path, const char* folder, const char* name, const char* ending)
{
    // snprintf returns the length the whole path would have had, so a cut path shows up as n of
    // 256 or more: 255 characters still fit with the NUL, 256 do not.
    const int n = snprintf(path, FrontEndPathSize, "%s%s%s", folder, name, ending);
    if (n >= 0 && n < FrontEndPathSize) return true;
    zrsystem_log("frontend: name '%.40s...' too long for a path\n", name);
    return false;
}

// Shows the picture, name and description of one entry without changing the game's choice. The
// text widget written here is where takechoice later reads the name, so a selection in the list
// counts only after OK.
void preview(const Chooser& c, const char* name)
{
    if (!name) name = "";
    char path[FrontEndPathSize];
    if (zrnode* image = find(c.image); image && composepath(path, c.folder, name, "_preview.bmp")) {
        image->property("Texture", path, FrontEndPathSize, 1);
        if (zrgraphic* w = zrwidget(image)) w->reloadtextures();
    }
    settext(c.text, name);
    // Emptied before the .zrs file is loaded, so that the description of the entry shown before
    // does not remain when the new path does not fit.
    settext(c.description, "");
    if (composepath(path, c.folder, name, ".zrs")) zrnode_loadfile(path, zrdisplay_instance);
}

// Takes the chooser's chosen name into the game's record (a name that is no plain file name
// is refused) and closes the chooser.
void takechoice(const Chooser& c)
{
    if (zrtext* t = findtext(c.text)) {
        // A name cut to fit would choose another file: a name too long is refused too.
        const size_t n = strnlen(t->Text, sizeof TheGameState.aircraft);
        // strnlen stops at the buffer size, 128, so a result of 128 means there was no NUL within
        // reach. A name of 127 characters can be accepted, and n + 1 copies its NUL too; one of
        // 128 is refused and the previous choice stays.
        if (ConfigNameIsPlain(t->Text) && n < sizeof TheGameState.aircraft)
            memcpy(c.chosen, t->Text, n + 1);
        else
            zrsystem_log("frontend: name '%.40s' refused\n", t->Text);
    }
    DisplayHide(c.window);
    zrdisplay_modal = nullptr;
}

void loadscenery(const char* name)
{
    snprintf(TheSceneryState.name, sizeof TheSceneryState.name, "%s", name);
    char text[FrontEndPathSize];
    snprintf(text, sizeof text, "loading scenery %s, please wait...", name);
    // Drawn before the load, so that the message is already in the window while SceneryLoad runs.
    FrontEndWaitScreen(text);
    SceneryLoad(&TheGameState, &TheSceneryState);
}

void loadingoverlay()
{
    const int32_t w = zrsystemstate.width, h = zrsystemstate.height;
    // Texturing is off so that the rectangle takes plain black; white and texturing must be back
    // before FrontEndCentredText, which sets neither.
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glColor4f(0, 0, 0, OverlayAlpha);
    glRecti(0, 0, w, h);
    glColor4f(1, 1, 1, 1);
    glEnable(GL_TEXTURE_2D);
    FrontEndCentredText("loading...");
    zrgl_swapbuffers();
}

ConfigStart firststart()
{
    const SceneryState& s = TheSceneryState;
    // Stays all zeros when the scenery lists no start; otherwise entry 0 of its lists is used.
    ConfigStart start = {};
    if (s.start_count > 0) {
        memcpy(start.position, s.start_positions[0], sizeof start.position);
        start.heading = s.start_headings[0];
        memcpy(start.viewer, s.start_viewers[0], sizeof start.viewer);
    }
    return start;
}

// The options window's check boxes and the game's fields they show.
struct OptionBox {
    const char* name;
    int32_t GameState::*field;
};
// FrontEndOptionsOpen copies the fields into the boxes and FrontEndOptionsOk copies them back
// through this same table, so a new on/off option needs one row here and a check box of that name.
// A box that is not found leaves its field as it is.
const OptionBox OptionBoxes[] = {
    {"WindowOptionsSpeed", &GameState::show_velocity},
    {"WindowOptionsHeight", &GameState::show_height},
    {"WindowOptionsAlt", &GameState::show_altitude},
    {"WindowOptionsFPS", &GameState::show_fps},
    {"WindowOptionsVario", &GameState::show_vario},
    {"WindowOptionsWind", &GameState::show_wind},
    {"WindowOptionsSound", &GameState::use_sound},
};

bool displayhasmode(int32_t width, int32_t height)
{
    for (int32_t i = 0; i < zrsystem_displaymodecount; i++)
        if (zrsystem_displaymodes[i].width == width && zrsystem_displaymodes[i].height == height)
            return true;
    return false;
}

// The fullscreen items offer only the sizes the display has, once its modes are known.
void markdisplaymodes(zrnode* frame, const zrnode* windowed)
{
    for (zrnode* c = frame->first; c; c = c->next) {
        if (c->type != &zrradio_class || c == windowed) continue;
        zrradio* r = static_cast<zrradio*>(c);
        // These starting values are never compared: displayhasmode runs only after a successful
        // parse has written w and h. With no known modes the first test already leaves the item
        // enabled; with modes known, an unreadable or unsupported size disables it.
        int32_t w = 0, h = 0, full = 1;
        r->Disabled = zrsystem_displaymodecount > 0 &&
                      (!FrontEndParseResolution(r->Parameter, &w, &h, &full) ||
                       !displayhasmode(w, h));
    }
}

}   // namespace

// ---------------------------------------------------------------------------------------------
// Choosers

void FrontEndOpenLoad(const char*) { openchooser(aircraftchooser(), FrontEndPreviewAircraft); }

void FrontEndOpenLoadScenery(const char*)
{
    openchooser(scenerychooser(), FrontEndPreviewScenery);
}

void FrontEndPreviewAircraft(const char* name) { preview(aircraftchooser(), name); }

void FrontEndPreviewScenery(const char* name) { preview(scenerychooser(), name); }

void FrontEndLoadOk(const char*) { takechoice(aircraftchooser()); }

void FrontEndLoadSceneryOk(const char*)
{
    takechoice(scenerychooser());
    loadscenery(TheGameState.scenery);
}

// ---------------------------------------------------------------------------------------------
// Start

void FrontEndGo(const char*)
{
    // Both early returns free the model prepared here. The tiles and icons are given up only after
    // the last check, so a start that is turned down leaves the frontend able to draw.
    AircraftState& aircraft = TheAircraftState;
    snprintf(aircraft.name, sizeof aircraft.name, "%s", TheGameState.aircraft);
    aircraft.input_device = CurrentInputDevice;
    AircraftPrepare(TheGameState, aircraft, AircraftPrepareModel);
    if (!ModelIsPellora && zrsystem_strequal(TheSceneryState.name, "house")) {
        FreeAircraftModel(&TheSimulation, &aircraft);
        DisplayShowCentered("WindowPellora");
        return;
    }
    // A scenery already loaded is kept. This must come before firststart, which reads the start
    // positions from the scenery's record.
    if (!TheSceneryState.objects) loadscenery(TheGameState.scenery);
    if (!AircraftConfigLoad(&aircraft, firststart())) {
        FreeAircraftModel(&TheSimulation, &aircraft);
        return;
    }
    loadingoverlay();
    FrontEndReleaseTiles();
    zrgl_releaseguiicons();
    GameStartFlight();
}

// ---------------------------------------------------------------------------------------------
// Options and resolution

void FrontEndOptionsOpen(const char*)
{
    for (const OptionBox& o : OptionBoxes)
        if (zrcheckbox* box = findas<zrcheckbox>(o.name, zrcheckbox_class))
            box->checked = TheGameState.*o.field;
    // Drops a resolution stored in an earlier visit that ended with Cancel, which the next OK
    // would otherwise apply.
    PendingResolution = 0;
    zrradio* windowed = findas<zrradio>("WindowOptionsWindow", zrradio_class);
    zrnode* frame = find("WindowOptionsFrame1");
    if (frame) markdisplaymodes(frame, windowed);
    if (!zrsystemstate.fullscreen) {
        if (windowed) {
            zrradio_cleargroup(windowed);
            windowed->selected = 1;
        }
    } else if (frame && frame->first) {
        if (frame->first->type == &zrradio_class)
            zrradio_cleargroup(static_cast<zrradio*>(frame->first));
        // The running size must match an item's Parameter character for character: 1024 by 768
        // gives "1024 x 768". When none matches, no item is selected here.
        char size[FrontEndResolutionSize];
        snprintf(size, sizeof size, "%d x %d", zrsystemstate.width, zrsystemstate.height);
        for (zrnode* c = frame->first; c; c = c->next) {
            if (c->type == &zrradio_class && !strcmp(static_cast<zrradio*>(c)->Parameter, size)) {
                static_cast<zrradio*>(c)->selected = 1;
                break;
            }
        }
    }
    DisplayShowCentered("WindowOptions");
}

void FrontEndStoreResolution(const char* text)
{
    // Refused, not cut: a shortened text could still parse as another size. At most 31 characters
    // fit beside the NUL.
    if (!text || strlen(text) >= sizeof PendingResolutionText) {
        zrsystem_log("frontend: resolution '%.40s' too long, refused\n", text ? text : "");
        return;
    }
    PendingResolution = 1;
    snprintf(PendingResolutionText, sizeof PendingResolutionText, "%s", text);
}

void FrontEndOptionsOk(const char*)
{
    for (const OptionBox& o : OptionBoxes)
        if (zrcheckbox* box = findas<zrcheckbox>(o.name, zrcheckbox_class))
            TheGameState.*o.field = box->checked != 0;
    if (TheGameState.use_sound)
        zrsound_resumeall();
    else
        zrsound_stopall(zrsound_stopclear);
    if (PendingResolution) FrontendResolution(PendingResolutionText);
    DisplayHide("WindowOptions");
}

void FrontEndOptionsCancel(const char*) { DisplayHide("WindowOptions"); }

int32_t FrontEndParseResolution(const char* text, int32_t* width, int32_t* height,
                                int32_t* fullscreen)
{
    int32_t w = 0, h = 0;
    char mode[16] = "";
    // Two numbers are enough, as the mode is optional. "800 x 600 window" gives a window, while
    // "800 x 600" leaves mode empty and so means full screen, as does any word other than
    // "window". The 15 in the format keeps one byte of mode for the NUL.
    if (!text || sscanf(text, "%d x %d %15s", &w, &h, mode) < 2) return 0;
    if (w < MinimumWidth || w > MaximumSize || h < MinimumHeight || h > MaximumSize) return 0;
    *width = w;
    *height = h;
    *fullscreen = strcmp(mode, "window") != 0;
    return 1;
}

void FrontendResolution(const char* text)
{
    int32_t w, h, full;
    if (!FrontEndParseResolution(text, &w, &h, &full)) {
        zrsystem_log("frontend: resolution '%.40s' refused\n", text ? text : "");
        return;
    }
    zrsystemstate.width = w;
    zrsystemstate.height = h;
    zrsystemstate.fullscreen = full;
    zrsystemstate.quitrequest = zrsystem_requestrecreate;
    // The root of the GUI holds its own copy of the size, which must follow the window's.
    if (zrgraphic* screen = zrdisplay_screen()) {
        screen->W = w;
        screen->H = h;
    }
}
