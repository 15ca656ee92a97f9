// A finder whose generic queries all read one listing of the backend's own records.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/finder.hpp"
#include "core/listing.hpp"

namespace velvane::core {

// A backend that lists its windows as records in one call (a script round, a D-Bus call, a
// round trip) says only how it lists them; each query below is that one call.
template <typename Record>
class ListingFinder : public Finder {
public:
    std::vector<std::shared_ptr<Window>> get_all_windows() const override { return listing().windows(); }
    std::vector<std::string> get_all_titles() const override { return listing().titles(); }
    std::shared_ptr<Window> get_window_by_title(std::string title) const override {
        return listing().first_titled(title);
    }
    std::shared_ptr<Window> get_window_by_process_id(int process_id) const override {
        return listing().first_of_process(process_id);
    }

protected:
    // The windows as they are now, top-most first.
    virtual Listing<Record> listing() const = 0;
};

}  // namespace velvane::core
