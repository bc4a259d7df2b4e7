// Widget base, the display root, mouse and key dispatch, the terminal print and the two
// handlers that hide and show windows.
#include "gui/widgets/zrwidget.h"
#include "gui/widgets/zrdraw.h"

#include "engine/gl/zrgl.h"
#include "engine/gl/zrgltext.h"
#include "engine/gl/zrgltexture.h"
#include "engine/system/zrsystem.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstring>

// Carries input to the widgets and their picture back to the window. A mouse event finds the
// widget under the pointer by a hit test from Screen, a key goes to the focus, and after either
// one zrdisplay_afterevent delivers messages, updates the shown tree and draws it. The pointers
// declared here are shared by these steps, and zrdisplay_forget clears them when a node goes.
// zrdisplay_init must run first, and zrdisplay_open once the window size is known. Just the tree
// under Screen is shown, so a widget is hidden by parking it directly under the display.
zrdisplay* zrdisplay_instance;
// The widget that took the last left press, or the window shown last by DisplayShowCentered. It
// gets the keys, and also mouse moves and releases after the pointer has left it.
zrgraphic* zrdisplay_focus;
// Found anew at each mouse event. During the hit test null means that nothing has been hit yet.
zrgraphic* zrdisplay_hover;
// While set, hits outside this widget and its descendants are dropped.
zrgraphic* zrdisplay_modal;
// Looked up by zrdisplay_print when first needed, then kept until the node is deleted.
zrterminal* zrdisplay_terminal;

namespace {

enum {
    zrdisplay_startwidth = 640,    // pixels, until the display opens
    zrdisplay_startheight = 480,
    zrdisplay_busyicon = 138,      // icon cell of the default screen
    zrdisplay_iconhalf = 8,        // half an icon cell, pixels
    zrterminal_lineheight = 16,    // pixels
    // 520 bytes hold at most 518 of text, the closing zero and the state byte.
    zrwidget_argumentsize = 520,   // a handler's copy of its text, state byte included
};

zreventfunction zrdisplay_exitaction;

// The application's exit when it gave none: ask the main loop to end.
void zrdisplay_requestexit(const char*)
{
    zrsystemstate.quitrequest = zrsystem_requestexit;
}

// The event zrDisplayExit and the screen window prototype both hold this function, which looks up
// the action at the time of the call. The action is called unchecked; zrdisplay_init sets it,
// never to null, before it hands this function out.
void zrdisplay_exit(const char* argument)
{
    zrdisplay_exitaction(argument);
}

// Nothing may keep a pointer to a node that is being released.
void zrdisplay_forget(zrnode* node)
{
    if (node == zrdisplay_focus)
        zrdisplay_focus = nullptr;
    if (node == zrdisplay_hover)
        zrdisplay_hover = nullptr;
    if (node == zrdisplay_modal)
        zrdisplay_modal = nullptr;
    if (node == zrdisplay_terminal)
        zrdisplay_terminal = nullptr;
    // Screen is compared while the display can still be read; the pointer to the display itself is
    // cleared last.
    if (zrdisplay_instance && node == zrdisplay_instance->Screen)
        zrdisplay_instance->Screen = nullptr;
    if (node == zrdisplay_instance)
        zrdisplay_instance = nullptr;
}

// The widget a handler names below the display, or null for a name that exists nowhere or
// names no widget.
zrgraphic* zrdisplay_findwidget(const char* name)
{
    if (!zrdisplay_instance || !name)
        return nullptr;
    return zrwidget(zrnode_find(zrdisplay_instance, name));
}

// The display, Screen and Screen's ancestors never move: that would cut the shown tree off or
// make a cycle.
bool zrdisplay_fixed(const zrnode* node)
{
    const zrnode* screen = zrdisplay_instance ? zrdisplay_instance->Screen : nullptr;
    // The last test asks whether Screen lies below node. With A under the display and Screen under
    // A, A is fixed, while a window under Screen may move.
    return node == zrdisplay_instance || node == screen ||
           (screen && zrnode_isdescendant(screen, node));
}

// Messages go first, so that the update lays out what they changed and the drawing shows it.
// Screen is fetched after them because a message may have replaced or deleted it.
void zrdisplay_afterevent()
{
    zrmessage_process(zrnode_messages);
    if (zrgraphic* screen = zrdisplay_screen())
        screen->update();
    zrdisplay_drawscreen();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Helpers

zrgraphic* zrwidget(zrnode* node)
{
    // The flag turns plain nodes away without a cast, and the cast gives null for a flagged node
    // of another type. Null is accepted, so the result of a lookup can be passed straight in.
    if (!node || !(node->flags & zrnode_widget))
        return nullptr;
    return dynamic_cast<zrgraphic*>(node);
}

zrgraphic* zrdisplay_screen()
{
    return zrdisplay_instance ? zrwidget(zrdisplay_instance->Screen) : nullptr;
}

// x and y count from the widget's own corner. The far edges are outside: W = 10 takes 0 to 9, and
// a width or height of 0 is never hit.
int32_t zrgraphic_contains(const zrgraphic* widget, int32_t x, int32_t y)
{
    return x >= 0 && x < widget->W && y >= 0 && y < widget->H;
}

// Walks the whole tree from the root, children before siblings and without recursion. Going up
// from node through its parents would be shorter but would read memory that may have been freed.
int32_t zrwidget_intree(const zrnode* node)
{
    if (!node || !zrnode_root)
        return 0;
    if (node == zrnode_root)
        return 1;
    // Compares addresses only: the node may be gone.
    for (zrnode* n = zrnode_root;;) {
        if (n == node)
            return 1;
        if (n->first) {
            n = n->first;
            continue;
        }
        // At the end of a branch, climb to the nearest node with a next sibling. For a root with
        // children A and C, and B under A, the walk goes from B up to A and on to C; arriving at
        // the root means that all nodes were seen.
        while (n != zrnode_root && !n->next)
            n = n->parent;
        if (n == zrnode_root)
            return 0;
        n = n->next;
    }
}

// Hands the handler a copy of text with one state byte behind its closing zero: "ab" with extra 1
// becomes 'a', 'b', 0, 1. A negative extra is stored as 0. The copy stays readable if the handler
// deletes the widget that owns text, but it ends with the call, so a handler must not keep the
// pointer.
void zrwidget_callevent(zreventfunction handler, const char* text, int32_t size, int32_t extra)
{
    if (!handler)
        return;
    char argument[zrwidget_argumentsize];
    // size bounds the read when text has no closing zero within its field; it must not be
    // negative.
    size_t n = strnlen(text, size_t(std::min<int32_t>(size, zrwidget_argumentsize - 2)));
    memcpy(argument, text, n);
    argument[n] = 0;
    argument[n + 1] = char(extra >= 0 ? extra : 0);
    handler(argument);
}

// Takes 64 bits so that a caller can add or scale coordinates without overflow before the result
// is limited.
int32_t zrwidget_clampcoordinate(int64_t value)
{
    return int32_t(std::clamp<int64_t>(value, -zrwidget_maxcoordinate, zrwidget_maxcoordinate));
}

// The limit is applied after the text has been stored in the field, so coordinates set from files
// or handlers obey it as well.
zrtype* zrwidget_coordinateproperty(int32_t* field, char* text, int32_t capacity, int32_t set)
{
    zrtype* t = zrprop_int(field, text, capacity, set);
    if (set)
        *field = zrwidget_clampcoordinate(*field);
    return t;
}

// Setting loads the texture and swaps the reference held in field; reading gives the path, or an
// empty text when there is no texture.
zrtype* zrwidget_textureproperty(zrgltexture** field, char* text, int32_t capacity,
                                 int32_t set)
{
    if (set) {
        zrtexturevalue value;
        zrprop_texture(&value, text, capacity, 1);
        zrgltexture* old = *field;
        *field = zrgl_loadtexture(value.path, zrgl_formatrgb,
                                  value.flat ? zrgl_filternearest : zrgl_filterlinear,
                                  zrgl_wrapclamp, zrgl_wrapclamp, 0, 0);
        // The table counts references: the old one goes after the new one is held, so a
        // path set again keeps its slot.
        if (old)
            zrgl_releasetexture(old);
        return &zrtype_texture;
    }
    if (capacity > 0) {
        const char* path = *field ? (*field)->path : "";
        snprintf(text, size_t(capacity), "%s", path);
    }
    return &zrtype_texture;
}

// ---------------------------------------------------------------------------------------------
// zrgraphic

zrtype* zrgraphic::property(const char* name, char* text, int32_t capacity, int32_t set)
{
    // Each class tests its own names and passes the rest to its base, ending at zrnode_property.
    // With set, the value is read from text; without it, the value is written there.
    if (!strcmp(name, "X")) return zrwidget_coordinateproperty(&X, text, capacity, set);
    if (!strcmp(name, "Y")) return zrwidget_coordinateproperty(&Y, text, capacity, set);
    if (!strcmp(name, "W")) return zrwidget_coordinateproperty(&W, text, capacity, set);
    if (!strcmp(name, "H")) return zrwidget_coordinateproperty(&H, text, capacity, set);
    return zrnode_property(this, name, text, capacity, set);
}

void zrgraphic::propertynames(char* list, int32_t capacity)
{
    zrnode_propertynames(list, capacity);
    // The written zero at the end and the literal's own one make an empty name, which marks the
    // end of the list.
    zrnode_appendnames(list, capacity, "X\0Y\0W\0H\0");
}

void zrgraphic::update()
{
    // The next sibling is read first: a popup parks itself under the display while it updates.
    for (zrnode* c = first; c;) {
        zrnode* next = c->next;
        if (zrgraphic* g = zrwidget(c))
            g->update();
        c = next;
    }
}

// x and y are relative to the parent's corner. Children are asked before the widget itself, so the
// deepest hit wins, and from the first on, which is the one drawn on top. They are asked even if
// the point lies outside this widget, so a child may reach beyond its parent.
void zrgraphic::hittest(int32_t x, int32_t y)
{
    if (zrdisplay_hover)
        return;
    int32_t lx = x - X, ly = y - Y;
    for (zrnode* c = first; c && !zrdisplay_hover; c = c->next)
        if (zrgraphic* g = zrwidget(c))
            g->hittest(lx, ly);
    if (!zrdisplay_hover && zrgraphic_contains(this, lx, ly))
        zrdisplay_hover = this;
}

// Each level takes off its own corner on the way back from the top. With the mouse at 150, Screen
// at 0, a window at 100 and a button at 20, the button sees 30.
void zrgraphic::getmouse(int32_t* x, int32_t* y)
{
    // A widget parked under a node that is no widget sees the mouse from the window's origin.
    if (zrgraphic* p = zrwidget(parent))
        p->getmouse(x, y);
    else
        zrdisplay_mouseposition(x, y);
    *x -= X;
    *y -= Y;
}

void zrgraphic::key(int32_t, int32_t) {}

void zrgraphic::draw(int32_t x, int32_t y)
{
    zrdraw_children(this, x + X, y + Y);
}

void zrgraphic::reloadtextures()
{
    for (zrnode* c = first; c; c = c->next)
        if (zrgraphic* g = zrwidget(c))
            g->reloadtextures();
}

// ---------------------------------------------------------------------------------------------
// zrdisplay

zrtype* zrdisplay::property(const char* name, char* text, int32_t capacity, int32_t set)
{
    if (!strcmp(name, "ColorSelect")) return zrprop_color(&ColorSelect, text, capacity, set);
    if (!strcmp(name, "ColorSelectFont"))
        return zrprop_color(&ColorSelectFont, text, capacity, set);
    if (!strcmp(name, "ColorTitleLeftActive"))
        return zrprop_color(&ColorTitleLeftActive, text, capacity, set);
    if (!strcmp(name, "Screen")) {
        if (!set)
            return zrprop_node(&Screen, text, capacity, 0);
        // Only a widget other than the display itself can be shown.
        zrnode* wanted;
        if (!zrnode_resolve(text, &wanted))
            return nullptr;
        // Null passes this test and leaves the display with nothing to show. A refused node leaves
        // Screen as it was.
        if (wanted && (!zrwidget(wanted) || wanted == this || zrnode_isdescendant(this, wanted))) {
            zrsystem_log("zrdisplay:  %.64s cannot be the screen\n", wanted->Name);
            return nullptr;
        }
        Screen = wanted;
        return &zrtype_node;
    }
    return zrgraphic::property(name, text, capacity, set);
}

void zrdisplay::propertynames(char* list, int32_t capacity)
{
    zrgraphic::propertynames(list, capacity);
    zrnode_appendnames(list, capacity, "Screen\0ColorSelect\0ColorSelectFont\0");
}

// Holds the pointer within the display, at 0 to 639 for a width of 640. The widgets below get
// their positions through here, so a drag that leaves the window stops at its edge.
void zrdisplay::getmouse(int32_t* x, int32_t* y)
{
    zrdisplay_mouseposition(x, y);
    *x = std::min(std::max(*x, 0), W - 1);
    *y = std::min(std::max(*y, 0), H - 1);
}

// ---------------------------------------------------------------------------------------------
// Dispatch

void zrdisplay_mouseposition(int32_t* x, int32_t* y)
{
    *x = zrmousestate.x;
    *y = zrmousestate.y;
}

int32_t zrdisplay_textwidth(const char* text)
{
    return int32_t(zrgl_textwidth(text));
}

int32_t zrdisplay_lineheight()
{
    zrfont* font = zrgl_currentfont();
    return font ? zrgl_fontlineheight(font) : 0;
}

// The position comes from the shared mouse state and not from the arguments. Nothing is dispatched
// until there is a display with a Screen.
void zrdisplay_mouseevent(int32_t event, int32_t)
{
    zrgraphic* screen = zrdisplay_screen();
    if (!zrdisplay_instance || !screen)
        return;
    int32_t x, y;
    zrdisplay_instance->getmouse(&x, &y);
    // hittest returns at once while a hover is set, so the old one must go first.
    zrdisplay_hover = nullptr;
    screen->hittest(x, y);
    if (zrdisplay_modal && zrdisplay_hover && zrdisplay_hover != zrdisplay_modal &&
        !zrnode_isdescendant(zrdisplay_hover, zrdisplay_modal))
        zrdisplay_hover = nullptr;

    // A handler may delete the other widget: the globals are read again after each call (the
    // delete hook clears them).
    switch (event) {
    case zrmouse_leftdown:
        // A press on nothing, or outside the modal widget, sets the focus to null.
        zrdisplay_focus = zrdisplay_hover;
        if (zrdisplay_focus)
            zrdisplay_focus->mousedown();
        break;
    case zrmouse_move:
        // The focus is told first, wherever the pointer is, so that drags go on outside it. A
        // widget that is both focus and hover gets the call twice, and its handler must allow for
        // that.
        if (zrdisplay_focus)
            zrdisplay_focus->mousemove();
        if (zrdisplay_hover)
            zrdisplay_hover->mousemove();
        break;
    case zrmouse_leftup:
        // The focus hears of the release even when the pointer has moved off it, so a pressed
        // state can end.
        if (zrdisplay_focus)
            zrdisplay_focus->mouseup();
        if (zrdisplay_hover)
            zrdisplay_hover->mouseup();
        break;
    default:
        break;
    }
    zrdisplay_afterevent();
}

void zrdisplay_keyevent(int32_t key, int32_t modifiers)
{
    // Splits key into a character or a key code, with 0 for the other: 65 gives character 65 and
    // code 0, while 200 gives character 0 and code 200. Tab with shift gets a code of its own.
    int32_t character = key, keycode = 0;
    if (key < 32 || key >= 128) {
        character = 0;
        keycode = key;
        if ((modifiers & zrkey_shift) && keycode == zrkey_tab)
            keycode = zrkey_backtab;
    }
    if (zrdisplay_focus)
        zrdisplay_focus->key(character, keycode);
    zrdisplay_afterevent();
}

void zrdisplay_drawscreen()
{
    // Widgets rely on texturing being off between them; the frame before may have left it on.
    if (zrgl_hascontext())
        glDisable(GL_TEXTURE_2D);
    if (zrgraphic* screen = zrdisplay_screen()) {
        // Gathers the steps of the whole tree and draws them when it ends, after screen->draw has
        // returned.
        zrdrawscope scope;
        screen->draw(0, 0);
    }
}

// ---------------------------------------------------------------------------------------------
// Terminal print

void zrdisplay_print(const char* text, float red, float green, float blue, float alpha)
{
    if (!zrdisplay_terminal && zrdisplay_instance) {
        // Only a real terminal drops the lines that scroll out.
        zrnode* n = zrnode_find(zrdisplay_instance, "StdoutTerm");
        // The type is compared before the cast because any node could bear this name.
        if (n && n->type == &zrterminal_class)
            zrdisplay_terminal = static_cast<zrterminal*>(n);
    }
    if (zrdisplay_terminal)
        zrterminal_print(zrdisplay_terminal, text, red, green, blue, alpha);
}

void zrterminal_print(zrterminal* terminal, const char* text, float red, float green,
                      float blue, float alpha)
{
    if (!terminal || !text)
        return;
    zrnode* n = zrtype_instantiate(&zrtext_class);
    if (!n)
        return;
    zrtext* line = static_cast<zrtext*>(n);
    // New lines go in front, so the latest is the terminal's first child.
    zrnode_insertfirst(terminal, line);
    // zrprop_string takes a writable buffer, so the text is copied and cut to the field's size
    // first.
    char copy[sizeof line->Text];
    snprintf(copy, sizeof copy, "%s", text);
    zrprop_string(line->Text, sizeof line->Text, copy, 0, 1);
    line->H = zrterminal_lineheight;
    line->W = terminal->W;
    line->Color = {red, green, blue, alpha};
    // Comes last, when the new line has its text and size.
    terminal->update();
}

// ---------------------------------------------------------------------------------------------
// Showing and hiding

int32_t zrdisplay_hidewidget(zrgraphic* widget)
{
    if (!widget || !zrdisplay_instance || zrdisplay_fixed(widget))
        return 0;
    // Directly under the display the widget is neither drawn nor hit, yet zrdisplay_findwidget
    // still finds it by name.
    if (!zrnode_move(widget, zrdisplay_instance, 0))
        return 0;
    // The modal lock is lifted only after the move has worked, so a window that stays visible
    // keeps it.
    if (widget == zrdisplay_modal)
        zrdisplay_modal = nullptr;
    return 1;
}

void DisplayHide(const char* name)
{
    zrdisplay_hidewidget(zrdisplay_findwidget(name));
}

void DisplayShowCentered(const char* name)
{
    zrgraphic* w = zrdisplay_findwidget(name);
    zrgraphic* screen = zrdisplay_screen();
    if (!w || !screen || zrdisplay_fixed(w))
        return;
    // A window of 200 x 100 on a screen of 640 x 480 goes to (220, 190). One wider than the screen
    // gets a negative X and sticks out equally on both sides.
    w->X = (screen->W - w->W) / 2;
    w->Y = (screen->H - w->H) / 2;
    if (!zrnode_move(w, screen, 1))
        return;
    // Set only once the window is in the shown tree; otherwise a widget nobody can see would block
    // the mouse.
    zrdisplay_focus = w;
    zrdisplay_modal = w;
}

// ---------------------------------------------------------------------------------------------
// Start-up and opening

zrgraphic* zrwidget_create(const char* classname, const char* name)
{
    // Gives null if the class is unknown or makes no widget. The new widget is in no tree yet: the
    // caller must link it in.
    zrgraphic* w = zrwidget(zrtype_createbyname(&zrtype_class, classname));
    if (w && name)
        zrprop_string(w->Name, sizeof w->Name, const_cast<char*>(name), 0, 1);
    return w;
}

// The order matters: the exit action is set before anything can call it, and the classes are
// registered before the display is created by name. If that fails, zrdisplay_instance stays null
// and the other entry points do nothing with the tree.
void zrdisplay_init(zreventfunction exitaction)
{
    zrdisplay_instance = nullptr;
    zrdisplay_focus = zrdisplay_hover = zrdisplay_modal = nullptr;
    zrdisplay_terminal = nullptr;
    zrnode_deletehook = zrdisplay_forget;
    zrdisplay_exitaction = exitaction ? exitaction : zrdisplay_requestexit;

    zrgui_initclasses(zrdisplay_exit);
    zrgui_registerclasses();
    zrnode_registerevent("DisplayHide", DisplayHide);
    zrnode_registerevent("DisplayShowCentered", DisplayShowCentered);
    zrnode_registerevent("zrDisplayExit", zrdisplay_exit);
    zrgl_loadguiresources();

    zrgraphic* display = zrwidget_create("zrdisplay", "zrDisplay");
    if (!display || !zrnode_root) {
        zrsystem_log("zrdisplay:  no room for the display\n");
        return;
    }
    display->X = display->Y = 0;
    display->W = zrdisplay_startwidth;
    display->H = zrdisplay_startheight;
    zrnode_append(zrnode_root, display);
    zrdisplay_instance = static_cast<zrdisplay*>(display);
}

void zrdisplay_begindraw()
{
    if (!zrdisplay_instance || !zrgl_hascontext())
        return;
    const int32_t w = zrdisplay_instance->W, h = zrdisplay_instance->H;
    glViewport(0, 0, w, h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The origin is the lower left corner, one unit to a pixel. The shift by -2 puts z = 0 midway
    // between the planes at 1 and 3.
    glOrtho(0, w, 0, h, 1, 3);
    glTranslatef(0, 0, -2);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0, 0, 0, 1);
    // Without a depth test the order of drawing decides what is on top.
    glDisable(GL_DEPTH_TEST);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    zrgl_uploadtexture(zrgl_guifont.texture);
    zrgl_uploadtexture(zrgl_guiicons);
    zrgl_setfont(&zrgl_guifont);
}

void zrdisplay_open()
{
    zrdisplay* display = zrdisplay_instance;
    if (!display)
        return;
    display->W = zrsystemstate.width;
    display->H = zrsystemstate.height;
    if (zrgraphic* screen = zrdisplay_screen()) {
        screen->X = screen->Y = 0;
        screen->W = display->W;
        screen->H = display->H;
    }
    // Needs the new W and H for the viewport, so it follows the resizing.
    zrdisplay_begindraw();
    if (!zrdisplay_screen()) {
        zrgraphic* screen = zrwidget_create("zrgraphic", "<screen>");
        if (screen) {
            display->Screen = screen;
            zrnode_append(display, screen);
            zrgraphic* icon = zrwidget_create("zricon", "<icon>");
            if (icon && icon->type == &zricon_class) {
                // For 640 x 480 the icon's corner is (312, 232), which centres its 16 pixels.
                icon->X = display->W / 2 - zrdisplay_iconhalf;
                icon->Y = display->H / 2 - zrdisplay_iconhalf;
                static_cast<zricon*>(icon)->Icon = zrdisplay_busyicon;
                zrnode_append(screen, icon);
            }
        }
    }
    // Starts at the display and not at Screen, so that hidden windows are reached too.
    display->reloadtextures();
    zrdisplay_drawscreen();
    zrdisplay_print("zrdisplay open ok", 0, 1, 0, 1);
}
