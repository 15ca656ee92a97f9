// A copy of velvane's extension from another release, as far as velvane's check can tell:
// velvane's object and interface, whose Version() answers this copy's metadata "version".
import Gio from 'gi://Gio';

import {Extension} from 'resource:///org/gnome/shell/extensions/extension.js';

const INTERFACE = `<node>
  <interface name="org.velvane.Windows">
    <method name="Version"><arg type="u" direction="out" name="version"/></method>
  </interface>
</node>`;

export default class OtherVersion extends Extension {
    enable() {
        const version = this.metadata.version;
        this._exported = Gio.DBusExportedObject.wrapJSObject(INTERFACE, {Version: () => version});
        this._exported.export(Gio.DBus.session, '/org/velvane/Windows');
    }

    disable() {
        this._exported?.unexport();
        this._exported = null;
    }
}
