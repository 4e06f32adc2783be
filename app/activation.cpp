/*
 * Brings a database to the state the windows expect. activateDatabase wraps activateDataModule and
 * turns its exceptions into a message and a result, while activateDataModule runs the steps in a
 * fixed order: connect, stop on damage, read the kind, migrate, repair, open the shared datasets.
 * The order matters because the datasets must read tables that are already migrated and repaired.
 * Migrations are gated by the level in T_VERSION and repairs by conditions of their own, so both
 * can run at every activation.
 */
#include "app/activation.h"

#include "app/dm.h"
#include "platform/form.h"
#include "platform/messages.h"

namespace trelon {

namespace {

// Runs only when exactly one T_VERSION row is at one of the levels.
bool atLevel(db::Connection& c, const QString& countSql) { return c.scalar(countSql).toLongLong() == 1; }

// A layout column's edit and display format.
void setColumnFormat(db::Connection& c, const QString& table, int section, int column, const QString& format) {
    // Fixed table names only; the values are bound.
    formQuery(c,
              QStringLiteral("UPDATE %1 SET FieldEditFormat = ?1, FieldDisplayFormat = ?1 "
                             "WHERE ID_SECTION = ?2 AND ID_COLUMN_NUM = ?3 "
                             "AND (FieldEditFormat IS NOT ?1 OR FieldDisplayFormat IS NOT ?1) AND ID_FORM = :ID_FORM")
                  .arg(table),
              {format, section, column})
        .exec();
}

// IS NOT treats null as a value: a null NAME is replaced too, while a row that already holds the
// title is not written again.
void setColumnTitle(db::Connection& c, int section, int column, const QString& title) {
    formQuery(c,
              QStringLiteral("UPDATE T_FORM_COL SET NAME = ?1 "
                             "WHERE ID_SECTION = ?2 AND ID_COLUMN_NUM = ?3 AND NAME IS NOT ?1 AND ID_FORM = :ID_FORM"),
              {title, section, column})
        .exec();
}

void setRowTitle(db::Connection& c, int section, int row, const QString& title) {
    // The list fills ?1 to ?3 in this order. Section and row are both int, so swapping them would
    // compile and retitle another row.
    formQuery(c,
              QStringLiteral("UPDATE T_FORM_ROW SET NAME_TAB_ROW = ?1 "
                             "WHERE ID_SECTION = ?2 AND ID_ROW_NUM = ?3 AND NAME_TAB_ROW IS NOT ?1 AND ID_FORM = :ID_FORM"),
              {title, section, row})
        .exec();
}

}  // namespace

// The row with the lowest rowid decides. No row and a null value end in the same error, and a
// number other than 0 or 1 is returned as it stands.
int readTypeDB(db::Connection& c) {
    db::Query q = c.prepare(QStringLiteral("SELECT TYPE_DB FROM T_TYPE_DB ORDER BY rowid LIMIT 1"));
    const bool found = q.next();
    const QVariant v = found ? q.value(0) : QVariant();
    // v keeps its own value, so the read can end before the checks throw or the migrations start
    // writing.
    q.reset();
    if (!v.isValid() || v.isNull()) {
        throw db::Error(QStringLiteral("В таблице T_TYPE_DB не указан вид базы данных. Восстановите резервную копию БД."));
    }
    bool ok = false;
    // The text "1" converts, while "abc" clears ok; without the flag it would come back as 0,
    // which is HeadDatabase.
    const int kind = v.toInt(&ok);
    if (!ok) {
        throw db::Error(
            QStringLiteral("Вид базы данных в таблице T_TYPE_DB не является числом. Восстановите резервную копию БД."));
    }
    return kind;
}

// Each block tests the level anew. A database at 20 passes through both and gives 2, one at 21
// takes the second alone and gives 1, and one at 22 is left as it is and gives 0.
int applyReleaseMigrations(db::Connection& c) {
    int applied = 0;
    // 20 -> 21: a third of the values of section 4.7, row 13; what is not positive becomes 0.
    if (atLevel(c, QStringLiteral("SELECT count(*) FROM T_VERSION WHERE Release_Version = 20"))) {
        QStringList sets;
        // Builds twelve assignments, GR3 to GR14. Dividing by 3.0 keeps the fraction, so 10
        // becomes 3.33 and not 3. A null fails the comparison and becomes 0, as a negative value
        // does.
        for (int n = 3; n <= 14; ++n) {
            sets << QStringLiteral("GR%1 = CASE WHEN GR%1 > 0 THEN GR%1 / 3.0 ELSE 0 END").arg(n);
        }
        db::Transaction t(c);
        c.exec(QStringLiteral("UPDATE T_DATA SET %1 WHERE ID_SECTION = 32 AND ID_ROW = 13")
                   .arg(sets.join(QStringLiteral(", "))));
        // Committed together with the division: if the level were stored separately, a break
        // between the two would divide the figures again at the next activation.
        c.exec(QStringLiteral("UPDATE T_VERSION SET Release_Version = 21"));
        t.commit();
        ++applied;
    }
    // 21 -> 22: section 2.5.1, rows 5-7 move from column 4 to column 5.
    if (atLevel(c, QStringLiteral("SELECT count(*) FROM T_VERSION WHERE Release_Version IN (20, 21)"))) {
        db::Transaction t(c);
        // A missing GR5 counts as 0, so that clearing GR4 never loses its value.
        c.exec(QStringLiteral("UPDATE T_DATA SET GR5 = GR4 "
                              "WHERE ID_SECTION = 15 AND ID_ROW IN (5, 6, 7) AND IFNULL(GR5, 0) = 0"));
        // Must follow the copy: GR4 = 7 with a null GR5 ends as GR5 = 7 and GR4 = 0, while the
        // reverse order would copy the 0.
        c.exec(QStringLiteral("UPDATE T_DATA SET GR4 = 0 WHERE ID_SECTION = 15 AND ID_ROW IN (5, 6, 7)"));
        c.exec(QStringLiteral("UPDATE T_Form_Col_Appendix SET Field = ?1 WHERE ID_SECTION = 15 AND ID_COLUMN_NUM = 3"),
               {QStringLiteral("GR5")});
        c.exec(QStringLiteral("UPDATE T_VERSION SET Release_Version = 22"));
        t.commit();
        ++applied;
    }
    return applied;
}

namespace {

void repair(db::Connection& c) {
    // A duplicated science classifier entry: exactly two copies lose the later one.
    if (c.scalar(QStringLiteral("SELECT count(*) FROM T_DIC_NAUKA WHERE ID_DIC = 9440701")).toLongLong() == 2) {
        // The count is 1 afterwards, so the next run skips this. One copy, or three and more, are
        // left alone.
        c.exec(QStringLiteral("DELETE FROM T_DIC_NAUKA WHERE rowid = "
                              "(SELECT max(rowid) FROM T_DIC_NAUKA WHERE ID_DIC = 9440701)"));
    }
    formQuery(c, QStringLiteral("DELETE FROM T_Cell_ReadOnly_ORD "
                                "WHERE ID_Form = :ID_FORM AND ID_Section = 26 AND ID_Row = 17 AND ID_Col = 3"))
        .exec();
    setColumnTitle(c, 7, 3, QStringLiteral("Число программ, реализуемых организацией*|4"));
    setColumnTitle(c, 7, 4, QStringLiteral("Численность обученных по программам за отчетный год|5"));
    setColumnFormat(c, QStringLiteral("T_FORM_COL"), 40, 5, QStringLiteral("0.0"));
    setColumnFormat(c, QStringLiteral("T_FORM_COL"), 40, 6, QStringLiteral("0.0"));
    setColumnFormat(c, QStringLiteral("T_FORM_COL"), 23, 3, QStringLiteral("0.#"));
    setColumnFormat(c, QStringLiteral("T_Form_Col_Appendix"), 19, 3, QStringLiteral("0.#"));
    setRowTitle(c, 9, 6,
                QStringLiteral("Обучаются второй год на данном курсе, включая находящихся в академическом отпуске по "
                               "программам: специалитета (из строки 02)"));
    setRowTitle(c, 39, 2, QStringLiteral("   в т.ч. (стр.01): бюджетные средства - всего (сумма строк 03-05)"));
}

}  // namespace

void applyRepairs(db::Connection& c) {
    // One transaction for speed; a failure keeps the repairs made before it,
    // as statements run one by one would.
    db::Transaction t(c);
    try {
        repair(c);
    } catch (...) {
        // A db::Error from this commit is dropped, so that the rethrow below still carries the
        // error of the failed repair.
        try {
            t.commit();
        } catch (const db::Error&) {
        }
        throw;
    }
    t.commit();
}

int activateDataModule(TDM& dm, std::optional<int>* typeDB, Reconnect reconnect) {
    if (reconnect == Reconnect::Always || !dm.isConnected()) dm.connect();
    // Neither migrations nor repairs write into a damaged file.
    if (dm.damaged()) throw DamagedDatabase(dm.damageMessage());
    // Taken after the reconnect, which destroys the previous connection object; a reference
    // fetched earlier would dangle.
    db::Connection& c = dm.DBConn();
    const int kind = readTypeDB(c);
    if (typeDB) *typeDB = kind;
    applyReleaseMigrations(c);
    applyRepairs(c);
    // Older sets are dropped before new ones are made, so this also works when UnlessOpen kept the
    // connection and its sets.
    dm.openSharedDatasets();
    return kind;
}

Activation activateDatabase(TDM& dm, const std::function<void(db::Connection&)>& openWindowDatasets,
                            Reconnect reconnect) {
    Activation result;
    try {
        // The pointer leads into result, so the kind survives an exception from a later step. The
        // DamagedDatabase handler has to stay ahead of the general one, which would show a
        // message.
        activateDataModule(dm, &result.typeDB, reconnect);
        if (openWindowDatasets) openWindowDatasets(dm.DBConn());
        result.ok = true;
    } catch (const DamagedDatabase&) {
        result.damaged = true;
    } catch (const std::exception& e) {
        msg::errorWarning(ConnectErrorPrefix + QString::fromUtf8(e.what()));
    }
    return result;
}

}  // namespace trelon
