// The text of velvane's one KWin script (JavaScript, KWin 6's scripting API).
//
// The script asks velvane for its task over D-Bus, carries it out and answers with JSON; the
// only values in its text are velvane's own address and the call's token (script_source).
#pragma once

namespace velvane::kwin {

inline constexpr const char* kScriptText = R"js((function () {
    "use strict";
    var service = "@SERVICE@", path = "@PATH@", iface = "@INTERFACE@", token = "@TOKEN@";

    function answer(result) {
        callDBus(service, path, iface, "Answer", token, JSON.stringify(result));
    }
    function listed(w) {
        return !w.deleted && (w.normalWindow || w.dialog);
    }
    function describe(w) {
        var f = w.frameGeometry, c = w.clientGeometry;
        return {
            // captionNormal: the client's own title, as getWindowInfo's caption; caption has
            // KWin's additions (" (Not Responding)", a shortcut).
            id: w.internalId.toString(), title: w.captionNormal, pid: w.pid,
            x: f.x, y: f.y, width: f.width, height: f.height,
            client_width: c.width, client_height: c.height,
            min_width: w.minSize.width, min_height: w.minSize.height,
            max_width: w.maxSize.width, max_height: w.maxSize.height,
            active: w.active
        };
    }
    // KWin's stacking order is bottom to top; velvane lists the top-most first.
    function topFirst() {
        var order = workspace.stackingOrder, found = [];
        for (var i = order.length - 1; i >= 0; i--)
            if (listed(order[i])) found.push(describe(order[i]));
        return found;
    }
    function find(id) {
        var order = workspace.stackingOrder;
        for (var i = 0; i < order.length; i++)
            if (listed(order[i]) && order[i].internalId.toString() === id) return order[i];
        return null;
    }
    function place(w, x, y, width, height) {
        w.frameGeometry = {x: x, y: y, width: width, height: height};
    }
    // NOTE: KWin lowers only the active window (slotWindowLower), and then activates the
    // window that is on top afterwards.
    function lower(w) {
        if (w.minimized) return;
        workspace.activeWindow = w;
        workspace.slotWindowLower();
    }
    var actions = {
        describe: function (w, task) {},
        move: function (w, task) {
            var f = w.frameGeometry;
            place(w, task.x, task.y, f.width, f.height);
        },
        resize: function (w, task) {
            var f = w.frameGeometry;
            place(w, f.x, f.y, task.width, task.height);
        },
        minimize: function (w, task) { w.minimized = task.on; },
        maximize: function (w, task) {
            if (!task.on && w.fullScreen) w.fullScreen = false;
            w.setMaximize(task.on, task.on);
        },
        // NOTE: a window rule of KWin's that forces the state leaves it as it was.
        keep_above: function (w, task) {
            w.keepAbove = task.on;
            return w.keepAbove === task.on;
        },
        activate: function (w, task) {
            if (w.minimized) w.minimized = false;
            workspace.activeWindow = w;
            workspace.raiseWindow(w);
        },
        lower: function (w, task) { lower(w); },
        close: function (w, task) { w.closeWindow(); }
    };
    // The window with the keyboard focus, if it is one the listing has.
    function active() {
        var w = workspace.activeWindow;
        return w && listed(w) ? {window: describe(w)} : {none: true};
    }
    function perform(task) {
        if (task.op === "list") return {windows: topFirst()};
        if (task.op === "active") return active();
        if (!Object.prototype.hasOwnProperty.call(actions, task.op))
            throw new Error("no such operation: " + task.op);
        var w = find(task.id);
        if (w === null) return {gone: true};
        // An action that answers false: KWin kept the window as it was.
        var kept = actions[task.op](w, task) === false;
        return kept ? {window: describe(w), kept: true} : {window: describe(w)};
    }
    callDBus(service, path, iface, "Task", token, function (text) {
        var result;
        try {
            result = perform(JSON.parse(text));
        } catch (error) {
            result = {error: String(error)};
        }
        answer(result);
    });
})();
)js";

}  // namespace velvane::kwin
