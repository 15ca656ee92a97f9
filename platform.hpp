// The factory that hands out the finder of the backend this build was made for.
#pragma once

#include <memory>

#include "core/finder.hpp"

namespace velvane {

std::shared_ptr<core::Finder> get_finder();

}  // namespace velvane
