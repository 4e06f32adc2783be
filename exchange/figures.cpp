/*
 * Loads the rows of both figure tables into memory through one shared reader, and supplies the
 * rules for judging and ordering them. The two public readers differ only in their WHERE clause.
 * NULL is kept apart from zero and from empty text, because the positive-sum test and the text
 * order depend on the difference.
 */
#include "exchange/figures.h"

#include <QCollator>
#include <QLocale>

namespace trelon::exchange {
namespace {

// Each name brings its own leading comma, so the list can follow the fixed columns directly:
// valueList(4, 6) gives ", GR4" up to ", GR9".
QString valueList(int first, int count) {
    QString s;
    for (int i = 0; i < count; ++i) s += QStringLiteral(", GR%1").arg(first + i);
    return s;
}

// Column positions are a contract with read(): the key takes 0 to 6 and the values start at 7. The
// trailing space lets the WHERE clause be appended.
const QString& figureSelect() {
    static const QString sql = QStringLiteral("SELECT rowid, ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL")
                               + valueList(3, FigureValues) + QStringLiteral(" FROM T_DATA ");
    return sql;
}

// Starts with the same seven key columns, so keyOf serves both tables; KOD is 7, NAME is 8 and the
// values start at 9.
const QString& programmeSelect() {
    static const QString sql = QStringLiteral("SELECT rowid, ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL, KOD, NAME")
                               + valueList(4, ProgrammeValues) + QStringLiteral(" FROM T_POV_KVAL ");
    return sql;
}

RowKey keyOf(const db::Query& q) {
    RowKey k;
    k.rowid = q.integerValue(0);
    k.id = q.integerValue(1);
    k.form = q.integerValue(2);
    k.vo = q.integerValue(3);
    k.section = q.integerValue(4);
    k.row = q.integerValue(5);
    k.dic = q.integerValue(6);
    return k;
}

// The mask has 32 bits, which the 32 values of a figure row fill completely; a longer row would
// need a wider mask.
template <size_t N>
void readValues(const db::Query& q, int firstColumn, std::array<double, N>& gr, std::uint32_t& missing) {
    for (size_t i = 0; i < N; ++i) {
        const int column = firstColumn + int(i);
        gr[i] = q.doubleValue(column);
        // NULL reads as 0: only a zero needs the second look.
        if (gr[i] == 0 && q.isNull(column)) missing |= 1u << i;
    }
}

std::optional<QString> textOf(const QVariant& v) {
    if (v.isNull()) return std::nullopt;
    return v.toString();
}

FigureRows read(db::Connection& c, const QString& where, const QVariantList& values) {
    FigureRows rows;
    db::Query f = c.prepare(figureSelect() + where);
    f.bindAll(values);
    while (f.next()) {
        FigureRow r;
        r.key = keyOf(f);
        readValues(f, 7, r.gr, r.missing);
        rows.data.push_back(r);
    }
    db::Query p = c.prepare(programmeSelect() + where);
    p.bindAll(values);
    while (p.next()) {
        ProgrammeRow r;
        r.key = keyOf(p);
        r.kod = textOf(p.value(7));
        r.name = textOf(p.value(8));
        readValues(p, 9, r.gr, r.missing);
        rows.programmes.push_back(std::move(r));
    }
    return rows;
}

template <size_t N>
bool positiveSum(const std::array<double, N>& gr, std::uint32_t missing) {
    // One NULL rules out the row, however large the other values are, just as NULL makes a whole
    // SQL sum NULL.
    if (missing) return false;
    double sum = 0;
    for (double v : gr) sum += v;
    return sum > 0;
}

// The locale is fixed, so the order does not follow the language settings of the machine. With
// numeric mode off, "10" sorts before "9".
QCollator& collator() {
    static QCollator c = [] {
        QCollator k{QLocale(QLocale::Russian, QLocale::Russia)};
        k.setCaseSensitivity(Qt::CaseInsensitive);
        k.setNumericMode(false);
        return k;
    }();
    return c;
}

int rank(const std::optional<QString>& s) { return !s ? 0 : s->isEmpty() ? 1 : 2; }

// Only the sign of the result counts. Two missing or two empty texts give 0, and the collator is
// reached only when both hold characters.
int collated(const std::optional<QString>& a, const std::optional<QString>& b) {
    const int ra = rank(a), rb = rank(b);
    if (ra != rb || ra < 2) return ra - rb;
    return collator().compare(*a, *b);
}

int indexOfValue(const QString& field, int first, int count) {
    if (field.size() < 3 || field.left(2).compare(QLatin1String("GR"), Qt::CaseInsensitive) != 0) return -1;
    bool ok = false;
    const int n = field.mid(2).toInt(&ok);
    // Comparing with the number written back rejects other spellings: "GR03" fails, while "gr34"
    // with first 3 gives 31.
    if (!ok || field.mid(2) != QString::number(n) || n < first || n >= first + count) return -1;
    return n - first;
}

}  // namespace

bool FigureRow::hasPositiveSum() const { return positiveSum(gr, missing); }
bool ProgrammeRow::hasPositiveSum() const { return positiveSum(gr, missing); }

FigureRows readOrganisationRows(db::Connection& c, qint64 id, int formId) {
    return read(c, QStringLiteral("WHERE ID = ?1 AND ID_FORM = ?2"), {id, formId});
}

// The rows of headId itself are included only if its T_INSTITUTION row names it as its own
// PARENT_ID.
FigureRows readGroupRows(db::Connection& c, qint64 headId, int formId) {
    return read(c,
                QStringLiteral("WHERE ID_FORM = ?2 AND ID IN (SELECT ID FROM T_INSTITUTION WHERE PARENT_ID = ?1)"),
                {headId, formId});
}

int compareProgrammeText(const std::optional<QString>& a, const std::optional<QString>& b) {
    if (const int c = collated(a, b)) return c;
    if (rank(a) < 2) return 0;
    return a->compare(*b);
}

int collateProgrammeText(const std::optional<QString>& a, const std::optional<QString>& b) {
    return collated(a, b);
}

int figureValueIndex(const QString& field) { return indexOfValue(field, 3, FigureValues); }
int programmeValueIndex(const QString& field) { return indexOfValue(field, 4, ProgrammeValues); }

}  // namespace trelon::exchange
