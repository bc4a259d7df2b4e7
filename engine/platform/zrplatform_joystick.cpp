// Joysticks over SDL2's joystick API.
#include "engine/platform/zrplatform_joystick.h"

#include <SDL.h>

// Passes SDL joystick handles to callers as opaque pointers: start the subsystem, open a device by
// index, update before reading axes and buttons, and close it before quitting.
int32_t zrplatform_joystickinit()
{
    // The simulator polls the stick in its frames, also while another window has the focus.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    return SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0 ? 1 : 0;
}

void zrplatform_joystickquit()
{
    // SDL counts subsystem starts, so this undoes one successful init; the joysticks stay up while
    // another start is outstanding.
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

int32_t zrplatform_joystickcount()
{
    SDL_JoystickUpdate();   // notice devices attached since the last look
    int n = SDL_NumJoysticks();
    return n > 0 ? n : 0;
}

void* zrplatform_joystickopen(int32_t index, int32_t* axes, int32_t* buttons)
{
    SDL_Joystick* j = SDL_JoystickOpen(index);
    if (!j) return nullptr;
    int a = SDL_JoystickNumAxes(j);
    int b = SDL_JoystickNumButtons(j);
    // SDL reports a failed count as a negative number, which callers get as 0.
    if (axes) *axes = a > 0 ? a : 0;
    if (buttons) *buttons = b > 0 ? b : 0;
    return j;
}

void zrplatform_joystickclose(void* joystick)
{
    if (joystick) SDL_JoystickClose(static_cast<SDL_Joystick*>(joystick));
}

int32_t zrplatform_joystickupdate(void* joystick)
{
    // Refreshes every open joystick, not just this one, and runs even for a null handle.
    SDL_JoystickUpdate();
    return joystick && SDL_JoystickGetAttached(static_cast<SDL_Joystick*>(joystick)) ? 1 : 0;
}

int32_t zrplatform_joystickaxis(void* joystick, int32_t axis)
{
    SDL_Joystick* j = static_cast<SDL_Joystick*>(joystick);
    // With 4 axes, indexes 0 to 3 pass, while -1 and 4 return 0.
    if (!j || axis < 0 || axis >= SDL_JoystickNumAxes(j)) return 0;
    return SDL_JoystickGetAxis(j, axis);
}

int32_t zrplatform_joystickbutton(void* joystick, int32_t button)
{
    SDL_Joystick* j = static_cast<SDL_Joystick*>(joystick);
    if (!j || button < 0 || button >= SDL_JoystickNumButtons(j)) return 0;
    return SDL_JoystickGetButton(j, button) ? 1 : 0;
}
