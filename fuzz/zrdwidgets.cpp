// Loads the input as a definition file into the display with every widget class registered,
// opens the display and works the result with the mouse and keys. Afterwards the tree must
// be whole, and removing every widget must give the pool back to where it was.
#include "engine/system/zrsystem.h"
#include "gui/node/zrnode.h"
#include "gui/node/zrnodepool.h"
#include "gui/widgets/zrwidget.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

void GameInit(const char*) {}

namespace {

// Answers 1 where the built-in zrnode_nofunction answers 0, so an input that binds "Fly" gets a
// different result from an unbound one.
int32_t fly(void*) { return 1; }
void press(const char*) {}

// The abort turns a failed check into a crash, which is how libFuzzer notices and keeps the input.
void require(bool ok, const char* what)
{
    if (!ok) {
        fprintf(stderr, "zrdwidgets: %s\n", what);
        abort();
    }
}

// The position goes into the shared mouse state first, because the event call is passed only the
// kind.
void event(int32_t x, int32_t y, int32_t kind)
{
    zrmousestate.x = x;
    zrmousestate.y = y;
    zrdisplay_mouseevent(kind, 0);
}

// Every list box gets items, as the application fills them.
void fillists(zrnode* n)
{
    for (zrnode* c = n->first; c; c = c->next) {
        // The literal's own closing NUL supplies the empty name that ends the list. A list box's
        // children are not searched.
        if (c->type == &zrlistbox_class)
            zrlistbox_setitems(static_cast<zrlistbox*>(c), "one\0two\0three\0");
        else
            fillists(c);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zrsystem_resetlog();
    zrnode_inittree();
    zrdisplay_init();
    // Registration has to follow zrnode_inittree, which empties both registries and restarts the
    // pool their entries live in.
    zrnode_registerfunction("Fly", fly);
    zrnode_registerevent("Press", press);
    zrsystemstate.width = 320;
    zrsystemstate.height = 240;
    require(zrdisplay_instance != nullptr, "no display");
    // Taken after the display and the registry entries have their blocks, so the final comparison
    // counts only what the input added.
    const int32_t baseline = zrnodepool_inuse();

    FILE* f = fopen("fuzz-zrdwidgets.zrd", "wb");
    if (!f)
        return 0;
    fwrite(data, 1, size, f);
    fclose(f);

    zrnode_loadfile("fuzz-zrdwidgets.zrd", zrdisplay_instance);
    require(zrnode_checktree(zrnode_root), "tree broken after the load");
    require(zrdisplay_instance && zrdisplay_instance->parent == zrnode_root, "display moved");
    zrdisplay_open();
    fillists(zrdisplay_instance);

    // All points but the last lie within the 320 by 240 display; (-4, 500) is outside on both
    // axes.
    static const int32_t places[][2] = {{0, 0},    {5, 5},     {20, 230}, {100, 100},
                                        {160, 120}, {300, 220}, {319, 5},  {-4, 500}};
    for (const auto& p : places) {
        event(p[0], p[1], zrmouse_leftdown);
        for (int32_t k : {int32_t(zrkey_down), int32_t(zrkey_up), int32_t(zrkey_return),
                          int32_t('x'), int32_t(zrkey_backspace), int32_t(zrkey_delete),
                          int32_t(zrkey_escape)})
            zrdisplay_keyevent(k, 0);
        // The drag can leave the display while the button is down: (319, 5) moves to (332, -6).
        event(p[0] + 13, p[1] - 11, zrmouse_move);
        event(p[0] + 13, p[1] - 11, zrmouse_leftup);
        require(zrnode_checktree(zrnode_root), "tree broken by an event");
    }
    require(zrnodepool_check(), "pool broken");
    require(zrnode_loadlist == nullptr, "list left behind");

    if (zrdisplay_instance && zrdisplay_instance->parent == zrnode_root) {
        zrnode_deletechildren(zrdisplay_instance);
        for (zrnode* c = zrnode_root->first; c;) {
            // Read before the deletion, which gives c's block back to the pool.
            zrnode* next = c->next;
            if (c != zrdisplay_instance && c != zrnode_messages)
                zrnode_delete(c);
            c = next;
        }
        // The queue itself is part of the baseline, so only its contents go.
        if (zrnode_messages)
            zrnode_deletechildren(zrnode_messages);
        require(zrnodepool_inuse() == baseline, "pool holds blocks that are no node");
        require(!zrdisplay_focus && !zrdisplay_hover && !zrdisplay_modal, "pointer left");
    }
    return 0;
}
