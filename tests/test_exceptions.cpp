// Which standard handlers catch each core error, and the messages they carry.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "core/exceptions.hpp"

namespace ex = velvane::core::exceptions;

namespace {

// Throws a copy of the given error and reports whether a handler for the chosen type catches it,
// which lets the tests check the exception hierarchy as callers meet it. The copy has the static
// type of the argument, so errors must be passed as their own type, not through a base reference.
// The tests also compare the message texts exactly.
template <typename Handler, typename Thrown>
bool caught_as(const Thrown& error) {
    try {
        throw error;
    } catch (const Handler&) {
        return true;
    } catch (...) {
        return false;
    }
}

TEST(InvalidSizeException, NamesBothValues) {
    EXPECT_STREQ(ex::InvalidSizeException(0, 0).what(), "Invalid width(0) or height(0)");
    EXPECT_STREQ(ex::InvalidSizeException(-1, 600).what(), "Invalid width(-1) or height(600)");
    // The smallest int is written as a subtraction because 2147483648 does not fit an int and its
    // negation would have a wider type.
    EXPECT_STREQ(ex::InvalidSizeException(-2147483647 - 1, 1).what(),
                 "Invalid width(-2147483648) or height(1)");
}

TEST(InvalidSizeException, IsALogicErrorNotARuntimeError) {
    ex::InvalidSizeException error(0, 1);
    EXPECT_TRUE(caught_as<std::invalid_argument>(error));
    EXPECT_TRUE(caught_as<std::logic_error>(error));
    EXPECT_TRUE(caught_as<std::exception>(error));
    // Logic and runtime errors are separate branches, so a handler for failures at run time lets a
    // bad size through.
    EXPECT_FALSE(caught_as<std::runtime_error>(error));
}

TEST(WindowErrors, AreRuntimeErrorsWithTheirTextUnchanged) {
    ex::WindowDoesNotValidException invalid("Window does not valid");
    ex::WindowDoesNotFoundException missing("Window does not found");
    EXPECT_TRUE(caught_as<std::runtime_error>(invalid));
    EXPECT_TRUE(caught_as<std::runtime_error>(missing));
    EXPECT_FALSE(caught_as<std::logic_error>(invalid));
    EXPECT_STREQ(invalid.what(), "Window does not valid");
    EXPECT_STREQ(missing.what(), "Window does not found");
    EXPECT_TRUE(caught_as<std::runtime_error>(ex::PermissionDeniedException()));
}

}  // namespace
