// A quoted word as a real POSIX shell reads it back: the text itself, whatever it holds.
#include <gtest/gtest.h>

#include <string>

#include "posix/shell_word.hpp"
#include "tests/posix/pipes.hpp"

using velvane::posix::shell_quoted;
using velvane::posix::shell_word;

namespace {

// The words the shell reads from `words`, each between < and >.
std::string as_the_shell_reads(const std::string& words) {
    return velvane::posix::testing::output_of({"sh", "-c", "printf '<%s>' " + words});
}

struct Text {
    const char* name;
    std::string text;
    bool plain;  // left as it is by shell_word
};

class ShellWord : public ::testing::TestWithParam<Text> {};

TEST_P(ShellWord, TheShellReadsBackTheText) {
    const auto& c = GetParam();
    EXPECT_EQ(as_the_shell_reads(shell_quoted(c.text)), "<" + c.text + ">");
    EXPECT_EQ(as_the_shell_reads(shell_word(c.text)), "<" + c.text + ">");
    EXPECT_EQ(shell_word(c.text) == c.text, c.plain) << shell_word(c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ShellWord,
    ::testing::Values(Text{"PlainPath", "/usr/lib/velvane/velvane-kwin-capture_1.2+x", true},
                      Text{"Space", "/home/a user/velvane", false},
                      Text{"Quote", "/home/o'neil/velvane", false},
                      Text{"QuotesOnly", "''", false},
                      Text{"DoubleQuoteAndBackslash", "a\"b\\c", false},
                      Text{"Expansions", "$HOME`id`$(id)*?~", false},
                      Text{"Separators", "a;b&c|d>e<f#g", false},
                      Text{"Newline", "first\nsecond", false},
                      Text{"Utf8", "/home/ünïcode/окно", false}),
    [](const auto& info) { return std::string(info.param.name); });

// An empty text stays a word of its own: the shell passes an empty argument, not none.
TEST(ShellWordEmpty, IsAPairOfQuotes) {
    EXPECT_EQ(shell_word(""), "''");
    EXPECT_EQ(shell_quoted(""), "''");
    EXPECT_EQ(as_the_shell_reads(shell_word("") + " x"), "<><x>");
}

}  // namespace
