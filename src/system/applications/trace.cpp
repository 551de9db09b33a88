/*
 * Writes a duration as short text using integer division and remainder, so no floating-point
 * rounding can change a digit.
 */
#include "system/applications/trace.hpp"

namespace velto::system::applications {

std::string format_duration(std::chrono::nanoseconds duration) {
    // Negative durations are written as "0ns".
    const long long ns = duration.count() < 0 ? 0 : duration.count();
    struct Unit {
        long long size;
        int digits;
        const char* name;
    };
    static constexpr Unit kUnits[] = {{1'000'000'000, 9, "s"}, {1'000'000, 6, "ms"}, {1'000, 3, "µs"}};
    for (const Unit& unit : kUnits) {
        if (ns < unit.size) continue;
        std::string text = std::to_string(ns / unit.size);
        std::string fraction = std::to_string(ns % unit.size);
        // Restores the leading zeros that to_string drops: for 1'000'000'001 the remainder 1
        // becomes "000000001", without which the text would be "1.1s".
        fraction.insert(0, static_cast<std::size_t>(unit.digits) - fraction.size(), '0');
        while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
        if (!fraction.empty()) text += "." + fraction;
        return text + unit.name;
    }
    return std::to_string(ns) + "ns";
}

}  // namespace velto::system::applications
