/* xwin_probe TITLE pixel X Y  prints the window's pixel at (X, Y) as "R G B".
 * xwin_probe TITLE pixel X Y W H  prints the W x H pixels from (X, Y) that way, a row a line
 *   with the pixels separated by ",".
 * xwin_probe TITLE close      asks the window to close (WM_DELETE_WINDOW).
 * xwin_probe TITLE geometry   prints the window's place on the screen and size as "X Y W H".
 * xwin_probe TITLE place X Y W H  moves and sizes the window as a window manager would.
 * xwin_probe TITLE dismiss    until the server goes, closes each window named TITLE as it
 *   appears (a player answering a message box) and prints "dismissed" for each.
 * The window is the first whose name is TITLE; exit 2 when there is none. */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static int named(Display* d, Window w, const char* title) {
    char* name = NULL;
    int match = 0;
    if (XFetchName(d, w, &name) && name) {
        match = strcmp(name, title) == 0;
        XFree(name);
    }
    if (match) return 1;
    XTextProperty p;
    const Atom net_name = XInternAtom(d, "_NET_WM_NAME", False);
    if (XGetTextProperty(d, w, &p, net_name) && p.value) {
        match = strcmp((const char*)p.value, title) == 0;
        XFree(p.value);
    }
    return match;
}

static Window find(Display* d, Window w, const char* title) {
    if (named(d, w, title)) return w;
    Window root, parent, *children = NULL;
    unsigned n = 0;
    Window found = 0;
    if (!XQueryTree(d, w, &root, &parent, &children, &n)) return 0;
    for (unsigned i = 0; i < n && !found; ++i) found = find(d, children[i], title);
    if (children) XFree(children);
    return found;
}

static unsigned channel(unsigned long pixel, unsigned long mask) {
    if (!mask) return 0;
    int shift = 0;
    while (!(mask & 1)) mask >>= 1, ++shift;
    unsigned long v = (pixel >> shift) & mask;
    return (unsigned)(v * 255 / mask);
}

static void ask_close(Display* d, Window w) {
    XEvent e;
    memset(&e, 0, sizeof e);
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = (long)XInternAtom(d, "WM_DELETE_WINDOW", False);
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, w, False, NoEventMask, &e);
    XFlush(d);
}

/* Ends with the server: Xlib's connection error handler exits. */
static int dismiss(Display* d, const char* title) {
    const struct timespec tick = {0, 50 * 1000 * 1000};
    Window last = 0;
    for (;;) {
        const Window w = find(d, DefaultRootWindow(d), title);
        if (w && w != last) {
            /* A box maps its window after naming it: close it once it shows. */
            XWindowAttributes a;
            if (XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable) {
                /* Said before the close: the run may end as soon as the box goes. */
                printf("dismissed\n");
                fflush(stdout);
                ask_close(d, w);
                last = w;
            }
        }
        nanosleep(&tick, NULL);
    }
    return 0;
}

/* A window can go between the walk that finds it and the request that reads it: that is
 * no failure of the probe (Xlib's default handler would end it). */
static int ignore_gone_windows(Display* d, XErrorEvent* e) {
    (void)d;
    if (e->error_code == BadWindow || e->error_code == BadMatch || e->error_code == BadDrawable) return 0;
    fprintf(stderr, "xwin_probe: X error %d (request %d)\n", e->error_code, e->request_code);
    exit(4);
}

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: xwin_probe TITLE pixel X Y [W H] | close | geometry | place X Y W H | dismiss\n");
        return 64;
    }
    Display* d = XOpenDisplay(NULL);
    if (!d) {
        fprintf(stderr, "xwin_probe: no display\n");
        return 3;
    }
    XSetErrorHandler(ignore_gone_windows);
    if (strcmp(argv[2], "dismiss") == 0) return dismiss(d, argv[1]);
    const Window w = find(d, DefaultRootWindow(d), argv[1]);
    if (!w) {
        fprintf(stderr, "xwin_probe: no window named %s\n", argv[1]);
        XCloseDisplay(d);
        return 2;
    }
    int rc = 0;
    if (strcmp(argv[2], "pixel") == 0 && (argc == 5 || argc == 7)) {
        const unsigned width = argc == 7 ? (unsigned)atoi(argv[5]) : 1, height = argc == 7 ? (unsigned)atoi(argv[6]) : 1;
        XImage* image = width && height ? XGetImage(d, w, atoi(argv[3]), atoi(argv[4]), width, height, AllPlanes, ZPixmap)
                                        : NULL;
        if (!image) {
            fprintf(stderr, "xwin_probe: cannot read the window\n");
            rc = 4;
        } else {
            for (unsigned y = 0; y < height; ++y)
                for (unsigned x = 0; x < width; ++x) {
                    const unsigned long p = XGetPixel(image, (int)x, (int)y);
                    printf("%u %u %u%s", channel(p, image->red_mask), channel(p, image->green_mask),
                           channel(p, image->blue_mask), x + 1 < width ? "," : "\n");
                }
            XDestroyImage(image);
        }
    } else if (strcmp(argv[2], "geometry") == 0) {
        XWindowAttributes a;
        Window child;
        int x = 0, y = 0;
        if (!XGetWindowAttributes(d, w, &a) ||
            !XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child)) {
            fprintf(stderr, "xwin_probe: cannot read the window's geometry\n");
            rc = 4;
        } else {
            printf("%d %d %d %d\n", x, y, a.width, a.height);
        }
    } else if (strcmp(argv[2], "place") == 0 && argc == 7) {
        XMoveResizeWindow(d, w, atoi(argv[3]), atoi(argv[4]), (unsigned)atoi(argv[5]), (unsigned)atoi(argv[6]));
        XSync(d, False);
    } else if (strcmp(argv[2], "close") == 0) {
        ask_close(d, w);
    } else {
        fprintf(stderr, "xwin_probe: unknown request %s\n", argv[2]);
        rc = 64;
    }
    XCloseDisplay(d);
    return rc;
}
