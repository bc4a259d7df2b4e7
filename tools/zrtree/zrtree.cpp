// zrtree: loads definition files into the object tree in the given order, as the program
// does, and prints the tree that results: one node a line, indented by depth, with its class,
// its name and its properties as text. The loader's complaints go to stderr. The exit status
// is 1 when a file cannot be read, 2 for a wrong command line.
#include "engine/system/zrsystem.h"
#include "gui/node/zrnode.h"
#include "gui/widgets/zrwidget.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// A name or value as a definition file could hold it: bare when it is one plain token, else
// quoted, with the bytes that would break the line written as escapes.
std::string zrtree_quote(const char* text)
{
    bool plain = *text != 0 && *text != '(';
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; p++)
        if (*p <= ' ' || *p == '"' || *p == '\\' || *p == 127)
            plain = false;
    if (plain)
        return text;
    std::string s = "\"";
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; p++) {
        char escape[8];
        switch (*p) {
        case '"': s += "\\\""; break;
        case '\\': s += "\\\\"; break;
        case '\n': s += "\\n"; break;
        case '\r': s += "\\r"; break;
        case '\t': s += "\\t"; break;
        default:
            if (*p < ' ' || *p == 127) {
                snprintf(escape, sizeof escape, "\\x%02x", *p);
                s += escape;
            } else {
                s += char(*p);
            }
        }
    }
    return s + "\"";
}

void zrtree_print(zrnode* node, int depth)
{
    std::string line(size_t(depth) * 2, ' ');
    line += node->type ? node->type->name : "?";
    line += ' ';
    line += zrtree_quote(node->Name);
    char names[4096];
    node->propertynames(names, sizeof names);
    for (const char* name = names; *name; name += strlen(name) + 1) {
        if (strcmp(name, "Name") == 0)
            continue;
        char text[zrnode_textsize];
        text[0] = 0;
        // A property without a text form (an event never set) is left out.
        if (node->property(name, text, sizeof text, 0)) {
            line += ' ';
            line += name;
            line += '=';
            line += zrtree_quote(text);
        }
    }
    printf("%s\n", line.c_str());
    for (zrnode* c = node->first; c; c = c->next)
        zrtree_print(c, depth + 1);
}

} // namespace

// The engine's entry is linked in with the display's state but never runs here.
void GameInit(const char*) {}

namespace {

// The toolkit as the program starts it, so that files can create widgets by class name and
// are loaded into the display. Its own start-up complaints (no GUI font or icons where the
// tool runs) are no concern of the files and are not shown.
void zrtree_initwidgets()
{
    zrdisplay_init();
}

// The log text written since mark, as lines.
void zrtree_showlog(int32_t mark)
{
    if (mark > zrsystem_logtextlength)
        mark = 0;   // the log text restarted
    for (int32_t i = mark; i < zrsystem_logtextlength; i++)
        fputc(zrlogtext[i] ? zrlogtext[i] : '\n', stderr);
}

bool zrtree_readable(const char* path)
{
    FILE* f = fopen(path, "rb");
    if (!f)
        return false;
    fgetc(f);
    bool ok = !ferror(f);
    fclose(f);
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    // The log stays in memory (the tool leaves no file); the loader's complaints are shown.
    zrsystem_setlogsink(zrlog_memory);
    const bool help = argc == 2 && (strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0);
    if (argc < 2 || help) {
        fprintf(help ? stdout : stderr, "usage: zrtree file.zrd [file.zrd|file.zrs ...]\n"
                                        "loads the files in order into the object tree and prints it\n");
        return help ? 0 : 2;
    }
    zrnode_inittree();
    zrtree_initwidgets();
    // The program loads its files into the display.
    zrnode* target = zrnode_find(zrnode_root, "zrDisplay");
    if (!target)
        target = zrnode_root;

    int status = 0;
    for (int i = 1; i < argc; i++) {
        if (!zrtree_readable(argv[i])) {
            fprintf(stderr, "zrtree: cannot read %s\n", argv[i]);
            status = 1;
            continue;
        }
        int32_t mark = zrsystem_logtextlength;
        zrnode* loaded = zrnode_loadfile(argv[i], target);
        zrtree_showlog(mark);
        if (!loaded)
            fprintf(stderr, "zrtree: %s yields nothing\n", argv[i]);
    }
    zrtree_print(zrnode_root, 0);
    return status;
}
