// The module's folder, found from the code's own file: here the test program, however it was started.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "posix/child.hpp"
#include "posix/module_file.hpp"
#include "posix/read_to_end.hpp"
#include "posix/unique_fd.hpp"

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
    const std::string here = std::getenv("PWD") ? std::getenv("PWD") : "/";
    ASSERT_EQ(chdir("/"), 0);
    EXPECT_EQ(velvane::posix::module_folder(), folder);
    ASSERT_EQ(chdir(here.c_str()), 0);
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
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_CLOEXEC | O_NONBLOCK), 0);
    velvane::posix::UniqueFd read_end(ends[0]), write_end(ends[1]);
    velvane::posix::SpawnActions actions;
    actions.open(STDIN_FILENO, "/dev/null", O_RDONLY).dup2(write_end.get(), STDOUT_FILENO);
    // Started elsewhere than its folder, so that its plain name names nothing where it runs.
    const std::string here = std::getenv("PWD") ? std::getenv("PWD") : "/";
    ASSERT_EQ(chdir("/"), 0);
    velvane::posix::Child child({name}, actions, velvane::posix::Child::Lookup::search_path);
    ASSERT_EQ(chdir(here.c_str()), 0);
    setenv("PATH", path.c_str(), 1);
    unsetenv(kReport);
    write_end.reset();
    auto read = velvane::posix::read_to_end(read_end.get(), 1 << 20,
                                            std::chrono::steady_clock::now() + std::chrono::seconds(10));
    ASSERT_EQ(read.end, velvane::posix::ReadToEnd::End::closed);
    const std::string output(read.bytes.begin(), read.bytes.end());
    EXPECT_NE(output.find("folder=[" + folder + "]"), std::string::npos) << output;
}

}  // namespace
