// SDL events as the engine's messages. Keys that SDL reports without a text event (Enter,
// Tab, Backspace, Esc and Ctrl combinations) get their character here, as the engine's
// window procedure expects one after the key-down.
#include "engine/platform/zrplatform_events.h"

namespace {

// Turns one SDL event into engine messages written to the caller's array, keeping no state between
// calls. zrplatform_translate picks the case by event type; for a key press it takes the key code
// from keyof and, where SDL sends no text, a character from controlchar. Other characters arrive
// later through the text event, so the two sources must not overlap or a character is typed twice.
// Keypad keys are matched by scancode first, because Num Lock decides between digit and cursor key
// while their SDL key symbol stays the same.
int keyof(const SDL_Keysym& k, bool numlock)
{
    switch (k.scancode) {
    case SDL_SCANCODE_KP_0: return numlock ? zrvk_numpad0 : zrvk_insert;
    case SDL_SCANCODE_KP_1: return numlock ? zrvk_numpad1 : zrvk_end;
    case SDL_SCANCODE_KP_2: return numlock ? zrvk_numpad2 : zrvk_down;
    case SDL_SCANCODE_KP_3: return numlock ? zrvk_numpad3 : zrvk_pagedown;
    case SDL_SCANCODE_KP_4: return numlock ? zrvk_numpad4 : zrvk_left;
    case SDL_SCANCODE_KP_5: return numlock ? zrvk_numpad5 : zrvk_other;
    case SDL_SCANCODE_KP_6: return numlock ? zrvk_numpad6 : zrvk_right;
    case SDL_SCANCODE_KP_7: return numlock ? zrvk_numpad7 : zrvk_home;
    case SDL_SCANCODE_KP_8: return numlock ? zrvk_numpad8 : zrvk_up;
    case SDL_SCANCODE_KP_9: return numlock ? zrvk_numpad9 : zrvk_pageup;
    case SDL_SCANCODE_KP_PERIOD: return numlock ? zrvk_printable : zrvk_delete;
    case SDL_SCANCODE_KP_ENTER: return zrvk_return;
    default: break;
    }
    switch (k.sym) {
    case SDLK_LSHIFT: case SDLK_RSHIFT: return zrvk_shift;
    case SDLK_LCTRL: case SDLK_RCTRL: return zrvk_ctrl;
    case SDLK_LALT: case SDLK_RALT: return zrvk_alt;
    case SDLK_UP: return zrvk_up;
    case SDLK_DOWN: return zrvk_down;
    case SDLK_LEFT: return zrvk_left;
    case SDLK_RIGHT: return zrvk_right;
    case SDLK_ESCAPE: return zrvk_escape;
    case SDLK_PAGEUP: return zrvk_pageup;
    case SDLK_PAGEDOWN: return zrvk_pagedown;
    case SDLK_TAB: return zrvk_tab;
    case SDLK_BACKSPACE: return zrvk_backspace;
    case SDLK_INSERT: return zrvk_insert;
    case SDLK_DELETE: return zrvk_delete;
    case SDLK_HOME: return zrvk_home;
    case SDLK_END: return zrvk_end;
    case SDLK_RETURN: return zrvk_return;
    default: break;
    }
    // Relies on the engine's codes for F1 to F12 being consecutive, as SDL's are: F10 becomes
    // zrvk_f1 + 9, which has to equal zrvk_f10 for the Alt+F10 case.
    if (k.sym >= SDLK_F1 && k.sym <= SDLK_F12) return zrvk_f1 + (k.sym - SDLK_F1);
    // Printable keys share one code; which character was typed comes only with the character
    // message.
    if (k.sym >= 32 && k.sym < 127) return zrvk_printable;
    return zrvk_other;
}

// The character Windows-style keyboards send for a key that SDL gives no text for; -1: none.
int controlchar(const SDL_Keysym& k, bool ctrl)
{
    switch (k.sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return ctrl ? 10 : 13;
    case SDLK_TAB: return ctrl ? -1 : 9;
    case SDLK_BACKSPACE: return ctrl ? 127 : 8;
    case SDLK_ESCAPE: return 27;
    default: break;
    }
    // Without Ctrl the text event delivers the character, so one from here would double it.
    if (!ctrl) return -1;
    // Ctrl+C gives 'c' - 'a' + 1 = 3. The symbol is tried before the position, so on a layout with
    // moved letters the letter printed on the key counts.
    if (k.sym >= SDLK_a && k.sym <= SDLK_z) return k.sym - SDLK_a + 1;
    // Layouts without Latin letters: the key's position names the letter.
    if (k.scancode >= SDL_SCANCODE_A && k.scancode <= SDL_SCANCODE_Z)
        return k.scancode - SDL_SCANCODE_A + 1;
    if (k.sym == SDLK_SPACE) return 32;
    return -1;
}

// Appends m and returns the new count. A full array drops the message and leaves the count alone,
// so the result never passes max.
int put(zrmsg* out, int n, int max, zrmsg m)
{
    if (n < max) out[n++] = m;
    return n;
}

}   // namespace

// Returns the number of messages written, 0 for an event the engine does not get. Key events carry
// their own modifiers; mods serves the text and mouse button events.
int zrplatform_translate(const SDL_Event& ev, SDL_Keymod mods, zrmsg* out, int max)
{
    int n = 0;
    switch (ev.type) {
    case SDL_QUIT:
        return put(out, n, max, {zrmsg_quit, 0, 0, 0});
    case SDL_KEYDOWN: {
        const SDL_Keysym& k = ev.key.keysym;
        // Only the left Alt counts, since the right one is AltGr on many layouts and is needed to
        // type characters.
        bool alt = k.mod & KMOD_LALT;
        bool ctrl = k.mod & KMOD_CTRL;
        int key = keyof(k, k.mod & KMOD_NUM);
        if (key == zrvk_alt) return 0;
        if (alt) {
            // Alt combinations belong to the system, except F10.
            if (key == zrvk_f10) n = put(out, n, max, {zrmsg_syskeydown, key, 0, 0});
            return n;
        }
        n = put(out, n, max, {zrmsg_keydown, key, ev.key.repeat ? 1 : 0, 0});
        // Enter gives a key-down and then character 13; Ctrl+Tab gives the key-down alone. With
        // room for one message the character is the one lost.
        int c = controlchar(k, ctrl);
        if (c >= 0) n = put(out, n, max, {zrmsg_char, c, 0, 0});
        return n;
    }
    case SDL_KEYUP: {
        int key = keyof(ev.key.keysym, ev.key.keysym.mod & KMOD_NUM);
        // Matches the key-down rules, so Alt+F10 sends its key-down but no key-up.
        if (key == zrvk_alt || (ev.key.keysym.mod & KMOD_LALT)) return 0;
        return put(out, n, max, {zrmsg_keyup, key, 0, 0});
    }
    case SDL_TEXTINPUT: {
        // With Ctrl held, controlchar has already supplied the character at the key-down.
        if (mods & (KMOD_CTRL | KMOD_LALT)) return 0;
        // UTF-8 to characters; only those of one byte (up to 255) reach the engine.
        const unsigned char* s = (const unsigned char*)ev.text.text;
        // Bytes C3 A9 give 3, then 3 << 6 | 0x29 = 233, which is sent; E2 82 AC gives 8364, which
        // is dropped. The length test keeps a sequence cut off at the end of the array from being
        // read past it.
        for (size_t i = 0; i < sizeof ev.text.text && s[i];) {
            uint32_t cp;
            int len;
            if (s[i] < 0x80) cp = s[i], len = 1;
            else if ((s[i] & 0xE0) == 0xC0) cp = s[i] & 0x1F, len = 2;
            else if ((s[i] & 0xF0) == 0xE0) cp = s[i] & 0x0F, len = 3;
            else if ((s[i] & 0xF8) == 0xF0) cp = s[i] & 0x07, len = 4;
            else { i++; continue; }
            bool ok = i + len <= sizeof ev.text.text;
            for (int j = 1; ok && j < len; j++) {
                if ((s[i + j] & 0xC0) != 0x80) ok = false;
                else cp = (cp << 6) | (s[i + j] & 0x3F);
            }
            // Skips only the lead byte, so C3 followed by 'A' still delivers the 'A'.
            if (!ok) { i++; continue; }
            i += len;
            if (cp >= 32 && cp < 256 && cp != 127) n = put(out, n, max, {zrmsg_char, (int32_t)cp, 0, 0});
        }
        return n;
    }
    case SDL_MOUSEMOTION:
        return put(out, n, max, {zrmsg_mousemove, ev.motion.x, ev.motion.y, 0});
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        bool down = ev.type == SDL_MOUSEBUTTONDOWN;
        // SDL counts quick clicks in a row, so presses 2 and 4 are doubles while 1 and 3 are
        // plain. The test for at least 2 keeps a count of 0, which is also even, from passing.
        bool twice = down && ev.button.clicks >= 2 && ev.button.clicks % 2 == 0;
        int e;
        if (ev.button.button == SDL_BUTTON_LEFT)
            e = !down ? zrmouse_leftup : twice ? zrmouse_leftdouble : zrmouse_leftdown;
        else if (ev.button.button == SDL_BUTTON_RIGHT)
            e = !down ? zrmouse_rightup : twice ? zrmouse_rightdouble : zrmouse_rightdown;
        else
            return 0;
        return put(out, n, max, {zrmsg_button, e, (mods & KMOD_CTRL) ? 1 : 0, 0});
    }
    case SDL_MOUSEWHEEL: {
        float y = ev.wheel.preciseY;
        // SDL reports flipped scrolling with the sign reversed, and this turns it back.
        if (ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) y = -y;
        // One notch is 120, as in Windows wheel messages. A quarter notch gives 30, and anything
        // under 1/120 is cut to 0.
        return put(out, n, max, {zrmsg_wheel, (int32_t)(y * 120.0f), 0, 0});
    }
    case SDL_WINDOWEVENT:
        switch (ev.window.event) {
        case SDL_WINDOWEVENT_CLOSE: return put(out, n, max, {zrmsg_close, 0, 0, 0});
        case SDL_WINDOWEVENT_FOCUS_GAINED: return put(out, n, max, {zrmsg_activate, 1, 0, 0});
        case SDL_WINDOWEVENT_FOCUS_LOST: return put(out, n, max, {zrmsg_activate, 0, 0, 0});
        case SDL_WINDOWEVENT_EXPOSED: return put(out, n, max, {zrmsg_paint, 0, 0, 0});
        case SDL_WINDOWEVENT_MAXIMIZED:
            return put(out, n, max, {zrmsg_size, zrsize_maximized, 0, 0});
        case SDL_WINDOWEVENT_MOVED:
            return put(out, n, max, {zrmsg_move, ev.window.data1, ev.window.data2, 0});
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            // SDL precedes a resized event with a size-changed one, so a resize by the user can
            // bring the same size twice.
            return put(out, n, max, {zrmsg_size, zrsize_restored, ev.window.data1, ev.window.data2});
        default:
            // Minimising is not a size the window should be re-created at.
            return 0;
        }
    default:
        return 0;
    }
}
