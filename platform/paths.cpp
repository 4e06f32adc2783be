/*
 * Finds the program folder and matches file names in it without regard to ASCII case. An override
 * set earlier wins over the running program's own location, and inProgramFolder asks for the
 * folder anew on each call, so a changed override takes effect at once.
 */
#include "platform/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace trelon::paths {
namespace {
QString& overrideFolder() {
    static QString folder;
    return folder;
}
}  // namespace

QString programFolder() {
    if (!overrideFolder().isEmpty()) return overrideFolder();
    if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath();
    // Without an application object the link to the running executable is resolved and its last
    // path part cut off.
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section('/', 0, -2);
}

void setProgramFolderOverride(const QString& folder) { overrideFolder() = folder; }

QString resolveInFolder(const QString& folder, const QString& name) {
    const QString exact = folder + QLatin1Char('/') + name;
    if (QFileInfo::exists(exact)) return exact;
    QDir dir(folder);
    const QStringList entries = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                              QDir::Name);
    for (const QString& e : entries) {
        if (e.compare(name, Qt::CaseInsensitive) == 0) {
            // Only ASCII letters fold; other characters must match exactly.
            bool asciiOnly = true;
            for (qsizetype i = 0; i < e.size() && i < name.size(); ++i) {
                // Qt's comparison folds beyond ASCII: the Kelvin sign equals "k" there. Such a
                // pair is rejected here.
                if (e[i] != name[i] && (e[i].unicode() > 127 || name[i].unicode() > 127)) asciiOnly = false;
            }
            if (asciiOnly) return folder + QLatin1Char('/') + e;
        }
    }
    return exact;
}

QString inProgramFolder(const QString& name) { return resolveInFolder(programFolder(), name); }

bool isBareFileName(const QString& name) {
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return false;
    // The backslash is refused too, although Linux allows it in names.
    return !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

}  // namespace trelon::paths
