#pragma once
// Peak memory of a benchmark's work, measured in a child process so that
// nothing the benchmark did before counts: the child prints its resident
// memory before the work and its peak after it.
#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStringList>

#include <cstdio>
#include <cstring>
#include <vector>

namespace trelon::bench {

// A field of /proc/self/status in kB ("VmRSS:", "VmHWM:"), -1 when unknown.
inline qint64 statusKb(const char* field) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(field)) return line.mid(qsizetype(strlen(field))).trimmed().split(' ').front().toLongLong();
    return -1;
}

// In the child: the resident memory now, and the peak so far, printed in kB.
inline qint64 residentKb() { return statusKb("VmRSS:"); }
inline void printPeaks(const std::vector<qint64>& kb) {
    for (size_t i = 0; i < kb.size(); ++i) printf(i ? " %lld" : "%lld", static_cast<long long>(kb[i]));
    printf("\n");
}
inline qint64 peakKb() { return statusKb("VmHWM:"); }

// In the parent: runs this program with `arguments`; the numbers it printed,
// or none when it failed.
inline std::vector<qint64> childPeaks(const QStringList& arguments) {
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), arguments);
    child.waitForFinished(-1);
    std::vector<qint64> out;
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) return out;
    for (const QByteArray& n : child.readAllStandardOutput().trimmed().split(' ')) out.push_back(n.toLongLong());
    return out;
}

}  // namespace trelon::bench
