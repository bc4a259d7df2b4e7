// The frontend's own actions: the aircraft and scenery choosers, the start of a flight, the
// options window and the window resolution, and the two actions that end the program. The GUI
// definition files name them; FrontEndSetup registers them.
#pragma once

#include <cstdint>

struct zrgltexture;

enum {
    FrontEndTileCount = 12,
    FrontEndListSize = 4352,          // bytes of a chooser's name list
    FrontEndResolutionSize = 32,      // bytes of a pending resolution text, its NUL included
    FrontEndPathSize = 256,           // bytes of a preview or description path
};

// The background: 4 columns of 3 tiles, tile i in column i / 3 and row i mod 3 from the top.
// Nobody sees it during a flight: the start lets the tiles go and the restore loads them again.
extern zrgltexture* FrontEndTiles[FrontEndTileCount];
void FrontEndReleaseTiles();

extern char AircraftList[FrontEndListSize];
extern char SceneryList[FrontEndListSize];
extern int32_t PendingResolution;
extern char PendingResolutionText[FrontEndResolutionSize];

void FrontendExit(const char* argument);
void FrontEndHelp(const char* argument);

void FrontEndOpenLoad(const char* argument);
void FrontEndOpenLoadScenery(const char* argument);
void FrontEndPreviewAircraft(const char* name);
void FrontEndPreviewScenery(const char* name);
void FrontEndLoadOk(const char* argument);
void FrontEndLoadSceneryOk(const char* argument);
void FrontEndGo(const char* argument);
void FrontEndOptionsOpen(const char* argument);
void FrontEndOptionsOk(const char* argument);
void FrontEndOptionsCancel(const char* argument);
void FrontEndStoreResolution(const char* text);
void FrontendResolution(const char* text);

// The name of every event handler and function the frontend registers, in registration order,
// ended by a null name; functions are marked.
struct FrontEndAction {
    const char* name;
    void (*event)(const char* argument);
    int32_t (*function)(void* argument);
};
extern const FrontEndAction FrontEndActions[];

// Writes one line of text in the middle of the window, white with texturing and blending on.
void FrontEndCentredText(const char* text);
// Clears the window and writes one line of text in its middle, then shows it.
void FrontEndWaitScreen(const char* text);

// A resolution text "W x H [mode]" read into a size and a mode: 1 when the size is one a
// window may take, 0 otherwise (the outputs are then untouched).
int32_t FrontEndParseResolution(const char* text, int32_t* width, int32_t* height,
                                int32_t* fullscreen);
