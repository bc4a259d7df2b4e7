// Loads the input as a definition file, twice, below two targets: one that is a widget and one
// that is not. Afterwards the tree must be whole and the pool must hold only its nodes.
#include "engine/system/zrsystem.h"
#include "gui/node/zrnode.h"
#include "gui/node/zrnodepool.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Does no work: registering it under a name gives a Function property in the input something to
// resolve to; press does the same for OnPress.
int32_t fly(void*) { return 1; }
void press(const char*) {}

// Carries one field for each zrprop_ helper called below, so the input can reach all of those
// value parsers through a single type.
struct fuzzobject : zrnode {
    int32_t Number = 0;
    float Ratio = 0;
    char Text[64] = "";
    zrnode* Link = nullptr;
    zrnodefunction Function = zrnode_nofunction;
    zreventfunction OnPress = nullptr;
    zrcolor Color = {0, 0, 0, 0};
    zrtexturevalue Texture = {};

    // Names are compared exactly, case included, and the first match returns. A name not listed
    // here goes on to zrnode_property, so the properties of the base node stay reachable.
    zrtype* property(const char* name, char* text, int32_t capacity, int32_t set) override
    {
        if (!strcmp(name, "Number")) return zrprop_int(&Number, text, capacity, set);
        if (!strcmp(name, "Ratio")) return zrprop_float(&Ratio, text, capacity, set);
        // Two sizes are passed because there are two buffers: sizeof Text is the 64 bytes of the
        // field, capacity belongs to the caller's text.
        if (!strcmp(name, "Text")) return zrprop_string(Text, sizeof Text, text, capacity, set);
        if (!strcmp(name, "Link")) return zrprop_node(&Link, text, capacity, set);
        if (!strcmp(name, "Function")) return zrprop_function(&Function, text, capacity, set);
        if (!strcmp(name, "OnPress")) return zrprop_event(&OnPress, text, capacity, set);
        if (!strcmp(name, "Color")) return zrprop_color(&Color, text, capacity, set);
        if (!strcmp(name, "Texture")) return zrprop_texture(&Texture, text, capacity, set);
        return zrnode_property(this, name, text, capacity, set);
    }
};

// Differs from fuzzobject only in the flag, so the two load targets offer the same properties.
struct fuzzwidget : fuzzobject {
    fuzzwidget() { flags |= zrnode_widget; }
};

// Static storage keeps the prototypes alive across runs, as the types are constructed again from
// their addresses for each input.
fuzzobject object_prototype;
fuzzwidget widget_prototype;
zrtype object_class, widget_class;

// Prints which check failed before aborting, since several checks share this one exit.
void require(bool ok, const char* what)
{
    if (!ok) {
        fprintf(stderr, "zrdfile: %s\n", what);
        abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zrsystem_resetlog();
    zrnode_inittree();
    zrtype_construct(&object_class, "object", &object_prototype);
    zrtype_construct(&widget_class, "widget", &widget_prototype);
    zrtype_register(&zrtype_class, &object_class);
    zrtype_register(&zrtype_class, &widget_class);
    zrnode_registerfunction("Fly", fly);
    zrnode_registerevent("Press", press);

    zrnode* display = zrtype_createbyname(&zrtype_class, "widget");
    strcpy(display->Name, "Display");
    zrnode_append(zrnode_root, display);
    zrnode* plain = zrtype_createbyname(&zrtype_class, "object");
    strcpy(plain->Name, "Plain");
    zrnode_append(zrnode_root, plain);
    // Taken after both targets are appended, so their blocks are part of the count that the end of
    // the run must return to.
    int32_t baseline = zrnodepool_inuse();

    FILE* f = fopen("fuzz-zrdfile.zrd", "wb");
    if (!f)
        return 0;
    fwrite(data, 1, size, f);
    fclose(f);

    zrnode_loadfile("fuzz-zrdfile.zrd", display);
    require(zrnode_checktree(zrnode_root), "tree broken after the first load");
    zrnode_loadfile("fuzz-zrdfile.zrd", plain);
    require(zrnode_checktree(zrnode_root), "tree broken after the second load");
    require(zrnodepool_check(), "pool broken");
    require(zrnode_loadlist == nullptr, "list left behind");
    // Runs after both loads; handling messages may change the tree, hence the further check below.
    zrmessage_process(zrnode_messages);
    require(zrnode_checktree(zrnode_root), "tree broken after the messages");

    // Every node still in the tree is one of the pool's blocks; removing all of them must
    // bring the pool back to where it was before the loads.
    if (zrnode_root && display->parent == zrnode_root && plain->parent == zrnode_root) {
        // Only the children go: the targets themselves are counted in the baseline.
        zrnode_deletechildren(display);
        zrnode_deletechildren(plain);
        for (zrnode* c = zrnode_root->first; c;) {
            // Read before the delete, because c may no longer be used after it.
            zrnode* next = c->next;
            if (c != display && c != plain && c != zrnode_messages)
                zrnode_delete(c);
            c = next;
        }
        if (zrnode_messages)
            zrnode_deletechildren(zrnode_messages);
        // With a baseline of 4 and three loaded nodes, 7 blocks must fall back to 4; a result of 5
        // means one block was taken but never linked into the tree.
        require(zrnodepool_inuse() == baseline, "pool holds blocks that are no node");
    }
    return 0;
}
