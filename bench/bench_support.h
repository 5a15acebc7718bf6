/*
 * Times a callable on the monotonic clock, reduces repeated timings to a median and turns them
 * into JSON, while failures travel as exceptions for main to report.
 */
#pragma once
// What every benchmark program needs: timing, medians and JSON arrays of figures.

#include <QJsonArray>
#include <algorithm>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace ruvo::bench {

[[noreturn]] inline void Fail(const std::string& what) { throw std::runtime_error(what); }

inline double Seconds(const std::function<void()>& fn) {
    const auto t0 = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Sorts its own copy, leaving the caller's run order intact; needs at least one value. {9, 1, 4,
// 2} gives (2 + 4) / 2 = 3.
inline double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

inline QJsonArray ToJson(const std::vector<double>& v) {
    QJsonArray a;
    for (double x : v)
        a.append(x);
    return a;
}

} // namespace ruvo::bench
