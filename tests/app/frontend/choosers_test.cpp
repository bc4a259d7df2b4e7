// The choosers, the start of a flight, and the options window with the resolution, driven
// through the GUI's own mouse events on a real OpenGL context with the shipped data.
#include "app/frontend/frontendtest.h"
#include "app/render/render.h"
#include "app/world/scenery.h"
#include "engine/gl/zrgltext.h"
#include "engine/gl/zrgltexture.h"

namespace {

class Choosers : public FrontEndTest {
protected:
    // The names the list box shows, in order.
    std::vector<std::string> items(const char* box)
    {
        std::vector<std::string> out;
        zrscrollframe* b = as<zrscrollframe>(box);
        zrgraphic* column = b ? b->content() : nullptr;
        for (zrnode* n = column ? column->first : nullptr; n; n = n->next)
            if (zrwidget_istext(n)) out.push_back(static_cast<zrtext*>(n)->Text);
        return out;
    }
    // Clicks the list box item showing name.
    void pick(const char* box, const char* name)
    {
        zrscrollframe* b = as<zrscrollframe>(box);
        zrgraphic* column = b ? b->content() : nullptr;
        for (zrnode* n = column ? column->first : nullptr; n; n = n->next)
            if (zrwidget_istext(n) && !strcmp(static_cast<zrtext*>(n)->Text, name)) {
                clickwidget(static_cast<zrgraphic*>(n), box);
                return;
            }
        ADD_FAILURE() << name << " is not listed in " << box;
    }
    // A click on a widget inside a scroll frame, which shifts its content by its scroll offsets.
    void clickwidget(zrgraphic* w, const char* box)
    {
        zrscrollframe* b = as<zrscrollframe>(box);
        int x, y;
        ASSERT_TRUE(position(w, &x, &y));
        zrmousestate.x = x + 8 + b->scrollx;
        zrmousestate.y = y + w->H / 2 + b->scrolly;
        zrdisplay_mouseevent(zrmouse_move, 0);
        zrdisplay_mouseevent(zrmouse_leftdown, 0);
        zrdisplay_mouseevent(zrmouse_leftup, 0);
    }
    const char* text(const char* name)
    {
        zrnode* n = find(name);
        return n && zrwidget_istext(n) ? static_cast<zrtext*>(n)->Text : "(missing)";
    }
    std::string texture(const char* image)
    {
        zrimage* i = as<zrimage>(image);
        return i && i->Texture ? i->Texture->path : "";
    }
    // Free bytes of the model pool.
    static int poolfree()
    {
        int bytes = 0;
        for (modelpoolblock* b = ModelPool.freelist; b;
             b = b->next == ModelPoolNone
                     ? nullptr
                     : reinterpret_cast<modelpoolblock*>(ModelPool.arena + b->next))
            bytes += b->size;
        return bytes;
    }
    void choose(const char* aircraft, const char* scenery)
    {
        snprintf(TheGameState.aircraft, sizeof TheGameState.aircraft, "%s", aircraft);
        snprintf(TheGameState.scenery, sizeof TheGameState.scenery, "%s", scenery);
        snprintf(as<zrtext>("WindowLoadSceneryText")->Text, 512, "%s", scenery);
        FrontEndLoadSceneryOk("");
    }
    // Back from a flight the stand-in or the real flight started: the model returned.
    void leaveflight()
    {
        if (TheAircraftState.dynamics) FreeAircraftModel(&TheSimulation, &TheAircraftState);
        FrontEndRestore();
    }
};

const uint8_t* pixel(const std::vector<uint8_t>& rgba, int x, int y)
{
    return &rgba[((size_t)y * 640 + x) * 4];
}

// The centre pixel of a 24-bit bitmap file.
std::vector<int> bmpcentre(const std::string& path)
{
    const std::string f = zrtest_readfile(path);
    int32_t offset, w, h;
    memcpy(&offset, &f[10], 4);
    memcpy(&w, &f[18], 4);
    memcpy(&h, &f[22], 4);
    const size_t at = offset + ((size_t)(h / 2) * w + w / 2) * 3;
    return {(uint8_t)f[at + 2], (uint8_t)f[at + 1], (uint8_t)f[at]};
}

}   // namespace

// The aircraft chooser lists every model file, shows the chosen one's picture and description,
// follows a selection and takes it with OK.
TEST_F(Choosers, AircraftChooserShowsPreviewsAndTakesTheChoice)
{
    // A model of its own, without a description or a picture.
    zrtest_writefile("aircraft/bare.dns", zrtest_readfile("aircraft/glider.dns"));
    snprintf(TheGameState.aircraft, sizeof TheGameState.aircraft, "cap232");
    click("MainAircraft");
    ASSERT_TRUE(shown("WindowLoad"));
    EXPECT_EQ(zrdisplay_modal, find("WindowLoad"));
    EXPECT_EQ(items("WindowLoadBox"),
              (std::vector<std::string>{"aerion", "bare", "cap232", "glider", "jumpjet", "pellora"}));
    EXPECT_STREQ(text("WindowLoadText"), "cap232");
    EXPECT_EQ(texture("WindowLoadImage"), "aircraft/cap232_preview.bmp");
    EXPECT_TRUE(strstr(text("WindowLoadDescription"), "Aerobatic monoplane"))
        << text("WindowLoadDescription");

    // The preview shows on the screen: its middle has the picture's middle colour.
    std::vector<uint8_t> f = frame();
    keep(f, "frontend-aircraft");
    zrgraphic* image = zrwidget(find("WindowLoadImage"));
    int ix, iy;
    ASSERT_TRUE(position(image, &ix, &iy));
    const std::vector<int> want = bmpcentre("aircraft/cap232_preview.bmp");
    const uint8_t* got = pixel(f, ix + image->W / 2, iy + image->H / 2);
    for (int c = 0; c < 3; c++) EXPECT_NEAR(got[c], want[c], 24) << "channel " << c;

    pick("WindowLoadBox", "pellora");
    EXPECT_STREQ(text("WindowLoadText"), "pellora");
    EXPECT_EQ(texture("WindowLoadImage"), "aircraft/pellora_preview.bmp");
    EXPECT_TRUE(strstr(text("WindowLoadDescription"), "indoor helicopter"))
        << text("WindowLoadDescription");
    // A model without a description file or picture leaves both empty.
    pick("WindowLoadBox", "bare");
    EXPECT_STREQ(text("WindowLoadDescription"), "");
    EXPECT_EQ(texture("WindowLoadImage"), "");
    pick("WindowLoadBox", "pellora");

    click("WindowLoadOk");
    EXPECT_STREQ(TheGameState.aircraft, "pellora");
    EXPECT_FALSE(shown("WindowLoad"));
    EXPECT_EQ(zrdisplay_modal, nullptr);

    // Cancel keeps the name chosen before.
    click("MainAircraft");
    pick("WindowLoadBox", "aerion");
    click("WindowLoadCancel");
    EXPECT_STREQ(TheGameState.aircraft, "pellora");
    EXPECT_FALSE(shown("WindowLoad"));
    EXPECT_EQ(zrdisplay_modal, nullptr);
}

// OK in the scenery chooser loads the scenery at once; a start after it finds it loaded.
TEST_F(Choosers, SceneryChooserLoadsTheSceneryAtOnce)
{
    snprintf(TheGameState.scenery, sizeof TheGameState.scenery, "isle");
    click("MainScenery");
    ASSERT_TRUE(shown("WindowLoadScenery"));
    EXPECT_EQ(items("WindowLoadSceneryBox"), (std::vector<std::string>{"house", "isle"}));
    EXPECT_EQ(texture("WindowLoadSceneryImage"), "scenery/isle_preview.bmp");
    pick("WindowLoadSceneryBox", "house");
    EXPECT_TRUE(strstr(text("WindowLoadSceneryDescription"), "living room"));
    keep(frame(), "frontend-scenery");
    click("WindowLoadSceneryOk");
    EXPECT_STREQ(TheGameState.scenery, "house");
    EXPECT_STREQ(TheSceneryState.name, "house");
    EXPECT_NE(TheSceneryState.objects, nullptr);
    EXPECT_EQ(logcount("loading scenery scenery/house.geo="), 1) << zrlogtext;
    EXPECT_FALSE(shown("WindowLoadScenery"));

    snprintf(TheGameState.aircraft, sizeof TheGameState.aircraft, "pellora");
    click("MainStart");
    EXPECT_TRUE(inflight());
    EXPECT_EQ(logcount("loading scenery "), 1) << "loaded again at the start";
}

// Texts from files and lists are bounded: a description longer than its widget is cut, a name
// too long for a path gets no picture or description, and no name with a folder in it is taken.
TEST_F(Choosers, LongAndForeignTextsAreBounded)
{
    zrtest_writefile("aircraft/wordy.dns", zrtest_readfile("aircraft/cap232.dns"));
    zrtest_writefile("aircraft/wordy.zrs",
                     "WindowLoadDescription.Text = \"" + std::string(3000, 'w') + "\"\n");
    click("MainAircraft");
    pick("WindowLoadBox", "wordy");
    EXPECT_EQ(strlen(text("WindowLoadDescription")), 511u);

    // A description file may set any text, the head-up display's formats too: a format that
    // does not hold the reading's conversions is never used as one.
    zrtest_writefile("aircraft/wordy.zrs", "TextVelocity.Text = \"%s%s%s%n\"\n");
    pick("WindowLoadBox", "wordy");
    EXPECT_STREQ(TheGameState.hud_formats[0], "%s%s%s%n");
    EXPECT_FALSE(HudFormatValid(TheGameState.hud_formats[0], 1));

    const std::string longname(300, 'n');
    FrontEndPreviewAircraft(longname.c_str());
    EXPECT_EQ(texture("WindowLoadImage"), "");
    EXPECT_STREQ(text("WindowLoadDescription"), "");
    EXPECT_EQ(logcount("too long for a path"), 2);

    snprintf(TheGameState.aircraft, sizeof TheGameState.aircraft, "cap232");
    for (const char* name : {"../secret", "sub/cap232", "", "x\\y"}) {
        snprintf(as<zrtext>("WindowLoadText")->Text, 512, "%s", name);
        FrontEndLoadOk("");
        EXPECT_STREQ(TheGameState.aircraft, "cap232") << name;
    }
    snprintf(as<zrtext>("WindowLoadText")->Text, 512, "%s", longname.c_str());
    FrontEndLoadOk("");
    EXPECT_STREQ(TheGameState.aircraft, "cap232");
}

// Only the indoor helicopter may start in the house (the name in any case); a refused start
// shows why and returns the model, and so does a model without its settings file.
TEST_F(Choosers, StartsAreRefusedForTheWrongModelInTheHouseAndWithoutSettings)
{
    const struct {
        const char* aircraft;
        const char* scenery;
        bool flies;
        bool refusalshown;
    } cases[] = {
        {"cap232", "House", false, true},
        {"jumpjet", "house", false, true},
        {"pellora", "HOUSE", true, false},
        {"cap232", "isle", true, false},
        {"glider", "isle", true, false},
        {"bare", "isle", false, false},   // no settings file
    };
    zrtest_writefile("aircraft/bare.dns", zrtest_readfile("aircraft/glider.dns"));
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.aircraft) + " in " + c.scenery);
        choose(c.aircraft, c.scenery);
        const int free = poolfree();
        click("MainStart");
        EXPECT_EQ(inflight(), c.flies);
        EXPECT_EQ(shown("WindowPellora"), c.refusalshown);
        if (!c.flies) {
            EXPECT_EQ(TheAircraftState.dynamics, nullptr);
            EXPECT_EQ(poolfree(), free) << "the refused model went back to the pool";
        }
        if (c.refusalshown) {
            keep(frame(), "frontend-refusal");
            click("WindowPelloraOk");
        }
        EXPECT_FALSE(shown("WindowPellora"));
        if (c.flies) leaveflight();
    }
}

// Nobody sees the background or the GUI's icons during a flight: the start lets their textures
// go (pixels and OpenGL textures) and the way back shows the same main screen again.
TEST_F(Choosers, TheBackgroundIsLetGoForTheFlightAndComesBackAfterIt)
{
    auto corners = [this] {
        const std::vector<uint8_t> f = frame();
        std::vector<uint8_t> out;
        for (auto [x, y] : {std::pair{0, 0}, {639, 0}, {0, 479}, {639, 479}})
            out.insert(out.end(), pixel(f, x, y), pixel(f, x, y) + 3);
        return out;
    };
    auto tilesheld = [] {
        int n = 0;
        for (const zrgltexture& t : zrgltexturetable)
            n += t.id && !strncmp(t.path, "texture/map", 11) && glIsTexture(t.id);
        return n;
    };
    auto iconsheld = [] {
        int n = 0;
        for (const zrgltexture& t : zrgltexturetable)
            n += t.id && !strcmp(t.path, "texture/zricons.bmp") && glIsTexture(t.id);
        return n;
    };
    choose("cap232", "isle");
    const std::vector<uint8_t> before = corners(), whole = frame();
    ASSERT_NE(before, std::vector<uint8_t>(12, 0));
    EXPECT_EQ(tilesheld(), FrontEndTileCount);
    EXPECT_EQ(iconsheld(), 1);
    for (int round = 0; round < 2; round++) {
        click("MainStart");
        ASSERT_TRUE(inflight());
        EXPECT_EQ(tilesheld(), 0);
        for (zrgltexture* tile : FrontEndTiles) EXPECT_EQ(tile, nullptr);
        EXPECT_EQ(iconsheld(), 0);
        EXPECT_EQ(zrgl_guiicons, nullptr);
        leaveflight();
        EXPECT_EQ(tilesheld(), FrontEndTileCount);
        EXPECT_EQ(iconsheld(), 1);
        EXPECT_EQ(corners(), before) << "round " << round;
        EXPECT_TRUE(frame() == whole) << "round " << round;
    }
}

// Each refused start gives its model's memory back and takes no new sound slot.
TEST_F(Choosers, RepeatedRefusedStartsNeverExhaustThePoolOrTheSoundSlots)
{
    auto slotsinuse = [] {
        int n = 0;
        for (const zrsoundslot& s : zrsound_slots) n += s.name[0] != 0;
        return n;
    };
    choose("cap232", "house");
    const int free = poolfree(), slots = slotsinuse();
    for (int i = 0; i < 200; i++) {
        FrontEndGo("");
        DisplayHide("WindowPellora");
    }
    EXPECT_EQ(poolfree(), free);
    EXPECT_EQ(slotsinuse(), slots);
    EXPECT_GT(logcount("register sound sound/engine.wav=ok"), 0) << "the model registers its sound";
    EXPECT_FALSE(inflight());
    choose("pellora", "house");
    click("MainStart");
    EXPECT_TRUE(inflight());
}

// The options window shows the game's settings and takes them back on OK only.
TEST_F(Choosers, OptionsShowAndApplyTheSettings)
{
    const char* boxes[] = {"WindowOptionsSpeed", "WindowOptionsHeight", "WindowOptionsAlt",
                           "WindowOptionsFPS",   "WindowOptionsVario",  "WindowOptionsWind",
                           "WindowOptionsSound"};
    int32_t GameState::*fields[] = {&GameState::show_velocity, &GameState::show_height,
                                    &GameState::show_altitude, &GameState::show_fps,
                                    &GameState::show_vario,    &GameState::show_wind,
                                    &GameState::use_sound};
    for (int i = 0; i < 7; i++) TheGameState.*fields[i] = i % 2;
    click("MainOptions");
    ASSERT_TRUE(shown("WindowOptions"));
    keep(frame(), "frontend-options");
    for (int i = 0; i < 7; i++) {
        EXPECT_EQ(as<zrcheckbox>(boxes[i])->checked, i % 2) << boxes[i];
        click(boxes[i]);   // each one flips
    }
    click("WindowOptionsCancel");
    for (int i = 0; i < 7; i++) EXPECT_EQ(TheGameState.*fields[i], i % 2) << "cancel " << boxes[i];

    click("MainOptions");
    for (int i = 0; i < 7; i++) click(boxes[i]);
    click("WindowOptionsOk");
    for (int i = 0; i < 7; i++) EXPECT_EQ(TheGameState.*fields[i], 1 - i % 2) << boxes[i];
    EXPECT_FALSE(shown("WindowOptions"));
    EXPECT_EQ(zrsystemstate.quitrequest, 0) << "no resolution chosen";
}

// Opening the options marks the current screen mode: the windowed item, or the fullscreen
// item whose Parameter is exactly "W x H"; only the display's own sizes can be chosen.
TEST_F(Choosers, OptionsMarkTheCurrentScreenMode)
{
    auto selected = [&] {
        std::vector<std::string> names;
        for (zrnode* n = find("WindowOptionsFrame1")->first; n; n = n->next)
            if (n->type == &zrradio_class && static_cast<zrradio*>(n)->selected)
                names.push_back(n->Name);
        return names;
    };
    click("MainOptions");
    EXPECT_EQ(selected(), std::vector<std::string>{"WindowOptionsWindow"});
    click("WindowOptionsCancel");

    zrsystemstate.fullscreen = 1;
    zrsystemstate.width = 1024;
    zrsystemstate.height = 768;
    click("MainOptions");
    EXPECT_EQ(selected(), std::vector<std::string>{"WindowOptionsFull1024x768"});
    click("WindowOptionsCancel");
    snprintf(as<zrradio>("WindowOptionsFull1024x768")->Parameter, 64, "1024 x 768 ");
    click("MainOptions");
    EXPECT_EQ(selected(), std::vector<std::string>{});
    click("WindowOptionsCancel");

    const int count = zrsystem_displaymodecount;
    const zrdisplaymode first = zrsystem_displaymodes[0], second = zrsystem_displaymodes[1];
    zrsystem_displaymodes[0] = {800, 600, 32, 60};
    zrsystem_displaymodes[1] = {1280, 1024, 32, 60};
    zrsystem_displaymodecount = 2;
    click("MainOptions");
    for (zrnode* n = find("WindowOptionsFrame1")->first; n; n = n->next) {
        if (n->type != &zrradio_class) continue;
        const std::string name = n->Name;
        const bool offered = name == "WindowOptionsWindow" || name == "WindowOptionsFull800x600" ||
                             name == "WindowOptionsFull1280x1024";
        EXPECT_EQ(static_cast<zrradio*>(n)->Disabled, offered ? 0 : 1) << name;
    }
    zrsystem_displaymodes[0] = first;
    zrsystem_displaymodes[1] = second;
    zrsystem_displaymodecount = count;
}

// A size chosen in the options takes effect on OK only: the window is made again at that size.
TEST_F(Choosers, ResolutionChangesOnOkOnly)
{
    click("MainOptions");
    click("WindowOptionsFull800x600");
    EXPECT_EQ(PendingResolution, 1);
    click("WindowOptionsCancel");
    EXPECT_EQ(zrsystemstate.quitrequest, 0);
    EXPECT_EQ(zrsystemstate.width, 640);
    click("MainOptions");
    EXPECT_EQ(PendingResolution, 0) << "a new opening forgets the choice";
    click("WindowOptionsOk");
    EXPECT_EQ(zrsystemstate.quitrequest, 0);

    click("MainOptions");
    click("WindowOptionsFull800x600");
    click("WindowOptionsOk");
    EXPECT_EQ(zrsystemstate.quitrequest, zrsystem_requestrecreate);
    EXPECT_EQ(zrsystemstate.width, 800);
    EXPECT_EQ(zrsystemstate.height, 600);
    EXPECT_EQ(zrsystemstate.fullscreen, 1);
    EXPECT_EQ(zrdisplay_screen()->W, 800);
    EXPECT_EQ(zrdisplay_screen()->H, 600);
}

// Resolution texts: "W x H" gives fullscreen, the word "window" a window; texts that do not
// hold a size a window can take change nothing.
TEST_F(Choosers, ResolutionTextsAreCheckedBeforeUse)
{
    static const std::string longword = "1024 x 768 " + std::string(200, 'w');
    const struct {
        const char* text;
        bool taken;
        int width, height, fullscreen;
    } cases[] = {
        {"800 x 600", true, 800, 600, 1},
        {"640 x 480 window", true, 640, 480, 0},
        {"1024 x 768 fullscreen", true, 1024, 768, 1},
        {"1280x1024", true, 1280, 1024, 1},
        {"1024 x 768 windowed", true, 1024, 768, 1},   // only the exact word makes a window
        {longword.c_str(), true, 1024, 768, 1},
        {"", false, 0, 0, 0},
        {"window", false, 0, 0, 0},
        {"800 x", false, 0, 0, 0},
        {"0 x 0", false, 0, 0, 0},
        {"-800 x 600", false, 0, 0, 0},
        {"639 x 480 window", false, 0, 0, 0},
        {"640 x 479", false, 0, 0, 0},
        {"100000 x 768", false, 0, 0, 0},
        {"1024 x 99999999999", false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        zrsystemstate.width = 640, zrsystemstate.height = 480, zrsystemstate.fullscreen = 0;
        zrsystemstate.quitrequest = 0;
        FrontendResolution(c.text);
        EXPECT_EQ(zrsystemstate.quitrequest, c.taken ? zrsystem_requestrecreate : 0) << c.text;
        EXPECT_EQ(zrsystemstate.width, c.taken ? c.width : 640) << c.text;
        EXPECT_EQ(zrsystemstate.height, c.taken ? c.height : 480) << c.text;
        EXPECT_EQ(zrsystemstate.fullscreen, c.taken ? c.fullscreen : 0) << c.text;
    }
    zrsystemstate.quitrequest = 0;

    // The pending text holds 31 characters; a longer one is refused whole, not cut.
    const std::string fits = "1024 x 768 window" + std::string(14, ' ');
    FrontEndStoreResolution(fits.c_str());
    EXPECT_EQ(PendingResolution, 1);
    EXPECT_EQ(std::string(PendingResolutionText), fits);
    PendingResolution = 0;
    FrontEndStoreResolution((fits + "x").c_str());
    EXPECT_EQ(PendingResolution, 0);
    EXPECT_EQ(std::string(PendingResolutionText), fits);
}
