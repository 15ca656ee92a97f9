/* The benchmark's own X client: maps titled windows, some filled with a known pattern, and
 * keeps them until its standard input closes. */
#include <poll.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <xcb/xcb.h>

/* Turns each command-line argument into one mapped window and prints its id, then prints a line
   starting with "ready" once the server has handled the requests. Atoms are interned first in main
   and handed down to window creation. Patterned windows carry their contents as a background
   pixmap, so the server paints them and no expose event has to be answered. After the setup the
   process sits in poll, discarding input and events; the windows last as long as its connection
   does. */
enum { SMALL_WIDTH = 160, SMALL_HEIGHT = 100 };

/* Blocks for one round trip. The 0 passed for only_if_exists makes the server create a missing
   atom, so a missing reply means an error, not an unknown name. */
static xcb_atom_t intern(xcb_connection_t *c, const char *name) {
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, (uint16_t)strlen(name), name), NULL);
    if (!reply) {
        fprintf(stderr, "client: cannot intern %s\n", name);
        exit(1);
    }
    xcb_atom_t atom = reply->atom;
    free(reply);
    return atom;
}

/* The pattern the harness checks captures against: red follows x, green y, blue both. */
static void fill_pattern(uint8_t *bgrx, uint32_t width, uint32_t first_row, uint32_t rows) {
    /* Rows are counted from the top of the whole image, not of the slice, so consecutive slices
       join without a seam. */
    for (uint32_t y = first_row; y < first_row + rows; ++y)
        for (uint32_t x = 0; x < width; ++x, bgrx += 4) {
            /* Each channel keeps the low 8 bits: x = 300, y = 5 gives blue 305 >> 2 = 76, green 5
               and red 300 - 256 = 44. */
            bgrx[0] = (uint8_t)((x + y) >> 2);
            bgrx[1] = (uint8_t)y;
            bgrx[2] = (uint8_t)x;
            bgrx[3] = 0;
        }
}

/* A pixmap holding the pattern, sent in slices that fit the server's request limit. */
static xcb_pixmap_t pattern_pixmap(xcb_connection_t *c, const xcb_screen_t *screen,
                                   uint32_t width, uint32_t height) {
    xcb_pixmap_t pixmap = xcb_generate_id(c);
    xcb_create_pixmap(c, screen->root_depth, pixmap, screen->root, (uint16_t)width, (uint16_t)height);
    xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, pixmap, 0, NULL);
    /* The request limit is counted in 4-byte units; 64 bytes stay free for the request header.
       With 65535 units, 262076 bytes remain, which is 34 rows at a width of 1920. */
    size_t limit = (size_t)xcb_get_maximum_request_length(c) * 4 - 64;
    uint32_t rows = (uint32_t)(limit / (width * 4u));
    if (rows > 256) rows = 256;
    uint8_t *slice = malloc((size_t)width * rows * 4);
    for (uint32_t y = 0; y < height; y += rows) {
        /* The last slice may be shorter: 100 rows in slices of 34 go out as 34, 34 and 32. */
        uint32_t count = height - y < rows ? height - y : rows;
        fill_pattern(slice, width, y, count);
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, (uint16_t)width, (uint16_t)count, 0,
                      (int16_t)y, 0, screen->root_depth, width * count * 4, slice);
    }
    free(slice);
    xcb_free_gc(c, gc);
    return pixmap;
}

struct atoms {
    xcb_atom_t net_wm_name, net_wm_pid, utf8_string;
};

static void set_text(xcb_connection_t *c, xcb_window_t window, xcb_atom_t property,
                     xcb_atom_t type, const char *text) {
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, property, type, 8,
                        (uint32_t)strlen(text), text);
}

static xcb_window_t open_window(xcb_connection_t *c, const xcb_screen_t *screen,
                                const struct atoms *atoms, const char *title, uint32_t width,
                                uint32_t height, int patterned) {
    xcb_window_t window = xcb_generate_id(c);
    uint32_t mask = XCB_CW_BACK_PIXEL;
    uint32_t value = screen->white_pixel;
    if (patterned) {
        mask = XCB_CW_BACK_PIXMAP;
        value = pattern_pixmap(c, screen, width, height);
    }
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, (uint16_t)width,
                      (uint16_t)height, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, mask,
                      &value);
    /* The server keeps the pixmap alive while the window uses it as its background, so the
       client's own id can go at once. */
    if (patterned) xcb_free_pixmap(c, value);
    char host[256] = "localhost";
    /* The size passed leaves the final zero of the array alone, so the name stays terminated even
       if it is cut. */
    gethostname(host, sizeof host - 1);
    uint32_t pid = (uint32_t)getpid();
    set_text(c, window, atoms->net_wm_name, atoms->utf8_string, title);
    set_text(c, window, XCB_ATOM_WM_NAME, atoms->utf8_string, title);
    /* A process id means something only together with the host it belongs to, so both properties
       are set. */
    set_text(c, window, XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING, host);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atoms->net_wm_pid, XCB_ATOM_CARDINAL, 32,
                        1, &pid);
    xcb_map_window(c, window);
    return window;
}

/* Arguments: TITLE for a small window, or WIDTHxHEIGHT:TITLE for a patterned one. */
int main(int argc, char **argv) {
    xcb_connection_t *c = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(c)) {
        fprintf(stderr, "client: cannot open the display\n");
        return 1;
    }
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    struct atoms atoms = {intern(c, "_NET_WM_NAME"), intern(c, "_NET_WM_PID"),
                          intern(c, "UTF8_STRING")};
    for (int i = 1; i < argc; ++i) {
        unsigned width = SMALL_WIDTH, height = SMALL_HEIGHT;
        int consumed = 0;
        /* The %n count is not part of sscanf's result, so consumed tells whether the colon matched
           too: "800x600:Foo" sets it to 8 and leaves "Foo" as the title. */
        int patterned = sscanf(argv[i], "%ux%u:%n", &width, &height, &consumed) == 2 && consumed > 0;
        const char *title = patterned ? argv[i] + consumed : argv[i];
        printf("window %u\n", open_window(c, screen, &atoms, title, width, height, patterned));
    }
    /* A round trip that flushes the queued requests and returns after the server has processed
       them, so "ready" is not printed too early. */
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), NULL));
    printf("ready %d\n", (int)getpid());
    fflush(stdout);
    struct pollfd watch[2] = {{0, POLLIN, 0}, {xcb_get_file_descriptor(c), POLLIN, 0}};
    char sink[256];
    for (;;) {
        if (poll(watch, 2, -1) < 0) continue;
        /* Input is thrown away; end of file or a read error ends the loop. */
        if (watch[0].revents && read(0, sink, sizeof sink) <= 0) break;
        if (watch[1].revents) {
            /* Events must be drained, or the readable socket would make poll return at once
               forever. A null event can also mean a broken connection, hence the check after the
               loop. */
            xcb_generic_event_t *event;
            while ((event = xcb_poll_for_event(c))) free(event);
            if (xcb_connection_has_error(c)) break;
        }
    }
    xcb_disconnect(c);
    return 0;
}
