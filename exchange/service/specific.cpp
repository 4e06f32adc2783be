/*
 * Finds the organisations in which one group of specialities makes up at least 60 percent of the
 * weighted enrolment, and asks the user whether to go on. The rows come either from an
 * EnrolmentReading filled earlier or from readEnrolment(). For each organisation fillSpecific()
 * takes the leading group from topGroup(), relates it to total() and rewrites T_OU_SPECIFIC.
 * SpecificFind() and SpecificFindFil() turn the rows it returns into one question. The order of
 * rows and links matters throughout, because sums of doubles can depend on the order of adding.
 */
#include "exchange/service/specific.h"

#include "platform/messages.h"
#include "platform/numbers.h"

#include <algorithm>
#include <unordered_map>

namespace trelon::service {
namespace {

// Weight by form of study: full-time 1, part-time evening 0.25, extramural 0.1.
double weight(int vo) {
    // With these weights 100 evening students count as 25 full-time ones. Another form of study
    // weighs 0, yet its number still counts as a value in Sum, so its group is not treated as one
    // without values.
    switch (vo) {
    case 1: return 1.0;
    case 3: return 0.25;
    case 5: return 0.1;
    default: return 0.0;
    }
}

// A text of the database, NULL kept apart from empty.
struct Text {
    bool null = true;
    // Kept as UTF-8 so that operator< compares bytes as the database does; comparing QString would
    // go by UTF-16 units, which can order some characters differently.
    QByteArray utf8;
    QVariant value() const { return null ? QVariant() : QVariant(QString::fromUtf8(utf8)); }
    // As the database orders texts: NULL first, then by bytes.
    friend bool operator<(const Text& a, const Text& b) {
        // When just one side is NULL, that side is the lower. Two NULLs have equal empty bytes and
        // so compare as equal.
        if (a.null != b.null) return a.null;
        return a.utf8 < b.utf8;
    }
    friend bool operator==(const Text& a, const Text& b) { return a.null == b.null && a.utf8 == b.utf8; }
};

Text textOf(const db::Query& q, int i) {
    if (q.isNull(i)) return {};
    return {false, q.value(i).toString().toUtf8()};
}

// The specialities' groups (T_DIC_SPEC_SPECIFIC joined with T_DIC_SPECIFIC),
// one entry per link in table order.
struct Link {
    // ID of the speciality, matched with dicVal of the enrolment rows; kod and name belong to the
    // group it is linked to. A speciality linked to two groups has two entries, and its rows count
    // in both.
    qint64 dic;
    Text kod;
    Text name;
};
std::vector<Link> links(db::Connection& c) {
    db::Query q = c.prepare(QStringLiteral(
        "SELECT l.ID_DIC, s.KOD, s.NAME FROM T_DIC_SPEC_SPECIFIC l JOIN T_DIC_SPECIFIC s ON s.ID_DIC = l.Specific"
        " ORDER BY l.rowid"));
    std::vector<Link> out;
    while (q.next()) out.push_back({q.integerValue(0), textOf(q, 1), textOf(q, 2)});
    return out;
}

// A database SUM: NULL until a value is added.
struct Sum {
    double value = 0;
    // Tells a sum of 0 from a sum to which nothing was added; topGroup() ranks the two
    // differently.
    bool any = false;
    void add(double x) {
        value += x;
        any = true;
    }
};

struct Group {
    Text kod, name;
    Sum weighted;  // Pr_kont_1_kurs_specific
    Sum ranked;    // the weighted values each rounded to tenths, half to even
};

// The group with the largest ranked sum (a group without values last), ties
// to the lower code, then name; nothing for an organisation without groups.
// Sums run over the links in table order, each over its rows in their order,
// as the database adds them.
std::optional<Group> topGroup(const Enrolment& org, const std::vector<Link>& all) {
    // Holds pointers into org.rows, which stays unchanged while they are used. Each list keeps the
    // order of the rows.
    std::unordered_map<qint64, std::vector<const validation::EnrolmentRow*>> byDic;
    for (const validation::EnrolmentRow& r : org.rows) byDic[r.dicVal].push_back(&r);
    std::vector<Group> groups;
    for (const Link& l : all) {
        const auto rows = byDic.find(l.dic);
        if (rows == byDic.end()) continue;
        // Groups are told apart by code and name together, not by ID, so entries of T_DIC_SPECIFIC
        // that agree in both are added up as one group.
        auto g = std::find_if(groups.begin(), groups.end(), [&](const Group& x) { return x.kod == l.kod && x.name == l.name; });
        // insert() may move the vector's storage, so the iterator is taken anew from its result.
        if (g == groups.end()) g = groups.insert(groups.end(), Group{l.kod, l.name, {}, {}});
        for (const validation::EnrolmentRow* r : rows->second) {
            // The group already exists at this point. If none of its rows has a number it stays in
            // the list with `any` false.
            if (!r->gr5IsNumber) continue;
            const double w = weight(r->vo) * r->gr5;
            g->weighted.add(w);
            // Rounding each row can change the winner. Two evening rows of 1 weigh 0.25 each and
            // rank as 0.2 + 0.2 = 0.4, while a single evening row of 2 weighs 0.5 and ranks as
            // 0.5, although both weighted sums are 0.5.
            g->ranked.add(num::roundEven(w, 1));
        }
    }
    if (groups.empty()) return std::nullopt;
    // The comparison means "ranks before", so the minimum is the leading group. The check above
    // guarantees that there is an element to dereference.
    return *std::min_element(groups.begin(), groups.end(), [](const Group& a, const Group& b) {
        if (a.ranked.any != b.ranked.any) return a.ranked.any;
        if (a.ranked.any && a.ranked.value != b.ranked.value) return a.ranked.value > b.ranked.value;
        if (!(a.kod == b.kod)) return a.kod < b.kod;
        return a.name < b.name;
    });
}

// Sum of the weighted values of the rows whose speciality is in T_DIC_SPEC (Pr_kont_1_kurs_all).
double total(const Enrolment& org) {
    // A row is added once here however many groups its speciality is linked to, unlike in
    // topGroup().
    Sum s;
    for (const validation::EnrolmentRow& r : org.rows)
        if (r.classified && r.gr5IsNumber) s.add(weight(r.vo) * r.gr5);
    return s.value;
}

}  // namespace

void EnrolmentReading::add(qint64 id, const QString& name, const validation::OrganisationRows& rows) {
    // The rows are copied, so the reading does not depend on the caller's figures afterwards.
    // Organisations stay in the order in which they were added.
    if (!rows.enrolment.empty()) organisations_.push_back({id, name, rows.enrolment});
}

std::vector<Enrolment> readEnrolment(db::Connection& c, std::optional<qint64> only, int formId) {
    // The LEFT JOIN keeps rows whose speciality is missing from T_DIC_SPEC; they come out with
    // `classified` false, and total() passes over them.
    QString sql = QStringLiteral(
                      "SELECT d.ID, i.NAME, d.ID_VO, d.ID_ROW, d.DIC_VAL, s.ID_DIC IS NOT NULL, d.GR5 FROM T_DATA d"
                      " JOIN T_INSTITUTION i ON i.ID = d.ID LEFT JOIN T_DIC_SPEC s ON s.ID_DIC = d.DIC_VAL"
                      " WHERE d.ID_FORM = ?1 AND ") +
                  validation::enrolmentRowSql(QStringLiteral("d"));
    // The parameter ?2 exists only when this condition is added, so its binding below depends on
    // the same test.
    if (only) sql += QStringLiteral(" AND d.ID = ?2");
    sql += QStringLiteral(" ORDER BY d.ID, d.ID_VO, d.ID_SECTION, d.ID_ROW, d.DIC_VAL, d.rowid");
    db::Query q = c.prepare(sql);
    q.bind(1, formId);
    if (only) q.bind(2, *only);
    std::vector<Enrolment> out;
    while (q.next()) {
        const qint64 id = q.integerValue(0);
        // A new organisation starts whenever the ID changes. This works only because the query
        // sorts by d.ID first.
        if (out.empty() || out.back().id != id) out.push_back({id, q.value(1).toString(), {}});
        out.back().rows.push_back({int(q.integerValue(2)), int(q.integerValue(3)), q.integerValue(4),
                                   q.integerValue(5) != 0, q.doubleValue(6), q.isNumber(6)});
    }
    return out;
}

std::vector<SpecificRow> fillSpecific(db::Connection& c, const std::vector<Enrolment>& organisations) {
    // Emptying and refilling form one transaction, so the table is not committed half filled.
    db::Transaction tx(c);
    c.exec(QStringLiteral("DELETE FROM T_OU_SPECIFIC"));
    const std::vector<Link> all = links(c);
    db::Query insert = c.prepare(
        QStringLiteral("INSERT INTO T_OU_SPECIFIC (ID_OU, NAME_OU, KOD_SPECIFIC, NAME_SPECIFIC) VALUES (?1, ?2, ?3, ?4)"));
    for (const Enrolment& org : organisations) {
        const std::optional<Group> top = topGroup(org, all);
        if (!top) continue;
        // The share uses the unrounded sum.
        const double t = total(org);
        // Weighted values of 60 in the group and 25 elsewhere give 60 / 85 * 100, about 70.6, and
        // the organisation is listed. A share of exactly 60 is listed too. A total of 0 gives a
        // share of 0 instead of a division by zero.
        const double share = t > 0 ? top->weighted.value / t * 100 : 0;
        if (share < 60) continue;
        insert.reset();
        insert.bindAll({org.id, org.name, top->kod.value(), top->name.value()});
        insert.exec();
    }
    tx.commit();

    std::vector<SpecificRow> rows;
    db::Query q = c.prepare(
        QStringLiteral("SELECT ID_OU, NAME_OU, KOD_SPECIFIC, NAME_SPECIFIC FROM T_OU_SPECIFIC ORDER BY rowid"));
    while (q.next())
        rows.push_back({q.integerValue(0), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()});
    // A NULL code or name, stored as NULL above, reaches the caller as an empty text.
    return rows;
}

std::vector<SpecificRow> fillSpecific(db::Connection& c, std::optional<qint64> only, int formId) {
    return fillSpecific(c, readEnrolment(c, only, formId));
}

QString specificQuestion(const std::vector<SpecificRow>& rows, bool forHead) {
    const QString lineBreak = QStringLiteral("\n\r");
    QString text;
    for (const SpecificRow& r : rows)
        text += QStringLiteral("ОО \"") + r.nameOu + QStringLiteral("\" имеет ") + r.nameSpecific + QLatin1Char(';') +
                lineBreak;
    text += lineBreak;
    if (forHead) {
        text += QStringLiteral("Проверьте заполнение соответствующих показателей, определяющих специфику филиала, "
                               "перед формированием выходного файла для головного вуза.") +
                lineBreak +
                QStringLiteral("Для продолжения формирования выходного файла для головного вуза нажмите \"ОК\". "
                               "Для отмены нажмите \"Отмена\"");
    } else {
        text += QStringLiteral("Проверьте заполнение соответствующих показателей, определяющих специфику вуза/филиала, "
                               "перед формированием выходного файла для Ордвест России.") +
                lineBreak +
                QStringLiteral("Для продолжения формирования выходного файла нажмите \"ОК\". Для отмены нажмите \"Отмена\"");
    }
    return text;
}

namespace {
bool ask(const std::vector<SpecificRow>& rows, bool forHead) {
    // With nothing found no window appears and the operation goes on.
    if (rows.empty()) return true;
    return msg::askOkCancel(msg::caption::Orientation, specificQuestion(rows, forHead), msg::Icon::Information);
}
}  // namespace

bool SpecificFind(db::Connection& c, const EnrolmentReading* read, int formId) {
    // What counts is whether a reading was passed, not whether it holds anything: an empty one
    // still clears T_OU_SPECIFIC and lets the operation go on. formId matters only when the
    // figures are read here.
    return ask(read ? fillSpecific(c, read->organisations()) : fillSpecific(c, std::nullopt, formId), false);
}

bool SpecificFindFil(db::Connection& c, qint64 selectedId, const EnrolmentReading* read, int formId) {
    if (!read) return ask(fillSpecific(c, selectedId, formId), true);
    // Stays empty when the selected organisation has no enrolment in the reading. fillSpecific()
    // then just empties the table, and the answer is true.
    std::vector<Enrolment> selected;
    for (const Enrolment& e : read->organisations())
        if (e.id == selectedId) selected.push_back(e);
    return ask(fillSpecific(c, selected), true);
}

}  // namespace trelon::service
