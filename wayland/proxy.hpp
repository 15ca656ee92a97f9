// Ownership of Wayland protocol objects: each proxy is released by its interface's destroy call.
#pragma once

#include <memory>

#include <wayland-client.h>
#include <wayland/ext-foreign-toplevel-list.h>
#include <wayland/ext-image-capture-source.h>
#include <wayland/ext-image-copy-capture.h>
#include <wayland/wlr-foreign-toplevel-management.h>
#include <wayland/wlr-screencopy.h>

namespace velvane::wayland {

// The generated `<interface>_destroy` sends the destructor request where the interface has
// one and releases the proxy in every case. Those are static functions, so each is named
// here once rather than as a template argument of the deleter.
inline void release(wl_registry* p) noexcept { wl_registry_destroy(p); }
inline void release(wl_seat* p) noexcept { wl_seat_destroy(p); }
inline void release(wl_shm* p) noexcept { wl_shm_destroy(p); }
inline void release(wl_shm_pool* p) noexcept { wl_shm_pool_destroy(p); }
inline void release(wl_buffer* p) noexcept { wl_buffer_destroy(p); }
inline void release(wl_callback* p) noexcept { wl_callback_destroy(p); }
inline void release(wl_output* p) noexcept { wl_output_destroy(p); }
inline void release(zwlr_screencopy_manager_v1* p) noexcept { zwlr_screencopy_manager_v1_destroy(p); }
inline void release(zwlr_screencopy_frame_v1* p) noexcept { zwlr_screencopy_frame_v1_destroy(p); }
inline void release(ext_foreign_toplevel_list_v1* p) noexcept { ext_foreign_toplevel_list_v1_destroy(p); }
inline void release(ext_foreign_toplevel_handle_v1* p) noexcept {
    ext_foreign_toplevel_handle_v1_destroy(p);
}
inline void release(ext_foreign_toplevel_image_capture_source_manager_v1* p) noexcept {
    ext_foreign_toplevel_image_capture_source_manager_v1_destroy(p);
}
inline void release(ext_image_capture_source_v1* p) noexcept { ext_image_capture_source_v1_destroy(p); }
inline void release(ext_image_copy_capture_manager_v1* p) noexcept {
    ext_image_copy_capture_manager_v1_destroy(p);
}
inline void release(ext_image_copy_capture_session_v1* p) noexcept {
    ext_image_copy_capture_session_v1_destroy(p);
}
inline void release(ext_image_copy_capture_frame_v1* p) noexcept {
    ext_image_copy_capture_frame_v1_destroy(p);
}
inline void release(zwlr_foreign_toplevel_manager_v1* p) noexcept {
    zwlr_foreign_toplevel_manager_v1_destroy(p);
}
inline void release(zwlr_foreign_toplevel_handle_v1* p) noexcept {
    zwlr_foreign_toplevel_handle_v1_destroy(p);
}

template <class T>
struct ProxyDeleter {
    void operator()(T* proxy) const noexcept { release(proxy); }
};

template <class T>
using Proxy = std::unique_ptr<T, ProxyDeleter<T>>;

}  // namespace velvane::wayland
