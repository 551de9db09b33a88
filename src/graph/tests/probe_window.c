/* A program with one window, for the desktop checks: velto_probe_window TITLE RRGGBB X Y
 * WIDTH HEIGHT [focus]. The window shows the colour, names this process in _NET_WM_PID
 * and, with "focus", takes the input focus once it is on screen. It stays until it is
 * asked to end. */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc < 7) return 2;
    Display* display = XOpenDisplay(NULL);
    if (display == NULL) return 1;
    const int screen = DefaultScreen(display);
    XSetWindowAttributes attributes;
    memset(&attributes, 0, sizeof attributes);
    /* The test's display is TrueColor at depth 24: the pixel value is the colour. */
    attributes.background_pixel = strtoul(argv[2], NULL, 16);
    attributes.event_mask = StructureNotifyMask;
    Window window = XCreateWindow(display, RootWindow(display, screen), atoi(argv[3]), atoi(argv[4]),
                                  (unsigned)atoi(argv[5]), (unsigned)atoi(argv[6]), 0, CopyFromParent, InputOutput,
                                  CopyFromParent, CWBackPixel | CWEventMask, &attributes);
    const char* title = argv[1];
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False), XInternAtom(display, "UTF8_STRING", False),
                    8, PropModeReplace, (const unsigned char*)title, (int)strlen(title));
    const long pid = (long)getpid();
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    (const unsigned char*)&pid, 1);
    XMapWindow(display, window);
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MapNotify && argc > 7 && strcmp(argv[7], "focus") == 0) {
            XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
            XFlush(display);
        }
    }
}
