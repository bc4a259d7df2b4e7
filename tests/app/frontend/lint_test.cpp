// The shipped GUI files, loaded as the program loads them: every name the frontend looks up
// exists with its class, every handler a file names is registered, radio groups are sibling
// sets, the head-up display's formats hold what it prints, the selection colours are set, and
// nothing lies outside its window or is cut off at 640 x 480.
#include <map>
#include <set>
#include <sstream>

#include "app/frontend/frontendtest.h"
#include "app/render/render.h"

namespace {

class Lint : public FrontEndTest {
protected:
    // Every widget below node, depth first.
    void widgets(zrnode* node, std::vector<zrgraphic*>* out)
    {
        for (zrnode* c = node->first; c; c = c->next) {
            if (zrgraphic* g = zrwidget(c)) out->push_back(g);
            widgets(c, out);
        }
    }
    std::vector<zrgraphic*> all()
    {
        std::vector<zrgraphic*> out;
        widgets(zrdisplay_instance, &out);
        return out;
    }
    // Lines of a wrapped text as the multi-line widget lays them out.
    int wrappedlines(const char* text, int width)
    {
        int lines = 1, cx = 0;
        std::string segment;
        auto place = [&](std::string s) {
            int w = zrdisplay_textwidth(s.c_str());
            if (cx + w < width || cx == 0) {
                cx += w;
                return;
            }
            lines++;
            if (!s.empty() && s[0] == ' ') s.erase(0, 1);
            cx = zrdisplay_textwidth(s.c_str());
        };
        for (const char* p = text; *p; p++) {
            if (*p == ' ' && !segment.empty()) {
                place(segment);
                segment.clear();
            }
            segment += *p;
        }
        if (!segment.empty()) place(segment);
        return lines;
    }
};

// The names the frontend finds with their classes.
const std::pair<const char*, zrtype*> Names[] = {
    {"WindowLoad", &zrwindow_class},
    {"WindowLoadBox", &zrlistbox_class},
    {"WindowLoadImage", &zrimage_class},
    {"WindowLoadText", &zrtext_class},
    {"WindowLoadDescription", &zrtextmultiline_class},
    {"WindowLoadScenery", &zrwindow_class},
    {"WindowLoadSceneryBox", &zrlistbox_class},
    {"WindowLoadSceneryImage", &zrimage_class},
    {"WindowLoadSceneryText", &zrtext_class},
    {"WindowLoadSceneryDescription", &zrtextmultiline_class},
    {"WindowPellora", &zrwindow_class},
    {"WindowOptions", &zrwindow_class},
    {"WindowOptionsSpeed", &zrcheckbox_class},
    {"WindowOptionsHeight", &zrcheckbox_class},
    {"WindowOptionsAlt", &zrcheckbox_class},
    {"WindowOptionsFPS", &zrcheckbox_class},
    {"WindowOptionsVario", &zrcheckbox_class},
    {"WindowOptionsWind", &zrcheckbox_class},
    {"WindowOptionsSound", &zrcheckbox_class},
    {"WindowOptionsWindow", &zrradio_class},
    {"WindowOptionsFrame1", &zrframe_class},
    {"TextVelocity", &zrtext_class},
    {"TextHeight", &zrtext_class},
    {"TextHeightMSL", &zrtext_class},
    {"TextFPS", &zrtext_class},
};

}   // namespace

TEST_F(Lint, EveryNameTheFrontendLooksUpExistsWithItsClass)
{
    for (const auto& [name, type] : Names) {
        zrnode* n = find(name);
        ASSERT_NE(n, nullptr) << name;
        EXPECT_EQ(n->type, type) << name << " is a " << (n->type ? n->type->name : "?");
        int count = 0;
        for (zrgraphic* g : all()) count += !strcmp(g->Name, name);
        EXPECT_EQ(count, 1) << name << " is defined more than once";
    }
    // Every window the frontend opens must close again: modal ones are closed by a handler.
    for (const char* window : {"WindowLoad", "WindowLoadScenery", "WindowPellora", "WindowOptions"})
        EXPECT_NE(static_cast<zrwindow*>(find(window))->OnClose, nullptr) << window;
    // The screen is a see-through widget filling the window, so that the background shows.
    zrgraphic* screen = zrdisplay_screen();
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->type == &zrgraphic_class || screen->type == &zrscreen_class);
    EXPECT_EQ(screen->W, 640);
    EXPECT_EQ(screen->H, 480);
    // The main screen offers every action.
    std::set<zreventfunction> offered;
    for (zrgraphic* g : all())
        if (g->type == &zrbutton_class && zrnode_isdescendant(g, screen))
            offered.insert(static_cast<zrbutton*>(g)->OnPress);
    for (zreventfunction f : {FrontEndGo, FrontEndOpenLoad, FrontEndOpenLoadScenery,
                              (zreventfunction)zrnode_findevent("FrontEndOpenInput"),
                              FrontEndOptionsOpen, FrontendExit, FrontEndHelp})
        EXPECT_TRUE(offered.count(f)) << "an action missing on the main screen";
}

// A handler name the registries do not hold is dropped without a word at load time: the
// files' own lines are read here and each name looked up.
TEST_F(Lint, EveryHandlerAFileNamesIsRegistered)
{
    const char* events[] = {".OnPress", ".OnChange", ".OnClose", ".OnSelect", ".OnReturn",
                            ".OnMouseLeftDouble", ".OnKeyPress"};
    const char* functions[] = {".Function", ".DoubleClick"};
    int checked = 0;
    for (const char* file : {"zelvane.zrd", "language.zrd"}) {
        std::istringstream lines(zrtest_readfile(file));
        std::string line;
        int number = 0;
        while (std::getline(lines, line)) {
            number++;
            std::istringstream words(line);
            std::string target, equals, value;
            words >> target >> equals >> value;
            if (!value.empty() && value.back() == '\r') value.pop_back();
            for (const char* e : events)
                if (target.size() > strlen(e) && target.ends_with(e)) {
                    EXPECT_NE(zrnode_findevent(value.c_str()), nullptr)
                        << file << ":" << number << " names the unknown handler " << value;
                    checked++;
                }
            for (const char* f : functions)
                if (target.ends_with(f)) {
                    EXPECT_NE(zrnode_findfunction(value.c_str()), nullptr)
                        << file << ":" << number << " names the unknown function " << value;
                    checked++;
                }
        }
    }
    EXPECT_GT(checked, 0);
    // Every button and radio item placed in a window or on the screen does something.
    for (zrgraphic* g : all()) {
        if (g->type == &zrbutton_class && g->parent != zrdisplay_instance) {
            EXPECT_NE(static_cast<zrbutton*>(g)->OnPress, nullptr) << g->Name;
        }
        if (g->type == &zrradio_class) {
            EXPECT_NE(static_cast<zrradio*>(g)->OnPress, nullptr) << g->Name;
        }
    }
}

// A radio group is the set of radio items under one parent: the items of one choice must be
// siblings, and items of different choices must not share a parent.
TEST_F(Lint, RadioGroupsAreSiblingSets)
{
    std::map<zrnode*, std::set<std::string>> choicesbyparent;
    std::map<std::string, std::set<zrnode*>> parentsbychoice;
    for (zrgraphic* g : all()) {
        if (g->type != &zrradio_class) continue;
        zrradio* r = static_cast<zrradio*>(g);
        // One choice: the handler, and for the channel assignment the function number.
        std::string choice = r->OnPress == FrontEndStoreResolution ? "resolution"
                             : r->OnPress == zrnode_findevent("FrontEndAssign")
                                 ? "assign " + std::string(r->Parameter).substr(0, 1)
                             : r->OnPress == zrnode_findevent("FrontEndSetPort") ? "port"
                                                                                   : r->Name;
        choicesbyparent[r->parent].insert(choice);
        parentsbychoice[choice].insert(r->parent);
    }
    for (const auto& [parent, choices] : choicesbyparent)
        EXPECT_EQ(choices.size(), 1u) << parent->Name << " mixes " << *choices.begin() << " and "
                                      << *choices.rbegin();
    for (const auto& [choice, parents] : parentsbychoice)
        EXPECT_EQ(parents.size(), 1u) << choice << " is split over several parents";
    EXPECT_EQ(find("WindowOptionsWindow")->parent, find("WindowOptionsFrame1"));
    // Every fullscreen item names exactly the size it shows, as the options compare it.
    int sizes = 0;
    for (zrnode* n = find("WindowOptionsFrame1")->first; n; n = n->next) {
        if (n->type != &zrradio_class || n == find("WindowOptionsWindow")) continue;
        zrradio* r = static_cast<zrradio*>(n);
        int w = 0, h = 0, full = 0;
        ASSERT_EQ(FrontEndParseResolution(r->Parameter, &w, &h, &full), 1) << r->Parameter;
        char exact[32];
        snprintf(exact, sizeof exact, "%d x %d", w, h);
        EXPECT_STREQ(r->Parameter, exact);
        EXPECT_EQ(full, 1);
        sizes++;
    }
    EXPECT_GT(sizes, 0);
    int w = 0, h = 0, full = 1;
    EXPECT_EQ(FrontEndParseResolution(static_cast<zrradio*>(find("WindowOptionsWindow"))->Parameter,
                                      &w, &h, &full), 1);
    EXPECT_EQ(full, 0);
}

// The head-up display prints each reading through its format: exactly as many floating-point
// conversions as it passes, nothing else.
TEST_F(Lint, HudFormatsHoldExactlyTheReadingsConversions)
{
    const int doubles[4] = {1, 2, 1, 1};
    for (int i = 0; i < 4; i++) {
        const char* f = TheGameState.hud_formats[i];
        ASSERT_NE(f, nullptr) << i;
        EXPECT_TRUE(HudFormatValid(f, doubles[i])) << f;
        EXPECT_FALSE(HudFormatValid(f, doubles[i] + 1)) << f;
        EXPECT_FALSE(HudFormatValid(f, doubles[i] - 1)) << f;
    }
    EXPECT_EQ(TheGameState.hud_formats[0], static_cast<zrtext*>(find("TextVelocity"))->Text);
    EXPECT_EQ(TheGameState.hud_formats[3], static_cast<zrtext*>(find("TextFPS"))->Text);
}

TEST_F(Lint, SelectionAndTitleColoursAreSet)
{
    for (const zrcolor& c : {zrdisplay_instance->ColorSelect, zrdisplay_instance->ColorSelectFont,
                             zrdisplay_instance->ColorTitleLeftActive})
        EXPECT_GT(c.a, 0.5f);
    // The selection's text stands out from its background.
    const zrcolor s = zrdisplay_instance->ColorSelect, t = zrdisplay_instance->ColorSelectFont;
    EXPECT_GT(std::abs((s.r + s.g + s.b) - (t.r + t.g + t.b)), 1.2f);
}

// Every widget lies inside its window, every window fits a 640 x 480 screen, the main screen's
// widgets lie on it, and no text is cut off by its widget.
TEST_F(Lint, NothingLiesOutsideItsWindowOrIsCutOffAt640x480)
{
    const int line = zrdisplay_lineheight();
    ASSERT_GT(line, 0);
    const int title = line > 16 ? line + 4 : 20;
    for (zrgraphic* g : all()) {
        if (g->type != &zrwindow_class) continue;
        zrwindow* win = static_cast<zrwindow*>(g);
        EXPECT_LE(win->W, 640) << win->Name;
        EXPECT_LE(win->H, 480) << win->Name;
        EXPECT_LE(22 + zrdisplay_textwidth(win->Title), win->W - 20) << win->Name;
        std::vector<zrgraphic*> inside;
        widgets(win, &inside);
        for (zrgraphic* w : inside) {
            if (w->type == &zrwindow_class) continue;   // a window shown inside another
            bool nested = false;
            int x = 0, y = 0;
            for (zrnode* n = w; n != win; n = n->parent) {
                nested |= n->type == &zrwindow_class || zrwidget_istext(n->parent) ||
                          (n != w && dynamic_cast<zrscrollframe*>(n) != nullptr);
                x += zrwidget(n)->X;
                y += zrwidget(n)->Y;
            }
            if (nested) continue;
            EXPECT_GE(x, 0) << w->Name;
            EXPECT_GE(y, 0) << w->Name;
            EXPECT_LE(x + w->W, win->W) << w->Name;
            EXPECT_LE(y + w->H, win->H - title) << w->Name << " under the title bar";
        }
    }
    // The main screen at 640 x 480, its adapting anchor placed by the screen's update.
    std::vector<zrgraphic*> onscreen;
    widgets(zrdisplay_screen(), &onscreen);
    for (zrgraphic* w : onscreen) {
        int x, y;
        ASSERT_TRUE(position(w, &x, &y)) << w->Name;
        EXPECT_GE(x, 0) << w->Name;
        EXPECT_GE(y, 0) << w->Name;
        EXPECT_LE(x + w->W, 640) << w->Name;
        EXPECT_LE(y + w->H, 480) << w->Name;
    }
    // Texts against their widgets.
    for (zrgraphic* g : all()) {
        int room = -1, need = 0;
        if (g->type == &zrbutton_class) {
            room = g->W - 8;
            need = zrdisplay_textwidth(static_cast<zrbutton*>(g)->Text);
        } else if (g->type == &zrcheckbox_class || g->type == &zrradio_class) {
            room = g->W;
            const char* t = g->type == &zrradio_class ? static_cast<zrradio*>(g)->Text
                                                      : static_cast<zrcheckbox*>(g)->Text;
            need = 16 + zrdisplay_textwidth(t);
        } else if (g->type == &zrtext_class && g->parent != zrdisplay_instance &&
                   !static_cast<zrtext*>(g)->selectmode) {
            room = g->W - 2;
            need = zrdisplay_textwidth(static_cast<zrtext*>(g)->Text);
            EXPECT_GE(g->H, line) << g->Name;
        } else if (g->type == &zrtextmultiline_class) {
            room = g->H;
            need = wrappedlines(static_cast<zrtext*>(g)->Text, g->W) * line;
        }
        if (room >= 0) {
            EXPECT_LE(need, room) << g->Name << " cuts its text off";
        }
    }
}

// The description files hold texts only, and each fits its chooser's description widget.
TEST_F(Lint, DescriptionsFitTheirWidgets)
{
    const int line = zrdisplay_lineheight();
    for (const auto& [folder, pattern, widget] :
         {std::tuple{"aircraft/", "aircraft/*.zrs", "WindowLoadDescription"},
          std::tuple{"scenery/", "scenery/*.zrs", "WindowLoadSceneryDescription"}}) {
        char names[4352];
        ASSERT_EQ(zrsystem_listfiles(pattern, names, sizeof names, 1, 1), 1);
        for (const char* n = names; *n; n += strlen(n) + 1) {
            const std::string path = std::string(folder) + n;
            std::istringstream lines(zrtest_readfile(path));
            std::string l;
            while (std::getline(lines, l)) {
                if (l.empty() || l.starts_with("//")) continue;
                const std::string target = l.substr(0, l.find(' '));
                EXPECT_TRUE(target.find('.') != std::string::npos) << path << ": " << l;
                EXPECT_TRUE(target.starts_with("WindowLoad")) << path << " sets " << target;
            }
            zrtext* d = static_cast<zrtext*>(find(widget));
            d->Text[0] = 0;
            zrnode_loadfile(path.c_str(), zrdisplay_instance);
            EXPECT_LE(wrappedlines(d->Text, d->W) * line, d->H) << path;
        }
    }
}
