/*
 * Gives the database, import and start-up tests one base on which a test first builds its database
 * with makeDb, then puts list or archive files beside it, runs the program code and looks at the
 * window counters, the recorded messages and the file itself. The base makes no database of its
 * own accord, so a test that skips makeDb runs without one.
 */
#pragma once
// Start-up tests: a program folder in a temporary folder, recorded messages,
// window factories that count what start-up opens, and import files.
#include "app/dm.h"
#include "tests/support/fixturedb.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/settings.h"
#include "tests/support/programfolder.h"
#include "platform/zip.h"

#include <QStringEncoder>

class AppTest : public trelon::test::ProgramFolderTest {
protected:
    trelon::msg::Recorder messages;
    int mainWindows = 0;
    int branchDialogs = 0;
    // Each comma expression counts the call and then yields true as the factory's result. The
    // lambdas hold `this`, and as the override is declared after the counters it is destroyed
    // before them.
    const trelon::Seam<trelon::WindowFactory>::Override factory_{
        trelon::windowFactory(), {[this] { return ++mainWindows, true; }, [this] { return ++branchDialogs, true; }}};

    QString makeDb(const trelon::fixture::Options& o = {}) { return pf.withDatabase(o); }

    // Each call gives a new connection owned by the caller; in `open()->exec(...)` it is destroyed
    // at the end of that statement.
    std::unique_ptr<trelon::db::Connection> open() {
        trelon::db::OpenOptions o;
        o.path = path(trelon::paths::names::Database);
        return std::make_unique<trelon::db::Connection>(o);
    }
    // A NULL result also reads as 0 here.
    qint64 count(const QString& sql) { return open()->scalar(sql).toLongLong(); }

    void makeDamagedDb() { trelon::fixture::makeDamagedDatabase(pf.path(), 5); }
    QByteArray databaseBytes() const { return pf.bytes(trelon::paths::names::Database); }

    // Every table's rows, for before/after comparisons.
    QString dump() { return trelon::fixture::dump(path(trelon::paths::names::Database)); }

    static QByteArray cp1251(const QString& s) {
        QStringEncoder enc("windows-1251");
        return enc.encode(s);
    }
    // A record file: the given records inside a root element, in windows-1251.
    static QByteArray recordFile(const QString& records) {
        // The declaration must name the encoding that cp1251() writes, or Cyrillic values would be
        // misread.
        return cp1251(QStringLiteral("<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<dataroot>%1</dataroot>")
                          .arg(records));
    }
    void writeList(const QByteArray& bytes) { writeFile(trelon::paths::names::InstitutionList, bytes); }
    void writeDataZip(const QByteArray& entry, const QString& password = trelon::settings::archivePassword(),
                      const QString& entryName = QStringLiteral("Export_Data.xml")) {
        trelon::zip::Writer w(path(trelon::paths::names::EarlierData), trelon::zip::OpenMode::Truncate);
        w.add(entryName, entry, password);
        w.commit();
    }

    // Organisations 1001 (head), 1002 (its branch) and 2001 (another head).
    static QString threeOrganisations() {
        // Tag case, record names and the attribute vary on purpose, since the import has to accept
        // them all. A head carries its own ID as PARENT_ID.
        return QStringLiteral(
            "<T_INSTITUTION><ID>1001</ID><parent_id>1001</parent_id><NAME>Университет «Север»</NAME>"
            "<OKPO>01234567</OKPO><Reorg>false</Reorg><Data>15.01.2014</Data></T_INSTITUTION>"
            "<T_INSTITUTION a=\"ignored\"><ID>1002</ID><PARENT_ID>1001</PARENT_ID><NAME></NAME></T_INSTITUTION>"
            "<Org><id>2001</id><PARENT_ID>2001</PARENT_ID><Name>Институт</Name></Org>");
    }
    // ID_VO and DIC_VAL are fixed at 0, so two calls with the same four numbers give a duplicate
    // row.
    static QString figureRow(int id, int form, int section, int row, const QString& extra = {}) {
        return QStringLiteral("<r><ID>%1</ID><ID_FORM>%2</ID_FORM><ID_VO>0</ID_VO><ID_SECTION>%3</ID_SECTION>"
                              "<ID_ROW>%4</ID_ROW><DIC_VAL>0</DIC_VAL>%5</r>")
            .arg(id)
            .arg(form)
            .arg(section)
            .arg(row)
            .arg(extra);
    }

    // EXPECT is used because ASSERT needs a void function; the static empty message keeps the
    // returned reference valid when none was recorded.
    const trelon::msg::Message& onlyMessage() {
        EXPECT_EQ(messages.messages().size(), 1u);
        static const trelon::msg::Message none;
        return messages.messages().empty() ? none : messages.messages().front();
    }
};
