/*
 * Keeps a tree of named nodes, each made by copying the prototype of a class found by name or
 * record. Text drives much of the rest: property calls pass through the zrprop converters, and
 * references to nodes, functions and events are looked up by name in the tree or in two
 * registries. Nodes and registry entries share one pool, and a deleted node passes through
 * zrnode_release, which clears the global pointers to it before its block goes back.
 * zrnode_inittree has to run first, as it resets the pool, classes and registries and builds the
 * root and message queue.
 */
#include "gui/node/zrnode.h"

#include "engine/system/zrsystem.h"
#include "gui/node/zrnodepool.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

// The class list is a circle through this head: the last record points back here, and a null next
// means nothing is registered.
zrtype zrtype_class;
zrtype zrnode_class;
zrtype zrmessage_class;
// Only the addresses of these records matter, as answers of property calls; zrtype_init sets
// nothing in them but the link.
zrtype zrtype_int, zrtype_float, zrtype_string, zrtype_node, zrtype_function, zrtype_event,
    zrtype_color, zrtype_texture;

// These pointers do not keep a node alive: zrnode_release sets them to null when their node goes.
zrnode* zrnode_root;
zrnode* zrnode_messages;
zrnode* zrnode_loadparent;
void (*zrnode_deletehook)(zrnode* node);

// Defined by the loader: its temporary list, and the forgetting of a deleted node.
extern zrnode* zrnode_loadlist;
void zrnode_forgetpending(zrnode* node);

namespace {

// Registry records live in the node pool; both lists are newest first.
struct zrfunctionentry {
    zrfunctionentry* next;
    zrnodefunction function;
    char name[zrnode_namesize];
};

struct zreventhandler {
    zreventhandler* next;
    char name[zrnode_namesize];
    zreventfunction handler;
};

// The entries are pool blocks, so both heads must be cleared whenever the pool is started again.
zrfunctionentry* zrnode_functions;
zreventhandler* zrnode_events;

// Sources for the copies made by zrtype_instantiate. They are static objects outside the pool, and
// their type stays null.
zrnode zrnode_prototype;
zrmessage zrmessage_prototype;

// Copies at most size - 1 bytes and always ends the copy; returns 1 when src was cut.
int32_t zrnode_copytext(char* dst, int32_t size, const char* src)
{
    // Without room for even the NUL nothing is written, and the text counts as cut.
    if (size <= 0)
        return 1;
    // Looks at no more than size bytes. With size 4, "abc" gives 3 and fits; "abcd" gives 4, is
    // cut, and "abc" is stored.
    size_t n = strnlen(src, size_t(size));
    int32_t cut = n >= size_t(size);
    if (cut)
        n = size_t(size) - 1;
    // memmove, unlike memcpy, allows source and destination to overlap.
    memmove(dst, src, n);
    dst[n] = 0;
    return cut;
}

bool zrnode_isname(const zrnode* node, const char* name)
{
    // A stored Name has at most 255 characters, so a longer text never matches the cut form of
    // itself.
    return strncmp(node->Name, name, zrnode_namesize) == 0;
}

// Clears the link of every record in the circle, since zrtype_register takes a non-null link to
// mean registered. Each link is read before it is cleared.
void zrtype_unlinkall(zrtype* head)
{
    zrtype* r = head->next;
    while (r && r != head) {
        zrtype* n = r->next;
        r->next = nullptr;
        r = n;
    }
    head->next = nullptr;
}

// Releases one node that has no children and no links left.
void zrnode_release(zrnode* node)
{
    // The hook and the loader are told while the node is still intact, before its destructor runs
    // and its block can be reused.
    if (zrnode_deletehook)
        zrnode_deletehook(node);
    zrnode_forgetpending(node);
    if (node == zrnode_loadparent)
        zrnode_loadparent = nullptr;
    if (node == zrnode_root)
        zrnode_root = nullptr;
    if (node == zrnode_messages)
        zrnode_messages = nullptr;
    // A node that did not come from the pool (a prototype, a field of another object) is only
    // unlinked.
    if (!zrnodepool_contains(node) || (node->flags & zrnode_embedded))
        return;
    // The node was built by placement new in a raw pool block, so the destructor is called by hand
    // and delete must not be used.
    node->~zrnode();
    zrnodepool_free(node);
}

// Each node visited costs one unit of budget, so a cycle in the links cannot keep the walk going
// for ever.
bool zrnode_checkbelow(const zrnode* n, int64_t& budget)
{
    // Starts as null, so the first child must have no previous sibling; after that each child must
    // point back to the one before.
    const zrnode* previous = nullptr;
    for (const zrnode* c = n->first; c; c = c->next) {
        if (--budget < 0 || c->parent != n || c->previous != previous)
            return false;
        if (!zrnode_checkbelow(c, budget))
            return false;
        previous = c;
    }
    // Also covers the empty list, where last must be null as well.
    return n->last == previous;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Classes

zrnode::zrnode()
{
    zrnode_construct(this);
}

// Resets the data fields only; it must not be used on a linked node, whose neighbours would keep
// pointing to it.
void zrnode_construct(zrnode* node)
{
    node->type = nullptr;
    memset(node->Name, 0, sizeof node->Name);
    strcpy(node->Name, "<name>");
    node->parent = node->first = node->previous = node->next = node->last = nullptr;
    node->flags = 0;
}

// The base behaviour sits in a free function, so it can also be reached without virtual dispatch.
zrtype* zrnode::property(const char* name, char* text, int32_t capacity, int32_t set)
{
    return zrnode_property(this, name, text, capacity, set);
}

void zrnode::propertynames(char* list, int32_t capacity)
{
    zrnode_propertynames(list, capacity);
}

void zrnode::update() {}

int32_t zrnode::message(zrnode* target, int32_t code, void* argument)
{
    return zrnode_message(this, target, code, argument);
}

void zrtype_construct(zrtype* record, const char* name, int32_t size, zrnode* prototype,
                      zrnodecopy copy)
{
    record->prototype = prototype;
    record->size = size;
    // Marks the record as unregistered. Doing this to a record still in the list would cut the
    // circle, so the list is unlinked first.
    record->next = nullptr;
    memset(record->name, 0, sizeof record->name);
    zrnode_copytext(record->name, sizeof record->name, name);
    record->copy = copy;
}

void zrtype_init(zrtype* record)
{
    record->next = nullptr;
}

int32_t zrtype_register(zrtype* head, zrtype* record)
{
    // A record linked twice would break the circle and make every lookup of an unknown name
    // loop for ever.
    if (!head || !record || record == head || record->next) {
        zrsystem_log("zrnode:  class %s is registered already\n", record ? record->name : "?");
        return 0;
    }
    // The first record points back to the head, later ones to the previous newest. After zrnode
    // and then zrmessage the circle is head, zrmessage, zrnode, head.
    record->next = head->next ? head->next : head;
    head->next = record;
    return 1;
}

zrtype* zrtype_find(zrtype* head, const char* name)
{
    if (!head || !name || !head->next)
        return nullptr;
    for (zrtype* r = head->next; r && r != head; r = r->next)
        if (strncmp(r->name, name, zrnode_namesize) == 0)
            return r;
    // The head's own name is not a class of nodes: its instances would be class records.
    return nullptr;
}

// An unknown name gives a null record, which zrtype_instantiate answers with null.
zrnode* zrtype_createbyname(zrtype* head, const char* name)
{
    return zrtype_instantiate(zrtype_find(head, name));
}

zrnode* zrtype_instantiate(zrtype* record)
{
    // Refuses records that cannot make a node, among them the list head, which has neither
    // prototype nor copy function.
    if (!record || !record->prototype || !record->copy || record->size < int32_t(sizeof(zrnode)))
        return nullptr;
    void* block = zrnodepool_alloc(uint32_t(record->size));
    if (!block)
        return nullptr;
    zrnode* node = record->copy(record->prototype, block);
    // The copy takes over the prototype's fields, including its null type. The record is filled in
    // and the links are cleared so that the node starts outside any tree; Name and flags stay as
    // copied.
    node->type = record;
    node->parent = node->first = node->previous = node->next = node->last = nullptr;
    return node;
}

// ---------------------------------------------------------------------------------------------
// Tree

zrnode* zrnode_find(zrnode* node, const char* name)
{
    if (!node || !name)
        return nullptr;
    // Depth first, a node before its descendants, without recursion.
    zrnode* n = node;
    for (;;) {
        // The loader's list is passed over by name only; the nodes below it are still searched.
        if (n != zrnode_loadlist && zrnode_isname(n, name))
            return n;
        if (n->first) {
            n = n->first;
            continue;
        }
        // Climbs until an ancestor has a next sibling, stopping at the starting node so that the
        // search never leaves its subtree.
        while (n != node && !n->next)
            n = n->parent;
        if (n == node)
            return nullptr;
        n = n->next;
    }
}

// A node is not its own descendant, which is why zrnode_cannotmove tests for equality separately.
int32_t zrnode_isdescendant(const zrnode* node, const zrnode* ancestor)
{
    if (!node || !ancestor)
        return 0;
    for (const zrnode* p = node->parent; p; p = p->parent)
        if (p == ancestor)
            return 1;
    return 0;
}

void zrnode_unlink(zrnode* node)
{
    // A node without a parent is taken as unlinked already, so repeated calls do no harm. The
    // node's own children stay with it.
    if (!node || !node->parent)
        return;
    zrnode* parent = node->parent;
    // On each side either the neighbour or, at the end of the list, the parent's end pointer takes
    // over the link.
    if (node->next)
        node->next->previous = node->previous;
    else
        parent->last = node->previous;
    if (node->previous)
        node->previous->next = node->next;
    else
        parent->first = node->next;
    node->parent = node->previous = node->next = nullptr;
}

// Makes no check for cycles or kinds of node; zrnode_move does that before calling here.
void zrnode_insertfirst(zrnode* parent, zrnode* node)
{
    if (!parent || !node)
        return;
    // Must come before parent->first is read: if node is already the first child, it would
    // otherwise be linked to itself.
    zrnode_unlink(node);
    node->parent = parent;
    node->previous = nullptr;
    node->next = parent->first;
    if (parent->first)
        parent->first->previous = node;
    else
        parent->last = node;
    parent->first = node;
}

void zrnode_append(zrnode* parent, zrnode* node)
{
    if (!parent || !node)
        return;
    // Unlinking first also handles a node that is already a child here; it moves to the end and is
    // not listed twice.
    zrnode_unlink(node);
    node->parent = parent;
    node->next = nullptr;
    node->previous = parent->last;
    if (parent->last)
        parent->last->next = node;
    else
        parent->first = node;
    parent->last = node;
}

const char* zrnode_cannotmove(const zrnode* node, const zrnode* parent)
{
    if (!node)
        return "no node";
    if (!parent)
        return "no parent";
    if (parent == node || zrnode_isdescendant(parent, node))
        return "it would be its own ancestor";
    if (node == zrnode_root)
        return "it is the root";
    if (node->flags & zrnode_embedded)
        return "it is part of another object";
    // The rule runs one way: a widget may sit under a plain node.
    if ((parent->flags & zrnode_widget) && !(node->flags & zrnode_widget))
        return "it is no widget";
    if (parent == zrnode_messages && node->type != &zrmessage_class)
        return "it is no message";
    return nullptr;
}

int32_t zrnode_move(zrnode* node, zrnode* parent, int32_t first)
{
    // Returns without a log line, because the message below needs the node's Name.
    if (!node)
        return 0;
    if (const char* why = zrnode_cannotmove(node, parent)) {
        zrsystem_log("zrnode:  %.64s cannot move under %.64s: %s\n", node->Name,
                     parent ? parent->Name : "<null>", why);
        return 0;
    }
    if (first)
        zrnode_insertfirst(parent, node);
    else
        zrnode_append(parent, node);
    return 1;
}

void zrnode_deletechildren(zrnode* node)
{
    if (!node)
        return;
    // Post-order, deepest first, without recursion: each pass releases the leaf reached by
    // following first children.
    while (node->first) {
        // Starts again from the top on every pass, so no pointer is held across a release and the
        // delete hook. With children A and B, where A holds C, the order is C, A, B.
        zrnode* n = node->first;
        while (n->first)
            n = n->first;
        // Unlinking has to precede the release: it takes the leaf out of the parent's list, which
        // lets the loop end, and afterwards the block may be gone.
        zrnode_unlink(n);
        zrnode_release(n);
    }
}

void zrnode_delete(zrnode* node)
{
    if (!node)
        return;
    // zrnode_release expects a node without children, so these go first; an outside pointer to any
    // node below is then stale too.
    zrnode_deletechildren(node);
    zrnode_unlink(node);
    zrnode_release(node);
}

int32_t zrnode_checktree(const zrnode* root)
{
    // No tree counts as a whole one. For a given root only the links below it are checked, not its
    // own parent or siblings.
    if (!root)
        return 1;
    int64_t budget = int64_t(zrnodepool_size);
    return zrnode_checkbelow(root, budget) ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------
// Properties

namespace {

zrtype* zrnode_parentproperty(zrnode* node, char* text, int32_t capacity, int32_t set)
{
    // Reading goes through zrprop_node, but writing never does: storing the field directly would
    // leave both child lists out of step with it.
    if (!set)
        return zrprop_node(&node->parent, text, capacity, 0);
    zrnode* wanted;
    if (!zrnode_resolve(text, &wanted))
        return nullptr;
    // An object of the file being loaded joins its parent when the whole file is read.
    int32_t deferred = zrnode_deferparent(node, wanted);
    // Any non-zero answer means the loader is in charge of this node, so the tree is left alone
    // here even when recording failed.
    if (deferred)
        return deferred > 0 ? &zrtype_node : nullptr;
    // Without this the node would be moved to the end of its own parent's list, changing the order
    // of siblings.
    if (wanted == node->parent)
        return &zrtype_node;
    // A node in the tree moves at once, so its old parent's child list stays true.
    if (!wanted) {
        zrsystem_log("zrnode:  %.64s cannot leave the tree\n", node->Name);
        return nullptr;
    }
    return zrnode_move(node, wanted, 0) ? &zrtype_node : nullptr;
}

void zrnode_puttext(char* text, int32_t capacity, const char* value)
{
    if (text && capacity > 0)
        zrnode_copytext(text, capacity, value);
}

} // namespace

zrtype* zrnode_property(zrnode* node, const char* name, char* text, int32_t capacity,
                        int32_t set)
{
    // text is required for reading too, so the converters below need not test it.
    if (!node || !name || !text)
        return nullptr;
    if (strcmp(name, "Name") == 0)
        return zrprop_string(node->Name, sizeof node->Name, text, capacity, set);
    // Property names are matched exactly, including case.
    if (strcmp(name, "Parent") == 0)
        return zrnode_parentproperty(node, text, capacity, set);
    return nullptr;
}

zrtype* zrprop_int(int32_t* field, char* text, int32_t capacity, int32_t set)
{
    if (set) {
        // As atoi, but a number beyond the 32-bit range is held at its end.
        long long v = strtoll(text, nullptr, 10);
        // strtoll already stops at the 64-bit limits, so longer digit strings end up here as well:
        // "3000000000" is stored as 2147483647. Text without a number gives 0.
        if (v > INT32_MAX)
            v = INT32_MAX;
        if (v < INT32_MIN)
            v = INT32_MIN;
        *field = int32_t(v);
    } else if (capacity > 0) {
        snprintf(text, size_t(capacity), "%d", *field);
    }
    return &zrtype_int;
}

zrtype* zrprop_float(float* field, char* text, int32_t capacity, int32_t set)
{
    if (set) {
        // "1e39" is finite as a double but beyond a float, so infinity is stored; "1e400" is
        // already infinite here and is simply converted.
        double v = strtod(text, nullptr);
        // Out of the float range the conversion is undefined: store the infinity it means.
        if (std::isfinite(v) && std::fabs(v) > double(FLT_MAX))
            *field = v > 0 ? INFINITY : -INFINITY;
        else
            *field = float(v);
    } else if (capacity > 0) {
        // Six significant digits are written, so 0.1234567 reads back as 0.123457.
        snprintf(text, size_t(capacity), "%g", double(*field));
    }
    return &zrtype_float;
}

zrtype* zrprop_string(char* field, int32_t fieldsize, char* text, int32_t capacity, int32_t set)
{
    if (fieldsize <= 0)
        return nullptr;
    if (set) {
        if (zrnode_copytext(field, fieldsize, text))
            zrsystem_log("zrnode:  text cut to %d characters: %.32s...\n", fieldsize - 1, text);
    } else if (capacity > 0) {
        // The field may be full to its last byte; never read beyond it.
        size_t n = strnlen(field, size_t(fieldsize));
        // With capacity 4 a field holding "abcdef" gives "abc". Unlike a cut on setting, this one
        // is not logged.
        if (n >= size_t(capacity))
            n = size_t(capacity) - 1;
        memmove(text, field, n);
        text[n] = 0;
    }
    return &zrtype_string;
}

int32_t zrnode_resolve(const char* text, zrnode** result)
{
    *result = nullptr;
    if (!text)
        return 0;
    // These two texts are reserved, so a node named "0" cannot be reached by reference.
    if (strcmp(text, "<null>") == 0 || strcmp(text, "0") == 0)
        return 1;
    // The load parent goes first so that a name near the loaded objects wins over the same name
    // elsewhere. With no load parent the search gives null and the root is tried.
    zrnode* n = zrnode_find(zrnode_loadparent, text);
    if (!n)
        n = zrnode_find(zrnode_root, text);
    *result = n;
    return n != nullptr;
}

zrtype* zrprop_node(zrnode** field, char* text, int32_t capacity, int32_t set)
{
    if (set) {
        // A name that exists nowhere is refused rather than taken as the load parent: a
        // misspelt window or popup would otherwise point at the display itself.
        zrnode* n;
        // A refusal returns before the field is written, so the old reference stays.
        if (!zrnode_resolve(text, &n))
            return nullptr;
        *field = n;
    } else {
        // Only the Name is written. Where several nodes share it, setting this text again picks
        // the first one the search meets.
        zrnode_puttext(text, capacity, *field ? (*field)->Name : "<null>");
    }
    return &zrtype_node;
}

zrtype* zrprop_function(zrnodefunction* field, char* text, int32_t capacity, int32_t set)
{
    if (set) {
        // An unknown name is not refused, unlike for events: the field gets zrnode_nofunction, so
        // setting never leaves it null.
        zrnodefunction f = zrnode_findfunction(text);
        *field = f ? f : zrnode_nofunction;
    } else {
        // Stands for a function that has no entry. One registered under several names is written
        // with the newest, as the list starts there.
        const char* name = "<return>";
        for (zrfunctionentry* e = zrnode_functions; e; e = e->next)
            if (e->function == *field) {
                name = e->name;
                break;
            }
        zrnode_puttext(text, capacity, name);
    }
    return &zrtype_function;
}

zrtype* zrprop_event(zreventfunction* field, char* text, int32_t capacity, int32_t set)
{
    // With no events registered, reading is refused as well as setting.
    if (!zrnode_events)
        return nullptr;
    if (set) {
        zreventfunction h = zrnode_findevent(text);
        if (!h)
            return nullptr;
        *field = h;
        return &zrtype_event;
    }
    // A handler without an entry, null included, gives null and leaves text as it was.
    for (zreventhandler* e = zrnode_events; e; e = e->next)
        if (e->handler == *field) {
            zrnode_puttext(text, capacity, e->name);
            return &zrtype_event;
        }
    return nullptr;
}

zrtype* zrprop_color(zrcolor* field, char* text, int32_t capacity, int32_t set)
{
    if (set) {
        float c[4];
        // "( 1, 0.5, x" gives n = 2, so r and g change while b and a keep their values. Empty text
        // gives a negative n, and nothing is stored.
        int n = sscanf(text, "( %f, %f, %f, %f )", &c[0], &c[1], &c[2], &c[3]);
        // The components up to the first mismatch are stored.
        float* dst[4] = {&field->r, &field->g, &field->b, &field->a};
        for (int i = 0; i < n && i < 4; i++)
            *dst[i] = c[i];
    } else if (capacity > 0) {
        snprintf(text, size_t(capacity), "( %g, %g, %g, %g )", double(field->r),
                 double(field->g), double(field->b), double(field->a));
    }
    return &zrtype_color;
}

zrtype* zrprop_texture(zrtexturevalue* field, char* text, int32_t capacity, int32_t set)
{
    if (set) {
        // The first two blank-separated words: the path, and "<flat>" for nearest filtering.
        // A word longer than its field is cut; its rest does not become the next word.
        char words[2][256] = {{0}, {0}};
        const char* p = text;
        // "wall.tga <flat>" fills both words. With a single word the second stays empty, so
        // setting a path alone turns nearest filtering off.
        for (int w = 0; w < 2; w++) {
            while (*p && strchr(" \t\r\n\v\f", *p))
                p++;
            size_t n = 0;
            while (*p && !strchr(" \t\r\n\v\f", *p)) {
                if (n < sizeof words[w] - 1)
                    words[w][n++] = *p;
                p++;
            }
        }
        // The word buffer was zeroed and keeps its last byte, so the copied path always ends in a
        // NUL.
        memcpy(field->path, words[0], sizeof field->path);
        field->flat = strcmp(words[1], "<flat>") == 0;
    } else {
        zrnode_puttext(text, capacity, field->path);
    }
    return &zrtype_texture;
}

// Two NULs mark an empty list, since zrnode_appendnames looks at the first two bytes to tell
// whether names are present.
void zrnode_emptynames(char* list, int32_t capacity)
{
    if (!list || capacity <= 0)
        return;
    list[0] = 0;
    if (capacity > 1)
        list[1] = 0;
}

void zrnode_appendnames(char* list, int32_t capacity, const char* names)
{
    if (!list || !names || capacity < 2)
        return;
    // Where the next name goes: the start of an empty list, else the second NUL of its first
    // double NUL. A list without an end within capacity starts afresh.
    int32_t pos = 0;
    if (list[0] || list[1]) {
        pos = -1;
        // After "Name" and "Parent" the double NUL is at 11 and 12, so the next name starts at 12,
        // over the byte that ended the list.
        for (int32_t i = 0; i + 1 < capacity; i++)
            if (list[i] == 0 && list[i + 1] == 0) {
                pos = i + 1;
                break;
            }
        if (pos < 0)
            pos = 0;
    }
    for (const char* name = names; *name; name += strlen(name) + 1) {
        int32_t len = int32_t(strlen(name));
        // The 2 covers the name's own NUL and the one that ends the list. With capacity 12, "Name"
        // needs 6 and fits; "Parent" from position 5 needs 13 and stops the loop, so later,
        // shorter names are left out too.
        if (pos + len + 2 > capacity)
            break;
        memcpy(list + pos, name, size_t(len) + 1);
        pos += len + 1;
    }
    list[pos] = 0;
    // Nothing was added to an empty list, so the second NUL has to be written here.
    if (pos == 0)
        list[1] = 0;
}

void zrnode_propertynames(char* list, int32_t capacity)
{
    zrnode_emptynames(list, capacity);
    zrnode_appendnames(list, capacity, "Name\0Parent\0");
}

// ---------------------------------------------------------------------------------------------
// Registries

int32_t zrnode_nofunction(void*)
{
    return 0;
}

int32_t zrnode_registerfunction(const char* name, zrnodefunction function)
{
    // Entries have no removal of their own; they hold their blocks until the pool is started
    // again.
    auto* e = static_cast<zrfunctionentry*>(zrnodepool_alloc(sizeof(zrfunctionentry)));
    if (!e) {
        zrsystem_log("zrnode:  node pool full, function %.64s not registered\n", name);
        return 0;
    }
    zrnode_copytext(e->name, sizeof e->name, name ? name : "");
    e->function = function;
    // The new entry goes in front without a search for duplicates, so it hides an older one of the
    // same name.
    e->next = zrnode_functions;
    zrnode_functions = e;
    return 1;
}

int32_t zrnode_registerevent(const char* name, zreventfunction handler)
{
    auto* e = static_cast<zreventhandler*>(zrnodepool_alloc(sizeof(zreventhandler)));
    if (!e) {
        zrsystem_log("zrnode:  node pool full, event %.64s not registered\n", name);
        return 0;
    }
    zrnode_copytext(e->name, sizeof e->name, name ? name : "");
    e->handler = handler;
    e->next = zrnode_events;
    zrnode_events = e;
    return 1;
}

zrnodefunction zrnode_findfunction(const char* name)
{
    if (name)
        for (zrfunctionentry* e = zrnode_functions; e; e = e->next)
            if (strncmp(e->name, name, zrnode_namesize) == 0)
                return e->function;
    return nullptr;
}

zreventfunction zrnode_findevent(const char* name)
{
    if (name)
        for (zreventhandler* e = zrnode_events; e; e = e->next)
            if (strncmp(e->name, name, zrnode_namesize) == 0)
                return e->handler;
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Messages

int32_t zrnode_message(zrnode* node, zrnode* target, int32_t code, void* argument)
{
    // The message travels down the tree until it meets its target, which handles it without
    // passing it on to its children.
    if (target == node) {
        // Code 1 moves the node under the node named by the argument text.
        if (code == 1 && argument) {
            // The argument is a node's name here, whereas zrmessage_process takes the argument of
            // code 1 as a node pointer.
            zrnode* to = zrnode_find(zrnode_root, static_cast<const char*>(argument));
            if (to)
                zrnode_move(node, to, 1);
        }
        return 0;
    }
    for (zrnode* c = node->first; c;) {
        // Read before the call, because a child that is the target may move elsewhere and get new
        // siblings.
        zrnode* next = c->next;
        c->message(target, code, argument);
        c = next;
    }
    return 0;
}

namespace {

// Delivers the nested messages of message one by one. Each delivery releases its message, so
// the walk starts at the first child again rather than trusting a sibling read before.
void zrmessage_delivernested(zrnode* message)
{
    for (;;) {
        // Children that are no messages are stepped over and stay where they are.
        zrnode* c = message->first;
        while (c && c->type != &zrmessage_class)
            c = c->next;
        if (!c)
            return;
        zrmessage_deliver(static_cast<zrmessage*>(c), 0);
    }
}

} // namespace

void zrmessage_process(zrnode* queue)
{
    if (!queue)
        return;
    // Takes the first entry each time, so messages queued during a delivery are handled in the
    // same call.
    while (zrnode* m = queue->first) {
        if (m->type == &zrmessage_class) {
            zrmessage* message = static_cast<zrmessage*>(m);
            // A move is carried out directly on the node pointers and does not travel through the
            // tree; the target becomes the first child.
            if (message->code == 1) {
                if (message->target && message->argument)
                    zrnode_move(message->target, static_cast<zrnode*>(message->argument), 1);
            } else {
                // Starts at the root, since nodes below are reached only by being passed the
                // message from above.
                if (zrnode_root)
                    zrnode_root->message(message->target, message->code, message->argument);
                zrmessage_delivernested(message);
            }
        } else {
            zrsystem_log("zrnode:  %.64s in the message queue is no message; removed\n", m->Name);
        }
        // Whatever is left below the message (the nested messages of a move) goes with it.
        zrnode_delete(m);
    }
}

void zrmessage_deliver(zrmessage* message, int32_t keep)
{
    if (!message)
        return;
    if (zrnode_root)
        zrnode_root->message(message->target, message->code, message->argument);
    zrmessage_delivernested(message);
    // With keep set, the message itself stays linked and can be delivered again, but its nested
    // messages are gone either way.
    if (!keep)
        zrnode_delete(message);
}

// ---------------------------------------------------------------------------------------------
// Start-up

void zrnode_initclasses()
{
    // Must come before the head is constructed: that clears the head's link, and records still
    // linked from an earlier start could then no longer be reached and would be refused on
    // registration.
    zrtype_unlinkall(&zrtype_class);
    zrtype_construct(&zrtype_class, "zrtype", int32_t(sizeof(zrtype)), nullptr, nullptr);
    zrtype_construct(&zrnode_class, "zrnode", &zrnode_prototype);
    zrtype_construct(&zrmessage_class, "zrmessage", &zrmessage_prototype);
    for (zrtype* t : {&zrtype_int, &zrtype_float, &zrtype_string, &zrtype_node, &zrtype_function,
                      &zrtype_event, &zrtype_color, &zrtype_texture})
        zrtype_init(t);
    zrnode_events = nullptr;
}

int32_t zrnode_inittree()
{
    // The old class list is taken apart first, then the pool is restarted and the registry heads
    // cleared, all before the first allocation. Old nodes are not released one by one, so the
    // delete hook does not run for them.
    zrnode_initclasses();
    zrnodepool_init();
    zrnode_functions = nullptr;
    zrnode_events = nullptr;
    zrnode_root = zrnode_messages = zrnode_loadparent = nullptr;
    zrtype_register(&zrtype_class, &zrnode_class);
    zrtype_register(&zrtype_class, &zrmessage_class);
    // Registered before anything else, so a later function of the same name would hide it.
    zrnode_registerfunction("<return>", zrnode_nofunction);

    zrnode* root = zrtype_createbyname(&zrtype_class, "zrnode");
    zrnode* messages = zrtype_instantiate(&zrmessage_class);
    if (!root || !messages)
        return 0;   // cannot happen on a fresh pool
    strcpy(root->Name, "zrRoot");
    root->flags |= zrnode_expanded;
    strcpy(messages->Name, "zrMessages");
    zrnode_append(root, messages);
    // The globals are set only once both nodes exist and are linked, so a failed start leaves them
    // null.
    zrnode_root = root;
    zrnode_messages = messages;
    return 1;
}
