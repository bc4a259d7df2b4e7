// The object tree: named nodes of registered classes, created by class name from a prototype,
// whose properties are read and written as text; registries that bind names to the
// application's functions and event handlers; the message queue; and the loader of definition
// files (".zrd", ".zrs") that builds objects from text.
#pragma once

#include <cstdint>
#include <new>

struct zrnode;
struct zrtype;

enum {
    zrnode_namesize = 256,     // bytes of a Name, NUL included
    zrnode_textsize = 1024,    // a buffer that holds the text of any property
};

// Node flags.
enum : uint32_t {
    zrnode_expanded = 1,   // a tree view shows the node's children
    zrnode_widget = 2,     // set by the widget base class: only widgets may sit under widgets
    zrnode_embedded = 4,   // a field of another object: never moved away, never given back to
                           // the pool on its own
};

using zrnodefunction = int32_t (*)(void* argument);
using zreventfunction = void (*)(const char* argument);
using zrnodecopy = zrnode* (*)(const zrnode* prototype, void* block);

// A class record. Instances are copies of the prototype made by copy into a pool block of
// size bytes.
struct zrtype {
    zrnode* prototype;
    int32_t size;
    zrtype* next;          // class-list link; null while the record is not registered
    char name[zrnode_namesize];
    zrnodecopy copy;
};

struct zrnode {
    zrtype* type;          // the object's class; null in prototypes
    char Name[zrnode_namesize];
    zrnode* parent;
    zrnode* first;
    zrnode* previous;
    zrnode* next;
    zrnode* last;
    uint32_t flags;

    zrnode();
    zrnode(const zrnode&) = default;
    zrnode& operator=(const zrnode&) = delete;
    virtual ~zrnode() = default;

    // Sets (set 1) a property from text, or writes it (set 0) into text, which holds capacity
    // bytes. Returns the value-type token, or null when the name is not a property of the class
    // or the value is refused; then neither the field nor the text changes.
    virtual zrtype* property(const char* name, char* text, int32_t capacity, int32_t set);
    // Appends the class's property names to a name list of capacity bytes.
    virtual void propertynames(char* list, int32_t capacity);
    virtual void update();
    virtual int32_t message(zrnode* target, int32_t code, void* argument);
};

struct zrmessage : zrnode {
    zrnode* target = nullptr;
    int32_t code = 0;
    void* argument = nullptr;
};

// Colour value: four 32-bit floats.
struct zrcolor {
    float r, g, b, a;
};

// Value of a texture property: the path and filter asked for ("path" or "path <flat>").
// The texture table, when it exists, loads the texture from it.
struct zrtexturevalue {
    char path[256];
    int32_t flat;   // 1: nearest filtering
};

// ---------------------------------------------------------------------------------------------
// Classes

extern zrtype zrtype_class;        // head of the class list, name "zrtype"
extern zrtype zrnode_class;        // "zrnode"
extern zrtype zrmessage_class;     // "zrmessage"
// Value-type tokens returned by property.
extern zrtype zrtype_int, zrtype_float, zrtype_string, zrtype_node, zrtype_function,
    zrtype_event, zrtype_color, zrtype_texture;

template <class T>
zrnode* zrtype_copyof(const zrnode* prototype, void* block)
{
    static_assert(alignof(T) <= 8, "node pool blocks are 8-byte aligned");
    return new (block) T(*static_cast<const T*>(prototype));
}

void zrtype_construct(zrtype* record, const char* name, int32_t size, zrnode* prototype,
                      zrnodecopy copy);
template <class T>
void zrtype_construct(zrtype* record, const char* name, T* prototype)
{
    zrtype_construct(record, name, int32_t(sizeof(T)), prototype, zrtype_copyof<T>);
}
void zrtype_init(zrtype* record);
// Links record into the class list right behind head; a record already linked is refused (0).
int32_t zrtype_register(zrtype* head, zrtype* record);
// The newest registered class of that exact name; null for none and for the list head itself.
zrtype* zrtype_find(zrtype* head, const char* name);
zrnode* zrtype_createbyname(zrtype* head, const char* name);
zrnode* zrtype_instantiate(zrtype* record);

// ---------------------------------------------------------------------------------------------
// Tree

extern zrnode* zrnode_root;        // "zrRoot"
extern zrnode* zrnode_messages;    // "zrMessages"
extern zrnode* zrnode_loadparent;  // where node references are resolved first
// Called for every node just before zrnode_delete releases it, so that nothing keeps a
// pointer to a freed node (the toolkit clears its focus, hover, modal and screen pointers).
extern void (*zrnode_deletehook)(zrnode* node);

void zrnode_construct(zrnode* node);
zrnode* zrnode_find(zrnode* node, const char* name);
int32_t zrnode_isdescendant(const zrnode* node, const zrnode* ancestor);
void zrnode_unlink(zrnode* node);
void zrnode_insertfirst(zrnode* parent, zrnode* node);
void zrnode_append(zrnode* parent, zrnode* node);
// The one checked re-link: unlinks node (if linked) and makes it parent's first (first 1) or
// last child. Refused with a log line and 0 when parent is null or node itself, lies inside
// node's subtree, node is the root or embedded in another object, node is no widget but
// parent is one, or parent is the message queue and node no message.
int32_t zrnode_move(zrnode* node, zrnode* parent, int32_t first);
// Why zrnode_move would refuse, or null when it would not.
const char* zrnode_cannotmove(const zrnode* node, const zrnode* parent);
void zrnode_deletechildren(zrnode* node);
void zrnode_delete(zrnode* node);
// 1 when parent, child and sibling links below root agree and hold no cycle.
int32_t zrnode_checktree(const zrnode* root);

// ---------------------------------------------------------------------------------------------
// Properties

zrtype* zrnode_property(zrnode* node, const char* name, char* text, int32_t capacity,
                        int32_t set);
zrtype* zrprop_int(int32_t* field, char* text, int32_t capacity, int32_t set);
zrtype* zrprop_float(float* field, char* text, int32_t capacity, int32_t set);
// fieldsize: bytes of the field, NUL included; a longer text is cut.
zrtype* zrprop_string(char* field, int32_t fieldsize, char* text, int32_t capacity, int32_t set);
zrtype* zrprop_node(zrnode** field, char* text, int32_t capacity, int32_t set);
zrtype* zrprop_function(zrnodefunction* field, char* text, int32_t capacity, int32_t set);
zrtype* zrprop_event(zreventfunction* field, char* text, int32_t capacity, int32_t set);
zrtype* zrprop_color(zrcolor* field, char* text, int32_t capacity, int32_t set);
zrtype* zrprop_texture(zrtexturevalue* field, char* text, int32_t capacity, int32_t set);
// Finds the node a reference names: "<null>" and "0" give null with 1; else the node of that
// name below zrnode_loadparent, else below zrnode_root, with 1; 0 when no node has the name.
int32_t zrnode_resolve(const char* text, zrnode** result);

// Name lists: NUL-ended names followed by an empty name.
void zrnode_propertynames(char* list, int32_t capacity);
void zrnode_emptynames(char* list, int32_t capacity);
// Appends names (a name list) to list; names that do not fit are left out whole.
void zrnode_appendnames(char* list, int32_t capacity, const char* names);

// ---------------------------------------------------------------------------------------------
// Registries

int32_t zrnode_nofunction(void* argument);
// Both return 1, or 0 when the node pool is full.
int32_t zrnode_registerfunction(const char* name, zrnodefunction function);
int32_t zrnode_registerevent(const char* name, zreventfunction handler);
// The newest entry of that name, or null.
zrnodefunction zrnode_findfunction(const char* name);
zreventfunction zrnode_findevent(const char* name);

// ---------------------------------------------------------------------------------------------
// Messages

int32_t zrnode_message(zrnode* node, zrnode* target, int32_t code, void* argument);
void zrmessage_process(zrnode* queue);
void zrmessage_deliver(zrmessage* message, int32_t keep);

// ---------------------------------------------------------------------------------------------
// Start-up

void zrnode_initclasses();
// Starts the pool, the class list, the registries and the tree (zrRoot with zrMessages).
// Calling it again starts everything afresh.
int32_t zrnode_inittree();

// ---------------------------------------------------------------------------------------------
// Definition files

// Loads a ".zrd" or ".zrs" file below target; returns target's first child, or null when the
// file is missing, unreadable, empty or too large for the node pool.
zrnode* zrnode_loadfile(const char* path, zrnode* target);
// Called by the Parent property: a node waiting in the current load's list gets its parent
// when the whole file is read. Returns 1 when recorded, 0 when node is not waiting, -1 when the
// node pool has no room for the record.
int32_t zrnode_deferparent(zrnode* node, zrnode* parent);
// The temporary list of the load that is running, or null; it is never found by name.
extern zrnode* zrnode_loadlist;
