// Size rule of the main window: outer sizes in steps of 16 pixels, at least 640 x 480 client.
#include "engine/system/zrsystem.h"

zrwindowrect zrsystem_sizingrect(zrwindowrect r, int32_t edges, int32_t framewidth,
                                 int32_t frameheight)
{
    int32_t w = (r.right - r.left) / 16 * 16;
    int32_t h = (r.bottom - r.top) / 16 * 16;
    if (w - framewidth < 640) w = framewidth + 640;
    if (h - frameheight < 480) h = frameheight + 480;
    if (edges & zrsizing_left) r.left = r.right - w;
    if (edges & zrsizing_right) r.right = r.left + w;
    if (edges & zrsizing_top) r.top = r.bottom - h;
    if (edges & zrsizing_bottom) r.bottom = r.top + h;
    return r;
}
