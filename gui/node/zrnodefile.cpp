// Loader of definition files: class lines create objects, property lines set properties by
// name, below a target node.
#include "gui/node/zrnode.h"

#include "engine/system/zrsystem.h"
#include "gui/node/zrnodepool.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

zrnode* zrnode_loadlist;

namespace {

// A Parent written on an object of the file being loaded; applied when the file is attached.
struct zrpendingparent {
    zrpendingparent* next;
    zrnode* node;
    zrnode* parent;
};

zrpendingparent* zrnodefile_pending;

enum { zrnodefile_maxrefusals = 32 };   // logged per file; the rest are counted

struct zrnodeload {
    const char* path;
    zrnode* target;
    zrnode* list;
    int32_t refusals;
    bool stop;     // the node pool is full: no further line is applied
};

struct zrnodeline {
    char* tokens[3];
    int32_t count;
    int32_t number;
};

__attribute__((format(printf, 3, 4)))
void zrnodefile_refuse(zrnodeload& load, const zrnodeline& line, const char* format, ...)
{
    load.refusals++;
    if (load.refusals > zrnodefile_maxrefusals)
        return;
    char what[600];
    va_list args;
    va_start(args, format);
    vsnprintf(what, sizeof what, format, args);
    va_end(args);
    zrsystem_log("zrnode:  %.200s line %d: %s\n", load.path, line.number, what);
}

void zrnodefile_classline(zrnodeload& load, const zrnodeline& line, zrtype* record)
{
    if (line.count < 2) {
        zrnodefile_refuse(load, line, "%.64s without a name", record->name);
        return;
    }
    zrnode* object = zrtype_instantiate(record);
    if (!object) {
        zrsystem_log("zrnode:  %.200s line %d: node pool full, the rest of the file is ignored\n",
                     load.path, line.number);
        load.stop = true;
        return;
    }
    const char* name = line.tokens[1];
    // Every object of the file can always fall back to the target, so nothing created here
    // is ever removed again (other objects may already refer to it by then).
    if (const char* why = zrnode_cannotmove(object, load.target)) {
        zrnodefile_refuse(load, line, "%.64s %.64s refused below %.64s: %s", record->name, name,
                          load.target->Name, why);
        zrnode_delete(object);
        return;
    }
    size_t n = strlen(name);
    if (n >= sizeof object->Name) {
        zrnodefile_refuse(load, line, "name cut to 255 characters: %.64s...", name);
        n = sizeof object->Name - 1;
    }
    for (size_t i = 0; i < n; i++)
        object->Name[i] = name[i] == '_' ? ' ' : name[i];
    object->Name[n] = 0;
    zrnode_append(load.list, object);
}

void zrnodefile_propertyline(zrnodeload& load, const zrnodeline& line)
{
    char* first = line.tokens[0];
    if (line.count < 3) {
        zrnodefile_refuse(load, line, "\"%.64s\" is no class and the line has no value", first);
        return;
    }
    for (char* p = first; *p; p++)
        if (*p == '_')
            *p = ' ';
    char* dot = strchr(first, '.');
    if (!dot) {
        zrnodefile_refuse(load, line, "\"%.64s\" is no class and names no property", first);
        return;
    }
    *dot = 0;
    const char* property = dot + 1;
    char* value = line.tokens[2];

    zrnode_loadparent = load.target;
    zrnode* object = zrnode_find(load.target, first);
    if (!object) {
        zrnodefile_refuse(load, line, "no object \"%.64s\"", first);
        return;
    }
    int32_t size = int32_t(strlen(value)) + 1;
    if (!object->property(property, value, size, 1))
        zrnodefile_refuse(load, line, "%.64s.%.64s refused \"%.64s\"", first, property, value);
}

void zrnodefile_line(zrnodeload& load, const zrnodeline& line)
{
    if (load.stop)
        return;
    const char* first = line.tokens[0];
    if (strncmp(first, "//", 2) == 0)
        return;
    if (zrtype* record = zrtype_find(&zrtype_class, first)) {
        zrnodefile_classline(load, line, record);
        return;
    }
    if (strcmp(first, "zrtype") == 0) {
        zrnodefile_refuse(load, line, "class zrtype cannot be created");
        return;
    }
    zrnodefile_propertyline(load, line);
}

// Counts a line end at p (CR LF counts once).
int32_t zrnodefile_lineend(const char* p)
{
    return *p == '\n' || (*p == '\r' && p[1] != '\n');
}

// Cuts the text into tokens in place and applies each line as soon as the next one begins.
// A line is the tokens from one that follows a line end up to the next such token; quoted
// and parenthesised tokens run across line ends without ending the line.
void zrnodefile_run(zrnodeload& load, char* text)
{
    zrnodeline line{};
    bool haveline = false;
    bool linestart = true;
    bool intoken = false;
    int32_t number = 1;
    char* p = text;
    while (*p && !load.stop) {
        char c = *p;
        if (c == '\r' || c == '\n') {
            number += zrnodefile_lineend(p);
            *p++ = 0;
            linestart = true;
            intoken = false;
            continue;
        }
        if (c == ' ' || c == '\t') {
            *p++ = 0;
            intoken = false;
            continue;
        }
        if (intoken) {
            p++;
            continue;
        }
        if (linestart) {
            if (haveline)
                zrnodefile_line(load, line);
            line = zrnodeline{};
            line.number = number;
            haveline = true;
            linestart = false;
        }
        intoken = true;
        char* token = p;
        if (c == '"') {
            // Runs to the next quote; the quotes are not part of the token, and what follows
            // the closing quote up to the next separator is dropped.
            token = ++p;
            while (*p && *p != '"')
                number += zrnodefile_lineend(p++);
            if (*p == '"')
                *p++ = 0;
        } else if (c == '(') {
            // Runs to the first closing parenthesis, blanks included; no nesting.
            p++;
            while (*p && *p != ')')
                number += zrnodefile_lineend(p++);
            if (*p == ')')
                p++;
        } else {
            p++;
        }
        if (line.count < 3)
            line.tokens[line.count] = token;
        line.count++;
    }
    if (haveline && !load.stop)
        zrnodefile_line(load, line);
}

// Moves the new objects from the list to their parents, in file order.
void zrnodefile_attach(zrnodeload& load)
{
    zrnode* c = load.list->first;
    while (c) {
        zrnode* next = c->next;
        zrnode* wanted = load.target;
        for (zrpendingparent* r = zrnodefile_pending; r; r = r->next)
            if (r->node == c) {
                wanted = r->parent ? r->parent : load.target;
                break;
            }
        if (!zrnode_move(c, wanted, 0) &&
            (wanted == load.target || !zrnode_move(c, load.target, 0))) {
            zrsystem_log("zrnode:  %.200s: %.64s has no place in the tree and is removed\n",
                         load.path, c->Name);
            zrnode_delete(c);
        }
        c = next;
    }
}

} // namespace

int32_t zrnode_deferparent(zrnode* node, zrnode* parent)
{
    if (!zrnode_loadlist || !node || node->parent != zrnode_loadlist)
        return 0;
    for (zrpendingparent* r = zrnodefile_pending; r; r = r->next)
        if (r->node == node) {
            r->parent = parent;
            return 1;
        }
    auto* r = static_cast<zrpendingparent*>(zrnodepool_alloc(sizeof(zrpendingparent)));
    if (!r) {
        zrsystem_log("zrnode:  node pool full, Parent of %.64s ignored\n", node->Name);
        return -1;
    }
    r->node = node;
    r->parent = parent;
    r->next = zrnodefile_pending;
    zrnodefile_pending = r;
    return 1;
}

// A deleted node must not stay in a pending record.
void zrnode_forgetpending(zrnode* node)
{
    for (zrpendingparent* r = zrnodefile_pending; r; r = r->next) {
        if (r->node == node)
            r->node = nullptr;
        if (r->parent == node)
            r->parent = nullptr;
    }
}

zrnode* zrnode_loadfile(const char* path, zrnode* target)
{
    if (!path || !target)
        return nullptr;
    if (zrnode_loadlist) {
        zrsystem_log("zrnode:  %.200s: another file is loading\n", path);
        return nullptr;
    }
    int32_t size = zrsystem_filesize(path);
    if (size <= 0)
        return nullptr;
    // The text must fit into the pool beside the tree; the size also comes from outside.
    if (size > zrnodepool_size - zrnodepool_header) {
        zrsystem_log("zrnode:  %.200s: %d bytes do not fit into the node pool\n", path, size);
        return nullptr;
    }
    char* text = static_cast<char*>(zrnodepool_alloc(uint32_t(size) + 1));
    if (!text) {
        zrsystem_log("zrnode:  %.200s: node pool full, file not loaded\n", path);
        return nullptr;
    }
    // Read no more than was measured: a file that grew since cannot overflow the block.
    int32_t got = zrsystem_readfile(path, text, size);
    if (got <= 0 || got > size) {
        zrnodepool_free(text);
        return nullptr;
    }
    text[got] = 0;
    if (text[0] == 0) {
        zrnodepool_free(text);
        return nullptr;
    }
    if (int32_t(strlen(text)) < got)
        zrsystem_log("zrnode:  %.200s: NUL byte at %d, the rest is ignored\n", path,
                     int32_t(strlen(text)));

    zrnode* list = zrtype_createbyname(&zrtype_class, "zrnode");
    if (!list) {
        zrsystem_log("zrnode:  %.200s: node pool full, file not loaded\n", path);
        zrnodepool_free(text);
        return nullptr;
    }
    strcpy(list->Name, "zrList");
    zrnode_insertfirst(target, list);
    zrnode_loadlist = list;
    zrnodefile_pending = nullptr;

    zrnodeload load{path, target, list, 0, false};
    zrnodefile_run(load, text);
    zrnodepool_free(text);

    zrnodefile_attach(load);
    while (zrnodefile_pending) {
        zrpendingparent* next = zrnodefile_pending->next;
        zrnodepool_free(zrnodefile_pending);
        zrnodefile_pending = next;
    }
    zrnode_loadlist = nullptr;
    zrnode_delete(list);
    if (load.refusals > zrnodefile_maxrefusals)
        zrsystem_log("zrnode:  %.200s: %d more lines refused\n", path,
                     load.refusals - zrnodefile_maxrefusals);
    return target->first;
}
