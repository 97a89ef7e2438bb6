#pragma once

// The rules between options, in one place: what a run does and with what,
// from the options that options.cpp has read and checked one by one, or the
// usage error that they are together. Each rule is one test here; the
// program only carries the plan out (run/plan.h), and sees no option past it.
#include <cstddef>
#include <string>

#include "dishpoint/cli/options.h"
#include "dishpoint/run/plan.h"

namespace lookangle::dish {

// A track's looks at the most.
inline constexpr std::size_t kMostTrackLooks = 100000;

// The plan the options make at `now` (the system clock's, for a run
// without --time), or the usage error that they are.
std::string plan_from(const Options& options, double now, Plan& plan);

}  // namespace lookangle::dish
