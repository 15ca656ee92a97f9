// velvane's D-Bus interface inside GNOME Shell: it lists and acts on the normal top-level
// windows when velvane calls, and does nothing otherwise.
import Gio from 'gi://Gio';
import GioUnix from 'gi://GioUnix';
import GLib from 'gi://GLib';
import Meta from 'gi://Meta';
import Shell from 'gi://Shell';

import * as Main from 'resource:///org/gnome/shell/ui/main.js';
import {Extension} from 'resource:///org/gnome/shell/extensions/extension.js';

const OBJECT_PATH = '/org/velvane/Windows';
// Goes up whenever a method or a reply's shape changes; metadata.json's "version" says the same.
const VERSION = 1;
const WINDOW_GONE = 'org.velvane.Windows.Error.WindowGone';
const CAPTURE_FAILED = 'org.velvane.Windows.Error.CaptureFailed';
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
    </method>
    <method name="Resize">
      <arg type="t" direction="in" name="id"/>
      <arg type="i" direction="in" name="width"/><arg type="i" direction="in" name="height"/>
    </method>
    <method name="Minimize"><arg type="t" direction="in" name="id"/></method>
    <method name="Unminimize"><arg type="t" direction="in" name="id"/></method>
    <method name="Maximize"><arg type="t" direction="in" name="id"/></method>
    <method name="Unmaximize"><arg type="t" direction="in" name="id"/></method>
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

function topLevels() {
    return global.display.list_all_windows().filter(
        w => !w.is_override_redirect() && TOP_LEVEL.includes(w.get_window_type()));
}

function byId(id) {
    const found = topLevels().find(w => w.get_id() === id);
    if (!found)
        throw new Refusal(WINDOW_GONE, `no window has the id ${id}`);
    return found;
}

const LARGEST = 2147483647;

// A size limit of the client's as the frame's: the shell keeps X11 clients' limits without the
// title bar it draws around them. null where the client sets no limit.
function frameLimit([limited, width, height], w) {
    if (!limited || (width <= 0 && height <= 0))
        return null;
    const frame = w.get_frame_rect(), client = w.frame_rect_to_client_rect(frame);
    const grow = (side, by) => side <= 0 ? 0 : Math.min(side + by, LARGEST);
    return [grow(width, frame.width - client.width), grow(height, frame.height - client.height)];
}

function describe(w) {
    const frame = w.get_frame_rect();
    return {
        id: w.get_id(),
        title: w.get_title() ?? '',
        pid: Math.max(w.get_pid(), 0),
        frame: [frame.x, frame.y, frame.width, frame.height],
        minimized: w.minimized,
        maximized: w.is_maximized(),
        min: frameLimit(w.get_min_size(), w),
        max: frameLimit(w.get_max_size(), w),
        x11: w.get_client_type() === Meta.WindowClientType.X11,
    };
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

// The part of the window's painted buffer that is its frame (client-side shadows cut off), in
// the texture's own pixels.
function frameInTexture(w, texture) {
    const frame = w.get_frame_rect(), buffer = w.get_buffer_rect();
    const scale = buffer.width > 0 ? texture.get_width() / buffer.width : 1;
    const area = {
        x: Math.round((frame.x - buffer.x) * scale),
        y: Math.round((frame.y - buffer.y) * scale),
        width: Math.round(frame.width * scale),
        height: Math.round(frame.height * scale),
    };
    // NOTE: a Wayland client may draw parts of its frame (foot its title bar) in subsurfaces
    // beyond its main surface; the shell paints the window as its main surface's extent only.
    if (area.width <= 0 || area.height <= 0 || area.x < 0 || area.y < 0 ||
        area.x + area.width > texture.get_width() || area.y + area.height > texture.get_height()) {
        throw new Refusal(CAPTURE_FAILED,
            `the window's frame (${frame.width}x${frame.height} at ${frame.x},${frame.y}) reaches ` +
            `beyond what GNOME Shell paints of it (${buffer.width}x${buffer.height} at ` +
            `${buffer.x},${buffer.y}): the client draws part of its frame outside its surface`);
    }
    return area;
}

function capture(invocation, id, fdIndex) {
    const w = byId(id);
    const actor = w.get_compositor_private();
    const content = actor?.paint_to_content(null);
    const texture = content?.get_texture();
    if (!texture)
        throw new Refusal(CAPTURE_FAILED, 'GNOME Shell painted nothing for this window');
    const area = frameInTexture(w, texture);
    const fds = invocation.get_message().get_unix_fd_list();
    if (!fds || fdIndex >= fds.get_length())
        throw new Refusal(CAPTURE_FAILED, 'the call carried no file descriptor');
    const output = new GioUnix.OutputStream({fd: fds.get(fdIndex), close_fd: true});
    // The composite is also encoded as PNG into `encoded`, which is dropped: velvane takes the
    // raw pixels of the image it hands back.
    const encoded = Gio.MemoryOutputStream.new_resizable();
    Shell.Screenshot.composite_to_stream(texture, area.x, area.y, area.width, area.height, 1,
        null, 0, 0, 1, encoded, (_source, result) => {
            try {
                const image = Shell.Screenshot.composite_to_stream_finish(result);
                output.write_all(image.read_pixel_bytes().toArray(), null);
                output.close(null);
                invocation.return_value(new GLib.Variant('(s)', [JSON.stringify({
                    width: image.get_width(),
                    height: image.get_height(),
                    stride: image.get_rowstride(),
                    format: image.get_has_alpha() ? 'RGBA8888' : 'RGB888',
                })]));
            } catch (e) {
                output.close(null);
                fail(invocation, new Refusal(CAPTURE_FAILED, String(e?.message ?? e)));
            }
        });
}

// Every method is served asynchronously so that each answers its own errors, by name.
const windows = {
    VersionAsync(_params, invocation) {
        answer(invocation, '(u)', () => VERSION);
    },
    ListAsync(_params, invocation) {
        answer(invocation, '(s)', () => JSON.stringify(
            global.display.sort_windows_by_stacking(topLevels()).reverse().map(describe)));
    },
    WindowAsync([id], invocation) {
        answer(invocation, '(s)', () => JSON.stringify(describe(byId(id))));
    },
    MoveAsync([id, x, y], invocation) {
        act(invocation, id, w => {
            const frame = w.get_frame_rect();
            w.move_resize_frame(false, x, y, frame.width, frame.height);
        });
    },
    ResizeAsync([id, width, height], invocation) {
        act(invocation, id, w => {
            const frame = w.get_frame_rect();
            w.move_resize_frame(false, frame.x, frame.y, width, height);
        });
    },
    MinimizeAsync([id], invocation) {
        act(invocation, id, w => w.minimize());
    },
    UnminimizeAsync([id], invocation) {
        act(invocation, id, w => w.unminimize());
    },
    MaximizeAsync([id], invocation) {
        act(invocation, id, w => w.maximize());
    },
    UnmaximizeAsync([id], invocation) {
        act(invocation, id, w => w.unmaximize());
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
        try {
            capture(invocation, id, fdIndex);
        } catch (e) {
            fail(invocation, e);
        }
    },
};

export default class VelvaneExtension extends Extension {
    enable() {
        this._exported = Gio.DBusExportedObject.wrapJSObject(INTERFACE, windows);
        this._exported.export(Gio.DBus.session, OBJECT_PATH);
    }

    disable() {
        this._exported?.unexport();
        this._exported = null;
    }
}
