#pragma once
// Stand-in for the generator's test databases until they land: the tables
// that start-up touches, keyed with the build's password.
#include <QString>

namespace trelon::fixture {

enum Kind { Head = 0, Branch = 1 };

struct Options {
    Kind kind = Head;
    int release = 22;
    int major = 4;
    bool emptyTypeDb = false;
    bool emptyVersion = false;
    int naukaDuplicates = 1;
    QString fileName = QStringLiteral("DB1TRL.mdb");
};

QString makeDatabase(const QString& folder, const Options& options);
QString makeDatabase(const QString& folder, Kind kind = Head, int release = 22, int major = 4);
QString writeNonDatabase(const QString& folder, const QString& fileName = QStringLiteral("DB1TRL.mdb"));

}  // namespace trelon::fixture
