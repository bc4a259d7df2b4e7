// Test classes and helpers shared by the object-tree tests.
#pragma once

#include "engine/system/zrsystem.h"
#include "gui/node/zrnode.h"
#include "gui/node/zrnodepool.h"

#include <cstring>
#include <string>

// An object with a field of every value kind.
struct tobject : zrnode {
    // The initial values are part of the tests: Function starts at zrnode_nofunction and reads
    // back as "<return>", while OnPress starts null and yields no text.
    int32_t Number = 0;
    float Ratio = 0;
    char Text[16] = "";
    zrnode* Link = nullptr;
    zrnodefunction Function = zrnode_nofunction;
    zreventfunction OnPress = nullptr;
    zrcolor Color = {0, 0, 0, 0};
    zrtexturevalue Texture = {};

    zrtype* property(const char* name, char* text, int32_t capacity, int32_t set) override
    {
        if (!strcmp(name, "Number")) return zrprop_int(&Number, text, capacity, set);
        if (!strcmp(name, "Ratio")) return zrprop_float(&Ratio, text, capacity, set);
        if (!strcmp(name, "Text")) return zrprop_string(Text, sizeof Text, text, capacity, set);
        if (!strcmp(name, "Link")) return zrprop_node(&Link, text, capacity, set);
        if (!strcmp(name, "Function")) return zrprop_function(&Function, text, capacity, set);
        if (!strcmp(name, "OnPress")) return zrprop_event(&OnPress, text, capacity, set);
        if (!strcmp(name, "Color")) return zrprop_color(&Color, text, capacity, set);
        if (!strcmp(name, "Texture")) return zrprop_texture(&Texture, text, capacity, set);
        // Name and Parent arrive here, as does an unknown name, for which the tests expect null.
        return zrnode_property(this, name, text, capacity, set);
    }
    void propertynames(char* list, int32_t capacity) override
    {
        // The base call comes first because it starts the list that zrnode_appendnames then
        // extends. In the literal, the compiler's own closing zero follows "Texture\0" and so
        // forms the empty name that ends the list.
        zrnode_propertynames(list, capacity);
        zrnode_appendnames(list, capacity,
                           "Number\0Ratio\0Text\0Link\0Function\0OnPress\0Color\0Texture\0");
    }
};

// Stands in for a widget class: only widgets may be placed under it.
struct twidget : tobject {
    twidget() { flags |= zrnode_widget; }
};

inline zrtype tobject_class, twidget_class;
inline tobject tobject_prototype;
inline twidget twidget_prototype;

// A fresh tree with the two test classes registered.
inline void tinit()
{
    // The tree must start before the classes are registered, because starting it drops earlier
    // registrations.
    zrnode_inittree();
    zrtype_construct(&tobject_class, "tobject", &tobject_prototype);
    zrtype_construct(&twidget_class, "twidget", &twidget_prototype);
    zrtype_register(&zrtype_class, &tobject_class);
    zrtype_register(&zrtype_class, &twidget_class);
}

inline zrnode* tmake(const char* cls, const char* name, zrnode* parent)
{
    // The name is copied unchecked, so it must fit Name, which holds 255 characters and a zero.
    // With a null parent the node stays unlinked and the caller has to place it.
    zrnode* n = zrtype_createbyname(&zrtype_class, cls);
    if (!n) return nullptr;
    strcpy(n->Name, name);
    if (parent) zrnode_append(parent, n);
    return n;
}

// The subtree below node: "Name[child child[grandchild]]".
inline std::string tdump(const zrnode* node)
{
    // Follows first and next alone, so wrong parent or last links do not show here, and a cycle
    // would not end.
    std::string s = node->Name;
    if (node->first) {
        s += "[";
        for (const zrnode* c = node->first; c; c = c->next) {
            if (c != node->first) s += " ";
            s += tdump(c);
        }
        s += "]";
    }
    return s;
}

inline std::string tget(zrnode* node, const char* name)
{
    // The filler reveals a property that reports success without writing text.
    char text[zrnode_textsize] = "(unchanged)";
    if (!node->property(name, text, sizeof text, 0)) return "(null)";
    return text;
}

inline bool tset(zrnode* node, const char* name, const char* value)
{
    // property takes a writable buffer, hence the copy; the size passed includes the closing zero.
    std::string copy = value;
    return node->property(name, copy.data(), int32_t(copy.size() + 1), 1) != nullptr;
}

// The log lines written since mark.
inline std::string tlogsince(int32_t mark)
{
    std::string s;
    // Log lines are separated by zeros, which become line breaks here.
    for (int32_t i = mark; i < zrsystem_logtextlength; i++)
        s += zrlogtext[i] ? zrlogtext[i] : '\n';
    return s;
}
