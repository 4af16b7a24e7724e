// What the benchmarks of mq's tools share: the best time of several runs,
// and a stop with a reason when a run does not do what it should.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace mq::bench {

// The best of several runs, in milliseconds.
inline double best_of(int repeats, const std::function<void()>& work) {
    double best = 1e30;
    for (int r = 0; r < repeats; ++r) {
        const auto start = std::chrono::steady_clock::now();
        work();
        const auto stop = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double, std::milli>(stop - start).count());
    }
    return best;
}

[[noreturn]] inline void fail(const char* what) {
    std::printf("%s\n", what);
    std::exit(1);
}

}  // namespace mq::bench
