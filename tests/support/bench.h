#pragma once
// For benchmark programs: the memory of the process (Linux; the peak is reset
// before the measured part and read after it) and a main with windows.
#include "platform/paths.h"

#include <QApplication>

#include <benchmark/benchmark.h>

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

// Runs the benchmarks with a QApplication (offscreen unless a display is
// given) and the program folder of the build.
inline int windowsMain(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    paths::setProgramFolderOverride(QStringLiteral(TRELON_BUILD_PROGRAM_DIR));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace trelon::bench
