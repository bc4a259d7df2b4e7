// Translation of SDL events into the engine's messages (platform-internal; tests use it too).
#pragma once

#include <SDL.h>

#include "engine/system/zrsystem.h"

// Turns one event into up to max messages; mods is the keyboard's modifier state for events
// that carry none (text and mouse). Returns the number of messages written.
int zrplatform_translate(const SDL_Event& ev, SDL_Keymod mods, zrmsg* out, int max);
