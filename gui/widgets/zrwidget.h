// The GUI toolkit: widgets are nodes of the object tree with a rectangle (lower-left corner
// relative to the parent's, y up) and operations for hit testing, the mouse, keys, drawing and
// texture reloading. The display zrDisplay is the root of all widgets; its Screen is the one
// subtree that is shown and hit, its other children are hidden windows. Among siblings the
// first child is on top.
#pragma once

#include "gui/node/zrnode.h"

#include <cstdint>

struct zrgltexture;

// ---------------------------------------------------------------------------------------------
// Widget base and display

struct zrgraphic : zrnode {
    int32_t X = 0, Y = 0, W = 0, H = 0;

    zrgraphic() { flags |= zrnode_widget; }
    zrgraphic(const zrgraphic&) = default;

    zrtype* property(const char* name, char* text, int32_t capacity, int32_t set) override;
    void propertynames(char* list, int32_t capacity) override;
    void update() override;
    // x, y in the parent's coordinates; records the deepest widget under the point in
    // zrdisplay_hover unless a widget was hit before.
    virtual void hittest(int32_t x, int32_t y);
    // The mouse in the widget's own coordinates.
    virtual void getmouse(int32_t* x, int32_t* y);
    virtual void mousedown() {}
    virtual void mouseup() {}
    virtual void mousemove() {}
    // character for codes 32 to 127 (keycode 0), else character 0 and an engine key code.
    virtual void key(int32_t character, int32_t keycode);
    // x, y: the parent's absolute lower-left corner.
    virtual void draw(int32_t x, int32_t y);
    virtual void reloadtextures();
};

struct zrdisplay : zrgraphic {
    zrcolor ColorTitleLeftActive = {0, 0, 0, 0};
    zrcolor ColorSelect = {0, 0, 0, 0};
    zrcolor ColorSelectFont = {0, 0, 0, 0};
    zrnode* Screen = nullptr;

    zrtype* property(const char* name, char* text, int32_t capacity, int32_t set) override;
    void propertynames(char* list, int32_t capacity) override;
    void getmouse(int32_t* x, int32_t* y) override;
};

struct zrterminal;

extern zrdisplay* zrdisplay_instance;
extern zrgraphic* zrdisplay_focus;   // receives keys, releases and moves
extern zrgraphic* zrdisplay_hover;   // under the mouse, found anew at every mouse event
extern zrgraphic* zrdisplay_modal;   // while set, hits outside its subtree are dropped
extern zrterminal* zrdisplay_terminal;

// The node as a widget, or null when it is none.
zrgraphic* zrwidget(zrnode* node);
// The display's Screen as a widget, or null.
zrgraphic* zrdisplay_screen();
int32_t zrgraphic_contains(const zrgraphic* widget, int32_t x, int32_t y);

// Toolkit start-up, right after zrnode_inittree: registers the widget classes and the handlers
// "DisplayHide", "DisplayShowCentered" and "zrDisplayExit" (exitaction; without one the exit
// asks the main loop to end), loads the GUI font and icons and creates zrDisplay.
void zrdisplay_init(zreventfunction exitaction = nullptr);
// After every OpenGL context creation.
void zrdisplay_open();
void zrdisplay_mouseevent(int32_t event, int32_t value);
void zrdisplay_keyevent(int32_t key, int32_t modifiers);
void zrdisplay_drawscreen();
void zrdisplay_print(const char* text, float red, float green, float blue, float alpha);
void zrterminal_print(zrterminal* terminal, const char* text, float red, float green,
                      float blue, float alpha);
void DisplayHide(const char* name);
void DisplayShowCentered(const char* name);
void zrdisplay_mouseposition(int32_t* x, int32_t* y);
int32_t zrdisplay_textwidth(const char* text);
// Line height of the current font; 0 without one.
int32_t zrdisplay_lineheight();
void zrdisplay_begindraw();
// Parks a shown widget as the last child of zrDisplay (hidden); clears the modal widget when
// it was that one. Refuses the display, Screen and Screen's ancestors.
int32_t zrdisplay_hidewidget(zrgraphic* widget);

// Calls an event handler with a copy of text (at most size bytes) so that a handler that
// deletes the widget does not read freed memory; extra >= 0 is put behind the copy's NUL.
void zrwidget_callevent(zreventfunction handler, const char* text, int32_t size,
                        int32_t extra = -1);
// Pixel positions and sizes a file may give: far beyond any screen, yet small enough that
// the sums of a whole tree of them stay inside 32 bits.
enum { zrwidget_maxcoordinate = 65536 };
int32_t zrwidget_clampcoordinate(int64_t value);
// An int property that holds a position or size, held within the range above.
zrtype* zrwidget_coordinateproperty(int32_t* field, char* text, int32_t capacity, int32_t set);
// Loads or names the texture of a texture property (path, optionally "<flat>").
zrtype* zrwidget_textureproperty(zrgltexture** field, char* text, int32_t capacity,
                                 int32_t set);
// 1 when node is still linked somewhere below zrRoot (so a reference to it is safe to use).
int32_t zrwidget_intree(const zrnode* node);

// ---------------------------------------------------------------------------------------------
// Buttons, check boxes, radio buttons and images

struct zrimage : zrgraphic {
    zrgltexture* Texture = nullptr;
    zrcolor Color = {0, 0, 0, 0};
    zrtype* property(const char* name, char* text, int32_t capacity, int32_t set) override;
    void propertynames(char* list, int32_t capacity) override;
    void reloadtextures() override;
};

// The rectangle follows the parent's size as fractions of its W and H.
struct zradapting : zrgraphic {
    float Xf = 0, Yf = 0, Wf = 0, Hf = 0;
    zrtype* property(const char* name, char* text, int32_t capacity, int32_t set) override;
    void propertynames(char* list, int32_t capacity) override;
    void update() override;
};

struct zradaptingimage : zradapting {
    zrgltexture* Texture = nullptr;
    zrcolor Color = {0, 0, 0, 0};
    zrtype* property(const char* name, char* text, int32_t capacity, int32_t set) override;
    void propertynames(char* list, int32_t capacity) override;
    void reloadtextures() override;
};

struct zradaptingbutton : zradaptingimage {
    zreventfunction OnPress = nullptr;
    char Parameter[256] = "";
    zrcolor ColorLow = {0, 0, 0, 0}, ColorHigh = {0, 0, 0, 0};
    zrgltexture* TextureHighlight = nullptr;
    int32_t pressed = 0;
    zrtype* property(const char* name, char* text, int32_t capacity, int32_t set) override;
    void propertynames(char* list, int32_t capacity) override;
    void mousedown() override;
    void mouseup() override;
    void mousemove() override;
    void reloadtextures() override;
};

struct zrbutton : zrgraphic {
    char Text[256] = "";
    zreventfunction OnPress = nullptr;
    char Parameter[256] = "";
    int32_t pressed = 0;
    zrbutton()
    {
        W = 64;
        H = 24;
    }
    zrtype* property(const char* name, char* text, int32_t capacity, int32_t set) override;
    void propertynames(char* list, int32_t capacity) override;
    void mousedown() override;
    void mouseup() override;
    void mousemove() override;
};

struct zrbuttonimage : zrbutton {};

struct zrcheckbox : zrgraphic {
    char Text[256] = "";
    int32_t checked = 0;
    int32_t pressed = 0;
    zreventfunction OnChange = nullptr;
    // At most 254 characters: the byte behind the NUL carries the state to the handler.
    char Parameter[256] = "";
    zrtype* property(const char* name, char* text, int32_t capacity, int32_t set) override;
    void propertynames(char* list, int32_t capacity) override;
    void mousedown() override;
    void mouseup() override;
    void mousemove() override;
    void key(int32_t character, int32_t keycode) override;
};

struct zrradio : zrgraphic {
    char Text[256] = "";
    int32_t selected = 0;
    int32_t pressed = 0;
    int32_t Disabled = 0;
    char Parameter[64] = "";
    zreventfunction OnPress = nullptr;
    zrradio()
    {
        W = 16;
        H = 16;
    }
    zrtype* property(const char* name, char* text, int32_t capacity, int32_t set) override;
    void propertynames(char* list, int32_t capacity) override;
    void mousedown() override;
    void mouseup() override;
    void mousemove() override;
};

// Clears selected on every zrradio among radio's siblings, radio included.
void zrradio_cleargroup(zrradio* radio);

// ---------------------------------------------------------------------------------------------
// Text labels, containers and simple widgets

struct zrtext : zrgraphic {
    char Text[512] = "";
    zrcolor Color = {0, 0, 0, 1};
    zrnodefunction Function = nullptr;   // stored only
    int32_t selectmode = 0;              // 1: a click selects
    int32_t selected = 0;
    int32_t Center = 0;
    zreventfunction callback = nullptr;  // called with Text on a click
    zrtype* property(const char* name, char* text, int32_t capacity, int32_t set) override;
    void propertynames(char* list, int32_t capacity) override;
    void update() override;
    void mousedown() override;
    void key(int32_t character, int32_t keycode) override;
};
struct zrtext90 : zrtext {};
// 1 for an object of the zrtext family.
int32_t zrwidget_istext(const zrnode* node);
struct zrtextmultiline : zrtext {};

struct zrcolumn : zrgraphic {
    int32_t Height = 0;   // fixed row height; 0: each child's own H
    zrcolor Color = {0, 0, 0, 0};
    zrtype* property(const char* name, char* text, int32_t capacity, int32_t set) override;
    void propertynames(char* list, int32_t capacity) override;
    void update() override;
};

struct zrrow : zrgraphic {
    int32_t Width = 0;    // fixed column width; 0: each child's own W
    zrtype* property(const char* name, char* text, int32_t capacity, int32_t set) override;
    void propertynames(char* list, int32_t capacity) override;
    void update() override;
};

struct zrrectangle : zrgraphic {
    zrcolor Color = {0, 0, 0, 0};
    zrtype* property(const char* name, char* text, int32_t capacity, int32_t set) override;
    void propertynames(char* list, int32_t capacity) override;
};

// Printed lines stack from the bottom; those that scroll out are deleted.
struct zrterminal : zrrectangle {
    void update() override;
};

struct zricon : zrgraphic {
    int32_t Icon = 0;
    zrtype* property(const char* name, char* text, int32_t capacity, int32_t set) override;
    void propertynames(char* list, int32_t capacity) override;
};

struct zrframe : zrgraphic {};

struct zrslider : zrgraphic {
    float Step = 0;      // stored only
    int32_t knob = 0;    // pixels
    zrtype* property(const char* name, char* text, int32_t capacity, int32_t set) override;
    void propertynames(char* list, int32_t capacity) override;
};

struct zropenglarea : zrgraphic {
    float Left = -1, Right = 1, Lower = -1, Upper = 1, Near = 1, Far = 3;
    zrnodefunction Function = zrnode_nofunction;   // the draw hook
    zrtype* property(const char* name, char* text, int32_t capacity, int32_t set) override;
    void propertynames(char* list, int32_t capacity) override;
};

// ---------------------------------------------------------------------------------------------
// Windows, screens, menus and popups

struct zrscreenwindow : zrgraphic {
    char Title[256] = "screen";
    zreventfunction OnClose = nullptr;   // the exit action, set by zrdisplay_init
    int32_t Icon = 64;
    int32_t menubar = 0;
    zrscreenwindow()
    {
        W = 640;
        H = 480;
    }
    zrtype* property(const char* name, char* text, int32_t capacity, int32_t set) override;
    void propertynames(char* list, int32_t capacity) override;
    void update() override;
    void mousedown() override;
};

struct zrwindow : zrgraphic {
    int32_t mode = 0;   // 1: moving
    int32_t active = 0;
    int32_t grabx = 0, graby = 0;
    int32_t menubar = 0;
    zreventfunction OnClose = nullptr;
    char Title[256] = "";
    int32_t Icon = 0;
    zrtype* property(const char* name, char* text, int32_t capacity, int32_t set) override;
    void propertynames(char* list, int32_t capacity) override;
    void update() override;
    void mousedown() override;
    void mouseup() override;
    void mousemove() override;
};
// Height of a zrwindow's title bar.
int32_t zrwindow_titleheight();

struct zrscreen : zrrectangle {
    int32_t menubar = 0;
    void update() override;
};

struct zrmenuitem : zrgraphic {
    char Text[256] = "";
    zrnodefunction Function = zrnode_nofunction;   // stored only
    zrnode* Popup = nullptr;
    zrtype* property(const char* name, char* text, int32_t capacity, int32_t set) override;
    void propertynames(char* list, int32_t capacity) override;
    void update() override;
    void mousedown() override;
    void mousemove() override;
};

struct zrpopup : zrgraphic {
    void update() override;
    void key(int32_t character, int32_t keycode) override;
};

struct zrpopupitem : zrgraphic {
    char Text[256] = "";   // empty: a separator
    zreventfunction OnPress = nullptr;
    zrnode* Popup = nullptr;   // marks a sub-menu for the drawing
    int32_t Icon = 0;
    char Parameter[256] = "";
    zrtype* property(const char* name, char* text, int32_t capacity, int32_t set) override;
    void propertynames(char* list, int32_t capacity) override;
    void update() override;
    void mouseup() override;
    void mousemove() override;
    void key(int32_t character, int32_t keycode) override;
};

// Opens popup with its top-left corner at (x, y) in Screen coordinates; 0 when popup cannot
// be opened (no popup, or the display, Screen or one of Screen's ancestors).
int32_t zrmenuitem_openpopup(zrnode* popup, int32_t x, int32_t y);

// ---------------------------------------------------------------------------------------------
// Edit field, combo box, scroll frame and list box

struct zredit : zrgraphic {
    char Text[256] = "";
    zreventfunction OnReturn = nullptr;
    zreventfunction OnKeyPress = nullptr;   // stored only
    int32_t scroll = 0;   // pixels, 0 or negative
    int32_t cursor = 0;   // character index of the caret
    int32_t caretx = 0;   // pixels inside the field
    zrtype* property(const char* name, char* text, int32_t capacity, int32_t set) override;
    void propertynames(char* list, int32_t capacity) override;
    void update() override;
    void mousedown() override;
    void key(int32_t character, int32_t keycode) override;
};
enum { zredit_maxtyped = 254 };

struct zrscrollframe : zrgraphic {
    int32_t hlen = 0, vlen = 0;   // thumb lengths
    int32_t hpos = 0, vpos = 0;   // thumb positions
    int32_t vbar = 0, hbar = 0;   // bar widths: 0 or 16
    int32_t scrollx = 0, scrolly = 0;
    int32_t cw = 64, ch = 64;     // content size the bars were computed for
    int32_t drag = 0;             // 1 horizontal thumb, 2 vertical thumb
    int32_t vgrab = 0, hgrab = 0;
    void update() override;
    void hittest(int32_t x, int32_t y) override;
    void getmouse(int32_t* x, int32_t* y) override;
    void mousedown() override;
    void mouseup() override;
    void mousemove() override;
    // The content (first child) as a widget, or null.
    zrgraphic* content();
};

struct zrlistbox : zrscrollframe {
    zreventfunction OnSelect = nullptr;
    zreventfunction OnMouseLeftDouble = nullptr;   // stored only
    zrtype* property(const char* name, char* text, int32_t capacity, int32_t set) override;
    void propertynames(char* list, int32_t capacity) override;
    void update() override;
};
// names: NUL-separated names ended by an empty name. Stops cleanly when the pool is full.
void zrlistbox_setitems(zrlistbox* listbox, const char* names);

struct zrcombo : zrgraphic {
    zredit edit;                       // embedded; attached as a child by the first update
    int32_t open = 0;
    zrscrollframe* list = nullptr;     // the drop-down while it exists
    zrcombo() { edit.flags |= zrnode_embedded; }
    zrcombo(const zrcombo&) = default;
    zrtype* property(const char* name, char* text, int32_t capacity, int32_t set) override;
    void update() override;
    void mousedown() override;
    // The drop-down list while it is still one of the combo box's children, else null.
    zrscrollframe* droplist();
};

// ---------------------------------------------------------------------------------------------
// Tree view

struct zrtree : zrgraphic {
    zrnode* Root = nullptr;
    zrnodefunction Function = zrnode_nofunction;
    zrnodefunction DoubleClick = zrnode_nofunction;   // stored only
    zrnode* highlight = nullptr;
    zrnode* expanderhit = nullptr;
    zrnode* labelhit = nullptr;
    zrnode* dragged = nullptr;
    int32_t grabx = 0, graby = 0;
    int32_t hitx = 0, hity = 0;
    zrtype* property(const char* name, char* text, int32_t capacity, int32_t set) override;
    void propertynames(char* list, int32_t capacity) override;
    void update() override;
    void mousedown() override;
    void mouseup() override;
    void mousemove() override;
};
// Block height of node (x, y relative to its row origin), recording hits.
int32_t zrtree_hitrow(zrtree* tree, int32_t x, int32_t y, zrnode* node);
int32_t zrtree_width(zrtree* tree, zrnode* node);

// ---------------------------------------------------------------------------------------------
// Classes

extern zrtype zrgraphic_class, zrdisplay_class, zrimage_class, zradapting_class,
    zradaptingimage_class, zradaptingbutton_class, zrbutton_class, zrbuttonimage_class,
    zrcheckbox_class, zrradio_class, zredit_class, zrcombo_class, zrscrollframe_class,
    zrlistbox_class, zrscreenwindow_class, zrwindow_class, zrscreen_class, zrmenuitem_class,
    zrpopup_class, zrpopupitem_class, zrtext_class, zrtext90_class, zrtextmultiline_class,
    zrcolumn_class, zrrow_class, zrrectangle_class, zrterminal_class, zricon_class,
    zrframe_class, zrslider_class, zropenglarea_class, zrtree_class;

// Fills the class records from their prototypes; exitaction becomes the screen window's
// OnClose.
void zrgui_initclasses(zreventfunction exitaction);
// Links the creatable widget classes into the class list.
void zrgui_registerclasses();
// Creates a widget by class name; null when the class is unknown or the pool is full.
zrgraphic* zrwidget_create(const char* classname, const char* name);
