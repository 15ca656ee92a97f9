// Window and Finder doubles whose answers a test sets, with counts of what was asked.
#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/exceptions.hpp"
#include "core/finder.hpp"
#include "core/screenshot.hpp"
#include "core/window.hpp"

namespace velvane::doubles {

using core::Point;
using core::QuadPoints;
using core::Size;

struct WindowSetup {
    std::string title;
    int process_id = 0;
    int left = 0, top = 0, width = 100, height = 50;
    bool gone = false;   // listed, but vanished before it was asked anything
    bool empty = false;  // value queries hand back empty pointers
    std::optional<core::Screenshot> screenshot;
};

// Questions and actions pass through gate(), which counts them and throws once the window is gone;
// is_valid() alone goes round it. Value queries then build their result in answer(), and actions
// are noted by act(), so one WindowSetup decides how the whole window behaves.
class FakeWindow : public core::Window {
public:
    explicit FakeWindow(WindowSetup setup) : setup_(std::move(setup)) {}

    // Counts actions as well as questions; mutable because the const getters count too.
    mutable int queries = 0;
    std::vector<std::string> actions;

    // Corners run round from the left top: left 10 and top 20 with the default 100x50 give
    // (10,20), (110,20), (110,70), (10,70).
    std::unique_ptr<QuadPoints> get_points() override {
        return answer<QuadPoints>(Point(setup_.left, setup_.top), Point(right(), setup_.top),
                                  Point(right(), bottom()), Point(setup_.left, bottom()));
    }
    std::unique_ptr<std::string> get_title() const override { return answer<std::string>(setup_.title); }
    std::unique_ptr<Size> get_size() const override { return answer<Size>(setup_.width, setup_.height); }
    std::unique_ptr<int> get_process_id() const override { return answer<int>(setup_.process_id); }
    // Skips gate(): a gone window answers false instead of throwing, `empty` does not make the
    // pointer null, and `queries` stays as it was.
    std::unique_ptr<bool> is_valid() const override { return std::make_unique<bool>(!setup_.gone); }
    core::Screenshot get_screenshot() override {
        gate();
        // The image is returned by value, so `empty` has no effect here; a setup without one
        // throws logic_error, which a test can tell from the exception of a gone window.
        if (!setup_.screenshot) throw std::logic_error("no screenshot set for this double");
        return *setup_.screenshot;
    }
    std::unique_ptr<Size> get_max_size() override { return answer<Size>(setup_.width * 2, setup_.height * 2); }
    std::unique_ptr<Size> get_min_size() override { return answer<Size>(1, 1); }

    // Switching either state off records the same "restore", so `actions` cannot tell which of the
    // two was ended.
    void set_minimize(bool on) override { act(on ? "minimize" : "restore"); }
    void set_fullscreen(bool on) override { act(on ? "maximize" : "restore"); }
    void resize(Size size) override { act("resize " + size.to_string()); }
    void move(Point point) override { act("move " + point.to_string()); }
    void close() override { act("close"); }
    void to_foreground() override { act("foreground"); }
    void to_background() override { act("background"); }

private:
    int right() const { return setup_.left + setup_.width; }
    int bottom() const { return setup_.top + setup_.height; }

    void gate() const {
        // Counted before the throw, so a call refused by a gone window still shows in `queries`.
        ++queries;
        if (setup_.gone) throw core::exceptions::WindowDoesNotValidException("Window does not valid");
    }

    template <typename T, typename... Args>
    std::unique_ptr<T> answer(Args&&... args) const {
        gate();
        if (setup_.empty) return nullptr;
        return std::make_unique<T>(std::forward<Args>(args)...);
    }

    void act(std::string what) {
        // Throws first, so a gone window counts the attempt but records no action.
        gate();
        actions.push_back(std::move(what));
    }

    WindowSetup setup_;
};

class FakeFinder : public core::Finder {
public:
    explicit FakeFinder(std::vector<std::shared_ptr<FakeWindow>> windows, bool failing = false)
        : windows_(std::move(windows)), failing_(failing) {}

    mutable int listings = 0;

    std::vector<std::shared_ptr<core::Window>> get_all_windows() const override {
        ++listings;
        if (failing_) throw std::runtime_error("listing failed");
        // Copies the pointers, not the windows: the caller gets the same doubles, whose counts the
        // test can read afterwards.
        return {windows_.begin(), windows_.end()};
    }
    std::unique_ptr<std::string> get_os() const override {
        return std::make_unique<std::string>("Fake::Fake");
    }

private:
    std::vector<std::shared_ptr<FakeWindow>> windows_;
    bool failing_;
};

}  // namespace velvane::doubles
