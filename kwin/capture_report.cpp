// Writing and strictly reading the capture helper's line.
#include "kwin/capture_report.hpp"

#include <cmath>
#include <limits>
#include <locale>
#include <sstream>
#include <stdexcept>

namespace velvane::kwin {
namespace {

// Control bytes, newline and DEL included, each become one space, so a message can't break the
// report into two lines. The cast keeps bytes from 0x80 up, as in UTF-8, from comparing as
// negative where char is signed.
std::string one_line(const std::string& text) {
    std::string line = text;
    for (char& c : line)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
    return line;
}

[[noreturn]] void throw_garbled(const std::string& line) {
    throw std::runtime_error("velvane's capture helper answered something velvane does not read: \"" +
                             one_line(line.substr(0, 200)) + "\"");
}

std::uint32_t parse_number(const std::string& word, const std::string& line) {
    // Digits only, since stoull would also take signs and leading spaces; at most ten of them, so
    // it can't overflow.
    if (word.empty() || word.size() > 10 || word.find_first_not_of("0123456789") != std::string::npos)
        throw_garbled(line);
    const unsigned long long value = std::stoull(word);
    // Ten digits can still be too large: 4294967295 passes, 4294967296 is rejected.
    if (value > std::numeric_limits<std::uint32_t>::max()) throw_garbled(line);
    return static_cast<std::uint32_t>(value);
}

double parse_scale(const std::string& word, const std::string& line) {
    if (word.empty() || word.find_first_not_of("0123456789.e+-") != std::string::npos) throw_garbled(line);
    // In C's notation, as the helper wrote it, whatever numbers look like in the user's locale.
    std::istringstream in(word);
    in.imbue(std::locale::classic());
    double value = 0;
    // The whole word must be consumed, so "1.5-2" is rejected instead of being read as 1.5.
    if (!(in >> value) || in.peek() != std::char_traits<char>::eof() || !std::isfinite(value))
        throw_garbled(line);
    return value;
}

}  // namespace

std::string format_report(const CaptureReport& report) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    switch (report.kind) {
        case CaptureReport::Kind::image: {
            const auto& image = report.image;
            // 17 significant digits let parse_scale read back exactly the same double.
            out.precision(17);
            out << "image " << image.format << ' ' << image.width << ' ' << image.height << ' '
                << image.stride << ' ' << image.scale;
            break;
        }
        case CaptureReport::Kind::refused:
            // The "-" stands in for an empty name because parse_report rejects a refusal without
            // one.
            out << "refused " << one_line(report.error_name.empty() ? "-" : report.error_name) << ' '
                << one_line(report.message);
            break;
        case CaptureReport::Kind::failed: out << "failed " << one_line(report.message); break;
    }
    out << '\n';
    return out.str();
}

CaptureReport parse_report(const std::string& text) {
    std::string line = text;
    if (!line.empty() && line.back() == '\n') line.pop_back();
    if (line.find('\n') != std::string::npos) throw_garbled(line);
    const auto space = line.find(' ');
    const std::string kind = line.substr(0, space);
    // Without a space the guard is needed: npos + 1 wraps to 0, and rest would repeat the whole
    // line.
    const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
    CaptureReport report;
    if (kind == "image") {
        std::istringstream words(rest);
        std::string format, width, height, stride, scale, extra;
        // Exactly five words: a missing one fails the first read, and a sixth makes the second
        // succeed.
        if (!(words >> format >> width >> height >> stride >> scale) || (words >> extra)) throw_garbled(line);
        report.kind = CaptureReport::Kind::image;
        report.image = {parse_number(format, line), parse_number(width, line),
                        parse_number(height, line), parse_number(stride, line),
                        parse_scale(scale, line)};
    } else if (kind == "refused") {
        // Only the first space separates, so "refused a.b not now" gives the name "a.b" and the
        // message "not now".
        const auto gap = rest.find(' ');
        report.kind = CaptureReport::Kind::refused;
        report.error_name = rest.substr(0, gap);
        report.message = gap == std::string::npos ? "" : rest.substr(gap + 1);
        // Catches a bare "refused" and one followed by two spaces.
        if (report.error_name.empty()) throw_garbled(line);
    } else if (kind == "failed") {
        report.kind = CaptureReport::Kind::failed;
        report.message = rest;
    } else {
        throw_garbled(line);
    }
    return report;
}

}  // namespace velvane::kwin
