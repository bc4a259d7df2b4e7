// Buttons, check boxes, radio buttons and images.
#include "gui/widgets/zrwidget.h"

#include "engine/gl/zrgltexture.h"
#include "engine/system/zrsystem.h"

#include <algorithm>
#include <cstring>

namespace {

// A press is cancelled by moving off the widget and not restored by moving back.
void zrwidget_leave(zrgraphic* widget, int32_t* pressed)
{
    // A press only ever goes from 1 to 0 here. Only a mousedown sets it again, so coming back over
    // the widget does not re-arm the click.
    if (*pressed && widget != zrdisplay_hover)
        *pressed = 0;
}

// A release completes the click only after a press that was not cancelled.
void zrwidget_click(int32_t* pressed, zreventfunction handler, const char* parameter,
                    int32_t size)
{
    if (!*pressed)
        return;
    *pressed = 0;
    // The flag is already 0 when the handler runs, so a handler that leads back into mouseup finds
    // no press and cannot fire twice.
    zrwidget_callevent(handler, parameter, size);
}

void zrwidget_reloadchildren(zrgraphic* widget)
{
    // The class-qualified call runs the base version whatever the widget's class. A virtual call
    // would land in the override that called this helper and recurse without end.
    widget->zrgraphic::reloadtextures();
}

// The stored 0.29 lies slightly below 0.29: multiplied by 100 in double it gives 28.999999 and
// truncates to 28, while the float product rounds to 29 before it is widened.
int32_t zradapting_scale(int32_t size, float fraction)
{
    // In single precision, as the fractions are stored: 0.29 of 100 is 29.
    double v = double(float(size) * fraction);
    // A fraction from a file may be huge or not a number; the cast would be undefined.
    if (!(v == v))
        return 0;
    // The clamp also catches infinities, so the cast to int64_t is defined; NaN had to go first
    // because std::clamp passes it through. The cast drops the fraction toward zero: 2.9 gives 2,
    // -2.9 gives -2.
    return zrwidget_clampcoordinate(int64_t(std::clamp(v, -1e9, 1e9)));
}

// The rectangle as fractions of the parent's size, truncated toward zero.
void zradapting_fit(zradapting* widget)
{
    zrgraphic* p = zrwidget(widget->parent);
    // Without a usable parent the rectangle keeps its last values.
    if (!p)
        return;
    // Only the parent's size enters, not its position. In a parent of 640 by 480, Xf 0.25 and Wf
    // 0.5 give X 160 and W 320, and Yf 0.25 gives Y 120.
    widget->X = zradapting_scale(p->W, widget->Xf);
    widget->Y = zradapting_scale(p->H, widget->Yf);
    widget->W = zradapting_scale(p->W, widget->Wf);
    widget->H = zradapting_scale(p->H, widget->Hf);
}

// Texture and Color of both picture classes; null for any other name.
zrtype* zrimage_pictureproperty(zrgltexture** texture, zrcolor* color, const char* name,
                                char* text, int32_t capacity, int32_t set)
{
    if (!strcmp(name, "Texture")) return zrwidget_textureproperty(texture, text, capacity, set);
    if (!strcmp(name, "Color")) return zrprop_color(color, text, capacity, set);
    return nullptr;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Images

zrtype* zrimage::property(const char* name, char* text, int32_t capacity, int32_t set)
{
    // The picture fields are tried first; a null result passes the name on to the base class.
    if (zrtype* t = zrimage_pictureproperty(&Texture, &Color, name, text, capacity, set))
        return t;
    return zrgraphic::property(name, text, capacity, set);
}

void zrimage::propertynames(char* list, int32_t capacity)
{
    zrgraphic::propertynames(list, capacity);
    // The names are separated by NULs, and the literal's own terminator adds an empty name behind
    // the last one. Keep the trailing \0 when adding a name, since no length is passed.
    zrnode_appendnames(list, capacity, "Texture\0Color\0");
}

void zrimage::reloadtextures()
{
    zrgl_uploadtexture(Texture);
    // Textured children (a button over a background picture) need their uploads too.
    zrwidget_reloadchildren(this);
}

zrtype* zradapting::property(const char* name, char* text, int32_t capacity, int32_t set)
{
    // Setting a fraction does not move the widget yet; the rectangle follows at the next update.
    if (!strcmp(name, "Xf")) return zrprop_float(&Xf, text, capacity, set);
    if (!strcmp(name, "Yf")) return zrprop_float(&Yf, text, capacity, set);
    if (!strcmp(name, "Wf")) return zrprop_float(&Wf, text, capacity, set);
    if (!strcmp(name, "Hf")) return zrprop_float(&Hf, text, capacity, set);
    return zrgraphic::property(name, text, capacity, set);
}

void zradapting::propertynames(char* list, int32_t capacity)
{
    zrgraphic::propertynames(list, capacity);
    zrnode_appendnames(list, capacity, "Xf\0Yf\0Wf\0Hf\0");
}

void zradapting::update()
{
    // Recomputing on each update follows a resized parent, and overwrites values written directly
    // to X, Y, W or H. If the parent adapts too, it must update first, or this widget is fitted to
    // its old size.
    zradapting_fit(this);
}

zrtype* zradaptingimage::property(const char* name, char* text, int32_t capacity, int32_t set)
{
    if (zrtype* t = zrimage_pictureproperty(&Texture, &Color, name, text, capacity, set))
        return t;
    // Goes to zradapting, not zrgraphic, so that the four fractions stay reachable.
    return zradapting::property(name, text, capacity, set);
}

void zradaptingimage::propertynames(char* list, int32_t capacity)
{
    zradapting::propertynames(list, capacity);
    zrnode_appendnames(list, capacity, "Texture\0Color\0");
}

void zradaptingimage::reloadtextures()
{
    zrgl_uploadtexture(Texture);
    zrwidget_reloadchildren(this);
}

zrtype* zradaptingbutton::property(const char* name, char* text, int32_t capacity, int32_t set)
{
    if (!strcmp(name, "OnPress")) return zrprop_event(&OnPress, text, capacity, set);
    // sizeof gives the capacity only while Parameter is an array member.
    if (!strcmp(name, "Parameter"))
        return zrprop_string(Parameter, sizeof Parameter, text, capacity, set);
    if (!strcmp(name, "ColorLow")) return zrprop_color(&ColorLow, text, capacity, set);
    if (!strcmp(name, "ColorHigh")) return zrprop_color(&ColorHigh, text, capacity, set);
    if (!strcmp(name, "TextureHighlight"))
        return zrwidget_textureproperty(&TextureHighlight, text, capacity, set);
    return zradaptingimage::property(name, text, capacity, set);
}

void zradaptingbutton::propertynames(char* list, int32_t capacity)
{
    zradaptingimage::propertynames(list, capacity);
    zrnode_appendnames(list, capacity,
                       "ColorLow\0ColorHigh\0OnPress\0Parameter\0TextureHighlight\0");
}

void zradaptingbutton::mousedown()
{
    pressed = 1;
}

void zradaptingbutton::mouseup()
{
    zrwidget_click(&pressed, OnPress, Parameter, sizeof Parameter);
}

void zradaptingbutton::mousemove()
{
    zrwidget_leave(this, &pressed);
}

void zradaptingbutton::reloadtextures()
{
    // Texture is uploaded directly instead of through zradaptingimage::reloadtextures, so the
    // children are visited once, after both textures.
    zrgl_uploadtexture(Texture);
    zrgl_uploadtexture(TextureHighlight);
    zrwidget_reloadchildren(this);
}

// ---------------------------------------------------------------------------------------------
// Push buttons

zrtype* zrbutton::property(const char* name, char* text, int32_t capacity, int32_t set)
{
    if (!strcmp(name, "Text")) return zrprop_string(Text, sizeof Text, text, capacity, set);
    if (!strcmp(name, "OnPress")) return zrprop_event(&OnPress, text, capacity, set);
    if (!strcmp(name, "Parameter"))
        return zrprop_string(Parameter, sizeof Parameter, text, capacity, set);
    return zrgraphic::property(name, text, capacity, set);
}

void zrbutton::propertynames(char* list, int32_t capacity)
{
    zrgraphic::propertynames(list, capacity);
    zrnode_appendnames(list, capacity, "Text\0OnPress\0");
}

void zrbutton::mousedown()
{
    pressed = 1;
}

void zrbutton::mouseup()
{
    zrwidget_click(&pressed, OnPress, Parameter, sizeof Parameter);
}

void zrbutton::mousemove()
{
    zrwidget_leave(this, &pressed);
}

// ---------------------------------------------------------------------------------------------
// Check box

zrtype* zrcheckbox::property(const char* name, char* text, int32_t capacity, int32_t set)
{
    if (!strcmp(name, "OnChange")) return zrprop_event(&OnChange, text, capacity, set);
    if (!strcmp(name, "Text")) return zrprop_string(Text, sizeof Text, text, capacity, set);
    // One byte short of the field: the state byte goes behind the NUL.
    if (!strcmp(name, "Parameter"))
        return zrprop_string(Parameter, sizeof Parameter - 1, text, capacity, set);
    return zrgraphic::property(name, text, capacity, set);
}

void zrcheckbox::propertynames(char* list, int32_t capacity)
{
    zrgraphic::propertynames(list, capacity);
    zrnode_appendnames(list, capacity, "Text\0OnChange\0Parameter\0");
}

void zrcheckbox::mousedown()
{
    pressed = 1;
}

void zrcheckbox::mouseup()
{
    if (!pressed)
        return;
    // Relies on checked being 0 or 1. The toggle comes before the handler test, so a box without
    // OnChange still changes.
    checked = 1 - checked;
    pressed = 0;
    if (!OnChange)
        return;
    // The bound leaves room for the NUL and the state byte: in a field of 64 bytes n is at most 62
    // and the state lands in byte 63. "door" becomes door, NUL, 1 when the box gets checked.
    size_t n = strnlen(Parameter, sizeof Parameter - 2);
    Parameter[n] = 0;
    Parameter[n + 1] = char(checked);
    // The whole field is passed because a length taken from the string would lose the state byte
    // behind the NUL.
    zrwidget_callevent(OnChange, Parameter, sizeof Parameter, checked);
}

void zrcheckbox::mousemove()
{
    zrwidget_leave(this, &pressed);
}

void zrcheckbox::key(int32_t, int32_t keycode)
{
    if (keycode == zrkey_return)
        checked = 1 - checked;
}

// ---------------------------------------------------------------------------------------------
// Radio buttons: a group is the set of zrradio siblings under one parent

zrtype* zrradio::property(const char* name, char* text, int32_t capacity, int32_t set)
{
    if (!strcmp(name, "Text")) return zrprop_string(Text, sizeof Text, text, capacity, set);
    if (!strcmp(name, "Disabled")) return zrprop_int(&Disabled, text, capacity, set);
    if (!strcmp(name, "Parameter"))
        return zrprop_string(Parameter, sizeof Parameter, text, capacity, set);
    if (!strcmp(name, "OnPress")) return zrprop_event(&OnPress, text, capacity, set);
    return zrgraphic::property(name, text, capacity, set);
}

void zrradio::propertynames(char* list, int32_t capacity)
{
    zrgraphic::propertynames(list, capacity);
    zrnode_appendnames(list, capacity, "Text\0OnPress\0Parameter\0Disabled\0");
}

void zrradio::mousedown()
{
    // Disabled is tested where the press begins; any nonzero value leaves pressed at 0, and
    // mouseup then returns early.
    if (Disabled == 0)
        pressed = 1;
}

void zrradio::mousemove()
{
    if (this != zrdisplay_hover)
        pressed = 0;
}

void zrradio::mouseup()
{
    if (!pressed)
        return;
    pressed = 0;
    // Clearing must come before selecting, because it resets this radio too. The handler runs last
    // and finds the new selection in place.
    zrradio_cleargroup(this);
    selected = 1;
    zrwidget_callevent(OnPress, Parameter, sizeof Parameter);
}

void zrradio_cleargroup(zrradio* radio)
{
    if (!radio)
        return;
    // Without a parent there are no siblings to walk, so the radio is a group of its own.
    if (!radio->parent) {
        radio->selected = 0;
        return;
    }
    // An exact class test: radios of derived classes are no members.
    for (zrnode* c = radio->parent->first; c; c = c->next)
        if (c->type == &zrradio_class)
            static_cast<zrradio*>(c)->selected = 0;
    // Needed for a radio of a derived class, which the exact test in the loop passes over; for a
    // plain zrradio it repeats the reset harmlessly.
    radio->selected = 0;
}
