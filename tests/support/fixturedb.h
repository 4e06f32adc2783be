#pragma once
// Databases for tests, made by the generator from the sources in db/ and
// keyed with the build's password. Tests compare contents, never bytes.
#include <QString>

#include <vector>

namespace trelon::fixture {

enum Kind { Head = 0, Branch = 1 };

struct Options {
    Kind kind = Head;
    // Migration level 20, 21 or 22. Below 22 the layout is the older one the
    // migrations and repairs expect: column 3 of the section 15 appendix is
    // GR4, and T_Cell_ReadOnly_ORD still holds (18, 26, 17, 3).
    int release = 22;
    int major = 4;                // template version
    bool emptyTypeDb = false;     // T_TYPE_DB without its row
    bool emptyVersion = false;    // T_VERSION without its row
    int naukaDuplicates = 1;      // copies of T_DIC_NAUKA entry 9440701 (2 and 3 test the repair)
    QString fileName = QStringLiteral("DB1TRL.mdb");
};

// Writes folder/fileName and returns its path. Throws trelon::db::Error.
QString makeDatabase(const QString& folder, const Options& options);
QString makeDatabase(const QString& folder, Kind kind = Head, int release = 22, int major = 4);

// Writes folder/fileName with bytes that are no database; returns its path.
QString writeNonDatabase(const QString& folder, const QString& fileName = QStringLiteral("DB1TRL.mdb"));

// Every table's rows of the database at `path` (opened without taking its
// lock file), for before/after comparisons. Throws trelon::db::Error.
QString dump(const QString& path);

// Damages the file as a failing disk would: flips `length` bytes from
// `offsetFromEnd` bytes before its end. Throws trelon::db::Error.
void damage(const QString& path, qint64 offsetFromEnd, int length = 8);
// A head organisation's database holding `organisation` (its own head) with
// many figure rows, damaged in one of their pages: the layout stays readable.
QString makeDamagedDatabase(const QString& folder, qint64 organisation, const QString& alsoRun = {});

// The folder of the database sources (db/ of the source tree).
QString sourceFolder();

}  // namespace trelon::fixture

namespace trelon::db {
class Connection;
}

namespace trelon::fixture {

// Fixed rows of a classifier section under which breakdown rows stand.
std::vector<int> breakdownParents(int section);

// Figures of organisation `id` as a fully filled form has them, for
// benchmarks: every layout row of form 18 (forms of study 1, 3, 5 in sections
// 2.4.1 to 2.4.5, else 0; not sections 1.2, 1.4 and 7.4 доп.), `breakdown`
// classifier rows under each row that has them, and `programmes` rows of
// section 7.4 доп. Values are mostly whole, some with one decimal.
void fillFigures(db::Connection& c, qint64 id, int breakdown, int programmes);

}  // namespace trelon::fixture
