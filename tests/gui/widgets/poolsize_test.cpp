// The node pool holds a GUI of the frontend's size: the main screen, the two choosers with
// filled lists, the options window, and the input window with 100 radio buttons, 10 check
// boxes and their labels.
#include "widgettest.h"

namespace {

using PoolSize = ZrGuiTest;

// Writes one widget in the file format: class and name, then one line per property, each prefixed
// with the name. The extra argument comes without that prefix, so "Text = OK" for WindowLoadOk
// becomes "WindowLoadOk.Text = OK"; an empty one adds no line.
std::string widget(const std::string& cls, const std::string& name, const std::string& parent,
                   const std::string& extra = "")
{
    std::string s = cls + " " + name + "\n" + name + ".Parent = " + parent + "\n" + name +
                    ".W = 120\n" + name + ".H = 20\n";
    if (!extra.empty()) s += name + "." + extra + "\n";
    return s;
}

// Parents are written before the widgets that name them; keep to that order when adding some.
std::string frontendfile()
{
    std::string f = "zrscreen MainScreen\nzrDisplay.Screen = MainScreen\n";
    for (const char* b : {"FrontEndOpenLoad", "FrontEndOpenLoadScenery", "FrontEndOpenInput",
                          "FrontEndOptionsOpen", "FrontEndGo", "FrontendExit", "FrontEndHelp"})
        f += widget("zrbutton", std::string("Main") + b, "MainScreen", "Text = \"Some caption\"");
    for (const char* hud : {"TextVelocity", "TextHeight", "TextHeightMSL", "TextFPS"})
        f += std::string("zrtext ") + hud + "\n" + hud + ".Text = \"value %.1f\"\n";
    f += widget("zrterminal", "StdoutTerm", "MainScreen");
    // The test finds the list boxes by the names built here, WindowLoadBox and
    // WindowLoadSceneryBox.
    for (const char* chooser : {"WindowLoad", "WindowLoadScenery"}) {
        std::string w = chooser;
        f += "zrwindow " + w + "\n" + w + ".Title = \"Choose\"\n";
        f += widget("zrlistbox", w + "Box", w);
        f += widget("zrimage", w + "Image", w, "Color = (1, 1, 1, 1)");
        f += widget("zrtext", w + "Text", w);
        f += widget("zrtextmultiline", w + "Description", w);
        f += widget("zrbutton", w + "Ok", w, "Text = OK");
        f += widget("zrbutton", w + "Cancel", w, "Parameter = " + w);
    }
    f += "zrwindow WindowPellora\n" + widget("zrbutton", "WindowPelloraButton", "WindowPellora");
    f += "zrwindow WindowOptions\n";
    for (const char* c : {"Speed", "Height", "Alt", "FPS", "Vario", "Wind", "Sound"})
        f += widget("zrcheckbox", std::string("WindowOptions") + c, "WindowOptions",
                    "Text = \"Show it\"");
    f += widget("zrframe", "WindowOptionsFrame1", "WindowOptions");
    for (int r = 0; r < 18; r++)
        f += widget("zrradio", "WindowOptionsRes" + std::to_string(r), "WindowOptionsFrame1",
                    "Parameter = \"1024 x 768\"");
    f += "zrwindow WindowInput\n";
    // A radio's name joins two single digits, so 3 and 7 give WindowInputRadio37. Names stay
    // distinct only while both loops stop at ten: 1 and 11 would read the same as 11 and 1.
    // Parameter holds the same pair with a space between, hence the quotes.
    for (int fn = 0; fn < 10; fn++) {
        std::string group = "WindowInputGroup" + std::to_string(fn);
        f += widget("zrrow", group, "WindowInput");
        f += widget("zrtext", group + "Label", group, "Text = \"Function name\"");
        for (int c = 0; c < 10; c++)
            f += widget("zrradio", "WindowInputRadio" + std::to_string(fn) + std::to_string(c),
                        group, "Parameter = \"" + std::to_string(fn) + " " + std::to_string(c) + "\"");
        f += widget("zrcheckbox", "WindowInputInvert" + std::to_string(fn), "WindowInput",
                    "Parameter = " + std::to_string(fn));
    }
    f += widget("zropenglarea", "WindowInputBars", "WindowInput");
    for (const char* w : {"WindowDeviceNotFound", "WindowDeviceNotFound2", "WindowCalibrationStart",
                          "WindowCalibrationRange"}) {
        f += "zrwindow " + std::string(w) + "\n";
        f += widget("zrtextmultiline", std::string(w) + "Text", w);
        f += widget("zrbutton", std::string(w) + "Button", w);
    }
    return f;
}

TEST_F(PoolSize, FrontendGuiFitsWithRoomToSpare)
{
    zrtest_writefile("frontend.zrd", frontendfile());
    ASSERT_NE(zrnode_loadfile("frontend.zrd", zrdisplay_instance), nullptr);
    int radios = 0, checks = 0;
    // Visits the tree without a stack: down to the first child, else across to the next sibling,
    // else up until a node has one. Arriving back at the display ends the walk, so the display's
    // own siblings are not counted.
    for (zrnode* n = zrdisplay_instance; n;) {
        radios += n->type == &zrradio_class;
        checks += n->type == &zrcheckbox_class;
        if (n->first) { n = n->first; continue; }
        while (n != zrdisplay_instance && !n->next) n = n->parent;
        n = n == zrdisplay_instance ? nullptr : n->next;
    }
    // 18 resolutions and 10 * 10 inputs make 118; the check boxes are 7 + 10. If the loader
    // dropped widgets, the pool figure below would be too low to mean much.
    EXPECT_EQ(radios, 118);
    EXPECT_EQ(checks, 17);
    std::string aircraft, sceneries;
    // Each entry carries its own zero byte, and one more, added at the call, ends the list. It has
    // to be the character '\0': appending the literal "\0" would add nothing.
    for (int i = 0; i < 60; i++) aircraft += "Aircraft number " + std::to_string(i) + '\0';
    for (int i = 0; i < 30; i++) sceneries += "Scenery " + std::to_string(i) + '\0';
    zrlistbox_setitems(static_cast<zrlistbox*>(zrnode_find(zrdisplay_instance, "WindowLoadBox")),
                       (aircraft + '\0').c_str());
    zrlistbox_setitems(static_cast<zrlistbox*>(zrnode_find(zrdisplay_instance, "WindowLoadSceneryBox")),
                       (sceneries + '\0').c_str());
    zrdisplay_open();
    for (int i = 0; i < 40; i++) zrdisplay_print("a line of the terminal", 1, 1, 1, 1);
    // Measured after the lists are filled and the lines printed, so their memory counts too.
    // RecordProperty puts the figure in the test report even when the limit holds.
    const int32_t used = zrnodepool_inuse();
    RecordProperty("pool_bytes_used", used);
    // Half the pool stays free for lists, terminal lines and description files.
    EXPECT_LT(used, zrnodepool_size / 2) << used;
    EXPECT_TRUE(zrnodepool_check());
}

} // namespace
