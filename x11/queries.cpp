// Title and process id of a window, each from one batch of requests, and titles and process
// ids of many windows in as few batches.
#include "x11/queries.hpp"

#include <algorithm>
#include <utility>

#include "x11/property.hpp"
#include "x11/title.hpp"

namespace velvane::x11 {
namespace {

constexpr std::uint32_t kTitleWords = 16384;
// Client specs per X-Resource request: 32 KiB, far below any server's request limit.
constexpr std::size_t kSpecsPerRequest = 4096;

TextTypes text_types(const Connection& connection) {
    const auto& atoms = connection.atoms();
    return {atoms.utf8_string, atoms.compound_text};
}

// The server's process id in one X-Resource value, or 0 when it carries none.
int local_pid(const xcb_res_client_id_value_t& value) {
    // The mask tells which kind of id the value carries; the number of another kind must not be
    // read as a process id.
    if (!(value.spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID)) return 0;
    // The length is checked before the first item is read, as a value may come without data.
    if (xcb_res_client_id_value_value_length(&value) < 1) return 0;
    auto pid = static_cast<int>(*xcb_res_client_id_value_value(&value));
    return pid > 0 ? pid : 0;
}

// The part of a resource id that names the client owning it.
std::uint32_t client_base(const Connection& connection, std::uint32_t id) {
    // The mask covers the bits a client picks for its own resources; clearing them leaves what all
    // its ids share. With a mask of 0x1FFFFF, 0x2400007 becomes 0x2400000.
    return id & ~connection.setup().resource_id_mask;
}

}  // namespace

// Both names are requested before either answer is awaited, so the second costs no further round
// trip.
TitleQuery::TitleQuery(const Connection& connection, xcb_window_t window)
    : net_wm_name_(get_property(connection, window, connection.atoms().net_wm_name, kTitleWords)),
      wm_name_(get_property(connection, window, XCB_ATOM_WM_NAME, kTitleWords)) {}

std::string TitleQuery::read(const Connection& connection) {
    // The two replies are held in variables because the views given to decode_title point into
    // them.
    auto net_wm_name = expect(connection, net_wm_name_.answer());
    auto wm_name = expect(connection, wm_name_.answer());
    return decode_title(view_of(net_wm_name.get()), view_of(wm_name.get()), text_types(connection));
}

PidQuery::PidQuery(const Connection& connection, xcb_window_t window)
    : net_wm_pid_(get_property(connection, window, connection.atoms().net_wm_pid, 1)) {
    if (!connection.extensions().resource) return;
    xcb_res_client_id_spec_t spec{window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
    auto* c = connection.get();
    client_ids_.emplace(connection, xcb_res_query_client_ids(c, 1, &spec), xcb_res_query_client_ids_reply);
}

int PidQuery::read(const Connection& connection) {
    auto net_wm_pid = expect(connection, net_wm_pid_.answer());
    if (client_ids_) {
        auto ids = tolerate(connection, client_ids_->answer());
        if (ids) {
            for (auto it = xcb_res_query_client_ids_ids_iterator(ids.get()); it.rem > 0;
                 xcb_res_client_id_value_next(&it))
                if (int pid = local_pid(*it.data)) return pid;
        }
    }
    // Reached without the extension, without a reply, or when no value held a local process id.
    auto pid = first32(view_of(net_wm_pid.get()), XCB_ATOM_CARDINAL);
    return pid ? static_cast<int>(*pid) : 0;
}

TitlesQuery::TitlesQuery(const Connection& connection, std::vector<xcb_window_t> windows)
    : windows_(std::move(windows)) {
    // net_wm_names_[i] belongs to windows_[i]. WM_NAME is not asked for here, but later and only
    // for the windows that turn out to need it.
    net_wm_names_.reserve(windows_.size());
    for (auto window : windows_)
        net_wm_names_.push_back(
            get_property(connection, window, connection.atoms().net_wm_name, kTitleWords));
}

// `which` holds indices into windows_, and the result follows its order: request k is for
// windows_[which[k]]. All are sent before the caller reads an answer.
std::vector<PropertyRequest> TitlesQuery::ask_wm_names(const Connection& connection,
                                                       const std::vector<std::size_t>& which) const {
    std::vector<PropertyRequest> wm_names;
    wm_names.reserve(which.size());
    for (auto index : which)
        wm_names.push_back(get_property(connection, windows_[index], XCB_ATOM_WM_NAME, kTitleWords));
    return wm_names;
}

std::vector<std::string> TitlesQuery::read_all(const Connection& connection) {
    auto types = text_types(connection);
    std::vector<std::string> titles(windows_.size());
    // Indices of windows without a UTF-8 _NET_WM_NAME. If only window 1 of three has one, this is
    // {0, 2}, and the second WM_NAME answer fills titles[2].
    std::vector<std::size_t> untitled;
    for (std::size_t i = 0; i < windows_.size(); ++i) {
        auto reply = expect(connection, net_wm_names_[i].answer());
        auto view = view_of(reply.get());
        if (is_utf8_title(view, types))
            titles[i] = decode_title(view, {}, types);
        else
            untitled.push_back(i);
    }
    // A second batch, sent after the first is fully read; with no untitled windows it sends
    // nothing.
    auto wm_names = ask_wm_names(connection, untitled);
    for (std::size_t k = 0; k < untitled.size(); ++k) {
        auto reply = expect(connection, wm_names[k].answer());
        titles[untitled[k]] = decode_title({}, view_of(reply.get()), types);
    }
    return titles;
}

// Returns the lowest index whose title contains the text. The first pass stops at the first match
// by _NET_WM_NAME, the second looks at the windows before it that have to be judged by WM_NAME.
std::optional<std::size_t> TitlesQuery::find(const Connection& connection, const std::string& text) {
    auto types = text_types(connection);
    std::optional<std::size_t> found;
    bool gone = false;
    std::vector<std::size_t> untitled;  // before `found`, their titles still unknown
    for (std::size_t i = 0; i < windows_.size() && !found && !gone; ++i) {
        auto answer = net_wm_names_[i].answer();
        // A window that has gone ends the pass but is not reported yet, since an untitled window
        // before it may still match.
        gone = is_gone(answer.error.get());
        if (gone) break;
        auto reply = expect(connection, std::move(answer));
        auto view = view_of(reply.get());
        if (!is_utf8_title(view, types))
            untitled.push_back(i);
        else if (decode_title(view, {}, types).find(text) != std::string::npos)
            found = i;
    }
    auto wm_names = ask_wm_names(connection, untitled);
    for (std::size_t k = 0; k < untitled.size(); ++k) {
        auto reply = expect(connection, wm_names[k].answer());
        // The indices rise and all lie before `found`, so the first match here is the earliest of
        // all: with {0, 2} untitled and 3 found, a match at 2 returns 2.
        if (decode_title({}, view_of(reply.get()), types).find(text) != std::string::npos)
            return untitled[k];
    }
    // Thrown only when no window before the lost one matched; `found` is empty then.
    if (gone) throw_gone();
    return found;
}

PidsQuery::PidsQuery(const Connection& connection, std::vector<xcb_window_t> windows)
    : windows_(std::move(windows)) {
    auto* c = connection.get();
    if (connection.extensions().resource) {
        std::vector<xcb_res_client_id_spec_t> specs;
        specs.reserve(std::min(windows_.size(), kSpecsPerRequest));
        for (std::size_t first = 0; first < windows_.size(); first += kSpecsPerRequest) {
            specs.clear();
            auto last = std::min(windows_.size(), first + kSpecsPerRequest);
            for (auto i = first; i < last; ++i)
                specs.push_back({windows_[i], XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID});
            client_ids_.emplace_back(
                connection, xcb_res_query_client_ids(c, static_cast<std::uint32_t>(specs.size()), specs.data()),
                xcb_res_query_client_ids_reply);
        }
    }
    net_wm_pids_.reserve(windows_.size());
    for (auto window : windows_)
        net_wm_pids_.push_back(get_property(connection, window, connection.atoms().net_wm_pid, 1));
}

// Maps client bases to process ids. The key is the base because the server's values name a client,
// not the window asked about, and one client may own several windows.
std::unordered_map<std::uint32_t, int> PidsQuery::read_client_pids(const Connection& connection) {
    std::unordered_map<std::uint32_t, int> pids;
    for (auto& request : client_ids_) {
        auto ids = tolerate(connection, request.answer());
        // A batch without a reply is skipped; its windows then fall back to _NET_WM_PID unless
        // another batch named their client.
        if (!ids) continue;
        for (auto it = xcb_res_query_client_ids_ids_iterator(ids.get()); it.rem > 0;
             xcb_res_client_id_value_next(&it))
            if (int pid = local_pid(*it.data))
                pids.emplace(client_base(connection, it.data->spec.client), pid);
    }
    return pids;
}

std::optional<std::size_t> PidsQuery::find(const Connection& connection, int process_id) {
    auto client_pids = read_client_pids(connection);
    for (std::size_t i = 0; i < windows_.size(); ++i) {
        auto net_wm_pid = expect(connection, net_wm_pids_[i].answer());
        // Reduces the window to the same key as read_client_pids, so all windows of a client find
        // its one entry.
        auto known = client_pids.find(client_base(connection, windows_[i]));
        int pid = 0;
        if (known != client_pids.end()) {
            // As in PidQuery, the server's answer comes before the property.
            pid = known->second;
        } else if (auto property = first32(view_of(net_wm_pid.get()), XCB_ATOM_CARDINAL)) {
            pid = static_cast<int>(*property);
        }
        // Windows are tried in the order given, so the first one of a process with several is
        // returned and later answers are not looked at.
        if (pid == process_id) return i;
    }
    return std::nullopt;
}

}  // namespace velvane::x11
