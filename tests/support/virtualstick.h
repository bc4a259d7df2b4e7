// SDL's virtual joystick for the input tests: a stick with the given axes and buttons,
// attached before the engine looks for one and detached when the test ends.
#pragma once

#include <SDL.h>

class VirtualStick {
public:
    SDL_Joystick* stick = nullptr;
    int index = -1;
    VirtualStick(int axes, int buttons)
    {
        index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, axes, buttons, 0);
        if (index >= 0) stick = SDL_JoystickOpen(index);
    }
    ~VirtualStick()
    {
        if (stick) SDL_JoystickClose(stick);
        if (index >= 0) SDL_JoystickDetachVirtual(index);
    }
    VirtualStick(const VirtualStick&) = delete;
    VirtualStick& operator=(const VirtualStick&) = delete;
    void axis(int a, int value) { SDL_JoystickSetVirtualAxis(stick, a, (Sint16)value); }
    void button(int b, bool held) { SDL_JoystickSetVirtualButton(stick, b, held ? 1 : 0); }
    void detach()
    {
        SDL_JoystickClose(stick);
        stick = nullptr;
        SDL_JoystickDetachVirtual(index);
        index = -1;
    }
};
