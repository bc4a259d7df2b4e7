// The toolkit's test fixture: a working directory with a small font (every glyph 8 pixels
// wide, lines 16 pixels high) and an icon atlas, a fresh tree with the display, a handler
// that records its calls, and helpers that send mouse and key events.
#pragma once

#include "engine/gl/zrgltext.h"
#include "engine/system/zrsystem.h"
#include "gui/node/nodetest.h"
#include "gui/node/zrnode.h"
#include "gui/node/zrnodepool.h"
#include "gui/widgets/zrwidget.h"
#include "support/zrtest.h"
#include "support/zrtestgl.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

enum { tglyphwidth = 8, tlineheight = 16 };

// Every call of a recording handler: "name(argument)"; the state bytes the check box sent.
inline std::vector<std::string> tcalls;
inline std::vector<int> tstatebytes;

inline void trecord(const char* name, const char* argument)
{
    tcalls.push_back(std::string(name) + "(" + argument + ")");
}
inline void tpress(const char* a) { trecord("Press", a); }
// The check box's handler also reads the state byte behind the text.
inline void tchange(const char* a)
{
    trecord("Change", a);
    tstatebytes.push_back((unsigned char)a[strlen(a) + 1]);
}
inline void tselect(const char* a) { trecord("Select", a); }
inline void tclose(const char* a) { trecord("Close", a); }
inline void texit(const char* a) { trecord("Exit", a); }

inline std::string tjoin(const std::vector<std::string>& v)
{
    std::string s;
    for (const auto& e : v) s += (s.empty() ? "" : " ") + e;
    return s;
}

inline std::string tfontfile()
{
    std::string f(zrgl_fontheadersize, 0);
    int32_t head[5] = {8, 8, 9, 9, tlineheight};
    memcpy(&f[0], head, sizeof head);
    for (int c = 32; c < 256; c++) {
        char* r = &f[28 + zrgl_glyphsize * (c - 32)];
        r[0] = (char)tglyphwidth;
        r[1] = (char)tlineheight;
    }
    return f + std::string(64, '\0');
}

class ZrGuiTest : public ZrTempDir {
protected:
    void SetUp() override
    {
        ZrTempDir::SetUp();
        std::filesystem::create_directory("texture");
        zrtest_writefile("texture/arial8b.zrf", tfontfile());
        zrtest_writefile("texture/zricons.bmp",
                         zrtest_bmp(24, 256, 256, std::vector<uint8_t>(256 * 256 * 3, 40)));
        tcalls.clear();
        tstatebytes.clear();
        zrsystemstate.width = 640;
        zrsystemstate.height = 480;
        zrnode_inittree();
        zrdisplay_init(texit);
        zrnode_registerevent("Press", tpress);
        zrnode_registerevent("Change", tchange);
        zrnode_registerevent("Select", tselect);
        zrnode_registerevent("Close", tclose);
        screen = make("zrgraphic", "Screen", zrdisplay_instance);
        screen->W = 640;
        screen->H = 480;
        zrdisplay_instance->Screen = screen;
    }
    // The texture table is shared by every test: one left loaded under the same path would be
    // found again with the filter it was first loaded with.
    void TearDown() override
    {
        zrgl_freealltextures();
        ZrTempDir::TearDown();
    }

    template <class T = zrgraphic>
    T* make(const char* cls, const char* name, zrnode* parent, int x = 0, int y = 0, int w = -1,
            int h = -1)
    {
        zrgraphic* g = zrwidget_create(cls, name);
        EXPECT_NE(g, nullptr) << cls;
        if (!g) return nullptr;
        g->X = x;
        g->Y = y;
        if (w >= 0) g->W = w;
        if (h >= 0) g->H = h;
        if (parent) zrnode_append(parent, g);
        return static_cast<T*>(g);
    }

    void mouse(int x, int y, int event)
    {
        zrmousestate.x = x;
        zrmousestate.y = y;
        zrdisplay_mouseevent(event, 0);
    }
    void click(int x, int y)
    {
        mouse(x, y, zrmouse_leftdown);
        mouse(x, y, zrmouse_leftup);
    }
    void key(int k, int modifiers = 0) { zrdisplay_keyevent(k, modifiers); }

    zrgraphic* screen = nullptr;
};
