// The widget classes: one prototype and one class record each; definition files and the
// toolkit create widgets by class name from them.
#include "gui/widgets/zrwidget.h"

#include <initializer_list>

// Gives the widget classes their names and prototypes and enters them in the table from which
// widgets are made by name. zrgui_initclasses ties each record to a name and a prototype, and
// zrgui_registerclasses then passes the records on to zrtype_class. zrdisplay_init calls them in
// that order, before it creates the first widget by name. Records and prototypes are static
// objects, so the pointers between them hold for the whole run.
zrtype zrgraphic_class, zrdisplay_class, zrimage_class, zradapting_class, zradaptingimage_class,
    zradaptingbutton_class, zrbutton_class, zrbuttonimage_class, zrcheckbox_class, zrradio_class,
    zredit_class, zrcombo_class, zrscrollframe_class, zrlistbox_class, zrscreenwindow_class,
    zrwindow_class, zrscreen_class, zrmenuitem_class, zrpopup_class, zrpopupitem_class,
    zrtext_class, zrtext90_class, zrtextmultiline_class, zrcolumn_class, zrrow_class,
    zrrectangle_class, zrterminal_class, zricon_class, zrframe_class, zrslider_class,
    zropenglarea_class, zrtree_class;

namespace {

// Internal linkage hides the prototypes from other sources, which reach them through the records.
// A value set on a prototype, as at the end of zrgui_initclasses, is a default for its class and
// not a change to one widget.
zrgraphic graphic_prototype;
zrdisplay display_prototype;
zrimage image_prototype;
zradapting adapting_prototype;
zradaptingimage adaptingimage_prototype;
zradaptingbutton adaptingbutton_prototype;
zrbutton button_prototype;
zrbuttonimage buttonimage_prototype;
zrcheckbox checkbox_prototype;
zrradio radio_prototype;
zredit edit_prototype;
zrcombo combo_prototype;
zrscrollframe scrollframe_prototype;
zrlistbox listbox_prototype;
zrscreenwindow screenwindow_prototype;
zrwindow window_prototype;
zrscreen screen_prototype;
zrmenuitem menuitem_prototype;
zrpopup popup_prototype;
zrpopupitem popupitem_prototype;
zrtext text_prototype;
zrtext90 text90_prototype;
zrtextmultiline textmultiline_prototype;
zrcolumn column_prototype;
zrrow row_prototype;
zrrectangle rectangle_prototype;
zrterminal terminal_prototype;
zricon icon_prototype;
zrframe frame_prototype;
zrslider slider_prototype;
zropenglarea openglarea_prototype;
zrtree tree_prototype;

} // namespace

// Record, name and prototype are paired by hand and must match: zrdisplay_init, for one, creates
// "zrdisplay" by name and casts the result to that type. A new widget class needs a record, a
// prototype, a line here and, if files may create it, an entry in zrgui_registerclasses.
void zrgui_initclasses(zreventfunction exitaction)
{
    zrtype_construct(&zrgraphic_class, "zrgraphic", &graphic_prototype);
    zrtype_construct(&zrdisplay_class, "zrdisplay", &display_prototype);
    zrtype_construct(&zrimage_class, "zrimage", &image_prototype);
    zrtype_construct(&zradapting_class, "zradapting", &adapting_prototype);
    zrtype_construct(&zradaptingimage_class, "zradaptingimage", &adaptingimage_prototype);
    zrtype_construct(&zradaptingbutton_class, "zradaptingbutton", &adaptingbutton_prototype);
    zrtype_construct(&zrbutton_class, "zrbutton", &button_prototype);
    zrtype_construct(&zrbuttonimage_class, "zrbuttonimage", &buttonimage_prototype);
    zrtype_construct(&zrcheckbox_class, "zrcheckbox", &checkbox_prototype);
    zrtype_construct(&zrradio_class, "zrradio", &radio_prototype);
    zrtype_construct(&zredit_class, "zredit", &edit_prototype);
    zrtype_construct(&zrcombo_class, "zrcombo", &combo_prototype);
    zrtype_construct(&zrscrollframe_class, "zrscrollframe", &scrollframe_prototype);
    zrtype_construct(&zrlistbox_class, "zrlistbox", &listbox_prototype);
    zrtype_construct(&zrscreenwindow_class, "zrscreenwindow", &screenwindow_prototype);
    zrtype_construct(&zrwindow_class, "zrwindow", &window_prototype);
    zrtype_construct(&zrscreen_class, "zrscreen", &screen_prototype);
    zrtype_construct(&zrmenuitem_class, "zrmenuitem", &menuitem_prototype);
    zrtype_construct(&zrpopup_class, "zrpopup", &popup_prototype);
    zrtype_construct(&zrpopupitem_class, "zrpopupitem", &popupitem_prototype);
    // zrterminal_print makes its lines straight from this record, without a lookup by name.
    zrtype_construct(&zrtext_class, "zrtext", &text_prototype);
    zrtype_construct(&zrtext90_class, "zrtext90", &text90_prototype);
    zrtype_construct(&zrtextmultiline_class, "zrtextmultiline", &textmultiline_prototype);
    zrtype_construct(&zrcolumn_class, "zrcolumn", &column_prototype);
    zrtype_construct(&zrrow_class, "zrrow", &row_prototype);
    zrtype_construct(&zrrectangle_class, "zrrectangle", &rectangle_prototype);
    // The record's address doubles as a type test: zrdisplay_print takes a node as the terminal
    // only if its type points here.
    zrtype_construct(&zrterminal_class, "zrterminal", &terminal_prototype);
    zrtype_construct(&zricon_class, "zricon", &icon_prototype);
    zrtype_construct(&zrframe_class, "zrframe", &frame_prototype);
    zrtype_construct(&zrslider_class, "zrslider", &slider_prototype);
    zrtype_construct(&zropenglarea_class, "zropenglarea", &openglarea_prototype);
    zrtype_construct(&zrtree_class, "zrtree", &tree_prototype);
    // zrdisplay_init passes zrdisplay_exit, so a screen window that keeps this default ends in the
    // application's exit action when it closes.
    screenwindow_prototype.OnClose = exitaction;
    // The combo box's edit field is an object of its own class inside the combo box.
    combo_prototype.edit.type = &zredit_class;
}

// Enters 31 of the 32 records. zrgui_initclasses must have run, since the records get their names
// there. A record left out can still be used directly, but zrwidget_create does not find its class
// by name.
void zrgui_registerclasses()
{
    // zradapting is a base class only: no file can create one.
    for (zrtype* record :
         {&zrbutton_class, &zrgraphic_class, &zrscreen_class, &zrdisplay_class,
          &zrscreenwindow_class, &zrbuttonimage_class, &zrcheckbox_class, &zrcolumn_class,
          &zredit_class, &zrtree_class, &zrframe_class, &zricon_class, &zrmenuitem_class,
          &zropenglarea_class, &zrpopup_class, &zrpopupitem_class, &zrradio_class, &zrrow_class,
          &zrscrollframe_class, &zrslider_class, &zrwindow_class, &zrterminal_class,
          &zrtext_class, &zrtext90_class, &zrtextmultiline_class, &zradaptingimage_class,
          &zradaptingbutton_class, &zrlistbox_class, &zrcombo_class, &zrimage_class,
          &zrrectangle_class})
        zrtype_register(&zrtype_class, record);
}
