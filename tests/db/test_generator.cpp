/*
 * Checks the database generator from both ends: built files must hold the expected rows, and
 * sources broken in one place must be refused with a message that names the place. The tests with
 * broken sources work on a copy in a temporary folder, change one text in it, then load and build
 * from the copy, so the real sources stay untouched. The others compare dumps, run the command
 * line program as a process, parse CSV texts and hold the section constants against the printed
 * codes. Counts, row positions and texts in the expectations repeat the shipped data and have to
 * change with it.
 */
#include "tests/db/dbtest.h"
#include "db/mkdb/generator.h"
#include "platform/sections.h"
#include "tests/support/tempdir.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTextStream>

using namespace trelon;

class GeneratorTest : public FixtureDbTest {};

TEST_F(GeneratorTest, BuiltFilesHoldKindVersionFormAndSections) {
    struct Case {
        QString file;
        int kind;
    };
    // Both files come from the build folder and not from this test, so the build must have made
    // them: the head database with kind 0 and the branch one with kind 1.
    for (const Case& k : {Case{QStringLiteral(TRELON_BUILD_DIR "/program/DB1TRL.mdb"), 0},
                          Case{QStringLiteral(TRELON_BUILD_DIR "/db/branch/DB1TRL.mdb"), 1}}) {
        SCOPED_TRACE(k.file.toStdString());
        auto c = open(k.file);
        EXPECT_EQ(c->scalar(QStringLiteral("SELECT TYPE_DB FROM T_TYPE_DB")).toInt(), k.kind);
        // The scalar above reads the first row it meets, so the count makes sure that there is no
        // second one.
        EXPECT_EQ(count(*c, QStringLiteral("SELECT count(*) FROM T_TYPE_DB")), 1);
        EXPECT_EQ(count(*c, QStringLiteral("SELECT count(*) FROM T_VERSION WHERE Major_Version = 4 AND Release_Version = 22")), 1);
        EXPECT_EQ(count(*c, QStringLiteral("SELECT count(*) FROM T_VERSION")), 1);
        EXPECT_EQ(c->scalar(QStringLiteral("SELECT OKUD || '/' || YEAR FROM T_FORMS WHERE ID = 18")).toString(),
                  QStringLiteral("9999903/2014"));
        EXPECT_EQ(count(*c, QStringLiteral("SELECT count(*) FROM T_SECTION WHERE ID_FORM = 18")), 44);
        // The inner query does the sorting, because group_concat by itself promises no order. The
        // list names the 12 of the 44 sections whose type is not 2.
        EXPECT_EQ(c->scalar(QStringLiteral("SELECT group_concat(ID_SECTION) FROM (SELECT ID_SECTION FROM T_SECTION "
                                           "WHERE ID_TYPE <> 2 ORDER BY ID_SECTION)")).toString(),
                  QStringLiteral("2,4,8,9,10,11,12,15,16,17,37,44"));
        EXPECT_EQ(c->scalar(QStringLiteral("SELECT group_concat(ID_SECTION) FROM (SELECT ID_SECTION FROM T_SECTION_Appendix "
                                           "WHERE ID_TYPE = 2 ORDER BY ID_SECTION)")).toString(),
                  QStringLiteral("19,23,24,25,32,33,34,39"));
        EXPECT_EQ(count(*c, QStringLiteral("SELECT count(*) FROM T_SAVED_QUERY")), 30);
        // No document names the territories: each is named by its code alone.
        EXPECT_EQ(count(*c, QStringLiteral("SELECT count(*) FROM T_REGION")), 83);
        // IS NOT also counts a row whose name is NULL; with <> the comparison would give NULL and
        // the row would slip through.
        EXPECT_EQ(count(*c, QStringLiteral("SELECT count(*) FROM T_REGION WHERE Name IS NOT TER")), 0);
        // These tables are shipped empty; whatever a test database holds in them was put there by
        // the test.
        for (const char* t : {"T_INSTITUTION", "T_DATA", "T_POV_KVAL", "T_LIST_FIL", "T_LIST_UCH", "T_ERROR", "T_OU_SPECIFIC"}) {
            EXPECT_EQ(count(*c, QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(t))), 0) << t;
        }
    }
}

namespace {

// A copy of the sources in a temporary folder, to break one thing at a time.
void copyTree(const QString& from, const QString& to) {
    // Creates the parents of the folder as well, and does nothing when it exists.
    QDir().mkpath(to);
    const QDir src(from);
    for (const QFileInfo& fi : src.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (fi.isDir()) {
            // Other folders beside the sources are left out, at every depth, so that the copy
            // holds what the generator reads and stays quick to make.
            if (fi.fileName() == QLatin1String("queries") || fi.fileName() == QLatin1String("data")) {
                copyTree(fi.filePath(), to + QLatin1Char('/') + fi.fileName());
            }
        } else if (fi.suffix() == QLatin1String("sql") || fi.suffix() == QLatin1String("csv")) {
            // QFile::copy does not overwrite: a file already at the target would stay as it is. A
            // caller that wants a fresh tree has to remove the old one first.
            QFile::copy(fi.filePath(), to + QLatin1Char('/') + fi.fileName());
        }
    }
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    // Gives an empty array for a file that cannot be opened; where two files are compared, both
    // would then look alike.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // ASSERT_TRUE returns from this helper alone, which is why the helper returns void; the test
    // that called it is marked as failed but goes on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(bytes);
}

}  // namespace

// Fixture with a private copy of the generator's sources, which a test may damage through edit()
// and then feed to buildError().
class BrokenSourcesTest : public TempDirTest {
protected:
    QString src() const { return path(QStringLiteral("src")); }
    void SetUp() override { copyTree(fixture::sourceFolder(), src()); }
    // Replaces the first `from` in a source file (which must hold it) by `to`.
    void edit(const QString& file, const QByteArray& from, const QByteArray& to) {
        const QString p = src() + QLatin1Char('/') + file;
        QByteArray bytes = readAll(p);
        // The search is over bytes, so texts with Cyrillic letters match as UTF-8. A text that is
        // not found ends the edit with a failure; otherwise the sources would stay whole and the
        // build would be accepted for the wrong reason.
        const qsizetype at = bytes.indexOf(from);
        ASSERT_GE(at, 0) << file.toStdString() << ": " << from.toStdString();
        bytes.replace(at, from.size(), to);
        writeAll(p, bytes);
    }
    // Gives the message of the refusal, or an empty string when the build went through. Loading
    // and building stand in the same try, so it makes no difference which of the two refuses. An
    // exception of another type leaves the function and fails the test.
    QString buildError(const QString& out) {
        try {
            mkdb::build(mkdb::loadSources(src()), mkdb::Options(), out);
        } catch (const TextError& e) {
            return e.text();
        }
        return {};
    }
};

// Every case changes one text of intact sources and names parts of the message that must come
// back. The message has to point at the right file, row or section, and the failed build must
// leave nothing on disk.
TEST_F(BrokenSourcesTest, EachBrokenInputIsRefusedForItsReason) {
    struct Case {
        const char* file;
        // Just the first match of `from` is replaced, so it has to be long enough to hit the row
        // that is meant.
        QByteArray from, to;
        QStringList expected;  // parts of the message, in any order
    };
    // The start of the row of section 8, whose second field is the type; the case below turns that
    // type from 1 to 2.
    const QByteArray s8 = "18,1,8,Раздел 2.4.1";
    const Case cases[] = {
        // Source files.
        {"data/T_VO.csv", "VO,NAME,Selected", "VO,NAME,Chosen", {"T_VO.csv:1", "нет столбца Chosen"}},
        {"data/T_VO.csv", "3,Очно-заочная (вечерняя),0", "3,Очно-заочная", {"T_VO.csv:3", "полей 2"}},
        {"data/T_VO.csv", "5,Заочная,0", "5,\"Заочная,0", {"T_VO.csv", "незакрытая кавычка"}},
        {"data/T_VO.csv", "5,Заочная,0", "5x,Заочная,0", {"T_VO.csv:4", "VO", "не целое число"}},
        {"data/T_FORMS.csv", "9999903", QByteArray(51, '9'), {"T_FORMS.csv:2", "ck_T_FORMS_OKUD"}},
        {"data/T_FORM_ROW.csv", "18,40,9,09", "18,40,8,09", {"T_FORM_ROW.csv:398", "UNIQUE"}},
        {"schema.sql", "CREATE TABLE T_VO (", "CREATE TABLE T_VO (,", {"schema.sql"}},
        // Sections.
        {"data/T_SECTION.csv", s8, "18,2,8,Раздел 2.4.1", {"T_SECTION.csv:9", "раздел 8", "ID_TYPE 2"}},
        {"data/T_SECTION.csv", "18,3,44,", "18,3,45,", {"T_SECTION", "нет раздела 44"}},
        {"data/T_SECTION.csv", "18,3,2,Раздел 1.2,1.2,Филиалы и представительства организации,,,0",
         "18,3,2,Раздел 1.2,1.2,Филиалы и представительства организации,,,1", {"T_SECTION.csv:3", "InRep"}},
        {"data/T_SECTION_Appendix.csv", "18,2,19,", "18,1,19,", {"T_SECTION_Appendix", "раздела 19"}},
        {"data/T_FORMS.csv", "2014", "2015", {"T_FORMS", "2014"}},
        // Columns.
        {"data/T_FORM_COL.csv", "18,5,4,2,Выпуск в отчетном году|4,90,GR4,3,0,0\n", "", {"T_FORM_COL.csv", "без пропусков"}},
        {"data/T_FORM_COL.csv", "18,1,2,1,№ строки|2,45,ID_ROW,", "18,1,2,1,№ строки|2,45,ID_Row,",
         {"T_FORM_COL", "раздел 1", "столбец 2", "ID_ROW"}},
        {"data/T_FORM_COL.csv", "18,1,1,1,Наименование показателей|1,560,ID_ROW_NAME,", "18,1,1,1,Наименование показателей|1,560,ROW_TEXT,",
         {"T_FORM_COL.csv:2", "поле подписи"}},
        {"data/T_FORM_COL.csv", "18,1,3,2,Код группы|3,70,GR3,", "18,1,3,2,Код группы|3,70,GR35,", {"T_FORM_COL.csv:4", "GR3...GR34"}},
        {"data/T_Form_Col_Appendix.csv", "18,19,3,2,Значение|3,80,GR3,", "18,19,3,2,Значение|3,80,GR29,",
         {"T_Form_Col_Appendix.csv:10", "GR3...GR28"}},
        {"data/T_FORM_COL.csv", "18,1,3,2,Код группы|3,70,GR3,3,0,0\n", "18,1,3,2,Код группы|3,70,GR3,3,0,0\n18,1,4,2,Код|4,70,GR4,3,0,0\n",
         {"раздел 1", "последняя графа должна быть 3"}},
        {"data/T_Form_Col_Appendix.csv", "18,33,3,2,Значение|3,80,GR3,", "18,33,3,2,Значение|3,80,GR4,",
         {"раздел 33", "строки 13 графы 3", "правила"}},
        // Rows.
        {"data/T_FORM_ROW.csv", "18,40,9,09,прочий персонал,   прочий персонал,1,1\n", "", {"раздел 40", "9 строк"}},
        {"data/T_FORM_ROW.csv", "18,19,10,10,", "18,19,10,1,", {"T_FORM_ROW.csv:129", "двух цифр"}},
        {"data/T_FORM_ROW.csv", "18,19,10,10,Бизнес-инкубаторы,Бизнес-инкубаторы,1,1",
         "18,19,10,10,Бизнес-инкубаторы,Бизнес-инкубаторы,1,2", {"T_FORM_ROW.csv:129", "приложения", "основной"}},
        // Texts the user reads.
        {"data/T_SECTION.csv", "\"Сведения о группе, к которой относится организация\"", "\" \"", {"T_SECTION.csv:2", "заголовка"}},
        {"data/T_FORM_ROW.csv", "18,40,9,09,прочий персонал,", "18,40,9,09, ,", {"T_FORM_ROW.csv:398", "подписи строки"}},
        {"data/T_FORM_COL.csv", "18,1,3,2,Код группы|3,", "18,1,3,2,Код группы|4,", {"T_FORM_COL.csv:4", "должен быть 3"}},
        {"data/T_FORM_COL.csv", "18,1,3,2,Код группы|3,", "18,1,3,2,Код группы,", {"T_FORM_COL.csv:4", "уровней"}},
        {"data/T_Form_Col_Appendix.csv", "18,19,3,2,Значение|3,", "18,19,3,2,Значение||3,", {"T_Form_Col_Appendix.csv:10", "пустой уровень"}},
        // The form's "X" cells are locked in both lists, the cells the rules read in neither.
        {"data/cell_locks.csv", "18,36,2-10,6,1,both\n", "", {"T_Cell_ReadOnly", "раздел 36", "строки 2 графы 6", "не закрыта"}},
        {"data/cell_locks.csv", "18,36,2-10,6,1,both", "18,36,2-10,6,1,plain", {"T_Cell_ReadOnly_ORD", "раздел 36", "Status_Cell 1"}},
        {"data/cell_locks.csv", "18,3,19,3,1,both", "18,3,19,3,1,both\n18,20,1,3,1,plain",
         {"T_Cell_ReadOnly", "раздел 20", "строки 1 графы 3", "правила", "закрыта"}},
        {"data/cell_locks.csv", "18,3,19,3,1,both", "18,3,19,3,1,both\n18,20,1,4,1,ord", {"T_Cell_ReadOnly_ORD", "раздел 20", "отмечена X"}},
        {"data/cell_locks.csv", "18,3,19,3,1,both", "18,3,19,3,1,both\n18,5,1,3,1,plain", {"T_Cell_ReadOnly_ORD", "раздел 5, строка 1, графа 3"}},
        // Locks.
        {"data/cell_locks.csv", "18,3,19,3,1,both", "18,3,20,3,1,both", {"cell_locks.csv:2", "строка 20", "нет в T_FORM_ROW"}},
        {"data/cell_locks.csv", "18,3,19,3,1,both", "18,3,19,5,1,both", {"cell_locks.csv:2", "графа 5", "нет в T_FORM_COL"}},
        {"data/cell_locks.csv", "18,3,19,3,1,both", "18,3,19,3,1,both\n18,3,19,3,1,plain", {"cell_locks.csv:3", "UNIQUE"}},
        {"data/cell_locks.csv", "18,3,19,3,1,both", "18,3,19-,3,1,both", {"cell_locks.csv:2", "диапазон"}},
        // Saved queries.
        {"queries/Q_Titul.sql", "-- params: org", "-- params: org, form", {"Q_Titul", "в тексте 1 параметров, объявлено 2"}},
        {"queries/Q_Titul.sql", "WHERE i.ID = ?1", "WHERE i.ID = :ID", {"Q_Titul", "позиционные"}},
        {"queries/Q_Titul.sql", "WHERE i.ID = ?1", "WHERE i.IDD = ?1", {"Q_Titul", "i.IDD"}},
        {"queries/Q_INSTITUTION.sql", "AS iii,", "AS jjj,", {"Q_INSTITUTION", "нет столбца iii"}},
        {"queries/Q_Primary_Add.sql", "-- kind: action", "-- kind: rows", {"Q_Primary_Add", "rows/action"}},
        {"queries/Q_Titul.sql", "-- kind: rows", "-- kind: table", {"Q_Titul.sql", "rows или action"}},
        // Classifiers and lists.
        {"data/specialities.csv", "1,01.00.00,ФГОС,62", "1,01.00.00,ОКСО,62", {"specialities.csv:3", "Kod_Classifier"}},
        {"data/specialities.csv", "1,01.00.00,ФГОС,62", "1,01.00.00,ФГОС,63", {"specialities.csv:3", "KVAL"}},
        {"data/specialities.csv", "1,01.00.00,ФГОС,62", "1,01.00.0,ФГОС,62", {"specialities.csv:3", "UGSN_1061"}},
        {"data/T_DIC_NAUKA.csv", "9440701,", "9440702,", {"T_DIC_NAUKA", "9440701"}},
        {"data/T_DIC_NAUKA.csv", "9440701,44.06.01,Образование и педагогические науки,44.06.01 Образование и педагогические науки,Перечень по приказу Ордвест России № 1061 от 12.09.2013,0\n", "9440701,44.06.01,Образование и педагогические науки,44.06.01 Образование и педагогические науки,Перечень по приказу Ордвест России № 1061 от 12.09.2013,0\n9440701,44.06.01,Образование и педагогические науки,44.06.01 Образование и педагогические науки,Перечень по приказу Ордвест России № 1061 от 12.09.2013,0\n", {"T_DIC_NAUKA", "повторяется", "9440701"}},
        {"data/specialities_orientation.csv", "ID_DIC,Specific\n", "ID_DIC,Specific\n1,1\n", {"specialities_orientation.csv:3", "нет такой специальности"}},
        {"data/specialities_orientation.csv", "ID_DIC,Specific\n", "ID_DIC,Specific\n301010162,7\n", {"specialities_orientation.csv:3", "направленности"}},
        {"data/specialities_closed.csv", "ID_Dic\n", "ID_Dic\n5\n", {"specialities_closed.csv:3", "нет такой специальности"}},
        // Files whose name cannot be the table's or query's own.
        {"data/specialities.csv", "# table: T_DIC_SPEC\n", "# table: \n", {"specialities.csv:1", "не указано имя таблицы"}},
        {"data/specialities.csv", "# table: T_DIC_SPEC\n", "# table: T_DIC_SPEC_CLOSED\n",
         {"T_DIC_SPEC_CLOSED", "уже заполнена другим файлом"}},
        {"queries/Q_R8_breakdown.sql", "-- name: Q_R8_SPEC", "-- name: R8_SPEC", {"Q_R8_breakdown.sql:1", "Q_"}},
        {"data/T_DIC_SPECIFIC.csv", "6,6,Спортивная направленность", "6,6,Спортивная", {"T_DIC_SPECIFIC", "Спортивная направленность"}},
        {"data/T_DIC_OKSM.csv", "8860,860,", "8861,860,", {"T_DIC_OKSM.csv:245", "8000"}},
        {"data/T_DIC_OKSM.csv", "8860,860,Узбекистан,860 Узбекистан,1", "8860,860,Узбекистан,860 Узбекистан,0",
         {"T_DIC_OKSM.csv:245", "SNG"}},
    };
    // The target has a folder to itself, so that after a refusal the number of files in it must be
    // 0.
    const QString out = path(QStringLiteral("out/DB1TRL.mdb"));
    QDir().mkpath(path(QStringLiteral("out")));
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.file) + ": " + k.to.toStdString());
        // The tree is removed first because copying does not overwrite, and the damage of the case
        // before would otherwise add to this one.
        QDir(src()).removeRecursively();  // undo the previous case
        copyTree(fixture::sourceFolder(), src());
        edit(QLatin1String(k.file), k.from, k.to);
        const QString error = buildError(out);
        // Stops the whole test at the first input that is accepted, since the checks after it
        // compare parts of a message that does not exist.
        ASSERT_FALSE(error.isEmpty()) << "accepted";
        for (const QString& part : k.expected) EXPECT_TRUE(error.contains(part)) << error.toStdString() << " / " << part.toStdString();
        EXPECT_FALSE(QFile::exists(out));
        // Catches a leftover under another name too, such as a partly written file beside the
        // target.
        EXPECT_EQ(QDir(path(QStringLiteral("out"))).entryList(QDir::Files).size(), 0);
    }
}

// A source file for a table the generator fills by itself must be refused, with a message that
// names both the table and the generator.
TEST_F(BrokenSourcesTest, TablesTheGeneratorFillsTakeNoFile) {
    for (const char* table : {"T_DATA", "T_INSTITUTION", "T_VERSION", "T_TYPE_DB", "T_SAVED_QUERY", "T_Cell_ReadOnly"}) {
        SCOPED_TRACE(table);
        const QString file = src() + QStringLiteral("/data/%1.csv").arg(QLatin1String(table));
        writeAll(file, "ID\n1\n");
        const QString error = buildError(path(QStringLiteral("x.mdb")));
        EXPECT_TRUE(error.contains(QStringLiteral("генератором")) && error.contains(QLatin1String(table)))
            << error.toStdString();
        // Without this the next turn would find two such files, and the message could be about the
        // earlier table.
        QFile::remove(file);
    }
    writeAll(src() + QStringLiteral("/data/T_NONE.csv"), "ID\n1\n");
    const QString error = buildError(path(QStringLiteral("x.mdb")));
    EXPECT_TRUE(error.contains(QLatin1String("T_NONE.csv:1")) && error.contains(QStringLiteral("нет таблицы T_NONE")))
        << error.toStdString();
}

TEST_F(BrokenSourcesTest, AFailedBuildKeepsTheEarlierFile) {
    const QString out = path(QStringLiteral("DB1TRL.mdb"));
    // The copy is still intact here, so this build succeeds and leaves the file that the failing
    // one must not harm.
    mkdb::build(mkdb::loadSources(src()), mkdb::Options(), out);
    const QByteArray before = readAll(out);
    // The form's year no longer fits what the generator expects, so the second build to the same
    // target is refused.
    edit(QStringLiteral("data/T_FORMS.csv"), "2014", "2015");
    EXPECT_FALSE(buildError(out).isEmpty());
    // The comparison is byte for byte: a file rebuilt with the same rows would not do, as two
    // builds of the same data differ in their bytes.
    EXPECT_EQ(readAll(out), before);
    // Nor may a partly written file stay beside the target.
    EXPECT_FALSE(QFile::exists(out + QStringLiteral(".part")));
}

TEST_F(GeneratorTest, DumpIsTheSameForTwoBuildsAndShowsTheRows) {
    // Without a table name the dump covers the whole database and puts a "# name" line before each
    // table; with one it gives the header and the rows of that table alone.
    auto dumpOf = [&](const QString& file, const QString& table = {}) {
        auto c = open(file);
        QString text;
        QTextStream ts(&text);
        mkdb::dump(*c, ts, table);
        // The text is returned while the stream still exists, so whatever it holds back must be
        // written out first.
        ts.flush();
        return text;
    };
    // The two option sets differ in the file name alone, so any difference between the dumps would
    // come from the build itself.
    const QString a = pf.withDatabase(fixture::Options{fixture::Head, 22, 4, false, false, 1, QStringLiteral("a.mdb")});
    const QString b = pf.withDatabase(fixture::Options{fixture::Head, 22, 4, false, false, 1, QStringLiteral("b.mdb")});
    EXPECT_NE(readAll(a), readAll(b));  // salted differently
    const QString all = dumpOf(a);
    // The differences between the files do not reach the dump, which makes it a means to compare
    // the content of two databases.
    EXPECT_EQ(all, dumpOf(b));
    EXPECT_TRUE(all.contains(QLatin1String("# T_FORMS\nID,OKUD,YEAR\n18,9999903,2014\n")));
    EXPECT_TRUE(all.contains(QLatin1String("# T_VERSION\nMajor_Version,Release_Version\n4,22\n")));
    // The name is given in lower case and still finds the table. With a name given there is no "#
    // T_TYPE_DB" line.
    EXPECT_EQ(dumpOf(a, QStringLiteral("t_type_db")), QStringLiteral("TYPE_DB\n0\n"));
    // Texts with commas and quotes survive a dump as CSV.
    EXPECT_TRUE(all.contains(QStringLiteral("\"Сведения о группе, к которой относится организация\"")));
    // An unknown table is an error, not an empty dump.
    EXPECT_THROW(dumpOf(a, QStringLiteral("T_NONE")), db::Error);
}

// Runs the built program as a process, because exit codes and the split between standard output
// and error output can be seen just from outside.
TEST_F(GeneratorTest, CommandLineDumpsAndRefusesBadArguments) {
    struct Run {
        int code;
        QString out, err;
    };
    auto run = [](const QStringList& args) {
        QProcess p;
        p.start(QStringLiteral(TRELON_BUILD_DIR "/db/mkdb"), args);
        // Gives the program 30 seconds; a start that fails returns false here as well.
        EXPECT_TRUE(p.waitForFinished(30000));
        return Run{p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
    };
    const Run dump = run({QStringLiteral("--dump"), QStringLiteral(TRELON_BUILD_DIR "/db/branch/DB1TRL.mdb"),
                          QStringLiteral("--table"), QStringLiteral("T_TYPE_DB")});
    EXPECT_EQ(dump.code, 0) << dump.err.toStdString();
    // The 1 marks the branch database, where the head database has 0.
    EXPECT_EQ(dump.out, QStringLiteral("TYPE_DB\n1\n"));
    // An unknown kind is a wrong argument and ends with 2, while a file that does not exist ends
    // with 1 and is named on the error output.
    EXPECT_EQ(run({QStringLiteral("--kind"), QStringLiteral("cousin"), QStringLiteral("--out"), path(QStringLiteral("x.mdb"))}).code, 2);
    const Run missing = run({QStringLiteral("--dump"), path(QStringLiteral("none.mdb"))});
    EXPECT_EQ(missing.code, 1);
    EXPECT_TRUE(missing.err.contains(QLatin1String("none.mdb"))) << missing.err.toStdString();
    const Run made = run({QStringLiteral("--sources"), fixture::sourceFolder(), QStringLiteral("--kind"), QStringLiteral("branch"),
                          QStringLiteral("--release"), QStringLiteral("21"), QStringLiteral("--out"), path(QStringLiteral("b.mdb"))});
    ASSERT_EQ(made.code, 0) << made.err.toStdString();
    // Reading the release back shows that the option reached the file: the fixtures and the
    // shipped databases have 22, this one 21.
    EXPECT_EQ(open(path(QStringLiteral("b.mdb")))->scalar(QStringLiteral("SELECT Release_Version FROM T_VERSION")).toInt(), 21);
}

TEST(CsvTest, FieldsQuotesLineBreaksAndLineNumbers) {
    const mkdb::CsvFile f = mkdb::parseCsv(QStringLiteral("t.csv"),
                                           QStringLiteral("A,B\r\n1,\"x, \"\"y\"\"\"\r\n\"two\nlines\",\n\n3,  spaced \n"));
    EXPECT_EQ(f.header, (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    ASSERT_EQ(f.rows.size(), 3u);
    EXPECT_EQ(f.rows[0].fields, (QStringList{QStringLiteral("1"), QStringLiteral("x, \"y\"")}));
    // The comma at the end of the line opens a second field, which is empty; the row does not
    // shrink to one field.
    EXPECT_EQ(f.rows[1].fields, (QStringList{QStringLiteral("two\nlines"), QString()}));
    // Blanks around an unquoted value belong to it. Row captions in the sources depend on this, as
    // they are indented with leading blanks.
    EXPECT_EQ(f.rows[2].fields, (QStringList{QStringLiteral("3"), QStringLiteral("  spaced ")}));
    EXPECT_EQ(f.rows[0].line, 2);
    // A row that runs over several lines is reported by the line it starts on.
    EXPECT_EQ(f.rows[1].line, 3);
    EXPECT_EQ(f.rows[2].line, 6);  // after the two-line field and a blank line
    // Written fields read back the same.
    for (const QString& v : {QStringLiteral("plain"), QStringLiteral("a,b"), QStringLiteral("say \"hi\""),
                             QStringLiteral("   в т.ч."), QStringLiteral("x\ny")}) {
        // Writes the value as the single field of a one-column file and parses it again. Commas,
        // quotes, line breaks and leading blanks must come through unchanged, or a dump could not
        // be used as a source.
        const mkdb::CsvFile back = mkdb::parseCsv(QStringLiteral("t.csv"), QStringLiteral("V\n") + mkdb::csvField(v) + QLatin1Char('\n'));
        ASSERT_EQ(back.rows.size(), 1u);
        // value(0) gives an empty string for a row without fields, so such a row fails the
        // comparison instead of ending the program.
        EXPECT_EQ(back.rows[0].fields.value(0), v);
    }
    struct Bad {
        QString text, message;
    };
    for (const Bad& b : {Bad{QStringLiteral("A,A\n"), QStringLiteral("t.csv:1: столбец A повторяется")},
                         Bad{QStringLiteral("A,\n"), QStringLiteral("t.csv:1: пустое имя")},
                         Bad{QStringLiteral("A\n\"x\"y\n"), QStringLiteral("t.csv:2: текст после закрывающей кавычки")},
                         Bad{QStringLiteral("A\nx\"y\n"), QStringLiteral("t.csv:2: кавычка внутри поля")},
                         Bad{QString(), QStringLiteral("t.csv:1: нет строки заголовка")}}) {
        try {
            mkdb::parseCsv(QStringLiteral("t.csv"), b.text);
            // Reached when the parser takes the text without throwing.
            ADD_FAILURE() << "accepted: " << b.text.toStdString();
        } catch (const mkdb::CsvError& e) {
            // Compares the beginning alone, so further details may follow in the message.
            EXPECT_TRUE(e.text().startsWith(b.message)) << e.text().toStdString();
        }
    }
}

// A source that cannot be read or is no CSV is told apart from a database failure.
TEST_F(BrokenSourcesTest, UnreadableAndMisencodedSourcesAreNoDatabaseErrors) {
    // The byte E9 opens a sequence of three bytes in UTF-8; followed by a line feed it is invalid,
    // so the file cannot be decoded.
    writeFile(QStringLiteral("latin1.csv"), QByteArray("A\n\xE9\n"));
    // A file that is not there and a file with unusable content are told apart by the exception's
    // type.
    EXPECT_THROW(mkdb::readCsv(path(QStringLiteral("none.csv"))), FileError);
    EXPECT_THROW(mkdb::readCsv(path(QStringLiteral("latin1.csv"))), mkdb::CsvError);
    // The schema is required: loading fails on its absence before any database is made.
    QFile::remove(src() + QStringLiteral("/schema.sql"));
    EXPECT_THROW(mkdb::loadSources(src()), FileError);
    // The same read once more, now for the kind and text of the error. The handler for db::Error
    // stands first, so that a database error would be noticed and not pass as some other
    // TextError.
    try {
        mkdb::readCsv(path(QStringLiteral("latin1.csv")));
    } catch (const db::Error&) {
        ADD_FAILURE() << "a database error";
    } catch (const TextError& e) {
        EXPECT_TRUE(e.text().endsWith(QStringLiteral(":0: файл не в кодировке UTF-8"))) << e.text().toStdString();
    }
}

// Each named section is the one whose printed code its name spells.
TEST_F(GeneratorTest, SectionConstantsNameThePrintedCodes) {
// Takes the constant's value and its spelling from the same token, so the number and the name in
// the table cannot drift apart.
#define SECTION(name) std::pair<int, QString>{section::name, QStringLiteral(#name)}
    const std::pair<int, QString> named[] = {
        SECTION(S1_1),   SECTION(S1_2),     SECTION(S1_3),     SECTION(S1_4),     SECTION(S2_1),   SECTION(S2_2),
        SECTION(S2_3),   SECTION(S2_4_1),   SECTION(S2_4_2),   SECTION(S2_4_3),   SECTION(S2_4_4), SECTION(S2_4_5),
        SECTION(S2_4_6), SECTION(S2_4_7),   SECTION(S2_5_1),   SECTION(S2_5_2),   SECTION(S2_5_3), SECTION(S2_6),
        SECTION(S3_1),   SECTION(S3_2_1),   SECTION(S3_2_2),   SECTION(S3_2_3),   SECTION(S3_2_4), SECTION(S3_2_5),
        SECTION(S3_2_6), SECTION(S4_1),     SECTION(S4_2),     SECTION(S4_3),     SECTION(S4_4),   SECTION(S4_5),
        SECTION(S4_6),   SECTION(S4_7),     SECTION(S5_1),     SECTION(S5_2),     SECTION(S5_3),   SECTION(S5_4),
        SECTION(S5_5),   SECTION(S5_6),     SECTION(S6_1),     SECTION(S6_2),     SECTION(S7_1_DOP), SECTION(S7_2_DOP),
        SECTION(S7_3_DOP), SECTION(S7_4_DOP),
    };
#undef SECTION
    auto c = makeAndOpen();
    // A constant added to the section list without an entry here makes the sizes differ and stops
    // the test before the loop.
    ASSERT_EQ(std::size(named), std::size_t(section::Count));
    for (const auto& [id, name] : named) {
        // Turns the name into the printed code: S2_4_1 loses its first letter and becomes 2.4.1,
        // S7_1_DOP becomes "7.1 доп.". The ending has to be replaced before the underscores, since
        // afterwards "_DOP" would read ".DOP" and no longer be found.
        QString code = name.mid(1);
        code.replace(QStringLiteral("_DOP"), QStringLiteral(" доп."));
        code.replace(QLatin1Char('_'), QLatin1Char('.'));
        EXPECT_EQ(c->scalar(QStringLiteral("SELECT NAME_SHORT FROM T_SECTION WHERE ID_FORM = 18 AND ID_SECTION = ?1"), {id})
                      .toString(),
                  code)
            << name.toStdString();
        // isBuilt() answers from the code and ID_TYPE from the database; this keeps the two in
        // step, with type 2 as the built sections.
        EXPECT_EQ(section::isBuilt(id),
                  c->scalar(QStringLiteral("SELECT ID_TYPE FROM T_SECTION WHERE ID_FORM = 18 AND ID_SECTION = ?1"), {id}).toInt() == 2)
            << name.toStdString();
    }
}

// Applies the repairs and the layout change of level 22 to a fresh database and expects the same
// content afterwards, so a new file has no need of them.
TEST_F(GeneratorTest, TheShippedLayoutAlreadyHoldsTheRepairsAndTheLevel22Migration) {
    auto c = makeAndOpen();
    auto dumpOf = [&] {
        QString text;
        QTextStream ts(&text);
        mkdb::dump(*c, ts);
        ts.flush();
        return text;
    };
    // Taken before the first statement runs; both dumps are read through the same connection.
    const QString before = dumpOf();
    const QString edit = QStringLiteral("0.#");
    struct Step {
        QString sql;
        QVariantList values;
    };
    // The first delete removes the later of two equal entries and acts only when there are exactly
    // two, so one entry is left alone. The second looks for a lock that the shipped list does not
    // have.
    const Step repairs[] = {
        {QStringLiteral("DELETE FROM T_DIC_NAUKA WHERE rowid = (SELECT max(rowid) FROM T_DIC_NAUKA WHERE ID_DIC = 9440701) "
                        "AND (SELECT count(*) FROM T_DIC_NAUKA WHERE ID_DIC = 9440701) = 2"), {}},
        {QStringLiteral("DELETE FROM T_Cell_ReadOnly_ORD WHERE ID_Form = 18 AND ID_Section = 26 AND ID_Row = 17 AND ID_Col = 3"), {}},
        {QStringLiteral("UPDATE T_FORM_COL SET NAME = ?1 WHERE ID_FORM = 18 AND ID_SECTION = 7 AND ID_COLUMN_NUM = 3"),
         {QStringLiteral("Число программ, реализуемых организацией*|4")}},
        {QStringLiteral("UPDATE T_FORM_COL SET NAME = ?1 WHERE ID_FORM = 18 AND ID_SECTION = 7 AND ID_COLUMN_NUM = 4"),
         {QStringLiteral("Численность обученных по программам за отчетный год|5")}},
        {QStringLiteral("UPDATE T_FORM_COL SET FieldEditFormat = '0.0', FieldDisplayFormat = '0.0' "
                        "WHERE ID_FORM = 18 AND ID_SECTION = 40 AND ID_COLUMN_NUM IN (5, 6)"), {}},
        {QStringLiteral("UPDATE T_FORM_COL SET FieldEditFormat = ?1, FieldDisplayFormat = ?1 "
                        "WHERE ID_FORM = 18 AND ID_SECTION = 23 AND ID_COLUMN_NUM = 3"), {edit}},
        {QStringLiteral("UPDATE T_Form_Col_Appendix SET FieldEditFormat = ?1, FieldDisplayFormat = ?1 "
                        "WHERE ID_FORM = 18 AND ID_SECTION = 19 AND ID_COLUMN_NUM = 3"), {edit}},
        {QStringLiteral("UPDATE T_FORM_ROW SET NAME_TAB_ROW = ?1 WHERE ID_FORM = 18 AND ID_SECTION = 9 AND ID_ROW_NUM = 6"),
         {QStringLiteral("Обучаются второй год на данном курсе, включая находящихся в академическом отпуске по программам: "
                         "специалитета (из строки 02)")}},
        {QStringLiteral("UPDATE T_FORM_ROW SET NAME_TAB_ROW = ?1 WHERE ID_FORM = 18 AND ID_SECTION = 39 AND ID_ROW_NUM = 2"),
         {QStringLiteral("   в т.ч. (стр.01): бюджетные средства - всего (сумма строк 03-05)")}},
        // The layout part of the migration to level 22.
        {QStringLiteral("UPDATE T_Form_Col_Appendix SET Field = 'GR5' WHERE ID_SECTION = 15 AND ID_COLUMN_NUM = 3"), {}},
    };
    int matched = 0;
    for (const Step& s : repairs) {
        SCOPED_TRACE(s.sql.toStdString());
        // exec gives the number of rows the statement matched. SQLite counts an updated row even
        // when the new value equals the old one, which is what makes the sum below possible.
        const int changed = c->exec(s.sql, s.values);
        matched += changed;
        EXPECT_LE(changed, 2);
    }
    // Eight updates: seven hit one row each and the one for columns 5 and 6 of section 40 hits
    // two, which gives 9.
    EXPECT_EQ(matched, 9) << "every update names existing rows; the two deletes find nothing";
    // This and the count need each other. The same dump alone would also result from updates that
    // match no row, and the count alone would not show whether a value had changed.
    EXPECT_EQ(dumpOf(), before);
}
