// The test suite's own window of GNOME Shell's state: what the shell itself says of its windows,
// read independently of velvane's extension, and the few changes a test makes without velvane.
// The build makes its form for GNOME Shell 42 to 44 from it, as it does velvane's.
import Clutter from 'gi://Clutter';
import Gio from 'gi://Gio';
import GLib from 'gi://GLib';
import Meta from 'gi://Meta';
import Shell from 'gi://Shell';

import * as Main from 'resource:///org/gnome/shell/ui/main.js';
import {Extension} from 'resource:///org/gnome/shell/extensions/extension.js';

const INTERFACE = `<node>
  <interface name="org.velvane.TestProbe">
    <method name="Windows"><arg type="s" direction="out" name="windows"/></method>
    <method name="Environment"><arg type="s" direction="out" name="environment"/></method>
    <method name="Raise"><arg type="s" direction="in" name="title"/></method>
    <method name="Change">
      <arg type="s" direction="in" name="title"/><arg type="s" direction="in" name="change"/>
    </method>
    <method name="Click">
      <arg type="i" direction="in" name="x"/><arg type="i" direction="in" name="y"/>
    </method>
    <method name="WindowAt">
      <arg type="i" direction="in" name="x"/><arg type="i" direction="in" name="y"/>
      <arg type="s" direction="out" name="title"/>
    </method>
    <method name="HideOverview"/>
    <method name="ColourAt">
      <arg type="i" direction="in" name="x"/><arg type="i" direction="in" name="y"/>
      <arg type="s" direction="out" name="colour"/>
    </method>
  </interface>
</node>`;

// NOTE: GNOME Shell 50 maximises both ways with maximize() and unmaximize() and answers
// is_maximized(); up to 48 the three take or answer the directions.
const DIRECTED = typeof Meta.Window.prototype.is_maximized !== 'function';
const isMaximized = w => DIRECTED ? w.get_maximized() === Meta.MaximizeFlags.BOTH : w.is_maximized();

const TYPES = Object.fromEntries(Object.entries(Meta.WindowType).map(([name, value]) => [value, name]));

// Every window the shell has, top-most first by the shell's own stacking, with what a test
// checks velvane's answers against.
function windows() {
    const all = global.display.sort_windows_by_stacking(global.display.list_all_windows());
    const focused = global.display.focus_window;
    return all.reverse().map(w => {
        const frame = w.get_frame_rect(), buffer = w.get_buffer_rect();
        const actor = w.get_compositor_private();
        return {
            id: w.get_id(),
            title: w.get_title() ?? '',
            pid: w.get_pid(),
            type: TYPES[w.get_window_type()],
            x11: w.get_client_type() === Meta.WindowClientType.X11,
            overrideRedirect: w.is_override_redirect(),
            frame: [frame.x, frame.y, frame.width, frame.height],
            buffer: [buffer.x, buffer.y, buffer.width, buffer.height],
            // Whether the shell holds a frame of the client's to paint and has shown the window
            // (its actor, unless minimised or on another workspace): a window the user has seen.
            painted: Boolean(actor?.get_texture()?.get_texture()) && (actor.visible || w.minimized ||
                !w.located_on_workspace(global.workspace_manager.get_active_workspace())),
            minimized: w.minimized,
            maximized: isMaximized(w),
            fullscreen: w.is_fullscreen(),
            above: w.is_above(),
            focused: w === focused,
            wmClass: w.get_wm_class() ?? '',
            sandboxedAppId: w.get_sandboxed_app_id() ?? '',
        };
    });
}

function titled(title) {
    const found = global.display.list_all_windows().find(w => w.get_title() === title);
    if (!found)
        throw new Error(`no window is titled ${title}`);
    return found;
}

// A window's state changed by the shell itself, as its key bindings and menus change it.
const CHANGES = {
    minimize: w => w.minimize(),
    unminimize: w => w.unminimize(),
    maximize: w => DIRECTED ? w.maximize(Meta.MaximizeFlags.BOTH) : w.maximize(),
    unmaximize: w => DIRECTED ? w.unmaximize(Meta.MaximizeFlags.BOTH) : w.unmaximize(),
    above: w => w.make_above(),
    unabove: w => w.unmake_above(),
    fullscreen: w => w.make_fullscreen(),
    unfullscreen: w => w.unmake_fullscreen(),
};

// A pointer of the shell's own seat, as a mouse plugged in would be.
let pointer = null;

const probe = {
    Windows() {
        return JSON.stringify(windows());
    },
    Environment() {
        return JSON.stringify({
            DISPLAY: GLib.getenv('DISPLAY') ?? '',
            XAUTHORITY: GLib.getenv('XAUTHORITY') ?? '',
            overview: Main.overview.visible,
            // NOTE: GNOME Shell shows the overview once its start-up animation ends, which may
            // be after the extensions are enabled.
            startingUp: Main.layoutManager._startingUp,
        });
    },
    Raise(title) {
        Main.activateWindow(titled(title), global.get_current_time());
    },
    Change(title, change) {
        if (!(change in CHANGES))
            throw new Error(`no change is called ${change}`);
        CHANGES[change](titled(title));
    },
    // A click of the primary button at a point of the screen.
    Click(x, y) {
        pointer ??= Clutter.get_default_backend().get_default_seat().create_virtual_device(
            Clutter.InputDeviceType.POINTER_DEVICE);
        const now = GLib.get_monotonic_time();
        pointer.notify_absolute_motion(now, x, y);
        pointer.notify_button(now, Clutter.BUTTON_PRIMARY, Clutter.ButtonState.PRESSED);
        pointer.notify_button(now + 1000, Clutter.BUTTON_PRIMARY, Clutter.ButtonState.RELEASED);
    },
    // The title of the window whose picture the shell shows at a point of the screen, where a
    // click lands ('' where none is).
    WindowAt(x, y) {
        for (let actor = global.stage.get_actor_at_pos(Clutter.PickMode.REACTIVE, x, y); actor;
            actor = actor.get_parent()) {
            if (actor instanceof Meta.WindowActor)
                return actor.get_meta_window()?.get_title() ?? '';
        }
        return '';
    },
    HideOverview() {
        Main.overview.hide();
    },
    // The colour the shell shows on the screen at a point, as "rrggbb".
    ColourAtAsync([x, y], invocation) {
        new Shell.Screenshot().pick_color(x, y, (screenshot, result) => {
            try {
                const [, colour] = screenshot.pick_color_finish(result);
                const hex = [colour.red, colour.green, colour.blue]
                    .map(v => v.toString(16).padStart(2, '0')).join('');
                invocation.return_value(new GLib.Variant('(s)', [hex]));
            } catch (e) {
                invocation.return_dbus_error('org.velvane.TestProbe.Error.Failed', String(e));
            }
        });
    },
};

export default class VelvaneTestProbe extends Extension {
    enable() {
        this._exported = Gio.DBusExportedObject.wrapJSObject(INTERFACE, probe);
        this._exported.export(Gio.DBus.session, '/org/velvane/TestProbe');
    }

    disable() {
        this._exported?.unexport();
        this._exported = null;
        pointer = null;
    }
}
