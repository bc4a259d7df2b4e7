// Reads what the X server shows of one window: finds the top-level window by its name and
// copies its client area from the root window (what is on the screen, not what OpenGL holds)
// into a binary PPM file.
//   zrgrab NAME OUT.ppm
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

Window findbyname(Display* d, Window w, const char* name)
{
    char* title = nullptr;
    if (XFetchName(d, w, &title) && title) {
        bool same = std::strcmp(title, name) == 0;
        XFree(title);
        XWindowAttributes a;
        if (same && XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable) return w;
    }
    Window root, parent, *children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(d, w, &root, &parent, &children, &n)) return 0;
    Window found = 0;
    for (unsigned int i = 0; i < n && !found; i++) found = findbyname(d, children[i], name);
    if (children) XFree(children);
    return found;
}

// The share of a colour channel in a pixel, scaled to 8 bits.
unsigned char channel(unsigned long pixel, unsigned long mask)
{
    if (!mask) return 0;
    int shift = 0;
    while (!((mask >> shift) & 1)) shift++;
    unsigned long v = (pixel & mask) >> shift, max = mask >> shift;
    return (unsigned char)(v * 255 / max);
}

}   // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: zrgrab NAME OUT.ppm\n");
        return 2;
    }
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "zrgrab: no display\n");
        return 1;
    }
    Window root = DefaultRootWindow(d);
    Window w = findbyname(d, root, argv[1]);
    if (!w) {
        std::fprintf(stderr, "zrgrab: no visible window named %s\n", argv[1]);
        return 1;
    }
    XWindowAttributes a;
    XGetWindowAttributes(d, w, &a);
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(d, w, root, 0, 0, &x, &y, &child);
    XWindowAttributes ra;
    XGetWindowAttributes(d, root, &ra);
    // Only the part of the window that lies on the screen can be read.
    int x0 = x < 0 ? 0 : x, y0 = y < 0 ? 0 : y;
    int x1 = x + a.width > ra.width ? ra.width : x + a.width;
    int y1 = y + a.height > ra.height ? ra.height : y + a.height;
    if (x1 <= x0 || y1 <= y0) {
        std::fprintf(stderr, "zrgrab: window is off the screen\n");
        return 1;
    }
    XImage* img = XGetImage(d, root, x0, y0, x1 - x0, y1 - y0, AllPlanes, ZPixmap);
    if (!img) {
        std::fprintf(stderr, "zrgrab: XGetImage failed\n");
        return 1;
    }
    std::vector<unsigned char> rgb;
    rgb.reserve((size_t)img->width * img->height * 3);
    for (int j = 0; j < img->height; j++) {
        for (int i = 0; i < img->width; i++) {
            unsigned long p = XGetPixel(img, i, j);
            rgb.push_back(channel(p, img->red_mask));
            rgb.push_back(channel(p, img->green_mask));
            rgb.push_back(channel(p, img->blue_mask));
        }
    }
    FILE* out = std::fopen(argv[2], "wb");
    if (!out) {
        std::fprintf(stderr, "zrgrab: cannot write %s\n", argv[2]);
        return 1;
    }
    std::fprintf(out, "P6\n%d %d\n255\n", img->width, img->height);
    std::fwrite(rgb.data(), 1, rgb.size(), out);
    std::fclose(out);
    XDestroyImage(img);
    XCloseDisplay(d);
    return 0;
}
