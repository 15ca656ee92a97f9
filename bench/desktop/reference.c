/* The floor velvane is measured against: the same work over xcb, every request of a batch
 * sent before any reply is read, timed with clock_gettime. */
#define _GNU_SOURCE
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <time.h>

#include <immintrin.h>
#include <xcb/composite.h>
#include <xcb/res.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

/* Runs in two modes over one X connection: one waits until the window manager has taken charge of
   the desktop, the other answers and times commands read from standard input. connect_display has
   to run first, because the other functions use the connection, root window and atoms it stores in
   static variables. Lookups start from list_windows, queue a request per window and then collect
   the replies. Timed operations share a void-pointer signature, and their context structs carry
   the inputs in and the latest result out. Errors go to fail, which exits the process, so nothing
   is unwound after it. */
static xcb_connection_t *c;
static xcb_window_t root;
static xcb_atom_t net_wm_name, net_client_list_stacking, net_frame_extents, net_supporting_wm_check,
    net_active_window;

static void fail(const char *what) {
    fprintf(stderr, "reference: %s\n", what);
    exit(1);
}

/* The monotonic clock is unaffected by changes to the system time. Widening the seconds first
   makes the multiplication 64 bits wide. */
static uint64_t now_ns(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (uint64_t)t.tv_sec * 1000000000u + (uint64_t)t.tv_nsec;
}

static xcb_atom_t intern(const char *name) {
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, (uint16_t)strlen(name), name), NULL);
    if (!reply) fail("cannot intern an atom");
    xcb_atom_t atom = reply->atom;
    free(reply);
    return atom;
}

static void connect_display(void) {
    c = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(c)) fail("cannot open the display");
    root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    /* These interns cost one round trip each, which is acceptable because they are over before an
       operation is timed. */
    net_wm_name = intern("_NET_WM_NAME");
    net_client_list_stacking = intern("_NET_CLIENT_LIST_STACKING");
    net_frame_extents = intern("_NET_FRAME_EXTENTS");
    net_supporting_wm_check = intern("_NET_SUPPORTING_WM_CHECK");
    net_active_window = intern("_NET_ACTIVE_WINDOW");
}

/* Only queues the request; the caller collects or discards the reply. The length is in 4-byte
   words, so 16384 asks for at most 64 KiB. With the type left open, a property is returned
   whatever its type, and an absent one gives a reply of length 0. */
static xcb_get_property_cookie_t ask_property(xcb_window_t window, xcb_atom_t property,
                                              uint32_t words) {
    return xcb_get_property(c, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, words);
}

/* The managed windows, top-most first; the caller frees the array. */
static xcb_window_t *list_windows(uint32_t *count) {
    xcb_get_property_reply_t *reply =
        xcb_get_property_reply(c, ask_property(root, net_client_list_stacking, 65536), NULL);
    if (!reply) fail("no window list");
    *count = (uint32_t)xcb_get_property_value_length(reply) / 4;
    /* The property lists windows from bottom to top, so it is copied in reverse: a, b, c becomes
       c, b, a. */
    const xcb_window_t *bottom_up = xcb_get_property_value(reply);
    /* The extra element keeps the allocation from being zero bytes when the list is empty. */
    xcb_window_t *windows = malloc(sizeof *windows * (*count + 1));
    for (uint32_t i = 0; i < *count; ++i) windows[i] = bottom_up[*count - 1 - i];
    free(reply);
    return windows;
}

struct text {
    char *bytes;
    uint32_t length;
};

/* Copies the value so that the caller can free the reply. The added terminator is not counted in
   the length, and a missing reply gives a null pointer with length 0, which print_hex and
   free_titles both accept. */
static struct text text_of(xcb_get_property_reply_t *reply) {
    struct text text = {NULL, 0};
    if (!reply) return text;
    text.length = (uint32_t)xcb_get_property_value_length(reply);
    text.bytes = malloc(text.length + 1);
    memcpy(text.bytes, xcb_get_property_value(reply), text.length);
    text.bytes[text.length] = 0;
    return text;
}

/* All titles, pipelined; the caller frees them. */
static struct text *all_titles(uint32_t *count) {
    xcb_window_t *windows = list_windows(count);
    xcb_get_property_cookie_t *cookies = malloc(sizeof *cookies * (*count + 1));
    /* The whole batch is queued before the first reply is awaited, so the requests share about one
       round trip instead of taking one each. */
    for (uint32_t i = 0; i < *count; ++i) cookies[i] = ask_property(windows[i], net_wm_name, 16384);
    struct text *titles = malloc(sizeof *titles * (*count + 1));
    for (uint32_t i = 0; i < *count; ++i) {
        xcb_get_property_reply_t *reply = xcb_get_property_reply(c, cookies[i], NULL);
        /* Titles keep the order of the window list, and a window that vanished in between still
           fills its place with an empty entry. */
        titles[i] = text_of(reply);
        free(reply);
    }
    free(cookies);
    free(windows);
    return titles;
}

/* The same listing with one round trip per title: what pipelining saves. */
static struct text *all_titles_serially(uint32_t *count) {
    xcb_window_t *windows = list_windows(count);
    struct text *titles = malloc(sizeof *titles * (*count + 1));
    for (uint32_t i = 0; i < *count; ++i) {
        /* Asking and waiting in the same statement forces a full round trip before the next window
           is asked. */
        xcb_get_property_reply_t *reply =
            xcb_get_property_reply(c, ask_property(windows[i], net_wm_name, 16384), NULL);
        titles[i] = text_of(reply);
        free(reply);
    }
    free(windows);
    return titles;
}

static void free_titles(struct text *titles, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) free(titles[i].bytes);
    free(titles);
}

/* The first window, top-most first, whose title contains `title`. */
static xcb_window_t find_by_title(const char *title) {
    uint32_t count;
    xcb_window_t *windows = list_windows(&count);
    xcb_get_property_cookie_t *cookies = malloc(sizeof *cookies * (count + 1));
    for (uint32_t i = 0; i < count; ++i) cookies[i] = ask_property(windows[i], net_wm_name, 16384);
    xcb_window_t found = XCB_NONE;
    size_t length = strlen(title);
    for (uint32_t i = 0; i < count; ++i) {
        /* The remaining requests have already been sent. Their replies are discarded, since xcb
           would otherwise hold them in memory until someone collected them. */
        if (found != XCB_NONE) {
            xcb_discard_reply(c, cookies[i].sequence);
            continue;
        }
        xcb_get_property_reply_t *reply = xcb_get_property_reply(c, cookies[i], NULL);
        /* The value has a length but no terminator, so memmem is used rather than strstr. An empty
           search title matches the first window that replied. */
        if (reply && memmem(xcb_get_property_value(reply),
                            (size_t)xcb_get_property_value_length(reply), title, length))
            found = windows[i];
        free(reply);
    }
    free(cookies);
    free(windows);
    return found;
}

/* The server's own idea of the process behind a window (X-Resource), 0 if it has none. */
static uint32_t pid_of(xcb_res_query_client_ids_reply_t *reply) {
    if (!reply) return 0;
    /* Takes the first entry that is marked as a local process id and really holds a value. */
    for (xcb_res_client_id_value_iterator_t it = xcb_res_query_client_ids_ids_iterator(reply);
         it.rem > 0; xcb_res_client_id_value_next(&it))
        if ((it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) &&
            xcb_res_client_id_value_value_length(it.data) > 0)
            return *xcb_res_client_id_value_value(it.data);
    return 0;
}

/* Works like find_by_title, but compares the process ids reported by the server. As pid_of gives 0
   for an unknown process, searching for 0 finds the first window without a known one. */
static xcb_window_t find_by_pid(uint32_t pid) {
    uint32_t count;
    xcb_window_t *windows = list_windows(&count);
    xcb_res_query_client_ids_cookie_t *cookies = malloc(sizeof *cookies * (count + 1));
    for (uint32_t i = 0; i < count; ++i) {
        /* X-Resource accepts any resource id as a way to name the client that owns it, so the
           window id is enough. */
        xcb_res_client_id_spec_t spec = {windows[i], XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
        cookies[i] = xcb_res_query_client_ids(c, 1, &spec);
    }
    xcb_window_t found = XCB_NONE;
    for (uint32_t i = 0; i < count; ++i) {
        if (found != XCB_NONE) {
            xcb_discard_reply(c, cookies[i].sequence);
            continue;
        }
        xcb_res_query_client_ids_reply_t *reply = xcb_res_query_client_ids_reply(c, cookies[i], NULL);
        if (pid_of(reply) == pid) found = windows[i];
        free(reply);
    }
    free(cookies);
    free(windows);
    return found;
}

struct rect {
    int32_t x, y, width, height;
};

/* The fields are in the order in which _NET_FRAME_EXTENTS stores its values: left, right, top,
   bottom. */
struct frame_extents {
    int32_t left, right, top, bottom;
};

/* A missing, short or wrongly formatted property counts as no frame: four zeros, which leave the
   rectangle at the window's own size and border. */
static struct frame_extents extents_of(xcb_get_property_reply_t *reply) {
    struct frame_extents extents = {0, 0, 0, 0};
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply) >= 16) {
        const uint32_t *value = xcb_get_property_value(reply);
        extents = (struct frame_extents){(int32_t)value[0], (int32_t)value[1], (int32_t)value[2],
                                         (int32_t)value[3]};
    }
    return extents;
}

/* The frame-inclusive rectangle in root coordinates, in one round trip, from the window's own
 * answers alone. */
static struct rect outer_rect(xcb_window_t window) {
    /* The window's point (0, 0) lies inside its border, so this request finds the inner corner in
       root coordinates, however deeply the window is nested. */
    xcb_translate_coordinates_cookie_t origin_cookie = xcb_translate_coordinates(c, window, root, 0, 0);
    xcb_get_geometry_cookie_t geometry_cookie = xcb_get_geometry(c, window);
    xcb_get_property_cookie_t extents_cookie = ask_property(window, net_frame_extents, 4);
    xcb_translate_coordinates_reply_t *origin = xcb_translate_coordinates_reply(c, origin_cookie, NULL);
    xcb_get_geometry_reply_t *geometry = xcb_get_geometry_reply(c, geometry_cookie, NULL);
    xcb_get_property_reply_t *extents_reply = xcb_get_property_reply(c, extents_cookie, NULL);
    if (!origin || !geometry) fail("the window has gone");
    struct frame_extents e = extents_of(extents_reply);
    int32_t border = geometry->border_width;
    /* Border and frame extents are moved outwards from the inner corner. An inner corner at (102,
       130), a size of 800x600, no border and extents 2, 2, 30, 2 give x 100, y 100, width 804 and
       height 632. */
    struct rect rect = {origin->dst_x - border - e.left, origin->dst_y - border - e.top,
                        geometry->width + 2 * border + e.left + e.right,
                        geometry->height + 2 * border + e.top + e.bottom};
    free(origin);
    free(geometry);
    free(extents_reply);
    return rect;
}

/* The window's top-level frame (the child of the root that holds it) and the window manager's
 * check window, learned once. */
struct framing {
    xcb_window_t window, frame, check;
};

/* Window managers set this property on the root and on the check window it names. Without exactly
   one 4-byte value the result is XCB_NONE. */
static xcb_window_t check_window_of(xcb_window_t window) {
    xcb_get_property_reply_t *reply =
        xcb_get_property_reply(c, ask_property(window, net_supporting_wm_check, 1), NULL);
    xcb_window_t named = reply && xcb_get_property_value_length(reply) == 4
                             ? *(xcb_window_t *)xcb_get_property_value(reply)
                             : XCB_NONE;
    free(reply);
    return named;
}

/* Climbs from the window towards the root, with one round trip per level, and stops at the
   ancestor whose parent is the root. A window without a frame is its own frame. serve does this
   once, ahead of the commands, so the climb is not part of a timing. */
static struct framing framing_of(xcb_window_t window) {
    struct framing framing = {window, window, check_window_of(root)};
    for (;;) {
        xcb_query_tree_reply_t *tree = xcb_query_tree_reply(c, xcb_query_tree(c, framing.frame), NULL);
        if (!tree) fail("the window has gone");
        xcb_window_t parent = tree->parent;
        free(tree);
        if (parent == root) return framing;
        framing.frame = parent;
    }
}

/* The same rectangle with every request velvane sends for it, in one round trip: the window
 * manager's check (the root's and the check window's own), the window's geometry, origin and
 * frame extents, and the geometry of its frame, which must hold the window. */
static struct rect framed_rect(const struct framing *framing) {
    xcb_window_t window = framing->window;
    /* All six requests are queued before the first reply is read, which keeps the reading at one
       round trip. */
    xcb_get_property_cookie_t root_check = ask_property(root, net_supporting_wm_check, 1);
    xcb_get_property_cookie_t self_check = ask_property(framing->check, net_supporting_wm_check, 1);
    xcb_get_geometry_cookie_t geometry_cookie = xcb_get_geometry(c, window);
    xcb_translate_coordinates_cookie_t origin_cookie = xcb_translate_coordinates(c, window, root, 0, 0);
    xcb_get_property_cookie_t extents_cookie = ask_property(window, net_frame_extents, 4);
    xcb_get_geometry_cookie_t frame_cookie = xcb_get_geometry(c, framing->frame);
    xcb_get_property_reply_t *root_reply = xcb_get_property_reply(c, root_check, NULL);
    xcb_get_property_reply_t *self_reply = xcb_get_property_reply(c, self_check, NULL);
    xcb_get_geometry_reply_t *geometry = xcb_get_geometry_reply(c, geometry_cookie, NULL);
    xcb_translate_coordinates_reply_t *origin = xcb_translate_coordinates_reply(c, origin_cookie, NULL);
    xcb_get_property_reply_t *extents_reply = xcb_get_property_reply(c, extents_cookie, NULL);
    xcb_get_geometry_reply_t *frame = xcb_get_geometry_reply(c, frame_cookie, NULL);
    /* The two check replies only have to arrive; their values are not compared. Missing extents
       are accepted and count as zero. */
    if (!root_reply || !self_reply || !origin || !geometry || !frame) fail("the window has gone");
    struct frame_extents e = extents_of(extents_reply);
    int32_t border = geometry->border_width;
    struct rect rect = {origin->dst_x - border - e.left, origin->dst_y - border - e.top,
                        geometry->width + 2 * border + e.left + e.right,
                        geometry->height + 2 * border + e.top + e.bottom};
    /* The frame is a child of the root, so its position is already in root coordinates and can be
       compared directly. It is the top-left corner that is tested. */
    if (frame->x > rect.x || frame->y > rect.y) fail("the frame does not hold the window");
    free(root_reply);
    free(self_reply);
    free(origin);
    free(geometry);
    free(extents_reply);
    free(frame);
    return rect;
}

/* Drops the fourth byte of every pixel and swaps blue with red, 16 pixels at a time and then
   singly. The attribute enables SSSE3 for this function alone, so the processor must support it
   whatever flags the rest is built with. */
__attribute__((target("ssse3"))) static void bgrx_to_rgb(const uint8_t *source, uint8_t *target,
                                                         size_t count) {
    /* Turns four pixels into 12 packed RGB bytes. An index of -1 writes zero, so the top four
       bytes are empty and neighbouring vectors can be merged with OR. */
    const __m128i mask = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    size_t done = 0;
    for (; done + 16 <= count; done += 16, source += 64, target += 48) {
        __m128i p0 = _mm_shuffle_epi8(_mm_loadu_si128((const __m128i *)source), mask);
        __m128i p1 = _mm_shuffle_epi8(_mm_loadu_si128((const __m128i *)(source + 16)), mask);
        __m128i p2 = _mm_shuffle_epi8(_mm_loadu_si128((const __m128i *)(source + 32)), mask);
        __m128i p3 = _mm_shuffle_epi8(_mm_loadu_si128((const __m128i *)(source + 48)), mask);
        /* Four vectors of 12 bytes fill three of 16: the first store takes p0 and 4 bytes of p1,
           the second the other 8 of p1 and 8 of p2, the third the last 4 of p2 and all of p3. */
        _mm_storeu_si128((__m128i *)target, _mm_or_si128(p0, _mm_slli_si128(p1, 12)));
        _mm_storeu_si128((__m128i *)(target + 16),
                         _mm_or_si128(_mm_srli_si128(p1, 4), _mm_slli_si128(p2, 8)));
        _mm_storeu_si128((__m128i *)(target + 32),
                         _mm_or_si128(_mm_srli_si128(p2, 8), _mm_slli_si128(p3, 4)));
    }
    /* Handles the 0 to 15 pixels left over: of 1000 pixels, 62 turns convert 992 and this loop the
       last 8. */
    for (; done < count; ++done, source += 4, target += 3) {
        target[0] = source[2];
        target[1] = source[1];
        target[2] = source[0];
    }
}

/* A System V segment that the server has attached too. */
struct segment {
    xcb_shm_seg_t id;
    uint8_t *address;
};

static struct segment attach_segment(size_t bytes) {
    /* A private segment with access for its owner only; the size must cover the largest image that
       will be read through it. */
    int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (id < 0) fail("no shared memory");
    struct segment segment = {xcb_generate_id(c), shmat(id, NULL, 0)};
    /* The checked request waits for the server's verdict, so the server is attached before the
       segment is marked for removal below. The final 0 asks for write access, which the server
       needs to store images. */
    xcb_generic_error_t *error =
        xcb_request_check(c, xcb_shm_attach_checked(c, segment.id, (uint32_t)id, 0));
    /* Marking the segment now lets the kernel destroy it when the last process detaches, even if
       this one exits early. It comes before the error test so that a failed attach leaves nothing
       behind. */
    shmctl(id, IPC_RMID, NULL);
    if (error || segment.address == (void *)-1) fail("the server cannot attach shared memory");
    return segment;
}

/* Detaching has no reply to wait for, so the flush is what sends it. The memory is released when
   both sides have let go. */
static void detach_segment(struct segment segment) {
    xcb_shm_detach(c, segment.id);
    xcb_flush(c);
    shmdt(segment.address);
}

static xcb_window_t parent_of(xcb_window_t window) {
    xcb_query_tree_reply_t *tree = xcb_query_tree_reply(c, xcb_query_tree(c, window), NULL);
    if (!tree) fail("the window has gone");
    xcb_window_t parent = tree->parent;
    free(tree);
    return parent;
}

/* The window's outer rectangle as a fresh RGB buffer: its geometry and parent in one round
 * trip, then the frame's Composite pixmap read through MIT-SHM in a second, counting on
 * the frame having no border of its own and checking that in the same batch. */
static uint8_t *capture(xcb_window_t window, struct segment segment, struct rect *out,
                        int32_t inset[2]) {
    xcb_query_tree_cookie_t tree_cookie = xcb_query_tree(c, window);
    xcb_get_geometry_cookie_t geometry_cookie = xcb_get_geometry(c, window);
    xcb_get_property_cookie_t extents_cookie = ask_property(window, net_frame_extents, 4);
    xcb_query_tree_reply_t *tree = xcb_query_tree_reply(c, tree_cookie, NULL);
    xcb_get_geometry_reply_t *geometry = xcb_get_geometry_reply(c, geometry_cookie, NULL);
    xcb_get_property_reply_t *extents_reply = xcb_get_property_reply(c, extents_cookie, NULL);
    if (!tree || !geometry) fail("the window has gone");
    struct frame_extents e = extents_of(extents_reply);
    int32_t border = geometry->border_width;
    /* The position is relative to the parent, as the frame's pixmap needs it. A window at (2, 30)
       in a frame with left 2 and top 30 starts at (0, 0). */
    struct rect rect = {geometry->x - e.left, geometry->y - e.top,
                        geometry->width + 2 * border + e.left + e.right,
                        geometry->height + 2 * border + e.top + e.bottom};
    /* The capture includes frame and border, so the window's inside begins this far from its
       top-left corner. */
    inset[0] = e.left + border;
    inset[1] = e.top + border;
    xcb_window_t frame = tree->parent;
    /* A child of the root has no frame around it, so its own pixmap is read and the position
       starts from that pixmap instead of the root. Otherwise a further query confirms that the
       parent sits directly below the root. */
    if (frame == root) {
        frame = window;
        rect.x = -e.left;
        rect.y = -e.top;
    } else if (parent_of(frame) != root) {
        fail("the frame is nested deeper than one level");
    }
    free(tree);
    free(geometry);
    free(extents_reply);

    xcb_pixmap_t pixmap = xcb_generate_id(c);
    /* Naming the pixmap requires the window to be redirected, which serve arranges before it
       accepts commands. */
    xcb_composite_name_window_pixmap(c, frame, pixmap);
    xcb_get_geometry_cookie_t frame_cookie = xcb_get_geometry(c, frame);
    xcb_shm_get_image_cookie_t image_cookie = xcb_shm_get_image(
        c, pixmap, (int16_t)rect.x, (int16_t)rect.y, (uint16_t)rect.width, (uint16_t)rect.height,
        ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, segment.id, 0);
    /* The server handles requests in order, so the image is read before this takes effect, and
       freeing here costs no round trip. */
    xcb_free_pixmap(c, pixmap);
    xcb_get_geometry_reply_t *frame_geometry = xcb_get_geometry_reply(c, frame_cookie, NULL);
    /* Once this reply is in, the server has finished writing the pixels, so the segment must not
       be read earlier. */
    xcb_shm_get_image_reply_t *image = xcb_shm_get_image_reply(c, image_cookie, NULL);
    if (!frame_geometry || !image) fail("the frame cannot be read");
    /* A window's pixmap includes its border, so a border on the frame would shift the requested
       position. A window that is its own frame is exempt, as its border is already part of the
       rectangle. */
    if (frame_geometry->border_width != 0 && frame != window) fail("the frame has a border");
    free(frame_geometry);
    free(image);
    /* The caller owns this buffer; the shared segment is then free for the next capture. */
    uint8_t *rgb = malloc((size_t)rect.width * (size_t)rect.height * 3);
    bgrx_to_rgb(segment.address, rgb, (size_t)rect.width * (size_t)rect.height);
    *out = rect;
    return rgb;
}

/* Returns the sign through two comparisons, because a 64-bit difference would not fit in an int. */
static int compare_ns(const void *a, const void *b) {
    uint64_t x = *(const uint64_t *)a, y = *(const uint64_t *)b;
    return (x > y) - (x < y);
}

/* Times `reps` runs of one operation after a short warm-up and prints them in nanoseconds,
 * sorted. */
static void time_operation(const char *name, int reps, void (*run)(void *), void *context) {
    uint64_t *times = malloc(sizeof *times * (size_t)reps);
    /* Runs -2 and -1 warm up caches and are not stored; run 0 is the first one recorded. */
    for (int rep = -2; rep < reps; ++rep) {
        uint64_t start = now_ns();
        run(context);
        /* The time covers everything the operation does, including freeing its results. */
        if (rep >= 0) times[rep] = now_ns() - start;
    }
    qsort(times, (size_t)reps, sizeof *times, compare_ns);
    printf("time %s", name);
    for (int rep = 0; rep < reps; ++rep) printf(" %llu", (unsigned long long)times[rep]);
    printf("\n");
    free(times);
}

static void run_windows(void *context) {
    uint32_t count;
    free(list_windows(&count));
    (void)context;
}

static void run_titles(void *context) {
    uint32_t count;
    struct text *titles = all_titles(&count);
    free_titles(titles, count);
    (void)context;
}

static void run_titles_serially(void *context) {
    uint32_t count;
    struct text *titles = all_titles_serially(&count);
    free_titles(titles, count);
    (void)context;
}

/* Context for both lookups: each reads its own key and stores the match in found, or XCB_NONE. The
   title is borrowed, not copied. */
struct search {
    const char *title;
    uint32_t pid;
    xcb_window_t found;
};

static void run_find_title(void *context) {
    struct search *search = context;
    search->found = find_by_title(search->title);
}

static void run_find_pid(void *context) {
    struct search *search = context;
    search->found = find_by_pid(search->pid);
}

/* State that survives between runs on one window. Images hold copies of the same segment handle,
   so the segment is detached once, by serve, and not once per image. */
struct one_window {
    xcb_window_t window;
    struct framing framing;  /* learned for the geometry's window only */
    struct segment segment;
    struct rect rect;
    int32_t inset[2];  /* where the window's inside starts in its capture */
    /* Owned here, null before the first capture and replaced by each later one. */
    uint8_t *rgb;
};

static void run_geometry(void *context) {
    struct one_window *one = context;
    one->rect = framed_rect(&one->framing);
}

static void run_client_geometry(void *context) {
    struct one_window *one = context;
    one->rect = outer_rect(one->window);
}

static void run_capture(void *context) {
    struct one_window *one = context;
    /* Drops the previous result first, so repeated runs keep a single buffer; freeing null is
       harmless on the first run. */
    free(one->rgb);
    one->rgb = capture(one->window, one->segment, &one->rect, one->inset);
}

/* The capture with a segment made, attached and dropped around it, for comparison. */
static void run_capture_fresh_segment(void *context) {
    struct one_window *one = context;
    /* The segment size comes from the last captured rectangle, so a first capture through the
       existing segment has to supply it. When timed, this falls into the first warm-up run. */
    if (!one->rgb) run_capture(one);
    size_t bytes = (size_t)one->rect.width * (size_t)one->rect.height * 4;
    /* The existing segment is put aside and restored afterwards, because later captures of this
       window still use it. */
    struct segment kept = one->segment;
    one->segment = attach_segment(bytes);
    run_capture(one);
    detach_segment(one->segment);
    one->segment = kept;
}

/* Two digits per byte keep spaces and line breaks in a title from upsetting the line-based output:
   "Ab" prints as 4162, an empty title as nothing. */
static void print_hex(const char *bytes, uint32_t length) {
    for (uint32_t i = 0; i < length; ++i) printf("%02x", (unsigned char)bytes[i]);
}

static void report_titles(void) {
    uint32_t count;
    struct text *titles = all_titles(&count);
    xcb_window_t *windows = list_windows(&count);
    for (uint32_t i = 0; i < count; ++i) {
        printf("listed %u ", windows[i]);
        print_hex(titles[i].bytes, titles[i].length);
        printf("\n");
    }
    free(windows);
    free_titles(titles, count);
}

static void save_image(const char *directory, const struct one_window *one) {
    char path[4096];
    /* The name depends on the window id alone, so a later capture of the same window overwrites
       the file. */
    snprintf(path, sizeof path, "%s/capture-%u.rgb", directory, one->window);
    FILE *file = fopen(path, "wb");
    if (!file) fail("cannot write a capture");
    fwrite(one->rgb, 3, (size_t)one->rect.width * (size_t)one->rect.height, file);
    fclose(file);
    /* The file is bare pixels without a header, so this line carries the size needed to read it,
       followed by the inset of the window's inside. */
    printf("image %u %d %d %s %d %d\n", one->window, one->rect.width, one->rect.height, path,
           one->inset[0], one->inset[1]);
}

/* Bounds the images array; serve rejects longer argument lists before filling it. */
enum { MAX_IMAGES = 8 };

/* The geometry entry uses its framing and rectangle, while the image entries use their segment and
   pixel buffer. */
struct session {
    struct search search;
    struct one_window geometry;
    struct one_window images[MAX_IMAGES];
    int image_count;
    const char *directory;
};

static void print_answers(struct session *session) {
    report_titles();
    printf("found_title %u\n", find_by_title(session->search.title));
    printf("found_pid %u\n", find_by_pid(session->search.pid));
    struct rect rect = framed_rect(&session->geometry.framing);
    struct rect client = outer_rect(session->geometry.window);
    /* Comparing raw bytes works because the struct is four 32-bit integers without padding. */
    if (memcmp(&rect, &client, sizeof rect) != 0) fail("the two readings of the frame disagree");
    printf("rect %d %d %d %d\n", rect.x, rect.y, rect.width, rect.height);
    for (int i = 0; i < session->image_count; ++i) {
        /* The capture has to come first: it fills the buffer, rectangle and inset that save_image
           writes out. */
        run_capture(&session->images[i]);
        save_image(session->directory, &session->images[i]);
    }
    /* The number of lines above varies with the windows, so this marks where the answer stops. */
    printf("end\n");
}

/* Parses the window id behind the prefix, in decimal or with 0x in hexadecimal. The result points
   into the session, or is null if the prefix differs or the window was not given to serve. */
static struct one_window *image_named(struct session *session, const char *name,
                                      const char *prefix) {
    size_t length = strlen(prefix);
    if (strncmp(name, prefix, length) != 0) return NULL;
    xcb_window_t window = (xcb_window_t)strtoul(name + length, NULL, 0);
    for (int i = 0; i < session->image_count; ++i)
        if (session->images[i].window == window) return &session->images[i];
    return NULL;
}

static void time_command(struct session *session, const char *name, int reps) {
    struct one_window *image;
    if (strcmp(name, "windows") == 0) {
        time_operation(name, reps, run_windows, NULL);
    } else if (strcmp(name, "titles") == 0) {
        time_operation(name, reps, run_titles, NULL);
    } else if (strcmp(name, "titles_serial") == 0) {
        time_operation(name, reps, run_titles_serially, NULL);
    } else if (strcmp(name, "find_title") == 0) {
        time_operation(name, reps, run_find_title, &session->search);
    } else if (strcmp(name, "find_pid") == 0) {
        time_operation(name, reps, run_find_pid, &session->search);
    } else if (strcmp(name, "geometry") == 0) {
        time_operation(name, reps, run_geometry, &session->geometry);
    } else if (strcmp(name, "geometry_client") == 0) {
        time_operation(name, reps, run_client_geometry, &session->geometry);
    } else if ((image = image_named(session, name, "capture_fresh_"))) {
        /* The longer prefix is tried first; "capture_" fits these names too, but the text after it
           would then be read as window 0. */
        time_operation(name, reps, run_capture_fresh_segment, image);
    } else if ((image = image_named(session, name, "capture_"))) {
        time_operation(name, reps, run_capture, image);
    } else {
        /* Also reached for a capture of a window that is not among the session's images. The reply
           keeps the reader from waiting for timings. */
        printf("unknown %s\n", name);
    }
}

/* reference serve TITLE PID WINDOW DIRECTORY IMAGE_WINDOW...: answers commands read from
 * standard input, one a line: "answers" prints every answer and saves the captures into
 * DIRECTORY; "time OPERATION REPS" prints that many timings of one operation. */
static int serve(int argc, char **argv) {
    /* The arguments are shifted by main, so argv[0] is "serve" and the image windows start at
       index 5. */
    if (argc < 5 || argc - 5 > MAX_IMAGES)
        fail("usage: reference serve TITLE PID WINDOW DIRECTORY IMAGE_WINDOW...");
    /* Static storage starts out zeroed, which the null pixel buffers and the image count of 0
       depend on. */
    static struct session session;
    session.search = (struct search){argv[1], (uint32_t)strtoul(argv[2], NULL, 0), XCB_NONE};
    session.geometry.window = (xcb_window_t)strtoul(argv[3], NULL, 0);
    session.geometry.framing = framing_of(session.geometry.window);
    session.directory = argv[4];
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    /* One segment the size of the screen serves every image, at 4 bytes per pixel: 1920x1080 takes
       8294400 bytes. Captured rectangles have to fit into it. */
    struct segment segment =
        attach_segment((size_t)screen->width_in_pixels * screen->height_in_pixels * 4);
    /* Makes the server keep the root's children in off-screen pixmaps, which capture reads, while
       still drawing them on the screen itself. */
    xcb_composite_redirect_subwindows(c, root, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
    for (int i = 5; i < argc; ++i) {
        struct one_window *image = &session.images[session.image_count++];
        image->window = (xcb_window_t)strtoul(argv[i], NULL, 0);
        /* Sharing works because captures run one after another and copy their pixels out before
           returning. */
        image->segment = segment;
    }
    char line[256], name[128];
    int reps;
    while (fgets(line, sizeof line, stdin)) {
        if (strcmp(line, "answers\n") == 0)
            print_answers(&session);
        else if (sscanf(line, "time %127s %d", name, &reps) == 2 && reps > 0)
            time_command(&session, name, reps);
        else
            printf("unknown command\n");
        /* Output to a pipe is buffered, so without this the reader could wait for an answer that
           is still held here. */
        fflush(stdout);
    }
    for (int i = 0; i < session.image_count; ++i) free(session.images[i].rgb);
    detach_segment(segment);
    return 0;
}

/* Looks at the presence of four values, not at their size, so a frame with zero extents counts. */
static int has_frame_extents(xcb_window_t window) {
    xcb_get_property_reply_t *reply =
        xcb_get_property_reply(c, ask_property(window, net_frame_extents, 4), NULL);
    int framed = reply && xcb_get_property_value_length(reply) >= 16;
    free(reply);
    return framed;
}

static int is_active(xcb_window_t window) {
    xcb_get_property_reply_t *reply =
        xcb_get_property_reply(c, ask_property(root, net_active_window, 1), NULL);
    int active = reply && xcb_get_property_value_length(reply) == 4 &&
                 *(xcb_window_t *)xcb_get_property_value(reply) == window;
    free(reply);
    return active;
}

/* Whether a window manager runs and manages at least `count` windows, each framed. */
static int desktop_ready(uint32_t count) {
    xcb_get_property_reply_t *check =
        xcb_get_property_reply(c, ask_property(root, net_supporting_wm_check, 1), NULL);
    /* A missing property still yields a reply, so its length decides. Without a window manager the
       desktop is not ready, even for a count of 0. */
    int managed = check && xcb_get_property_value_length(check) == 4;
    free(check);
    if (!managed) return 0;
    uint32_t listed;
    xcb_window_t *windows = list_windows(&listed);
    int ready = listed >= count;
    /* Windows beyond the requested count must be framed too, and the loop stops at the first that
       is not. */
    for (uint32_t i = 0; ready && i < listed; ++i) ready = has_frame_extents(windows[i]);
    free(windows);
    return ready;
}

static int is_listed(xcb_window_t window) {
    uint32_t count;
    xcb_window_t *windows = list_windows(&count);
    int listed = 0;
    for (uint32_t i = 0; i < count && !listed; ++i) listed = windows[i] == window;
    free(windows);
    return listed;
}

static void pause_briefly(void) { nanosleep(&(struct timespec){0, 5000000}, NULL); }

/* Maps a probe window until the window manager takes it, then destroys it.
 * NOTE: openbox announces itself before it handles map requests and drops those that
 * arrive in between, so a window mapped right after the announcement stays unmapped. */
static void probe_window_manager(uint64_t deadline) {
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    xcb_window_t probe = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, probe, root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, NULL);
    /* Zero makes the first map request go out at once; after that it is repeated every 100 ms,
       while the list is checked about every 5 ms. The round trip in is_listed also flushes the
       queued requests. */
    uint64_t next_map = 0;
    while (!is_listed(probe)) {
        if (now_ns() > deadline) fail("the window manager does not manage windows");
        if (now_ns() > next_map) {
            xcb_map_window(c, probe);
            next_map = now_ns() + 100000000u;
        }
        pause_briefly();
    }
    xcb_destroy_window(c, probe);
    /* Waits until the probe has left the list, so that later listings do not include it. */
    while (is_listed(probe)) {
        if (now_ns() > deadline) fail("the window manager keeps a destroyed window");
        pause_briefly();
    }
}

/* reference wait COUNT TIMEOUT_MS [ACTIVE]: polls until the desktop is ready or the deadline
 * passes; with COUNT 0, until the window manager manages new windows; with ACTIVE, until that
 * window has the focus too.
 * NOTE: openbox focuses a new window (and repaints two title bars) well after framing it
 * when it has many windows to place. */
static int wait_for_desktop(int argc, char **argv) {
    if (argc < 3) fail("usage: reference wait COUNT TIMEOUT_MS");
    uint32_t count = (uint32_t)strtoul(argv[1], NULL, 0);
    /* Milliseconds become nanoseconds in 64 bits: 5000 turns into 5000000000, which would not fit
       in 32. */
    uint64_t deadline = now_ns() + strtoull(argv[2], NULL, 0) * 1000000u;
    xcb_window_t active = argc > 3 ? (xcb_window_t)strtoul(argv[3], NULL, 0) : XCB_NONE;
    /* The focus is asked for only once the windows are ready, and without an ACTIVE argument it is
       not asked for at all. */
    while (!desktop_ready(count) || (active != XCB_NONE && !is_active(active))) {
        if (now_ns() > deadline) fail("the desktop did not become ready in time");
        pause_briefly();
    }
    /* With a count of 0 an empty list already passes as ready, so the probe has to show that new
       windows are really managed. It shares the same deadline. */
    if (count == 0) probe_window_manager(deadline);
    printf("ready\n");
    return 0;
}

int main(int argc, char **argv) {
    if (argc < 2) fail("usage: reference wait|serve ...");
    connect_display();
    /* Any first word other than "wait" selects serve. Both get the arguments shifted by one, with
       the mode's name as argv[0]. */
    int status = strcmp(argv[1], "wait") == 0 ? wait_for_desktop(argc - 1, argv + 1)
                                              : serve(argc - 1, argv + 1);
    xcb_disconnect(c);
    return status;
}
