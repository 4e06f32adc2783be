#pragma once
// A temporary folder that the program takes for its own while the object
// lives: the generated database, shipped files and anything a test writes.
// One at a time: the program's own folder is back when it goes.
#include "platform/db.h"
#include "platform/paths.h"
#include "tests/support/fixturedb.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace trelon::test {

class ProgramFolder {
public:
    ProgramFolder() { paths::setProgramFolderOverride(dir_.path()); }
    ~ProgramFolder() { paths::setProgramFolderOverride(QString()); }
    ProgramFolder(const ProgramFolder&) = delete;
    ProgramFolder& operator=(const ProgramFolder&) = delete;

    QString path() const { return dir_.path(); }
    QString path(const QString& name) const { return QDir(dir_.path()).filePath(name); }

    // Writes the generated database (DB1TRL.mdb unless the options name
    // another file) and returns its path.
    QString withDatabase(fixture::Kind kind = fixture::Head) const { return fixture::makeDatabase(path(), kind); }
    QString withDatabase(const fixture::Options& options) const { return fixture::makeDatabase(path(), options); }

    // Copies a file of the build's program folder (a template, the help) here.
    QString withShipped(const QString& name) const {
        const QString to = path(name);
        QFile::remove(to);
        EXPECT_TRUE(QFile::copy(QStringLiteral(TRELON_BUILD_PROGRAM_DIR "/") + name, to)) << name.toStdString();
        return to;
    }
    // Copies every report template the build ships.
    void withTemplates() const {
        const QDir shipped(QStringLiteral(TRELON_BUILD_PROGRAM_DIR));
        const QStringList names = shipped.entryList({QStringLiteral("*.fr3")}, QDir::Files);
        EXPECT_FALSE(names.isEmpty());
        for (const QString& name : names) withShipped(name);
    }

    void writeFile(const QString& name, const QByteArray& bytes) const {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << name.toStdString();
        f.write(bytes);
    }

    // The bytes of a file of the folder; empty when it cannot be read.
    QByteArray bytes(const QString& name) const {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // A connection of its own to a database of the folder (a name, or any
    // path), not taking its lock file.
    std::unique_ptr<db::Connection> open(const QString& name = paths::names::Database) const {
        db::OpenOptions o;
        o.path = path(name);
        o.holdLock = false;
        return std::make_unique<db::Connection>(o);
    }

private:
    QTemporaryDir dir_;
};

// A test with its own program folder.
class ProgramFolderTest : public ::testing::Test {
protected:
    ProgramFolder pf;
    QString path(const QString& name) const { return pf.path(name); }
    void writeFile(const QString& name, const QByteArray& bytes) const { pf.writeFile(name, bytes); }
};

}  // namespace trelon::test
