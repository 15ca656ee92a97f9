// The module's folder, found from the code's own file: here the test program, however it was started.
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "posix/module_file.hpp"
#include "tests/posix/pipes.hpp"

namespace {

constexpr const char* kReport = "VELVANE_TEST_REPORT_FOLDER";

std::string program_folder() {
    char resolved[PATH_MAX];
    EXPECT_NE(realpath("/proc/self/exe", resolved), nullptr);
    const std::string program = resolved;
    return program.substr(0, program.rfind('/'));
}

// Started by ItIsFoundForAProgramStartedByAPlainName, the program says what it found and ends
// before any test runs.
const bool kReportedAsAChild = [] {
    if (!std::getenv(kReport)) return false;
    std::printf("folder=[%s]\n", velvane::posix::module_folder().c_str());
    std::fflush(stdout);
    std::_Exit(0);
}();

TEST(ModuleFolder, IsTheResolvedFolderOfTheFileHoldingTheCode) {
    const std::string folder = program_folder();
    EXPECT_EQ(velvane::posix::module_folder(), folder);
    // Resolved once, as the code was loaded: moving elsewhere changes nothing.
    char here[PATH_MAX];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    ASSERT_EQ(chdir("/"), 0);
    EXPECT_EQ(velvane::posix::module_folder(), folder);
    ASSERT_EQ(chdir(here), 0);
}

// A program found on PATH goes by its plain name, which names no file from its current folder.
TEST(ModuleFolder, ItIsFoundForAProgramStartedByAPlainName) {
    const std::string folder = program_folder();
    char resolved[PATH_MAX];
    ASSERT_NE(realpath("/proc/self/exe", resolved), nullptr);
    const std::string name = std::string(resolved).substr(folder.size() + 1);
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (folder + ":" + path).c_str(), 1);
    setenv(kReport, "1", 1);
    // Started elsewhere than its folder, so that its plain name names nothing where it runs.
    char here[PATH_MAX];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    ASSERT_EQ(chdir("/"), 0);
    const std::string output = velvane::posix::testing::output_of({name});
    ASSERT_EQ(chdir(here), 0);
    setenv("PATH", path.c_str(), 1);
    unsetenv(kReport);
    EXPECT_NE(output.find("folder=[" + folder + "]"), std::string::npos) << output;
}

}  // namespace
