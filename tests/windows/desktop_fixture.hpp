// A fresh simulated desktop per test, with helpers to make windows and read the call log.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "windows/simulated/desktop.hpp"
#include "windows/window.hpp"

namespace velvane::windows::testing {

namespace sim = simulated;

inline std::intptr_t arg(const void* handle) { return reinterpret_cast<std::intptr_t>(handle); }

class DesktopTest : public ::testing::Test {
protected:
    void SetUp() override { desk().reset(); }
    void TearDown() override { desk().reset(); }

    static sim::Desktop& desk() { return sim::desktop(); }

    static HWND open(sim::WindowSetup setup = {}) { return desk().create(setup); }

    static std::shared_ptr<WindowWindows> wrap(HWND hwnd) {
        return std::make_shared<WindowWindows>(std::make_shared<HWND>(hwnd));
    }

    // Names of the calls logged since the last clear, in order.
    static std::vector<std::string> names() {
        std::vector<std::string> result;
        for (const auto& call : desk().calls) result.push_back(call.name);
        return result;
    }

    static std::vector<sim::Call> calls_to(const std::string& name) {
        std::vector<sim::Call> result;
        std::copy_if(desk().calls.begin(), desk().calls.end(), std::back_inserter(result),
                     [&](const sim::Call& call) { return call.name == name; });
        return result;
    }
};

}  // namespace velvane::windows::testing
