// libFuzzer target: arbitrary GetProperty replies (type, format, lengths, bytes) through the
// X11 backend's pure decoders of titles, process ids, frame extents and size hints.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz/input.hpp"
#include "fuzz/utf8.hpp"
#include "x11/hints.hpp"
#include "x11/property.hpp"
#include "x11/title.hpp"

namespace velvane::fuzz {
namespace {

using x11::PropertyView;

// Interned atoms differ per server; any two values outside the predefined range will do.
constexpr x11::TextTypes kTextTypes{300, 301};
// Builds two property replies whose headers may contradict their bytes, then runs the decoders
// over them. The input supplies a split, two headers and the bytes for each reply; make_reply lays
// them out in memory, and x11::view_of gives the views the checks work on. The views point into
// the replies, which must therefore outlive them. The table mixes predefined atoms with the two
// values in kTextTypes, so that the types the decoders look for come up often.
constexpr xcb_atom_t kTypes[] = {XCB_NONE,    XCB_ATOM_STRING, 300, 301, XCB_ATOM_CARDINAL,
                                 XCB_ATOM_WM_SIZE_HINTS, XCB_ATOM_WINDOW};

// The block comes from calloc, so it must go back through free, not delete.
struct FreeReply {
    void operator()(xcb_get_property_reply_t* reply) const { std::free(reply); }
};
using ReplyBuffer = std::unique_ptr<xcb_get_property_reply_t, FreeReply>;

// What a reply says about its value, chosen by the input.
struct Header {
    xcb_atom_t type;
    std::uint8_t format;
    // Taken from the input unchecked, so it may claim far more items than the reply holds.
    std::uint32_t value_len;
};

// A choice below 7 picks from the table; a larger one is itself the atom, so 1 gives
// XCB_ATOM_STRING and 9 gives atom 9.
Header header(Input& input) {
    const std::uint8_t choice = input.byte();
    const std::uint8_t format = input.byte();
    return {choice < std::size(kTypes) ? kTypes[choice] : choice, format, input.word()};
}

// A reply laid out as xcb hands it over: the 32-byte header, then exactly `length` words,
// in a block of exactly that size so that any read past it is an over-read ASan sees.
ReplyBuffer make_reply(const Header& header, std::string_view bytes) {
    // Rounds up to whole words: 5 bytes take 2 words, and calloc leaves the 3 bytes of padding
    // zero.
    const std::size_t words = (bytes.size() + 3) / 4;
    const std::size_t total = sizeof(xcb_get_property_reply_t) + words * 4;
    ReplyBuffer reply(static_cast<xcb_get_property_reply_t*>(std::calloc(1, total)));
    if (!reply) fail("out of memory");
    reply->response_type = XCB_GET_PROPERTY;
    reply->format = header.format;
    reply->length = static_cast<std::uint32_t>(words);
    reply->type = header.type;
    reply->value_len = header.value_len;
    // `reply.get() + 1` is the first byte after the header, where the value begins.
    if (!bytes.empty()) std::memcpy(reply.get() + 1, bytes.data(), bytes.size());
    return reply;
}

std::string_view bytes_of(const PropertyView& view) {
    return {reinterpret_cast<const char*>(view.data), view.size};
}

// A view of type XCB_NONE is exempt. Any other must start right after the header and stay within
// the reply's length, which counts 4-byte words.
void check_view(const PropertyView& view, const xcb_get_property_reply_t& reply) {
    if (view.type == XCB_NONE) return;
    const auto* start = reinterpret_cast<const std::uint8_t*>(&reply + 1);
    if (view.data != start || view.size > std::size_t{reply.length} * 4)
        fail("a property view reaches past the reply");
}

void check_text(std::string_view raw) {
    const std::string utf8 = x11::utf8_text(raw);
    if (!is_utf8(utf8)) fail("utf8_text gave ill-formed UTF-8");
    // The decoders are measured against the text before the first NUL, not against all of `raw`.
    const std::string_view until_nul = raw.substr(0, raw.find('\0'));
    if (is_utf8(until_nul) && utf8 != until_nul) fail("utf8_text changed well-formed UTF-8");
    // U+FFFD takes three bytes in UTF-8, so replacing every byte at most triples the text.
    if (utf8.size() > 3 * until_nul.size()) fail("utf8_text grew more than U+FFFD per byte");
    const std::string latin1 = x11::latin1_text(raw);
    // A Latin-1 byte from 0x80 up takes two bytes in UTF-8, as E9 becomes C3 A9, so doubling is
    // the limit.
    if (!is_utf8(latin1) || latin1.size() > 2 * until_nul.size())
        fail("latin1_text gave ill-formed or oversized UTF-8");
    const std::string compound = x11::compound_text(raw);
    if (!is_utf8(compound)) fail("compound_text gave ill-formed UTF-8");
}

void check_geometry(const PropertyView& view) {
    const auto frame = x11::frame_extents(view);
    for (auto side : {frame.left, frame.right, frame.top, frame.bottom})
        if (side < 0 || side > 65535) fail("a frame extent outside 0..65535");
    const auto limits = x11::size_limits(view);
    // Held in 64 bits, so the bound can be compared with sides of a wider type than int32.
    constexpr std::int64_t largest = std::numeric_limits<std::int32_t>::max();
    for (auto side : {limits.min_width, limits.min_height, limits.max_width, limits.max_height})
        if (side < 0 || side > largest) fail("a size limit outside 0..INT32_MAX");
    // Uses the lowest 16-bit signed position and the highest 16-bit unsigned sizes, where narrow
    // arithmetic would overflow first.
    const auto rect = x11::outer_rect(-32768, -32768, 65535, 65535, 65535, frame);
    if (x11::to_int(rect.right - rect.left) <= 0) fail("an outer rectangle without width");
    // Each item takes four bytes, so a view of 10 bytes may yield 2 items at most.
    if (x11::items32(view, view.type).size() > view.size / 4) fail("more items than bytes");
    if (x11::first32(view, XCB_ATOM_CARDINAL) && view.size < 4) fail("a pid from no bytes");
}

}  // namespace
}  // namespace velvane::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velvane;
    fuzz::Input input(data, size);
    // Counts words, not bytes: a split of 3 offers the first reply 12 bytes, and the second gets
    // what remains.
    const std::size_t split = input.byte();
    // Separate statements fix the order in which the two headers consume the input; changing it
    // would give saved inputs another meaning.
    const auto first_header = fuzz::header(input);
    const auto second_header = fuzz::header(input);
    const std::string_view first_bytes = input.take(split * 4);
    const std::string_view second_bytes = input.rest();
    const auto first_reply = fuzz::make_reply(first_header, first_bytes);
    const auto second_reply = fuzz::make_reply(second_header, second_bytes);

    const auto first = x11::view_of(first_reply.get());
    const auto second = x11::view_of(second_reply.get());
    fuzz::check_view(first, *first_reply);
    fuzz::check_view(second, *second_reply);
    if (!fuzz::is_utf8(x11::decode_title(first, second, fuzz::kTextTypes)))
        fuzz::fail("decode_title gave ill-formed UTF-8");
    fuzz::check_text(fuzz::bytes_of(first));
    // Runs on the raw bytes too, so the text decoders see them whatever the header made of the
    // view.
    fuzz::check_text(first_bytes);
    fuzz::check_geometry(first);
    fuzz::check_geometry(second);
    return 0;
}
