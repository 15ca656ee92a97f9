// The frames of the managed windows, learned once per connection, and the windows stacked as
// their frames are.
#include "x11/stacking.hpp"

#include <algorithm>
#include <numeric>
#include <utility>

#include "x11/connection.hpp"
#include "x11/requests.hpp"

namespace velvane::x11 {
namespace {

// The child of the root that holds each window (possibly the window itself), with the
// window's parent, one level of all of them per round trip; nothing where a level has gone
// on the way.
std::vector<KnownFrame> climb_all(const Connection& connection, std::vector<xcb_window_t> at) {
    std::vector<KnownFrame> tops(at.size());
    // Indices into `at` that have not reached the root yet. A window inside one frame takes two
    // rounds: the first finds the frame as its parent, the second finds the root as the frame's
    // parent.
    std::vector<std::size_t> climbing(at.size());
    std::iota(climbing.begin(), climbing.end(), std::size_t{0});
    while (!climbing.empty()) {
        std::vector<TreeRequest> trees;
        trees.reserve(climbing.size());
        // A whole level is sent before its first answer is read, which keeps the cost at one round
        // trip per level however many windows climb.
        for (auto i : climbing) trees.push_back(query_tree(connection, at[i]));
        std::vector<std::size_t> higher;
        for (std::size_t k = 0; k < climbing.size(); ++k) {
            auto i = climbing[k];
            auto tree = tolerate(connection, trees[k].answer());
            if (!tree) {
                // This also wipes a parent learned on a lower level, so a result is either
                // complete or empty.
                tops[i] = {};
                continue;
            }
            // Only the first round sets this; later rounds see the parents of ancestors, not of
            // the window itself.
            if (tops[i].parent == XCB_NONE) tops[i].parent = tree->parent;
            if (tree->parent == connection.root() || tree->parent == XCB_NONE) {
                tops[i].top = at[i];
            } else {
                at[i] = tree->parent;
                higher.push_back(i);
            }
        }
        climbing = std::move(higher);
    }
    return tops;
}

}  // namespace

KnownFrame ClientFrames::known(xcb_window_t window) const {
    auto found = entries_.find(window);
    return found == entries_.end() ? KnownFrame{} : found->second.frame;
}

void ClientFrames::forget_unlisted(std::size_t listed) {
    // Sweeping only past twice the listed count spares most listings the walk: with 10 windows
    // listed, 20 entries stay and the 21st triggers it. The windows of the current listing must
    // already carry its number, or they would be erased too.
    if (entries_.size() <= 2 * listed) return;
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (it->second.listed != listing_)
            it = entries_.erase(it);
        else
            ++it;
    }
}

const std::vector<xcb_window_t>* ClientFrames::last(const std::vector<xcb_window_t>& clients,
                                                    const xcb_window_t* root_children,
                                                    std::size_t count) const {
    // The count must match before the comparison below, which reads `count` elements of
    // last_children_.
    if (!last_valid_ || clients != last_clients_ || count != last_children_.size()) return nullptr;
    if (!std::equal(root_children, root_children + count, last_children_.begin())) return nullptr;
    return &last_stacked_;
}

void ClientFrames::keep(const std::vector<xcb_window_t>& clients, const xcb_window_t* root_children,
                        std::size_t count, const std::vector<xcb_window_t>& stacked) {
    last_clients_ = clients;
    last_children_.assign(root_children, root_children + count);
    last_stacked_ = stacked;
    last_valid_ = true;
}

std::vector<xcb_window_t> top_most_first(const std::vector<xcb_window_t>& clients,
                                         std::vector<std::size_t> places) {
    // Shifting places up by one frees 0 for windows without one, so they sort lowest and end up
    // last once the order is reversed. For clients A, B, C, D with places 2, none, 0, 2 the keys
    // are 3, 0, 1, 3; sorting gives B, C, A, D and the result is D, A, C, B.
    for (auto& place : places) place = place == kUnplaced ? 0 : place + 1;
    std::vector<std::size_t> order(clients.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Stability keeps windows of equal place in the manager's bottom-to-top order, which the
    // reverse walk below turns top-most first.
    std::stable_sort(order.begin(), order.end(),
                     [&places](std::size_t a, std::size_t b) { return places[a] < places[b]; });
    std::vector<xcb_window_t> stacked;
    stacked.reserve(clients.size());
    for (auto it = order.rbegin(); it != order.rend(); ++it) stacked.push_back(clients[*it]);
    return stacked;
}

std::vector<xcb_window_t> stack_by_frames(Connection& connection,
                                          const std::vector<xcb_window_t>& clients,
                                          const xcb_window_t* root_children, std::size_t count) {
    auto& frames = connection.client_frames();
    if (const auto* last = frames.last(clients, root_children, count)) return *last;
    std::unordered_map<xcb_window_t, std::size_t> place_of;
    place_of.reserve(count);
    for (std::size_t i = 0; i < count; ++i) place_of.emplace(root_children[i], i);
    auto place = [&place_of](xcb_window_t frame) {
        auto found = place_of.find(frame);
        return found == place_of.end() ? kUnplaced : found->second;
    };

    auto listing = frames.next_listing();
    auto& entries = frames.entries();
    std::vector<std::size_t> places(clients.size(), kUnplaced);
    std::vector<std::size_t> unknown;
    for (std::size_t i = 0; i < clients.size(); ++i) {
        auto& entry = entries[clients[i]];
        entry.listed = listing;
        // A remembered frame counts only while it is among the root's children given here; a
        // window reparented since then fails the lookup and climbs again.
        places[i] = place(entry.frame.top);
        if (places[i] == kUnplaced) unknown.push_back(i);
    }
    if (!unknown.empty()) {
        std::vector<xcb_window_t> from;
        from.reserve(unknown.size());
        for (auto i : unknown) from.push_back(clients[i]);
        auto tops = climb_all(connection, std::move(from));
        for (std::size_t k = 0; k < unknown.size(); ++k) {
            entries[clients[unknown[k]]].frame = tops[k];
            // The climb runs after root_children was obtained, so it can find a frame that list
            // lacks. The window then stays unplaced even though its frame is now remembered.
            places[unknown[k]] = place(tops[k].top);
        }
    }
    frames.forget_unlisted(clients.size());
    // A window without a place is learned again next time, so this ordering is not kept.
    bool placed = std::find(places.begin(), places.end(), kUnplaced) == places.end();
    // `places` is moved away here, so `placed` has to be worked out first.
    auto stacked = top_most_first(clients, std::move(places));
    if (placed)
        frames.keep(clients, root_children, count, stacked);
    else
        frames.drop_last();
    return stacked;
}

}  // namespace velvane::x11
