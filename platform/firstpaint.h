#pragma once
// Start-up measuring: with TRELON_QUIT_AFTER_PAINT set, the program writes
// "painted <peak memory, kB> <processor time so far, µs>" on standard output
// once the window named `windowName` has been drawn for the first time, then
// closes its windows and ends.
// Without the variable nothing happens.
#include <QString>

namespace trelon::bench {
void quitAfterFirstPaintIfAsked(const QString& windowName);
}  // namespace trelon::bench
