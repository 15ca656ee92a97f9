// Telling KDE Plasma 5.27's KWin scripting from Plasma 6's, and where each puts a script.
#include "kwin/dialect.hpp"

#include <cctype>
#include <stdexcept>

namespace velvane::kwin {
namespace {

// The number at `at` in `text`, if one starts there.
std::optional<int> number_at(const std::string& text, std::size_t at) {
    if (at >= text.size() || !std::isdigit(static_cast<unsigned char>(text[at]))) return std::nullopt;
    int value = 0;
    for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at) {
        if (value > 100000) return std::nullopt;
        value = value * 10 + (text[at] - '0');
    }
    return value;
}

}  // namespace

const char* dialect_name(Dialect dialect) {
    return dialect == Dialect::plasma5 ? "plasma5" : "plasma6";
}

std::optional<Dialect> dialect_of(const std::string& support_information) {
    const std::string mark = "KWin version: ";
    auto at = support_information.find(mark);
    if (at == std::string::npos) return std::nullopt;
    at += mark.size();
    const auto major = number_at(support_information, at);
    if (!major) return std::nullopt;
    if (*major >= 6) return Dialect::plasma6;
    auto dot = support_information.find('.', at);
    const auto minor = dot == std::string::npos ? std::nullopt : number_at(support_information, dot + 1);
    if (*major == 5 && minor && *minor >= 27) return Dialect::plasma5;
    auto end = support_information.find_first_of("\r\n", at);
    throw std::runtime_error("this KWin is version " + support_information.substr(at, end - at) +
                             "; velvane serves the KWin of KDE Plasma 5.27 and of Plasma 6");
}

std::string script_object(Dialect dialect, int id) {
    return (dialect == Dialect::plasma5 ? "/" : "/Scripting/Script") + std::to_string(id);
}

const char* script_objects_parent(Dialect dialect) {
    return dialect == Dialect::plasma5 ? "/" : "/Scripting";
}

bool lists_script_object(Dialect dialect, const std::string& introspection, int id) {
    const std::string name = (dialect == Dialect::plasma5 ? "" : "Script") + std::to_string(id);
    return introspection.find("<node name=\"" + name + "\"") != std::string::npos;
}

}  // namespace velvane::kwin
