// velvane's one KWin script. It asks velvane for its task over D-Bus, carries it out and
// answers with JSON. The only values put into this text are velvane's own address, the call's
// token and the name of the KWin's dialect (kwin/script.cpp): never a caller's text.
(function () {
    "use strict";
    var service = "@SERVICE@", path = "@PATH@", iface = "@INTERFACE@", token = "@TOKEN@";

    // What KDE Plasma 5's KWin (5.27) and Plasma 6's name differently; the rest is common.
    var dialects = {
        plasma6: {
            // Bottom to top.
            stacking: function () { return workspace.stackingOrder; },
            // The client's own title, as getWindowInfo's caption; caption has KWin's
            // additions (" (Not Responding)", a shortcut).
            title: function (w) { return w.captionNormal; },
            client: function (w) { return w.clientGeometry; },
            active: function () { return workspace.activeWindow; },
            activate: function (w) { workspace.activeWindow = w; },
            raise: function (w) { workspace.raiseWindow(w); }
        },
        plasma5: {
            // Plasma 5's workspace has no stacking order; each window knows its place in it.
            stacking: function () {
                var order = workspace.clientList().slice();
                order.sort(function (a, b) { return a.stackingOrder - b.stackingOrder; });
                return order;
            },
            // Plasma 5 tells scripts no captionNormal: its caption has " (Not Responding)"
            // (in the user's language) after the title while the client does not answer.
            title: function (w) {
                var caption = w.caption, at = caption.lastIndexOf(" (");
                if (!w.unresponsive || at < 0 || caption.charAt(caption.length - 1) !== ")")
                    return caption;
                return caption.substring(0, at);
            },
            // NOTE: Plasma 5 tells scripts no client geometry. A Wayland client's buffer
            // inside the frame is the client's area; a buffer around it has the client's
            // own shadow, and an X11 window's buffer is its frame, decoration included: the
            // frame is taken then.
            client: function (w) {
                var f = w.frameGeometry, b = w.bufferGeometry;
                var inside = b.x >= f.x && b.y >= f.y && b.x + b.width <= f.x + f.width &&
                    b.y + b.height <= f.y + f.height;
                return inside ? b : f;
            },
            active: function () { return workspace.activeClient; },
            activate: function (w) { workspace.activeClient = w; },
            // Plasma 5 raises only the active window.
            raise: function (w) {
                workspace.activeClient = w;
                workspace.slotWindowRaise();
            }
        }
    };
    var kwin = dialects["@DIALECT@"];

    function answer(result) {
        callDBus(service, path, iface, "Answer", token, JSON.stringify(result));
    }
    function listed(w) {
        return !w.deleted && (w.normalWindow || w.dialog);
    }
    function describe(w) {
        var f = w.frameGeometry, c = kwin.client(w);
        return {
            id: w.internalId.toString(), title: kwin.title(w), pid: w.pid,
            x: f.x, y: f.y, width: f.width, height: f.height,
            client_width: c.width, client_height: c.height,
            min_width: w.minSize.width, min_height: w.minSize.height,
            max_width: w.maxSize.width, max_height: w.maxSize.height,
            active: w.active
        };
    }
    // KWin's stacking order is bottom to top; velvane lists the top-most first.
    function topFirst() {
        var order = kwin.stacking(), found = [];
        for (var i = order.length - 1; i >= 0; i--)
            if (listed(order[i])) found.push(describe(order[i]));
        return found;
    }
    function find(id) {
        var order = kwin.stacking();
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
        kwin.activate(w);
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
            kwin.activate(w);
            kwin.raise(w);
        },
        lower: function (w, task) { lower(w); },
        close: function (w, task) { w.closeWindow(); }
    };
    // The window with the keyboard focus, if it is one the listing has.
    function active() {
        var w = kwin.active();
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
