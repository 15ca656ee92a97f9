// Title decoders: UTF-8 repair, Latin-1, and the parts of COMPOUND_TEXT that map to Unicode.
#include "x11/title.hpp"

#include <algorithm>
#include <cstdint>

namespace velvane::x11 {
namespace {

// Turns the raw bytes of a window's title properties into UTF-8, putting U+FFFD where bytes are
// malformed or belong to a character set not handled here. decode_title picks the property and, by
// its type, one of three decoders, each of which stops at the first NUL. The UTF-8 and Latin-1
// decoders keep no state between bytes, while CompoundTextDecoder tracks a position and two
// designated sets that escape sequences change. Its embedded UTF-8 segments go through the same
// append_utf8 as whole UTF-8 titles.
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
constexpr unsigned char kEscape = 0x1B;
constexpr unsigned char kControlSequence = 0x9B;

std::string_view until_nul(std::string_view bytes) {
    // Without a NUL, find gives npos and substr keeps the whole view.
    return bytes.substr(0, bytes.find('\0'));
}

// Encodes in one to three bytes, so `point` must not exceed 0xFFFF; callers here pass single
// bytes. 0xE9 becomes 0xC3 0xA9.
void append_code_point(std::string& out, std::uint32_t point) {
    if (point < 0x80) {
        out += static_cast<char>(point);
    } else if (point < 0x800) {
        out += static_cast<char>(0xC0 | (point >> 6));
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (point >> 12));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    }
}

// The length of the sequence a lead byte starts and the range of its second byte,
// which is what rules out overlong forms, surrogates and values past U+10FFFF.
struct Lead {
    std::size_t length;
    unsigned char low;
    unsigned char high;
};

// Length 0 marks a byte that cannot start a sequence: a continuation byte, 0xC0, 0xC1, or anything
// above 0xF4. 0xED must be tested before the general three-byte range, which includes it and would
// let surrogates through.
Lead lead_of(unsigned char byte) {
    if (byte >= 0xC2 && byte <= 0xDF) return {2, 0x80, 0xBF};
    if (byte == 0xE0) return {3, 0xA0, 0xBF};
    if (byte == 0xED) return {3, 0x80, 0x9F};
    if (byte >= 0xE1 && byte <= 0xEF) return {3, 0x80, 0xBF};
    if (byte == 0xF0) return {4, 0x90, 0xBF};
    if (byte >= 0xF1 && byte <= 0xF3) return {4, 0x80, 0xBF};
    if (byte == 0xF4) return {4, 0x80, 0x8F};
    return {0, 0, 0};
}

void append_utf8(std::string& out, std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte < 0x80) {
            out += bytes[i++];
            continue;
        }
        Lead lead = lead_of(byte);
        if (lead.length == 0) {
            out += kReplacement;
            ++i;
            continue;
        }
        // Counts the bytes that form a valid start of a sequence. For E2 82 41 it stops at 2, so
        // one replacement stands for E2 82 and 41 is then read afresh as "A".
        std::size_t taken = 1;
        for (; taken < lead.length && i + taken < bytes.size(); ++taken) {
            auto next = static_cast<unsigned char>(bytes[i + taken]);
            unsigned char low = taken == 1 ? lead.low : 0x80, high = taken == 1 ? lead.high : 0xBF;
            if (next < low || next > high) break;
        }
        if (taken == lead.length)
            out.append(bytes.substr(i, taken));
        else
            out += kReplacement;
        // `taken` is at least 1, so the loop moves on even when the second byte is wrong, and the
        // offending byte is not swallowed.
        i += taken;
    }
}

// What one half (GL or GR) of COMPOUND_TEXT currently designates.
enum class Charset { Ascii, Latin1, Other };

struct Designation {
    Charset charset;
    // For an unsupported set, this is how many bytes collapse into one replacement.
    std::size_t width;  // bytes per character
};

class CompoundTextDecoder {
public:
    explicit CompoundTextDecoder(std::string_view bytes) : bytes_(bytes) {}

    std::string run() {
        // Every branch advances at_ by at least one byte, which is what ends the loop. Remaining
        // control bytes, 0x7F and 0x80 to 0x9F apart from CSI become one replacement each.
        while (at_ < bytes_.size()) {
            auto byte = static_cast<unsigned char>(bytes_[at_]);
            if (byte == kEscape)
                escape();
            else if (byte == kControlSequence)
                skip_control_sequence();
            else if (byte == '\t' || byte == '\n')
                out_ += bytes_[at_++];
            else if (byte >= 0x20 && byte < 0x7F)
                character(left_, byte);
            else if (byte >= 0xA0)
                character(right_, byte);
            else
                replace(1);
        }
        return std::move(out_);
    }

private:
    void replace(std::size_t count) {
        out_ += kReplacement;
        at_ += count;
    }

    void character(const Designation& set, unsigned char byte) {
        if (set.charset == Charset::Ascii) {
            out_ += static_cast<char>(byte);
            ++at_;
        } else if (set.charset == Charset::Latin1) {
            append_code_point(out_, byte);
            ++at_;
        } else {
            // Clipped to what is left, so a two-byte character cut off at the end cannot push at_
            // past the string.
            replace(std::min(set.width, bytes_.size() - at_));
        }
    }

    // ESC, intermediate bytes 0x20-0x2F, one final byte 0x30-0x7E.
    void escape() {
        std::size_t end = at_ + 1;
        while (end < bytes_.size() && bytes_[end] >= 0x20 && bytes_[end] <= 0x2F) ++end;
        // The sequence is cut short or malformed: one replacement covers ESC and its
        // intermediates, and the byte that broke it is decoded next as ordinary input.
        if (end >= bytes_.size() || bytes_[end] < 0x30 || bytes_[end] > 0x7E) {
            replace(end - at_);
            return;
        }
        std::string_view intermediates = bytes_.substr(at_ + 1, end - at_ - 1);
        char final_byte = bytes_[end];
        // Moved past the final byte before designating, because the segment readers start at at_.
        at_ = end + 1;
        designate(intermediates, final_byte);
    }

    void designate(std::string_view intermediates, char final_byte) {
        if (intermediates == "%" && final_byte == 'G') {
            utf8_segment();
        } else if (intermediates == "%" && final_byte == '@') {
            // utf8_segment consumes its own terminator, so one met here closes nothing and adds no
            // text.
            return;
        } else if (intermediates == "%/") {
            extended_segment();
        } else if (intermediates == "(") {
            left_ = final_byte == 'B' ? Designation{Charset::Ascii, 1} : Designation{Charset::Other, 1};
        } else if (intermediates == ")") {
            right_ = {Charset::Other, 1};
        } else if (intermediates == "-") {
            right_ = final_byte == 'A' ? Designation{Charset::Latin1, 1} : Designation{Charset::Other, 1};
        } else if (intermediates == "$(" || intermediates == "$") {
            left_ = {Charset::Other, 2};
        } else if (intermediates == "$)") {
            right_ = {Charset::Other, 2};
        } else {
            // An unrecognised sequence leaves both designated sets as they were.
            out_ += kReplacement;
        }
    }

    // ESC % G ... ESC % @: UTF-8 text in the middle of the string.
    void utf8_segment() {
        std::size_t end = bytes_.find("\x1b%@", at_);
        // A segment that is never closed runs to the end of the string.
        std::size_t stop = end == std::string_view::npos ? bytes_.size() : end;
        append_utf8(out_, bytes_.substr(at_, stop - at_));
        at_ = end == std::string_view::npos ? bytes_.size() : end + 3;
    }

    // ESC % / F M L: a segment of (M - 128) * 128 + (L - 128) bytes in a named encoding.
    void extended_segment() {
        if (at_ + 2 > bytes_.size()) {
            replace(bytes_.size() - at_);
            return;
        }
        auto high = static_cast<unsigned char>(bytes_[at_]), low = static_cast<unsigned char>(bytes_[at_ + 1]);
        // M = 0x81 and L = 0x83 give 1 * 128 + 3 = 131 bytes. If either lacks its high bit the
        // length counts as 0, and only the two length bytes are skipped.
        std::size_t length = high >= 0x80 && low >= 0x80 ? (high - 0x80u) * 128u + (low - 0x80u) : 0;
        // The whole segment, length bytes included, becomes a single replacement; clipping guards
        // against a length that runs past the end.
        replace(std::min(2 + length, bytes_.size() - at_));
    }

    // Direction changes (CSI 1 ], CSI 2 ], CSI ]) carry no text.
    void skip_control_sequence() {
        ++at_;
        while (at_ < bytes_.size() && bytes_[at_] >= 0x20 && bytes_[at_] <= 0x3F) ++at_;
        // Takes the final byte, such as the ] in CSI 1 ], unless the string ended first.
        if (at_ < bytes_.size()) ++at_;
    }

    std::string_view bytes_;
    std::size_t at_ = 0;
    Designation left_{Charset::Ascii, 1};
    Designation right_{Charset::Latin1, 1};
    std::string out_;
};

std::string_view text_of(const PropertyView& view) {
    return {reinterpret_cast<const char*>(view.data), view.size};
}

}  // namespace

std::string utf8_text(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    append_utf8(out, until_nul(bytes));
    return out;
}

std::string latin1_text(std::string_view bytes) {
    std::string out;
    for (char byte : until_nul(bytes)) append_code_point(out, static_cast<unsigned char>(byte));
    return out;
}

std::string compound_text(std::string_view bytes) {
    return CompoundTextDecoder(until_nul(bytes)).run();
}

bool is_utf8_title(const PropertyView& net_wm_name, const TextTypes& types) noexcept {
    return net_wm_name.type == types.utf8_string && net_wm_name.format == 8;
}

std::string decode_title(const PropertyView& net_wm_name, const PropertyView& wm_name,
                         const TextTypes& types) {
    // Type and format alone decide, so an empty UTF-8 _NET_WM_NAME gives an empty title and
    // WM_NAME is not consulted.
    if (is_utf8_title(net_wm_name, types)) return utf8_text(text_of(net_wm_name));
    // A missing property has format 0 in its reply, so it ends here as an empty title too.
    if (wm_name.format != 8) return "";
    if (wm_name.type == XCB_ATOM_STRING) return latin1_text(text_of(wm_name));
    if (wm_name.type == types.compound_text) return compound_text(text_of(wm_name));
    if (wm_name.type == types.utf8_string) return utf8_text(text_of(wm_name));
    return "";
}

}  // namespace velvane::x11
