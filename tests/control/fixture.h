#pragma once
// A head organisation's database in a temp folder with a few organisations
// and the figures a test gives them.
#include "platform/db.h"
#include "tests/support/fixturedb.h"
#include "tests/support/programfolder.h"

#include <QVariant>

#include <initializer_list>
#include <memory>
#include <utility>

class ControlDbTest : public trelon::test::ProgramFolderTest {
public:
    static constexpr qint64 Head = 100, Branch1 = 101, Branch2 = 102, Orphan = 999;

    void SetUp() override {
        pf.withDatabase();
        conn_ = pf.open();
        // The protocol shows section titles; pin the two the tests expect, so
        // rewording the shipped titles does not change these tests.
        c().exec(QStringLiteral("UPDATE T_SECTION SET CAPTION = ?1 WHERE ID_SECTION = 5"),
                 {QStringLiteral("Сведения об основных образовательных программах")});
        c().exec(QStringLiteral("UPDATE T_SECTION SET CAPTION = ?1 WHERE ID_SECTION = 8"),
                 {QStringLiteral("Распределение приема по направлениям подготовки и специальностям")});
        institution(Head, Head, QStringLiteral("Головной университет"));
        institution(Branch1, Head, QStringLiteral("Филиал в г. Озёрске"));
        institution(Branch2, Head, QStringLiteral("Филиал в г. Заречном"));
    }
    trelon::db::Connection& c() { return *conn_; }

    void institution(qint64 id, qint64 parent, const QString& name) {
        c().exec(QStringLiteral("INSERT INTO T_INSTITUTION (ID, PARENT_ID, NAME) VALUES (?1, ?2, ?3)"), {id, parent, name});
    }
    // One T_DATA row; unlisted values take the column default 0, an invalid
    // QVariant stores NULL.
    void data(qint64 id, int vo, int section, int row, qint64 dic,
              std::initializer_list<std::pair<int, QVariant>> values) {
        QString cols = QStringLiteral("ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL");
        QString params = QStringLiteral("?1, ?2, ?3, ?4, ?5, ?6");
        QVariantList v{id, 18, vo, section, row, dic};
        for (const auto& [col, value] : values) {
            cols += QStringLiteral(", GR%1").arg(col);
            v << value;
            params += QStringLiteral(", ?%1").arg(v.size());
        }
        c().exec(QStringLiteral("INSERT INTO T_DATA (%1) VALUES (%2)").arg(cols, params), v);
    }
    // Figures in the required sections 1.1, 1.3 and 2.1 that break no rule.
    void passing(qint64 id) {
        data(id, 0, 1, 1, 0, {{3, 1}});
        data(id, 0, 3, 1, 0, {{3, 1}});
        data(id, 0, 5, 1, 0, {{3, 1}});
    }
    // One rule broken: 2.5.1 row 5 against 2.1 (across sections), "4 = 0".
    void failing(qint64 id) { data(id, 0, 15, 5, 0, {{5, 4}}); }
    // Error rows as stored: ID, Section_ID, STRK, Name, ERR.
    std::vector<QVariantList> errors() {
        return c().prepare(QStringLiteral("SELECT ID, Section_ID, STRK, Name, ERR FROM T_ERROR ORDER BY REC")).all();
    }
    void oldError(qint64 id) {
        c().exec(QStringLiteral("INSERT INTO T_ERROR (ID, Form_ID, VO_ID, Section_ID, STRK, DIC_VAL, Name, ERR) "
                                "VALUES (?1, 18, 0, 0, 0, 0, 'старая', 'ошибка')"),
                 {id});
    }

protected:
    std::unique_ptr<trelon::db::Connection> conn_;
};
