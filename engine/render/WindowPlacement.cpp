/*
 * Works out the size a new window opens at and, on X11 without a window manager, moves a window
 * over its whole display by direct Xlib calls. The sizing is plain arithmetic. The move runs only
 * after a chain of checks, each of which returns false and leaves the window as it is.
 */
#include "engine/render/WindowPlacement.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>

namespace engine {

std::pair<int, int> FitWithin(int width, int height, int maxWidth, int maxHeight) {
    if (width <= 0 || height <= 0 || maxWidth <= 0 || maxHeight <= 0) return {width, height};
    if (width <= maxWidth && height <= maxHeight) return {width, height};
    // The tighter side sets the scale: 1600x1200 in 1280x900 gives min(0.8, 0.75), so 1200x900.
    // Fractions are cut off, and a side stays at least 1.
    double scale = std::min(double(maxWidth) / width, double(maxHeight) / height);
    return {std::max(1, int(width * scale)), std::max(1, int(height * scale))};
}

bool CoverDisplayWithoutWindowManager(SDL_Window* window) {
#if defined(VANTOR_X11) && defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    // SDL_GetWindowWMInfo fails unless the version is filled in first.
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    Display* dpy = info.info.x11.display;
    ::Window root = DefaultRootWindow(dpy);
    // A running window manager names its check window on the root (the EWMH convention).
    Atom check = XInternAtom(dpy, "_NET_SUPPORTING_WM_CHECK", True);
    // The atom is 0 when no client has ever named it, so there is no property to read.
    if (check != 0) {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        bool managed = XGetWindowProperty(dpy, root, check, 0, 1, False, XA_WINDOW, &type, &format,
                                          &count, &after, &data) == Success &&
                       type == XA_WINDOW && count == 1;
        if (data) XFree(data);
        if (managed) return false;
    }
    SDL_Rect bounds{};
    if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window), &bounds) != 0) return false;
    XMoveResizeWindow(dpy, info.info.x11.window, bounds.x, bounds.y, unsigned(bounds.w),
                      unsigned(bounds.h));
    // Waits until the server has handled the move.
    XSync(dpy, False);
    return true;
#else
    (void)window;
    return false;
#endif
}

}  // namespace engine
