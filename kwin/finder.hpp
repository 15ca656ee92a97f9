// The KWin window finder: one session-bus connection and script channel, shared by its windows.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "core/listing_finder.hpp"
#include "dbus/bus.hpp"
#include "kwin/channel.hpp"
#include "kwin/description.hpp"

namespace velvane::kwin {

// Every listing query is one script round, filtered in C++: search texts never reach KWin.
class FinderKWin : public core::ListingFinder<Description> {
public:
    // A round's deadline: KWin's slowest answer seen was about 30 ms.
    static constexpr std::chrono::milliseconds kTimeout{3000};

    // Connects to the session bus; throws std::runtime_error when there is none. KWin itself
    // is looked for at each call, so a finder outlives a KWin that restarts.
    FinderKWin();
    // Over `bus` (a private bus in the tests), each round bounded by `timeout`.
    FinderKWin(dbus::Bus bus, std::chrono::milliseconds timeout);

    std::unique_ptr<std::string> get_os() const override;
    // KWin's workspace.activeWindow, in one script round (KWin's D-Bus interface has no call
    // that names it).
    std::shared_ptr<core::Window> get_active_window() const override;

protected:
    core::Listing<Description> listing() const override;

private:
    // KWin's windows, top-most first.
    std::vector<Description> list() const;
    std::shared_ptr<core::Window> window(const Description& description) const;

    std::shared_ptr<Channel> channel_;
};

}  // namespace velvane::kwin
