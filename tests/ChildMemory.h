// The peak memory of the programs a test ran, as the system counts it.
#pragma once

#include <cstdint>
#include <optional>

#if !defined(_WIN32)
#include <sys/resource.h>
#endif

namespace d88test {

// The largest peak resident memory, in bytes, of the programs this process
// has run and waited for (each test runs in a process of its own). None
// where no honest figure can be had: on Windows, and so under Wine, and
// under AddressSanitizer, whose shadow memory swells every program.
inline std::optional<std::int64_t> childrenPeakBytes() {
#if defined(_WIN32) || defined(__SANITIZE_ADDRESS__)
    return std::nullopt;
#else
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
    return std::nullopt;
#endif
#endif
    struct rusage usage {};
    if (::getrusage(RUSAGE_CHILDREN, &usage) != 0) return std::nullopt;
    // Linux counts it in kilobytes.
    return static_cast<std::int64_t>(usage.ru_maxrss) * 1024;
#endif
}

}  // namespace d88test
