/*
 * Builds a small database from the schema script and seeds it in one of two states. From release
 * 22 on, the layout rows already hold their repaired titles, fields and formats; below that they
 * hold the old ones that activation has to change. Rows that are equal in both states serve as
 * controls that a repair must leave alone. The connection is local, so the file is closed by the
 * time the path is returned.
 */
#include "fixturedb.h"

#include "db.h"

#include <QFile>

namespace trelon::fixture {

QString makeDatabase(const QString& folder, const Options& o) {
    const QString path = folder + QLatin1Char('/') + o.fileName;
    // Tests call this repeatedly for the same folder, so the earlier file has to go first;
    // otherwise the script and the inserts would run on a database that is already filled.
    QFile::remove(path);
    QFile schema(QStringLiteral(TRELON_SOURCE_DIR "/tests/app/standin_schema.sql"));
    if (!schema.open(QIODevice::ReadOnly)) throw db::Error(QStringLiteral("no stand-in schema"));
    db::OpenOptions oo;
    oo.path = path;
    oo.create = true;
    oo.holdLock = false;
    db::Connection c(oo);
    c.execScript(QString::fromUtf8(schema.readAll()));
    // With emptyVersion or emptyTypeDb the table still exists but has no row, which is a different
    // case from a missing table.
    if (!o.emptyVersion) c.exec(QStringLiteral("INSERT INTO T_VERSION VALUES (?1, ?2)"), {o.major, o.release});
    if (!o.emptyTypeDb) c.exec(QStringLiteral("INSERT INTO T_TYPE_DB VALUES (?1)"), {int(o.kind)});
    for (int vo = 0; vo <= 3; ++vo) {
        c.exec(QStringLiteral("INSERT INTO T_VO (VO, NAME) VALUES (?1, ?2)"), {vo, QStringLiteral("ФО %1").arg(vo)});
    }
    // The copies are equal in every column given here, so ID_DIC does not identify a single row. A
    // count of 0 leaves the entry out.
    for (int i = 0; i < o.naukaDuplicates; ++i) {
        c.exec(QStringLiteral("INSERT INTO T_DIC_NAUKA (ID_DIC, KOD, NAME) VALUES (9440701, '07', 'Наука')"));
    }
    // A neighbouring entry that the removal of duplicates must not touch.
    c.exec(QStringLiteral("INSERT INTO T_DIC_NAUKA (ID_DIC, KOD, NAME) VALUES (9440702, '08', 'Другая')"));
    // The ?1 to ?3 stand inside a quoted SQL text, so they are stored as characters and this
    // statement itself takes no arguments.
    c.exec(QStringLiteral("INSERT INTO T_SAVED_QUERY VALUES ('Q_DIC_NPS', 1, 3, "
                          "'SELECT ID_DIC, KOD, NAME, TYPE, KOD_NAME FROM T_DIC_SPEC "
                          "WHERE Kod_Classifier BETWEEN ?1 AND ?2 AND KVAL = ?3')"));
    const bool repaired = o.release >= 22;
    // The table name is put into the SQL text because a name cannot be bound as a parameter. ?5 is
    // used twice, so the display and edit formats start out equal.
    auto col = [&](const char* table, int section, int num, const QString& name, const QString& field,
                   const QString& format) {
        c.exec(QStringLiteral("INSERT INTO %1 (ID_FORM, ID_SECTION, ID_COLUMN_NUM, ID_Type_Col, NAME, Field, "
                              "FieldDisplayFormat, FieldEditFormat) VALUES (18, ?1, ?2, 2, ?3, ?4, ?5, ?5)")
                   .arg(QLatin1String(table)),
               {section, num, name, field, format});
    };
    col("T_FORM_COL", 7, 3, repaired ? QStringLiteral("Число программ, реализуемых организацией*|4") : QStringLiteral("old|4"),
        QStringLiteral("GR4"), QStringLiteral("0"));
    col("T_FORM_COL", 7, 4,
        repaired ? QStringLiteral("Численность обученных по программам за отчетный год|5") : QStringLiteral("old|5"),
        QStringLiteral("GR5"), QStringLiteral("0"));
    // The same in both states: a repair of columns 3 and 4 that reached too far would show here.
    col("T_FORM_COL", 7, 5, QStringLiteral("untouched|6"), QStringLiteral("GR6"), QStringLiteral("0"));
    col("T_FORM_COL", 40, 5, QStringLiteral("a|5"), QStringLiteral("GR5"), repaired ? QStringLiteral("0.0") : QStringLiteral("0"));
    col("T_FORM_COL", 40, 6, QStringLiteral("a|6"), QStringLiteral("GR6"), repaired ? QStringLiteral("0.0") : QStringLiteral("0"));
    col("T_FORM_COL", 23, 3, QStringLiteral("a|3"), QStringLiteral("GR3"), repaired ? QStringLiteral("0.#") : QStringLiteral("0"));
    col("T_Form_Col_Appendix", 19, 3, QStringLiteral("a|3"), QStringLiteral("GR3"),
        repaired ? QStringLiteral("0.#") : QStringLiteral("0"));
    // The layout names the field that holds the figures, so it has to change together with the
    // move of the figures from GR4 to GR5 in section 15.
    col("T_Form_Col_Appendix", 15, 3, QStringLiteral("a|4"), repaired ? QStringLiteral("GR5") : QStringLiteral("GR4"),
        QStringLiteral("0"));
    // The display number is padded to two digits, so 6 becomes "06". ?4 fills both name columns
    // with the same text.
    auto row = [&](int section, int num, const QString& name) {
        c.exec(QStringLiteral("INSERT INTO T_FORM_ROW (ID_FORM, ID_SECTION, ID_ROW_NUM, ID_ROW_NUM_Display, NAME_ROW, "
                              "NAME_TAB_ROW, SECTION_TYPE) VALUES (18, ?1, ?2, ?3, ?4, ?4, 1)"),
               {section, num, QStringLiteral("%1").arg(num, 2, 10, QLatin1Char('0')), name});
    };
    row(9, 6, repaired ? QStringLiteral("Обучаются второй год на данном курсе, включая находящихся в академическом "
                                        "отпуске по программам: специалитета (из строки 02)")
                       : QStringLiteral("old"));
    // The three leading spaces are part of the title, and the activation test checks that they
    // survive.
    row(39, 2, repaired ? QStringLiteral("   в т.ч. (стр.01): бюджетные средства - всего (сумма строк 03-05)")
                        : QStringLiteral("old"));
    row(39, 3, QStringLiteral("untouched"));
    c.exec(QStringLiteral("INSERT INTO T_Cell_ReadOnly_ORD VALUES (18, 26, 16, 3, 0)"));
    // The old state has one read-only cell more, in row 17; the repair deletes it and must keep
    // row 16.
    if (!repaired) c.exec(QStringLiteral("INSERT INTO T_Cell_ReadOnly_ORD VALUES (18, 26, 17, 3, 0)"));
    return path;
}

// Serves calls that give only the kind, release and major number; the other options keep their
// defaults.
QString makeDatabase(const QString& folder, Kind kind, int release, int major) {
    Options o;
    o.kind = kind;
    o.release = release;
    o.major = major;
    return makeDatabase(folder, o);
}

// The file exists and is not empty, but it holds 8192 equal bytes and no tables. A file already
// there is overwritten, and f is flushed and closed on return.
QString writeNonDatabase(const QString& folder, const QString& fileName) {
    const QString path = folder + QLatin1Char('/') + fileName;
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(QByteArray(8192, 'n'));
    return path;
}

}  // namespace trelon::fixture
