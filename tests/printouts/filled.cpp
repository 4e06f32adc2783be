/*
 * Fills one organisation with long names, many rows and numbers of varied width, so that a printed
 * form has wrapping and full tables to cope with. The work runs in one transaction: the
 * institution, the fixed rows with their numbers, the breakdown rows per classifier entry, then
 * the lists and additional sections. The numbers come from a formula over each row's keys and not
 * from chance, so the same database gives the same result on every fill. The order of the steps
 * matters, because the pass that sets the numbers covers every T_DATA row the organisation has at
 * that moment.
 */
#include "tests/printouts/filled.h"

#include "platform/db.h"

#include <QStringList>

namespace trelon::fixture {

namespace {

using db::Connection;

// Values of every width the form sees: small counts, hundreds, decimals,
// five-digit totals.
double value(int section, int row, int vo, int column, int k) {
    // h runs from 0 to 96 and the first matching test wins. Section 8, row 1, vo 1, column 3, k 0
    // give 1189 % 97 = 25, hence 25.5. An h of 55 divides by both 11 and 5 and becomes 10000 + 55
    // * 917 = 60435. The totals run from 10000 to 90696.
    const int h = (section * 131 + row * 37 + vo * 17 + column * 29 + k * 53) % 97;
    if (h % 11 == 0) return 10000 + h * 917;
    if (h % 5 == 0) return h + 0.5;
    if (h % 3 == 0) return h * 13;
    return h;
}

// QString::number always writes a point for decimals, whatever the locale, so the commas here only
// separate values. The order must match grList() for the same first and last.
QString valuesSql(int section, int row, int vo, int k, int first, int last) {
    QStringList v;
    for (int g = first; g <= last; ++g) v << QString::number(value(section, row, vo, g, k), 'g', 15);
    return v.join(u',');
}

QString grList(int first, int last) {
    QStringList v;
    for (int g = first; g <= last; ++g) v << QStringLiteral("GR%1").arg(g);
    return v.join(u',');
}

// The entries of a classifier, the longest names first, so wrapping is seen.
QList<qint64> entries(Connection& c, const QString& table, int count) {
    // Grouping counts an entry with several names once, by its longest. ID_DIC settles ties, so
    // the choice is stable. A short classifier gives fewer than count entries. The table name is
    // pasted in because SQL cannot bind one.
    QList<qint64> out;
    auto q = c.prepare(QStringLiteral("SELECT ID_DIC FROM %1 WHERE ID_DIC > 0 GROUP BY ID_DIC "
                                      "ORDER BY max(length(NAME)) DESC, ID_DIC LIMIT ?1").arg(table));
    q.bind(1, count);
    for (const QVariantList& r : q.all()) out << r[0].toLongLong();
    return out;
}

}  // namespace

// Existing rows of the id are not cleared first. perRow is the number of classifier entries under
// each breakdown row, and also sets the length of the lists further down.
void fillOrganisation(Connection& c, qint64 id, int perRow) {
    db::Transaction t(c);
    c.exec(QStringLiteral(
               "INSERT INTO T_INSTITUTION (ID, PARENT_ID, NAME, OKPO, OKATO, OKFS, OKOGU, OKOPF, KAT_OU, STATUS_OU, "
               "TYPE_OU, Vedomst, TER, POST, Leader_Fio, Leader_Position, Data, Leader_Tel, Website, Email) VALUES "
               "(?1, ?1, ?2, '02068999', '45286590000', '12', '1322500', '75103', 1, 1, 1, ?3, '11200', ?4, "
               "'Константинопольский-Щедрин Александр Вениаминович', 'Исполняющий обязанности ректора', '2015-01-20', "
               "'(495) 939-10-00, доб. 12345', 'https://www.severny-universitet.example.org', "
               "'priem-komissiya@severny-universitet.example.org')"),
           {id,
            QStringLiteral("Федеральное государственное бюджетное образовательное учреждение высшего образования "
                           "«Северный государственный университет имени академика М. В. Ломоносова-Долгорукова»"),
            QStringLiteral("Министерство науки и высшего образования (федеральное подчинение)"),
            QStringLiteral("119991, г. Северск, Ленинские горы, д. 1, стр. 52, ГСП-1, Северный административный "
                           "округ")});
    // Every fixed row of every section.
    auto sections = c.prepare(QStringLiteral("SELECT ID_SECTION FROM T_SECTION WHERE ID_FORM = 18 ORDER BY 1")).all();
    for (const QVariantList& s : sections) {
        const int section = s[0].toInt();
        // Section 44 gets its rows in T_POV_KVAL at the end.
        if (section == 2 || section == 4 || section == 44) continue;
        // Sections 8 to 12 are split by form of study and need their fixed rows once for each of
        // 1, 3 and 5; the others use 0 alone.
        for (int vo : section >= 8 && section <= 12 ? QList<int>{1, 3, 5} : QList<int>{0})
            c.execSavedQuery(QStringLiteral("Q_Primary_Add"), {id, 18, vo, section});
    }
    {
        auto rows = c.prepare(QStringLiteral("SELECT rowid, ID_SECTION, ID_ROW, ID_VO FROM T_DATA WHERE ID = ?1"));
        rows.bind(1, id);
        QStringList set;
        // Parameter 1 is the rowid, so column g binds to g - 1: GR3 is ?2 and GR34 is ?33.
        for (int g = 3; g <= 34; ++g) set << QStringLiteral("GR%1 = ?%2").arg(g).arg(g - 1);
        auto update = c.prepare(QStringLiteral("UPDATE T_DATA SET %1 WHERE rowid = ?1").arg(set.join(u',')));
        // This must run before the breakdown rows are inserted. It uses k = 0 throughout, so later
        // it would give all entries under one row the same numbers.
        for (const QVariantList& r : rows.all()) {
            update.bind(1, r[0]);
            for (int g = 3; g <= 34; ++g) update.bind(g - 1, value(r[1].toInt(), r[2].toInt(), r[3].toInt(), g, 0));
            update.exec();
            update.reset();
        }
    }
    // Breakdown rows: (section, rows, classifier, by form of study).
    struct Breakdown {
        int section;
        QList<int> rows;
        const char* table;
        bool byVo;
    };
    // byVo is true for exactly sections 8 to 12, in step with the loop that added the fixed rows.
    const Breakdown breakdowns[] = {
        {8, {1, 2, 3}, "T_DIC_SPEC", true},   {9, {1, 2, 3}, "T_DIC_SPEC", true},
        {10, {1, 2, 3}, "T_DIC_SPEC", true},  {11, {1, 2, 3}, "T_DIC_SPEC", true},
        {12, {2, 3, 5, 6}, "T_DIC_OKSM", true}, {15, {2}, "T_DIC_NAUKA", false},
        {16, {2}, "T_DIC_NAUKA", false},      {17, {2}, "T_DIC_NAUKA", false},
        {37, {1}, "T_DIC_UGS", false},
    };
    const QString cols = grList(3, 34);
    for (const Breakdown& b : breakdowns) {
        // At perRow 10, section 8 gets up to 3 forms * 3 rows * 10 entries = 90 rows. Entries are
        // numbered from k + 1, because 0 belongs to the fixed row above them.
        const QList<qint64> dic = entries(c, QString::fromLatin1(b.table), perRow);
        for (int vo : b.byVo ? QList<int>{1, 3, 5} : QList<int>{0})
            for (int row : b.rows)
                for (int k = 0; k < dic.size(); ++k)
                    c.exec(QStringLiteral("INSERT INTO T_DATA (ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL, %1) "
                                          "VALUES (?1, 18, ?2, ?3, ?4, ?5, %2)")
                               .arg(cols, valuesSql(b.section, row, vo, k + 1, 3, 34)),
                           {id, vo, b.section, row, dic[k]});
    }
    // Branches and representations, founders, the additional sections.
    for (int k = 1; k <= perRow / 2 + 1; ++k) {
        c.exec(QStringLiteral("INSERT INTO T_LIST_FIL (ID, Name, TYPE, OKATO, OKSM, KOD_EDU_PROG_1, KOD_EDU_PROG_3) "
                              "VALUES (?1, ?2, ?3, ?4, '643', 1, 1)"),
               {id,
                QStringLiteral("Филиал федерального государственного бюджетного образовательного учреждения высшего "
                               "образования «Северный государственный университет» в г. Озёрске № %1").arg(k),
                k % 3 == 0 ? 2 : 1, QStringLiteral("4528659%1000").arg(k % 10)});
        c.exec(QStringLiteral("INSERT INTO T_LIST_UCH (ID, Name, POST, KOD_TEL, TEL, EMAIL) VALUES "
                              "(?1, ?2, ?3, '495', '939-10-00, 939-10-01', 'uchreditel@minobrnauki.example.org')"),
               {id, QStringLiteral("Министерство науки и высшего образования, учредитель № %1").arg(k),
                QStringLiteral("125009, г. Северск, ул. Тверская, д. 11, стр. 4")});
    }
    for (int section = 41; section <= 43; ++section)
        c.execSavedQuery(QStringLiteral("Q_Primary_Add"), {id, 18, 0, section});
    // Runs after the rows of these sections are added, as an UPDATE reaches only rows that exist.
    c.exec(QStringLiteral("UPDATE T_DATA SET GR3 = 1234 WHERE ID = ?1 AND ID_SECTION BETWEEN 41 AND 43"), {id});
    // The code is padded to three digits, so k = 7 gives 007 after the prefix.
    for (int k = 1; k <= perRow; ++k)
        c.exec(QStringLiteral("INSERT INTO T_POV_KVAL (ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL, KOD, NAME, GR4, "
                              "GR5, GR6, GR7, GR8, GR9) VALUES (?1, 18, 0, 44, 1, 1, ?2, ?3, 120, 36, 72, 1500, 12, 3)"),
               {id, QStringLiteral("ПК-%1").arg(k, 3, 10, QLatin1Char('0')),
                QStringLiteral("Программа повышения квалификации «Современные информационно-коммуникационные "
                               "технологии в профессиональной деятельности преподавателя высшей школы», модуль %1")
                    .arg(k)});
    t.commit();
}

}  // namespace trelon::fixture
