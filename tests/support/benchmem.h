#pragma once
// Memory of the process for benchmarks (Linux): the peak is reset before the
// measured part and read after it.
#include <fstream>
#include <string>

namespace trelon::bench {

// A size line of /proc/self/status ("VmRSS:", "VmHWM:"), MB.
inline double statusMb(const std::string& field) {
    std::ifstream f("/proc/self/status");
    std::string key;
    while (f >> key) {
        if (key == field) {
            double kb = 0;
            f >> kb;
            return kb / 1024.0;
        }
        std::getline(f, key);
    }
    return -1;
}

// Resets the peak resident size to the present one.
inline void resetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }
// Peak resident size since the last reset, and the resident size now.
inline double peakMemoryMb() { return statusMb("VmHWM:"); }
inline double memoryMb() { return statusMb("VmRSS:"); }

}  // namespace trelon::bench
