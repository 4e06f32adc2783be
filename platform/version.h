#pragma once
// Program version: four dotted numbers stored in the program file itself and
// read back from any file.
#include <QString>

// Place once in each program's main source. TRELON_FILE_VERSION comes from the build.
#define TRELON_DEFINE_VERSION_MARKER \
    extern "C" [[gnu::used]] const char trelon_version_marker[] = "\x01TRELON-FILE-VERSION=" TRELON_FILE_VERSION "\x02"

namespace trelon {
// Version of the file at `path`; "0.0.0.0" when it carries none or cannot be read.
QString DllVersion(const QString& path);
// Version of the running program file.
QString programVersion();
}  // namespace trelon
