// A connection opened on a thread of its own, so the caller waits for the setup no longer than it chose.
#include "x11/connect.hpp"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace velvane::x11 {
namespace {

// What the opening thread and its caller share; whichever leaves last frees it.
struct Opening {
    std::mutex mutex;
    std::condition_variable done;
    xcb_connection_t* connection = nullptr;
    int screen = 0;
    bool finished = false;
    bool abandoned = false;
};

void open_into(const std::shared_ptr<Opening>& opening) {
    int screen = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screen);
    std::lock_guard<std::mutex> lock(opening->mutex);
    if (opening->abandoned) {
        xcb_disconnect(connection);
        return;
    }
    opening->connection = connection;
    opening->screen = screen;
    opening->finished = true;
    opening->done.notify_one();
}

}  // namespace

// NOTE: xcb_connect reads the server's setup with no deadline, and nothing can end its wait
// from outside; a thread that may outlive the call is the one way to bound it.
xcb_connection_t* connect_within(std::chrono::milliseconds timeout, int& screen) {
    auto opening = std::make_shared<Opening>();
    std::thread(open_into, opening).detach();
    std::unique_lock<std::mutex> lock(opening->mutex);
    if (!opening->done.wait_for(lock, timeout, [&] { return opening->finished; })) {
        opening->abandoned = true;
        return nullptr;
    }
    screen = opening->screen;
    return opening->connection;
}

}  // namespace velvane::x11
