// The Win32 backend's facts that two tables check, each fact's rows in one table here: the
// behaviour table (test_behaviour_windows.cpp, on the simulated desktop and on Wine's) and the
// simulated desktop's own checks of the calls made (test_window_windows.cpp) both run every
// row. A row whose window belongs to another process is, on the simulated desktop, a window
// with another process id (and, hung, one that answers no message).
#pragma once

#include <climits>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/windows/behaviour_desktop.hpp"

namespace velvane::windows::testing {

// A title as the window holds it (UTF-16, unpaired surrogates allowed) and as get_title()
// gives it back: UTF-8, each unpaired surrogate replaced by U+FFFD.
struct TitleCase {
    const char* name;
    std::u16string title;
    std::string utf8;
};

inline void PrintTo(const TitleCase& c, std::ostream* out) { *out << c.name; }

inline const std::vector<TitleCase>& title_cases() {
    static const std::vector<TitleCase> cases{
        {"empty", u"", ""},
        {"ascii", u"plain", "plain"},
        {"ascii_capitalised", u"Editor", "Editor"},
        {"cyrillic", u"Терминал", "Терминал"},
        {"accents_and_cjk", u"Fen\u00eatre \u2013 \u7a93", "Fen\xc3\xaatre \xe2\x80\x93 \xe7\xaa\x93"},
        {"surrogate_pair", u"clef \U0001D11E", "clef \xf0\x9d\x84\x9e"},
        {"astral_pair", u"a\U0001F600b", "a\xF0\x9F\x98\x80" "b"},
        {"unpaired_surrogate", u"a\xD800z", "a\xef\xbf\xbdz"},
        {"lone_high", std::u16string{u'a', char16_t{0xD800}, u'b'}, "a\xEF\xBF\xBD" "b"},
        {"lone_low_at_start", std::u16string{char16_t{0xDC00}, u'x'}, "\xEF\xBF\xBDx"},
        {"high_at_end", std::u16string{u'x', char16_t{0xDBFF}}, "x\xEF\xBF\xBD"},
        {"lone_high_inside_lone_low_at_end",
         std::u16string{u'A', char16_t{0xD800}, u'B', char16_t{0xDC00}},
         "A\xEF\xBF\xBD" "B\xEF\xBF\xBD"},
        {"long", std::u16string(3000, u'x') + u"\u00e9", std::string(3000, 'x') + "\xc3\xa9"},
    };
    return cases;
}

// A window class's name as its process registered it and as get_class_name() gives it back.
struct ClassNameCase {
    const char* name;
    std::u16string class_name;
    std::string utf8;
};

inline void PrintTo(const ClassNameCase& c, std::ostream* out) { *out << c.name; }

// NOTE: a class name is an atom, of at most 255 units on Wine (256 on Windows).
inline const std::vector<ClassNameCase>& class_name_cases() {
    static const std::vector<ClassNameCase> cases{
        {"ascii", u"velvane_test_window", "velvane_test_window"},
        {"cyrillic", u"Терминал", "Терминал"},
        {"accents_and_cjk", u"Fen\u00eatre \u2013 \u7a93",
         "Fen\xc3\xaatre \xe2\x80\x93 \xe7\xaa\x93"},
        {"surrogate_pair", u"clef \U0001D11E", "clef \xf0\x9d\x84\x9e"},
        {"unpaired_surrogate", std::u16string{u'a', char16_t{0xD800}, u'z'}, "a\xef\xbf\xbdz"},
        {"longest", std::u16string(254, u'x') + u"\u00e9", std::string(254, 'x') + "\xc3\xa9"},
    };
    return cases;
}

// The track sizes a window answers WM_GETMINMAXINFO with (none: it does not handle the
// message), and the minimum and maximum sizes the backend reports: a side that is not
// positive, or a window that does not answer within the bound, falls back to 1 and INT_MAX.
struct SizeLimitCase {
    const char* name;
    Owner owner;
    std::optional<Track> min_track, max_track;
    Track min_size, max_size;
};

inline void PrintTo(const SizeLimitCase& c, std::ostream* out) { *out << c.name; }

// NOTE: a helper process is handed its tracks on its command line, where a width of 0 stands
// for no track: rows with such a track keep to the test's own process.
inline const std::vector<SizeLimitCase>& size_limit_cases() {
    static const std::vector<SizeLimitCase> cases{
        {"handled", Owner::self, Track{200, 150}, Track{800, 600}, {200, 150}, {800, 600}},
        {"tracked", Owner::self, Track{120, 80}, Track{1600, 900}, {120, 80}, {1600, 900}},
        {"handled_in_another_process", Owner::other_process, Track{210, 160}, Track{810, 610},
         {210, 160}, {810, 610}},
        {"unhandled", Owner::self, std::nullopt, std::nullopt, {1, 1}, {INT_MAX, INT_MAX}},
        {"negative", Owner::self, Track{-5, 0}, Track{0, -7}, {1, 1}, {INT_MAX, INT_MAX}},
        {"one_side_each", Owner::self, Track{200, 0}, Track{0, 700}, {200, 1}, {INT_MAX, 700}},
        {"hung_in_another_process", Owner::hung_process, Track{200, 150}, Track{800, 600}, {1, 1},
         {INT_MAX, INT_MAX}},
        {"hung", Owner::hung_process, Track{120, 80}, Track{1600, 900}, {1, 1},
         {INT_MAX, INT_MAX}},
    };
    return cases;
}

}  // namespace velvane::windows::testing
