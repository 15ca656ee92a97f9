// One listing of a backend's windows, as its own records, and the finder's generic queries over it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/window.hpp"

namespace velvane::core {

// The one error of a query that finds no window; `reason`, where given, says why none can be.
[[noreturn]] void throw_window_not_found();
[[noreturn]] void throw_window_not_found(const std::string& reason);

// Whether a title holds the text sought: byte for byte, anywhere, so every title (an empty
// one too) holds "".
bool title_holds(const std::string& title, const std::string& text);

// A backend's windows, top-most first, as the records it lists them by. A record's title and
// process id are read only as far as a query gets, and a Window is made of a record only
// when it is an answer, so a backend that must ask per window asks no more than it needs.
template <typename Record>
class Listing {
public:
    struct Reader {
        std::function<std::string(const Record&)> title;
        // 0 where the platform cannot tell the process.
        std::function<int(const Record&)> process_id;
        std::function<std::shared_ptr<Window>(const Record&)> window;
    };

    Listing(std::vector<Record> records, Reader reader)
        : records_(std::move(records)), reader_(std::move(reader)) {}

    std::vector<std::shared_ptr<Window>> windows() const {
        std::vector<std::shared_ptr<Window>> windows;
        windows.reserve(records_.size());
        for (const auto& record : records_) windows.push_back(reader_.window(record));
        return windows;
    }

    // Every window's title, empty ones included, in the listing's order.
    std::vector<std::string> titles() const {
        std::vector<std::string> titles;
        titles.reserve(records_.size());
        for (const auto& record : records_) titles.push_back(reader_.title(record));
        return titles;
    }

    // The first window `holds` says yes to; WindowDoesNotFoundException when there is none.
    template <typename Predicate>
    std::shared_ptr<Window> first(Predicate holds) const {
        for (const auto& record : records_)
            if (holds(record)) return reader_.window(record);
        throw_window_not_found();
    }

    std::shared_ptr<Window> first_titled(const std::string& text) const {
        return first([&](const Record& record) { return title_holds(reader_.title(record), text); });
    }

    // Process id 0, a process the platform could not tell, matches no window and asks none.
    std::shared_ptr<Window> first_of_process(int process_id) const {
        if (process_id == 0) throw_window_not_found();
        return first([&](const Record& record) { return reader_.process_id(record) == process_id; });
    }

private:
    std::vector<Record> records_;
    Reader reader_;
};

}  // namespace velvane::core
