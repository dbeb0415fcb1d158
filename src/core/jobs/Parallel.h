#pragma once

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace jobs {

// Calls `work(i)` for every i in [0, count), spread over the processor's cores; returns
// when all calls have. The calls must not depend on each other's order; each writes only
// what belongs to its own i.
template <class Work> void forEachParallel(int count, Work&& work)
{
    const int threads =
        std::min<int>(count, std::max(1u, std::thread::hardware_concurrency()));
    if (threads <= 1) {
        for (int i = 0; i < count; ++i)
            work(i);
        return;
    }
    std::atomic<int> next{0};
    const auto take = [&] {
        for (int i = next++; i < count; i = next++)
            work(i);
    };
    std::vector<std::thread> helpers;
    for (int t = 1; t < threads; ++t)
        helpers.emplace_back(take);
    take();
    for (std::thread& helper : helpers)
        helper.join();
}

} // namespace jobs
