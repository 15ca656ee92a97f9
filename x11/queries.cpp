// Title, process id and outer rectangle of a window, each from one batch of requests.
#include "x11/queries.hpp"

#include "x11/property.hpp"
#include "x11/title.hpp"

namespace velvane::x11 {
namespace {

constexpr std::uint32_t kTitleWords = 16384;

}  // namespace

TitleQuery::TitleQuery(const Connection& connection, xcb_window_t window)
    : net_wm_name_(get_property(connection, window, connection.atoms().net_wm_name, kTitleWords)),
      wm_name_(get_property(connection, window, XCB_ATOM_WM_NAME, kTitleWords)) {}

std::string TitleQuery::read(const Connection& connection) {
    auto net_wm_name = expect(connection, net_wm_name_.answer());
    auto wm_name = expect(connection, wm_name_.answer());
    const auto& atoms = connection.atoms();
    return decode_title(view_of(net_wm_name.get()), view_of(wm_name.get()),
                        {atoms.utf8_string, atoms.compound_text});
}

PidQuery::PidQuery(const Connection& connection, xcb_window_t window)
    : net_wm_pid_(get_property(connection, window, connection.atoms().net_wm_pid, 1)) {
    if (!connection.extensions().resource) return;
    xcb_res_client_id_spec_t spec{window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
    auto* c = connection.get();
    client_ids_.emplace(c, xcb_res_query_client_ids(c, 1, &spec), xcb_res_query_client_ids_reply);
}

int PidQuery::read(const Connection& connection) {
    auto net_wm_pid = expect(connection, net_wm_pid_.answer());
    if (client_ids_) {
        auto ids = tolerate(connection, client_ids_->answer());
        if (ids) {
            for (auto it = xcb_res_query_client_ids_ids_iterator(ids.get()); it.rem > 0;
                 xcb_res_client_id_value_next(&it)) {
                if (!(it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID)) continue;
                if (xcb_res_client_id_value_value_length(it.data) < 1) continue;
                auto pid = static_cast<int>(*xcb_res_client_id_value_value(it.data));
                if (pid > 0) return pid;
            }
        }
    }
    auto pid = first32(view_of(net_wm_pid.get()), XCB_ATOM_CARDINAL);
    return pid ? static_cast<int>(*pid) : 0;
}

OuterRectQuery::OuterRectQuery(const Connection& connection, xcb_window_t window)
    : geometry_(get_geometry(connection, window)),
      origin_(translate_to_root(connection, window)),
      extents_(get_property(connection, window, connection.atoms().net_frame_extents, 4)) {}

Rect OuterRectQuery::read(const Connection& connection, bool framed) {
    auto geometry = expect(connection, geometry_.answer());
    auto origin = expect(connection, origin_.answer());
    auto extents = expect(connection, extents_.answer());
    if (!geometry || !origin) throw_gone();
    FrameExtents frame = framed ? frame_extents(view_of(extents.get())) : FrameExtents{};
    std::int64_t border = geometry->border_width;
    decoration_ = {frame.left + border, frame.right + border, frame.top + border, frame.bottom + border};
    return outer_rect(origin->dst_x, origin->dst_y, geometry->width, geometry->height, border, frame);
}

}  // namespace velvane::x11
