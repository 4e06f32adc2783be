#pragma once
// The shipped database in a program folder, a connection to it and the breakdown
// rows of one sub-page as the main window holds them (T_Data_R).
#include "platform/db.h"
#include "tests/support/fixturedb.h"
#include "workspace/pickers/core/picker.h"
#include "tests/support/programfolder.h"

#include "db/mkdb/csv.h"
#include "platform/numbers.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>

#include <memory>

class PickerFixture : public trelon::test::ProgramFolderTest {
protected:
    void SetUp() override {
        pf.withDatabase();
        conn = pf.open();
        // The pickers' expectations name classifier entries: give them a small
        // fixed set, so that extending the shipped lists does not change them.
        const QDir folder(QStringLiteral(TRELON_SOURCE_DIR "/tests/pickers/classifiers"));
        for (const QString& f : folder.entryList({QStringLiteral("*.csv")}, QDir::Files, QDir::Name)) {
            replaceTable(folder.filePath(f));
        }
    }
    // Replaces the rows of the table a CSV file fills (its "# table:" line or its name).
    void replaceTable(const QString& file) {
        const auto csv = trelon::mkdb::readCsv(file);
        const QString declared = conn->tableName(csv.table.isEmpty() ? QFileInfo(file).completeBaseName() : csv.table);
        QMap<QString, QString> types;  // column (upper case) -> declared type
        trelon::db::Query info = conn->prepare(QStringLiteral("PRAGMA table_info(%1)").arg(declared));
        while (info.next()) types.insert(info.value(1).toString().toUpper(), info.value(2).toString());
        std::vector<bool> integer;
        for (const QString& col : csv.header) {
            integer.push_back(types.value(col.toUpper()).contains(QStringLiteral("INT"), Qt::CaseInsensitive));
        }
        trelon::db::Transaction t(*conn);
        conn->exec(QStringLiteral("DELETE FROM %1").arg(declared));
        QStringList marks;
        for (int i = 1; i <= csv.header.size(); ++i) marks << QStringLiteral("?%1").arg(i);
        const QString insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                   .arg(declared, csv.header.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
        for (const auto& row : csv.rows) {
            QVariantList values;
            for (int i = 0; i < row.fields.size(); ++i) {
                const QString& f = row.fields[i];
                if (f.isEmpty()) values << QVariant();
                else if (integer[size_t(i)]) values << QVariant(*trelon::num::parseInteger(f));
                else values << f;
            }
            conn->exec(insert, values);
        }
        t.commit();
    }
    // The breakdown rows of (key, section, fixed row), opened.
    std::unique_ptr<trelon::db::RecordSet> breakdown(const trelon::pickers::FigureKey& k, int section, int fixedRow) {
        auto rs = std::make_unique<trelon::db::RecordSet>(
            *conn, QStringLiteral("T_DATA"),
            QStringLiteral("ID = :ID AND ID_FORM = :ID_FORM AND ID_VO = :ID_VO AND ID_SECTION = :ID_SECTION AND "
                           "ID_ROW = :ID_Row AND DIC_VAL <> 0"),
            QStringLiteral("ID_ROW, rowid"));
        rs->param(QStringLiteral(":ID"), k.organisation)
            .param(QStringLiteral(":ID_FORM"), k.form)
            .param(QStringLiteral(":ID_VO"), k.formOfStudy)
            .param(QStringLiteral(":ID_SECTION"), section)
            .param(QStringLiteral(":ID_Row"), fixedRow);
        rs->open();
        return rs;
    }
    // (ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL) of every figure row with DIC_VAL <> 0, in rowid order.
    std::vector<std::vector<qint64>> storedRows() {
        std::vector<std::vector<qint64>> out;
        trelon::db::Query q = conn->prepare(QStringLiteral(
            "SELECT ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL FROM T_DATA WHERE DIC_VAL <> 0 ORDER BY rowid"));
        while (q.next()) {
            std::vector<qint64> r;
            for (int i = 0; i < 6; ++i) r.push_back(q.value(i).toLongLong());
            out.push_back(r);
        }
        return out;
    }
    std::unique_ptr<trelon::db::Connection> conn;
};
