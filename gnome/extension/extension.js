// velvane's D-Bus interface inside GNOME Shell: it lists and acts on the normal top-level
// windows when velvane calls, and does nothing otherwise.
//
// This is the extension as GNOME Shell 45 and later load it (an ES module); the build makes the
// form of GNOME Shell 42 to 44 from it (gnome/extension/forms.cmake), so it uses only what that
// translation knows: `gi://` and shell imports, `import('gi://...')`, one default Extension class.
// What the shells changed in between, it finds out from the shell it runs in (each NOTE below).
import Gio from 'gi://Gio';
import GLib from 'gi://GLib';
import GdkPixbuf from 'gi://GdkPixbuf';
import Meta from 'gi://Meta';
import Shell from 'gi://Shell';

import * as Config from 'resource:///org/gnome/shell/misc/config.js';
import * as Main from 'resource:///org/gnome/shell/ui/main.js';
import {Extension} from 'resource:///org/gnome/shell/extensions/extension.js';

// The interface's version, which goes up whenever a method or a reply's shape or meaning
// changes, is metadata.json's "version" (Version() answers it).
const OBJECT_PATH = '/org/velvane/Windows';
const WINDOW_GONE = 'org.velvane.Windows.Error.WindowGone';
const CAPTURE_FAILED = 'org.velvane.Windows.Error.CaptureFailed';
const BUSY = 'org.velvane.Windows.Error.Busy';
const FAILED = 'org.velvane.Windows.Error.Failed';

const INTERFACE = `<node>
  <interface name="org.velvane.Windows">
    <method name="Version"><arg type="u" direction="out" name="version"/></method>
    <method name="List"><arg type="s" direction="out" name="windows"/></method>
    <method name="Window">
      <arg type="t" direction="in" name="id"/><arg type="s" direction="out" name="window"/>
    </method>
    <method name="Move">
      <arg type="t" direction="in" name="id"/>
      <arg type="i" direction="in" name="x"/><arg type="i" direction="in" name="y"/>
      <arg type="s" direction="out" name="before"/>
    </method>
    <method name="Resize">
      <arg type="t" direction="in" name="id"/>
      <arg type="i" direction="in" name="width"/><arg type="i" direction="in" name="height"/>
      <arg type="s" direction="out" name="before"/>
    </method>
    <method name="Minimize"><arg type="t" direction="in" name="id"/></method>
    <method name="Unminimize"><arg type="t" direction="in" name="id"/></method>
    <method name="Maximize"><arg type="t" direction="in" name="id"/></method>
    <method name="Unmaximize"><arg type="t" direction="in" name="id"/></method>
    <method name="MakeAbove"><arg type="t" direction="in" name="id"/></method>
    <method name="UnmakeAbove"><arg type="t" direction="in" name="id"/></method>
    <method name="Activate"><arg type="t" direction="in" name="id"/></method>
    <method name="Lower"><arg type="t" direction="in" name="id"/></method>
    <method name="Close"><arg type="t" direction="in" name="id"/></method>
    <method name="Capture">
      <arg type="t" direction="in" name="id"/><arg type="h" direction="in" name="fd"/>
      <arg type="s" direction="out" name="image"/>
    </method>
  </interface>
</node>`;

// The windows a user sees as top-level ones: no menus, tooltips, docks or the desktop.
const TOP_LEVEL = [
    Meta.WindowType.NORMAL, Meta.WindowType.DIALOG, Meta.WindowType.MODAL_DIALOG,
    Meta.WindowType.UTILITY,
];

class Refusal extends Error {
    constructor(name, message) {
        super(message);
        this.dbusName = name;
    }
}

// The ids of the windows that have counted, among the windows the shell still has.
const counted = new Set();

// NOTE: GNOME Shell lists a window from the moment its client asks for one, up to a hundred
// milliseconds and more before the client's first frame; until then the window has no size,
// no place and nothing to paint. And it places the window only when it first shows it, which
// GNOME Shell 43 does a moment after the first frame arrives (a move before then is undone). A
// window counts once the shell has its first frame and has shown it (a minimised one, or one on
// another workspace, once it has the frame), and never stops counting until it goes: a window
// being restored has its actor hidden for a moment.
function shown(w) {
    const actor = w.get_compositor_private();
    if (!actor || actor.is_destroyed())
        return false;
    const frame = w.get_frame_rect(), buffer = w.get_buffer_rect();
    return frame.width > 0 && frame.height > 0 && buffer.width > 0 && buffer.height > 0 &&
        Boolean(actor.get_texture()?.get_texture()) &&
        (counted.has(w.get_id()) || actor.visible || hiddenByTheShell(w));
}

function hiddenByTheShell(w) {
    return w.minimized || !w.located_on_workspace(global.workspace_manager.get_active_workspace());
}

function topLevels() {
    const all = global.display.list_all_windows();
    const found = all.filter(
        w => !w.is_override_redirect() && TOP_LEVEL.includes(w.get_window_type()) && shown(w));
    const present = new Set(all.map(w => w.get_id()));
    for (const id of counted) {
        if (!present.has(id))
            counted.delete(id);
    }
    for (const w of found)
        counted.add(w.get_id());
    return found;
}

function byId(id) {
    const found = topLevels().find(w => w.get_id() === id);
    if (!found)
        throw new Refusal(WINDOW_GONE, `no window has the id ${id}`);
    return found;
}

const LARGEST = 2147483647;

// NOTE: GNOME Shell 48 and earlier tell extensions no window's size limits (50 has
// Meta.Window.get_min_size and get_max_size); such a shell's version stands in their place, for
// velvane to say which shell does not tell them.
function limits(w) {
    if (typeof w.get_min_size !== 'function' || typeof w.get_max_size !== 'function')
        return {min: Config.PACKAGE_VERSION, max: Config.PACKAGE_VERSION};
    return {min: frameLimit(w.get_min_size(), w), max: frameLimit(w.get_max_size(), w)};
}

// NOTE: GNOME Shell 50 maximises both ways with maximize() and unmaximize() and answers
// is_maximized(); up to 48 the three take or answer the directions (Meta.MaximizeFlags).
const DIRECTED = typeof Meta.Window.prototype.is_maximized !== 'function';

function isMaximized(w) {
    return DIRECTED ? w.get_maximized() === Meta.MaximizeFlags.BOTH : w.is_maximized();
}

function maximize(w) {
    if (DIRECTED)
        w.maximize(Meta.MaximizeFlags.BOTH);
    else
        w.maximize();
}

function unmaximize(w) {
    if (DIRECTED)
        w.unmaximize(Meta.MaximizeFlags.BOTH);
    else
        w.unmaximize();
}

// A size limit of the client's as the frame's: the shell keeps X11 clients' limits without the
// title bar it draws around them. null where the client sets no limit.
function frameLimit([limited, width, height], w) {
    if (!limited || (width <= 0 && height <= 0))
        return null;
    const frame = w.get_frame_rect(), client = w.frame_rect_to_client_rect(frame);
    const grow = (side, by) => side <= 0 ? 0 : Math.min(side + by, LARGEST);
    return [grow(width, frame.width - client.width), grow(height, frame.height - client.height)];
}

// The name the window gives itself (an X11 client's WM_CLASS class, a Wayland client's app_id),
// as every other desktop's velvane reports it; the sandbox's application id (Flatpak, Snap)
// only for a window that gives itself none. '' for neither.
function className(w) {
    return w.get_wm_class() || w.get_sandboxed_app_id() || '';
}

// What velvane reads of a window, and nothing more: a field nobody reads could only fail a call.
function describe(w) {
    const frame = w.get_frame_rect();
    return {
        id: w.get_id(),
        title: w.get_title() ?? '',
        pid: Math.max(w.get_pid(), 0),
        frame: [frame.x, frame.y, frame.width, frame.height],
        ...limits(w),
        class: className(w),
        minimized: w.minimized,
        // Maximised both ways, as velvane maximises: a window tiled to one half is not.
        maximized: isMaximized(w),
        active: w === global.display.focus_window,
        above: w.is_above(),
    };
}

// Restoring takes a window out of fullscreen too, which its client or the user may have put it
// in (a video, a presentation): otherwise it would stay covering the monitor.
function restore(w) {
    if (w.is_fullscreen())
        w.unmake_fullscreen();
    unmaximize(w);
}

// Answers a call with what `work` returns (packed as `signature`), or with the error it throws.
function answer(invocation, signature, work) {
    try {
        const result = work();
        invocation.return_value(signature ? new GLib.Variant(signature, [result]) : null);
    } catch (e) {
        fail(invocation, e);
    }
}

function fail(invocation, e) {
    if (e instanceof Refusal)
        invocation.return_dbus_error(e.dbusName, e.message);
    else
        invocation.return_dbus_error(FAILED, String(e?.message ?? e));
}

function act(invocation, id, action) {
    answer(invocation, null, () => action(byId(id)));
}

// The surfaces of the window that the shell paints beyond its main one's extent, in paint
// order, with their places on the stage: a Wayland client may draw parts of its frame (foot
// its title bar) in subsurfaces outside its main surface, which the window's own painting
// leaves out.
function surfacesBeyond(actor, bounds) {
    const found = [];
    const visit = parent => {
        for (const child of parent.get_children()) {
            const texture = child.visible ? single(child.get_content?.()?.get_texture?.()) : null;
            // NOTE: a surface the shell has not placed on the stage yet (a window's first
            // moments) has no position (NaN); it is not painted either.
            const [x, y] = texture ? child.get_transformed_position() : [NaN, NaN];
            if (Number.isFinite(x) && Number.isFinite(y)) {
                const inside = x >= bounds.x && y >= bounds.y &&
                    x + child.get_width() <= bounds.x + bounds.width &&
                    y + child.get_height() <= bounds.y + bounds.height;
                if (!inside)
                    found.push({texture, x: Math.round(x), y: Math.round(y)});
            }
            visit(child);
        }
    };
    visit(actor);
    return found;
}

// A surface's texture as one Cogl texture; null for none, or for planes (YUV) velvane does not join.
// NOTE: GNOME Shell 43 has no Meta.MultiTexture: its surfaces hold Cogl textures themselves.
function single(texture) {
    if (Meta.MultiTexture && texture instanceof Meta.MultiTexture)
        return texture.is_simple() ? texture.get_plane(0) : null;
    return texture ?? null;
}

// The part of a layer (a texture at x, y on the stage) inside the frame, in the texture's own
// pixels and as a place in the frame; null where they do not meet.
function clip(layer, frame) {
    const width = layer.texture.get_width(), height = layer.texture.get_height();
    const left = Math.max(layer.x, frame.x), top = Math.max(layer.y, frame.y);
    const right = Math.min(layer.x + width, frame.x + frame.width);
    const bottom = Math.min(layer.y + height, frame.y + frame.height);
    if (right <= left || bottom <= top)
        return null;
    return {
        source: {x: left - layer.x, y: top - layer.y, width: right - left, height: bottom - top},
        x: left - frame.x, y: top - frame.y,
    };
}

// How long the shell may take to composite one texture before the capture fails by name, well
// inside velvane's own deadline for a capture.
const COMPOSITE_TIMEOUT_MS = 3000;

// One capture in flight, for one caller: it watches that caller's name, and ends as soon as
// the caller leaves the bus or the extension is disabled. Each wait it has pending holds a
// GLib timeout, removed with the wait, so that nothing of a capture outlives it.
class CaptureJob {
    constructor(sender, onVanished) {
        this.sender = sender;
        this._waits = new Set();
        this._over = null;
        this._watch = Gio.bus_watch_name_on_connection(Gio.DBus.session, sender,
            Gio.BusNameWatcherFlags.NONE, null, () => onVanished(this));
    }

    // The texture's area as a pixbuf (RGBA, straight alpha). The shell also encodes it as PNG
    // into a memory stream, which is dropped.
    composited(texture, area) {
        if (this._over)
            return Promise.reject(new Refusal(CAPTURE_FAILED, this._over));
        // NOTE: the shell never calls back for an area it cannot cut from the texture.
        const {x, y, width, height} = area;
        if (![x, y, width, height].every(Number.isInteger) || width <= 0 || height <= 0)
            return Promise.reject(new Refusal(CAPTURE_FAILED, 'the window has a part the shell has not placed'));
        return new Promise((resolve, reject) => {
            const wait = {reject};
            wait.timeout = GLib.timeout_add(GLib.PRIORITY_DEFAULT, COMPOSITE_TIMEOUT_MS, () => {
                this._waits.delete(wait);
                reject(new Refusal(CAPTURE_FAILED, 'GNOME Shell did not finish compositing the window'));
                return GLib.SOURCE_REMOVE;
            });
            this._waits.add(wait);
            Shell.Screenshot.composite_to_stream(texture, area.x, area.y, area.width, area.height, 1,
                null, 0, 0, 1, Gio.MemoryOutputStream.new_resizable(), (_source, result) => {
                    if (!this._waits.delete(wait))
                        return;
                    GLib.source_remove(wait.timeout);
                    try {
                        resolve(Shell.Screenshot.composite_to_stream_finish(result));
                    } catch (e) {
                        reject(e);
                    }
                });
        });
    }

    // Resolves after `ms` milliseconds, or fails once the job ends.
    pause(ms) {
        if (this._over)
            return Promise.reject(new Refusal(CAPTURE_FAILED, this._over));
        return new Promise((resolve, reject) => {
            const wait = {reject};
            wait.timeout = GLib.timeout_add(GLib.PRIORITY_DEFAULT, ms, () => {
                this._waits.delete(wait);
                resolve();
                return GLib.SOURCE_REMOVE;
            });
            this._waits.add(wait);
        });
    }

    // Throws the reason the capture was ended early, if it was.
    check() {
        if (this._over)
            throw new Refusal(CAPTURE_FAILED, this._over);
    }

    // Ends the job once: its watch and timeouts removed, its pending waits failed by `reason`.
    end(reason) {
        if (this._over)
            return;
        this._over = reason;
        Gio.bus_unwatch_name(this._watch);
        for (const wait of this._waits) {
            GLib.source_remove(wait.timeout);
            wait.reject(new Refusal(CAPTURE_FAILED, reason));
        }
        this._waits.clear();
    }
}

// The captures in flight, one per caller at most, as GNOME Shell's own screenshot service
// allows: any program of the session may call, and none may pile up work in the shell.
class Captures {
    constructor() {
        this._jobs = new Map();
    }

    // Answers `invocation` with what `work(job)` resolves to, or with its error.
    run(invocation, work) {
        const sender = invocation.get_sender() ?? '';
        if (this._jobs.has(sender)) {
            fail(invocation, new Refusal(BUSY, 'a capture for this caller is still in progress'));
            return;
        }
        const job = new CaptureJob(sender, gone => this._forget(gone, 'the caller left the bus'));
        this._jobs.set(sender, job);
        work(job).then(
            image => invocation.return_value(new GLib.Variant('(s)', [image])),
            e => fail(invocation, e)).finally(() => this._forget(job, 'the capture ended'));
    }

    // Ends every capture in flight (the extension is being disabled).
    endAll(reason) {
        for (const job of [...this._jobs.values()])
            this._forget(job, reason);
    }

    _forget(job, reason) {
        if (this._jobs.get(job.sender) === job)
            this._jobs.delete(job.sender);
        job.end(reason);
    }
}

const PAINT_RETRY_MS = 20;

// The window as the shell paints it, as one texture.
// NOTE: GNOME Shell 43 paints nothing of a new window for a moment after it shows its first frame;
// the capture waits for a painting, as long as it may wait for a composite.
async function painting(job, actor) {
    for (let waited = 0; ; waited += PAINT_RETRY_MS) {
        if (actor.is_destroyed())
            throw new Refusal(WINDOW_GONE, 'the window closed during the capture');
        const painted = actor.paint_to_content(null)?.get_texture();
        if (painted)
            return painted;
        if (waited >= COMPOSITE_TIMEOUT_MS)
            throw new Refusal(CAPTURE_FAILED, 'GNOME Shell painted nothing for this window');
        await job.pause(PAINT_RETRY_MS);
    }
}

// The window's frame as one pixbuf: the window as the shell paints it, with any surfaces that
// reach beyond it laid over, each clipped to the frame.
async function frameImage(job, w, actor) {
    const painted = await painting(job, actor);
    const frame = w.get_frame_rect(), buffer = w.get_buffer_rect();
    if (painted.get_width() !== buffer.width || painted.get_height() !== buffer.height)
        throw new Refusal(CAPTURE_FAILED, 'the window is painted at a scale velvane does not read');
    const layers = [{texture: painted, x: buffer.x, y: buffer.y}, ...surfacesBeyond(actor, buffer)]
        .map(layer => ({texture: layer.texture, part: clip(layer, frame)}))
        .filter(layer => layer.part);
    const whole = layers.length === 1 && layers[0].part.x === 0 && layers[0].part.y === 0 &&
        layers[0].part.source.width === frame.width && layers[0].part.source.height === frame.height;
    if (whole)
        return job.composited(layers[0].texture, layers[0].part.source);
    const image = GdkPixbuf.Pixbuf.new(GdkPixbuf.Colorspace.RGB, true, 8, frame.width, frame.height);
    image.fill(0);
    for (const {texture, part} of layers) {
        const piece = await job.composited(texture, part.source);
        piece.composite(image, part.x, part.y, part.source.width, part.source.height, part.x, part.y,
            1, 1, GdkPixbuf.InterpType.NEAREST, 255);
    }
    return image;
}

// NOTE: GLib 2.80 (GNOME Shell 46) moved the Unix streams and calls into GioUnix and GLibUnix,
// and later releases dropped the old places in Gio and GLib, which are all an older shell has.
async function unixCalls() {
    try {
        const [{default: GioUnix}, {default: GLibUnix}] =
            await Promise.all([import('gi://GioUnix'), import('gi://GLibUnix')]);
        return {OutputStream: GioUnix.OutputStream, setNonblocking: GLibUnix.set_fd_nonblocking};
    } catch {
        return {OutputStream: Gio.UnixOutputStream, setNonblocking: GLib.unix_set_fd_nonblocking};
    }
}

async function capture(job, invocation, id, fdIndex) {
    const w = byId(id);
    const actor = w.get_compositor_private();
    const fds = invocation.get_message().get_unix_fd_list();
    if (!fds || fdIndex >= fds.get_length())
        throw new Refusal(CAPTURE_FAILED, 'the call carried no file descriptor');
    let image;
    try {
        image = await frameImage(job, w, actor);
    } catch (e) {
        throw e instanceof Refusal ? e : new Refusal(CAPTURE_FAILED, String(e?.message ?? e));
    }
    job.check();
    if (!image.get_has_alpha())
        image = image.add_alpha(false, 0, 0, 0);
    // Any program of the session may call: a descriptor that cannot take the whole image at
    // once (a pipe nobody reads) fails the capture rather than block the shell's main loop.
    const unix = await unixCalls();
    const fd = fds.get(fdIndex);
    const output = new unix.OutputStream({fd, close_fd: true});
    try {
        unix.setNonblocking(fd, true);
        const pixels = image.read_pixel_bytes().toArray();
        for (let written = 0; written < pixels.length;)
            written += output.write_nonblocking(pixels.subarray(written), null);
    } catch (e) {
        throw new Refusal(CAPTURE_FAILED, `the descriptor did not take the image: ${e?.message ?? e}`);
    } finally {
        output.close(null);
    }
    return JSON.stringify({
        width: image.get_width(),
        height: image.get_height(),
        stride: image.get_rowstride(),
        format: 'RGBA8888',
    });
}

// A move or resize answers the window as it was before, which velvane reads the change
// against: one call where a read and an action would be two.
function changed(invocation, id, change) {
    answer(invocation, '(s)', () => {
        const w = byId(id);
        const before = JSON.stringify(describe(w));
        change(w, w.get_frame_rect());
        return before;
    });
}

// Every method is served asynchronously so that each answers its own errors, by name.
function methods(version, captures) {
    return {
        VersionAsync(_params, invocation) {
            answer(invocation, '(u)', () => version);
        },
        ListAsync(_params, invocation) {
            answer(invocation, '(s)', () => JSON.stringify(
                global.display.sort_windows_by_stacking(topLevels()).reverse().map(describe)));
        },
        WindowAsync([id], invocation) {
            answer(invocation, '(s)', () => JSON.stringify(describe(byId(id))));
        },
        MoveAsync([id, x, y], invocation) {
            changed(invocation, id, (w, frame) => w.move_resize_frame(false, x, y, frame.width, frame.height));
        },
        ResizeAsync([id, width, height], invocation) {
            changed(invocation, id, (w, frame) => w.move_resize_frame(false, frame.x, frame.y, width, height));
        },
        MinimizeAsync([id], invocation) {
            act(invocation, id, w => w.minimize());
        },
        UnminimizeAsync([id], invocation) {
            act(invocation, id, w => w.unminimize());
        },
        MaximizeAsync([id], invocation) {
            act(invocation, id, maximize);
        },
        UnmaximizeAsync([id], invocation) {
            act(invocation, id, restore);
        },
        MakeAboveAsync([id], invocation) {
            act(invocation, id, w => w.make_above());
        },
        UnmakeAboveAsync([id], invocation) {
            act(invocation, id, w => w.unmake_above());
        },
        ActivateAsync([id], invocation) {
            act(invocation, id, w => Main.activateWindow(w, global.get_current_time()));
        },
        LowerAsync([id], invocation) {
            act(invocation, id, w => w.lower());
        },
        CloseAsync([id], invocation) {
            act(invocation, id, w => w.delete(global.get_current_time()));
        },
        CaptureAsync([id, fdIndex], invocation) {
            captures.run(invocation, job => capture(job, invocation, id, fdIndex));
        },
    };
}

export default class VelvaneExtension extends Extension {
    enable() {
        this._captures = new Captures();
        this._exported = Gio.DBusExportedObject.wrapJSObject(INTERFACE,
            methods(this.metadata.version, this._captures));
        this._exported.export(Gio.DBus.session, OBJECT_PATH);
    }

    disable() {
        this._exported?.unexport();
        this._exported = null;
        this._captures?.endAll("velvane's extension was disabled during the capture");
        this._captures = null;
        counted.clear();
    }
}
