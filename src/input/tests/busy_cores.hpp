#pragma once
// Keeps every core this process may run on busy while it lives: one spinning thread per
// core of its CPU set, stopped and joined when it goes.

#include <sched.h>

#include <atomic>
#include <thread>
#include <vector>

namespace velto::test {

class BusyCores {
public:
    BusyCores() {
        cpu_set_t set;
        CPU_ZERO(&set);
        int cores = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0;
        if (cores <= 0) cores = static_cast<int>(std::thread::hardware_concurrency());
        for (int i = 0; i < cores; ++i) {
            spinners_.emplace_back([this] {
                volatile unsigned long sink = 0;
                while (!stop_.load(std::memory_order_relaxed)) sink = sink + 1;
            });
        }
    }
    ~BusyCores() {
        stop_ = true;
        for (auto& t : spinners_) t.join();
    }
    BusyCores(const BusyCores&) = delete;
    BusyCores& operator=(const BusyCores&) = delete;
    std::size_t count() const { return spinners_.size(); }

private:
    std::atomic<bool> stop_{false};
    std::vector<std::thread> spinners_;
};

}  // namespace velto::test
