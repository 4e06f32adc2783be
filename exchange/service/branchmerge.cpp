/*
 * Reads a branch's XML document from a password-protected zip and writes it over that branch in
 * the program's database. The parsing functions turn the document into organisations, figure rows
 * and programme rows, and throw at the first item they cannot accept. LoadData drives the work:
 * FormShow loads the known branches, chooseFile reads a file, FindListFil pairs the two by ID, and
 * the reload command asks and then calls replaceBranch. The shared state is a pair of indexes,
 * current_ into the file's organisations and matched_ into branches_, with -1 for none.
 */
#include "branchmerge.h"

#include "dm.h"
#include "error.h"
#include "figures.h"
#include "messages.h"
#include "numbers.h"
#include "paths.h"
#include "settings.h"
#include "xml.h"
#include "zip.h"

#include <QDateTime>
#include <QFileInfo>

namespace trelon::service {
namespace {

using exchange::CurFormID;
using exchange::ProgrammeSection;

class Error : public TextError {
public:
    using TextError::TextError;
};

// The file may be large, but never larger than this once unpacked.
constexpr qint64 DocumentCap = 512ll * 1024 * 1024;
const QString DocumentLabel = QStringLiteral("db1trlf.xml");

// Decides how fieldValue converts an element's text; Text is stored as it stands.
enum class Kind { Integer, Text, Date, Boolean };
// The position in the table below is also the index into FileOrganisation::values. ID and
// PARENT_ID must stay first and second, because replaceBranch recognises them by position.
struct OrgField {
    const char* name;
    Kind kind;
};
// Each field has a column of the same name in T_INSTITUTION.
constexpr OrgField orgFields[] = {
    {"ID", Kind::Integer},
    {"PARENT_ID", Kind::Integer},
    {"NAME", Kind::Text},
    {"NAME_FULL", Kind::Text},
    {"OKPO", Kind::Text},
    {"OKATO", Kind::Text},
    {"OKFS", Kind::Text},
    {"OKOPF", Kind::Text},
    {"OKOGU", Kind::Text},
    {"VID_OU", Kind::Integer},
    {"KAT_OU", Kind::Integer},
    {"STATUS_OU", Kind::Integer},
    {"TYPE_OU", Kind::Integer},
    {"Vedomst", Kind::Text},
    {"TER", Kind::Text},
    {"OKIN", Kind::Text},
    {"POST", Kind::Text},
    {"Leader_Fio", Kind::Text},
    {"Leader_Position", Kind::Text},
    {"Leader_Tel", Kind::Text},
    {"Data", Kind::Date},
    {"Website", Kind::Text},
    {"Email", Kind::Text},
    {"INN", Kind::Text},
    {"ORG_TYPE", Kind::Text},
    {"Responsible_Position", Kind::Text},
    {"Responsible_Fio", Kind::Text},
    {"Responsible_Tel", Kind::Text},
    {"P1", Kind::Integer},
    {"Year_Reorg", Kind::Text},
    {"Doc_Reorg", Kind::Text},
    {"Reorg", Kind::Boolean},
};
constexpr int OrgFieldCount = int(std::size(orgFields));

// Case does not matter, so VEDOMST finds Vedomst; an unknown name gives -1.
int orgFieldIndex(const QString& name) {
    for (int i = 0; i < OrgFieldCount; ++i)
        if (name.compare(QLatin1String(orgFields[i].name), Qt::CaseInsensitive) == 0) return i;
    return -1;
}

// Reports the line of the element at fault. Being noreturn, it lets functions that return a value
// end with this call.
[[noreturn]] void bad(const xml::Element& at, const QString& what) {
    throw Error(QStringLiteral("Файл %1, строка %2: %3").arg(DocumentLabel).arg(at.line).arg(what));
}

// Serves elements and attributes alike; `what` is the wording that names the item in the error
// message.
qint64 integerOf(const xml::Element& at, const QString& text, const QString& what) {
    const auto v = num::parseInteger(text);
    if (!v) bad(at, QStringLiteral("%1 \"%2\" не является целым числом").arg(what, text));
    return *v;
}

qint64 integerAttribute(const xml::Element& e, const char* name) {
    const QString attr = QLatin1String(name);
    // Presence is checked separately, so a missing attribute gets its own message instead of one
    // about a bad integer.
    bool present = false;
    for (const auto& [n, v] : e.attributes) present = present || n.compare(attr, Qt::CaseInsensitive) == 0;
    if (!present) bad(e, QStringLiteral("у элемента %1 нет атрибута %2").arg(e.name, attr));
    return integerOf(e, e.attribute(attr), QStringLiteral("атрибут %1").arg(attr));
}

// Dates travel as "dd.MM.yyyy" with " H:mm:ss" unless midnight; stored as "yyyy-MM-dd[ HH:mm:ss]".
QVariant storedDate(const xml::Element& at, const QString& text) {
    // A format has to fit the whole text: "05.03.2024 9:15:00" becomes "2024-03-05 09:15:00",
    // while "05.03.2024" fails here and becomes "2024-03-05" below.
    const QDateTime t = QDateTime::fromString(text, QStringLiteral("dd.MM.yyyy H:mm:ss"));
    if (t.isValid()) return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const QDate d = QDate::fromString(text, QStringLiteral("dd.MM.yyyy"));
    if (d.isValid()) return d.toString(QStringLiteral("yyyy-MM-dd"));
    bad(at, QStringLiteral("значение \"%1\" элемента %2 не является датой").arg(text, at.name));
}

// Gets non-empty text only, since readOrganisations leaves the value of an empty element null.
QVariant fieldValue(const xml::Element& e, Kind kind) {
    const QString& text = e.text;
    switch (kind) {
    case Kind::Integer: return integerOf(e, text, QStringLiteral("значение элемента %1").arg(e.name));
    case Kind::Date: return storedDate(e, text);
    case Kind::Boolean:
        // Only the two words are accepted, in any case: "TRUE" gives 1, but "1" or "yes" is
        // refused.
        if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return 1;
        if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return 0;
        bad(e, QStringLiteral("значение \"%1\" элемента %2 не является логическим").arg(text, e.name));
    case Kind::Text: break;
    }
    return text;
}

const xml::Element& needChild(const xml::Element& parent, const char* name) {
    const xml::Element* c = parent.child(QLatin1String(name));
    if (!c) bad(parent, QStringLiteral("нет элемента %1").arg(QLatin1String(name)));
    return *c;
}

void readOrganisations(const xml::Element& institutions, BranchFile& out) {
    // A file without organisations is not an error here; chooseFile then ends with current_ at -1.
    if (institutions.children.empty()) return;
    // Every organisation is read by the elements of the first.
    const size_t n = institutions.children.front().children.size();
    // With 30 elements in the first organisation, a later one with 29 is refused and the 31st
    // element of a longer one is ignored. Fields are still found by each element's own name, so
    // their order may differ.
    for (const xml::Element& inst : institutions.children) {
        if (inst.children.size() < n) bad(inst, QStringLiteral("у организации не хватает элементов"));
        FileOrganisation org;
        // Gives every known field a slot, so one the file does not carry stays null and
        // replaceBranch can index without checking.
        org.values.resize(OrgFieldCount);
        for (size_t j = 0; j < n; ++j) {
            const xml::Element& e = inst.children[j];
            const int f = orgFieldIndex(e.name);
            if (f < 0) bad(e, QStringLiteral("элемент %1 не соответствует ни одному полю организации").arg(e.name));
            if (!e.text.isEmpty()) org.values[size_t(f)] = fieldValue(e, orgFields[f].kind);
        }
        out.organisations.push_back(std::move(org));
    }
}

// Walks four levels: Sections of an organisation, section, row, column. The first three supply the
// key of the row through integer attributes, and each of these must be present.
void readFigures(const xml::Element& data, BranchFile& out) {
    for (const xml::Element& sections : data.children) {
        const qint64 id = integerAttribute(sections, "INSTITUTION_ID");
        for (const xml::Element& section : sections.children) {
            const qint64 sectionId = integerAttribute(section, "ID");
            for (const xml::Element& row : section.children) {
                FileRowKey key{id, integerAttribute(row, "VO"), sectionId, integerAttribute(row, "ID"),
                               integerAttribute(row, "DIC_VAL")};
                // The section decides the whole treatment of a row: which list it joins, which
                // field names are valid, and whether its values are integers or decimals.
                const bool programme = sectionId == ProgrammeSection;
                FileFigureRow figure{key, {}};
                FileProgrammeRow prog{key, row.attribute(QStringLiteral("KOD")), row.attribute(QStringLiteral("NAME")), {}};
                for (const xml::Element& column : row.children) {
                    const QString field = column.attribute(QStringLiteral("Field"));
                    const int i = programme ? exchange::programmeValueIndex(field) : exchange::figureValueIndex(field);
                    if (i < 0) bad(column, QStringLiteral("поле \"%1\" не существует").arg(field));
                    // An empty column leaves its value unset, which replaceBranch stores as 0. A
                    // row with nothing but empty columns is kept too.
                    if (column.text.isEmpty()) continue;
                    if (programme) {
                        prog.gr[size_t(i)] = integerOf(column, column.text, QStringLiteral("значение поля %1").arg(field));
                    } else {
                        const auto v = num::parseDecimal(column.text);
                        if (!v) bad(column, QStringLiteral("значение \"%1\" поля %2 не является числом").arg(column.text, field));
                        figure.gr[size_t(i)] = *v;
                    }
                }
                if (programme) {
                    out.programmes.push_back(std::move(prog));
                } else {
                    out.figures.push_back(std::move(figure));
                }
            }
        }
    }
}

QString joined(const QStringList& names, const QString& prefix = {}) {
    QStringList out;
    for (const QString& n : names) out << prefix + n;
    return out.join(QStringLiteral(", "));
}

// "INSERT INTO t (a, b, ...) VALUES (?1, ?2, ...)" for fixed column names.
db::Query insertInto(db::Connection& c, const char* table, const QStringList& columns) {
    // Parameters are numbered in the order of `columns`, so the values must be bound in exactly
    // that order.
    QStringList marks;
    for (int i = 1; i <= columns.size(); ++i) marks << QStringLiteral("?%1").arg(i);
    return c.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                         .arg(QLatin1String(table), joined(columns), marks.join(QStringLiteral(", "))));
}

// valueColumns(3, 32) gives GR3 to GR34, and valueColumns(4, 6) gives GR4 to GR9.
QStringList valueColumns(int first, int count) {
    QStringList out;
    for (int i = 0; i < count; ++i) out << QStringLiteral("GR%1").arg(first + i);
    return out;
}

// The order here must match keyValues below.
const QStringList KeyColumns{QStringLiteral("ID"),         QStringLiteral("ID_FORM"), QStringLiteral("ID_VO"),
                             QStringLiteral("ID_SECTION"), QStringLiteral("ID_ROW"),  QStringLiteral("DIC_VAL")};

// The organisation comes from `id`, not from the key read out of the file, and the form is fixed
// as CurFormID.
QVariantList keyValues(qint64 id, const FileRowKey& k) { return {id, CurFormID, k.vo, k.section, k.row, k.dic}; }

}  // namespace

const std::vector<QString>& organisationFields() {
    static const std::vector<QString> names = [] {
        std::vector<QString> v;
        for (const OrgField& f : orgFields) v.push_back(QLatin1String(f.name));
        return v;
    }();
    return names;
}

// Null stands for an empty value, for an unknown field name and for an organisation whose values
// were never filled.
QVariant FileOrganisation::value(const QString& field) const {
    const int i = orgFieldIndex(field);
    return i >= 0 && size_t(i) < values.size() ? values[size_t(i)] : QVariant();
}

// Both Institutions and Data must be present, though either may be empty.
BranchFile parseBranchDocument(const QByteArray& document) {
    const xml::Element root = xml::parse(document, DocumentLabel);
    if (root.name.compare(QLatin1String("Report"), Qt::CaseInsensitive) != 0)
        bad(root, QStringLiteral("корневой элемент %1 вместо Report").arg(root.name));
    BranchFile out;
    readOrganisations(needChild(root, "Institutions"), out);
    readFigures(needChild(root, "Data"), out);
    return out;
}

// Takes the first entry whatever its name; further entries are not looked at.
BranchFile readBranchFile(const QString& zipPath) {
    const zip::Reader archive(zipPath);
    if (archive.count() == 0) throw Error(QStringLiteral("Архив %1 не содержит файлов").arg(paths::names::BranchZip));
    zip::ReadOptions o;
    o.password = settings::archivePassword();
    o.maxSize = DocumentCap;
    return parseBranchDocument(archive.read(0, o));
}

// A head organisation, being its own parent, is left out. So is a row whose PARENT_ID is NULL,
// because comparing with NULL is never true in SQL.
std::vector<Branch> branchesOf(db::Connection& c) {
    std::vector<Branch> out;
    db::Query q = c.prepare(QStringLiteral("SELECT ID, PARENT_ID, NAME FROM T_INSTITUTION WHERE PARENT_ID <> ID ORDER BY ID"));
    while (q.next()) out.push_back({q.integerValue(0), q.value(1), q.value(2).toString()});
    return out;
}

// A row counts when GR3 + GR4 + ... + GR34 is above zero; one NULL makes the sum NULL and the row
// does not count. The result only picks the wording of the question before a merge.
bool hasFigures(db::Connection& c, qint64 id) {
    QString sum;
    for (int i = 3; i <= 34; ++i) sum += (i > 3 ? QStringLiteral(" + GR%1") : QStringLiteral("GR%1")).arg(i);
    return c.scalar(QStringLiteral("SELECT count(*) FROM T_DATA WHERE ID = ?1 AND (%1) > 0").arg(sum), {id}).toLongLong() > 0;
}

// Writes the organisation, its figures and the programme rows in one transaction, whose commit is
// reached only when every insert has succeeded. `org` is expected to be one of the organisations
// of `file`, since its ID selects the figures.
void replaceBranch(db::Connection& c, const BranchFile& file, const FileOrganisation& org, qint64 id, qint64 headId) {
    db::Transaction tx(c);
    c.exec(QStringLiteral("DELETE FROM T_INSTITUTION WHERE ID = ?1"), {id});

    QStringList columns;
    QVariantList values;
    for (int f = 0; f < OrgFieldCount; ++f) {
        const QString name = QLatin1String(orgFields[f].name);
        columns << name;
        // The first two columns come from the arguments, not from the file: the branch keeps its
        // ID in the database and is placed under the given head organisation.
        if (f == 0) {
            values << id;
        } else if (f == 1) {
            values << headId;
        } else if (orgFields[f].kind == Kind::Boolean && org.values[size_t(f)].isNull()) {
            values << 0;  // a Boolean has no empty state
        } else {
            values << org.values[size_t(f)];
        }
    }
    db::Query inst = insertInto(c, "T_INSTITUTION", columns);
    inst.bindAll(values);
    inst.exec();

    // Prepared once and reused for each row, hence the reset before binding. Each row binds 6 key
    // values and 32 figures, 38 in all.
    db::Query fig = insertInto(c, "T_DATA", KeyColumns + valueColumns(3, 32));
    for (const FileFigureRow& r : file.figures) {
        // A file may carry several organisations; only the figures of the chosen one are written.
        if (r.key.id != org.id()) continue;
        QVariantList v = keyValues(id, r.key);
        // Unset values become 0, not NULL, because a single NULL would make the sum over GR3 to
        // GR34 NULL and hide the row from hasFigures and organisationsWithData.
        for (const auto& g : r.gr) v << g.value_or(0.0);
        fig.reset();
        fig.bindAll(v);
        fig.exec();
    }
    // Programme rows go with the branch whatever organisation their Sections names.
    db::Query prog = insertInto(c, "T_POV_KVAL",
                                KeyColumns + QStringList{QStringLiteral("KOD"), QStringLiteral("NAME")} + valueColumns(4, 6));
    for (const FileProgrammeRow& r : file.programmes) {
        QVariantList v = keyValues(id, r.key);
        // Follows the column list above: keys, then KOD and NAME, then the values.
        v << r.kod << r.name;
        for (const auto& g : r.gr) v << g.value_or(0);
        prog.reset();
        prog.bindAll(v);
        prog.exec();
    }
    tx.commit();
}

// ---------------------------------------------------------------------------

LoadData::LoadData(qint64 headId) : headId_(headId) {}

LoadData::~LoadData() = default;

void LoadData::notify() const {
    if (changed) changed();
}

// Runs on opening and again after each merge, to reconnect and read the branches afresh. matched_
// is cleared because it points into the old list. When the database cannot be opened the error is
// shown and branches_ stays empty, so FindListFil will report that there are no branches.
void LoadData::FormShow() {
    conn_.reset();
    branches_.clear();
    matched_ = -1;
    try {
        conn_ = db::Connection::openProgramDatabase();
    } catch (const std::exception& e) {
        const auto* t = dynamic_cast<const TextError*>(&e);
        msg::errorWarning(ConnectErrorPrefix + (t ? t->text() : QString::fromUtf8(e.what())));
    }
    if (conn_) branches_ = branchesOf(*conn_);
    notify();
}

void LoadData::chooseFile(const QString& path) {
    // An empty path, like a missing file below, leaves the file loaded earlier as it is.
    if (path.isEmpty()) return;
    if (!QFileInfo::exists(path)) {
        msg::notice(QStringLiteral("Файл db1trlf.zip для объединения не выбран."));
        return;
    }
    // Nothing of an earlier file stays loaded, nor half of this one.
    file_ = {};
    current_ = -1;
    replaceEnabled_ = false;
    panelVisible_ = false;
    // Shows the cleared state before reading, because readBranchFile may throw and no later notify
    // would then be reached.
    notify();
    // Read into a local first: if this throws, file_ stays empty.
    BranchFile read = readBranchFile(path);
    const int count = int(read.organisations.size());
    file_ = std::move(read);
    // Each organisation read is matched as its row is posted; the last one stays current.
    for (current_ = 0; current_ < count; ++current_) FindListFil();
    // The loop leaves current_ one past the end: with 3 organisations it stops at 3 and is set
    // back to 2, and with none it becomes -1. matched_ already belongs to that last organisation.
    current_ = count - 1;
    notify();
}

// Looks up the current organisation of the file among the known branches and sets matched_ and the
// state of the command to suit. Each refusal shows its own message. Without any branches the panel
// is hidden too, whereas an unknown branch only disables the command.
bool LoadData::FindListFil() {
    const QString cannot = QStringLiteral("Невозможно загрузить информацию филиала.\n\r");
    matched_ = -1;
    if (branches_.empty()) {
        replaceEnabled_ = false;
        panelVisible_ = false;
        notify();
        msg::notice(cannot + QStringLiteral("В программе для головной образовательной организации филиалы отсутствуют."),
                    msg::Icon::Warning);
        return false;
    }
    // With no current organisation the search is skipped and the branch counts as unknown.
    if (current_ >= 0) {
        const qint64 id = file_.organisations[size_t(current_)].id();
        for (size_t i = 0; i < branches_.size(); ++i)
            if (branches_[i].id == id) matched_ = int(i);
    }
    if (matched_ < 0) {
        replaceEnabled_ = false;
        notify();
        msg::notice(cannot + QStringLiteral("В программе для головной образовательной организации данный филиал отсутствует."),
                    msg::Icon::Error);
        return false;
    }
    replaceEnabled_ = true;
    panelVisible_ = true;
    notify();
    return true;
}

bool LoadData::dxBarButtonReloadDataOUClick() {
    // Matches again, as FormShow clears matched_ after each merge. Success also guarantees that
    // both indexes used below are valid.
    if (!FindListFil()) return false;
    const Branch branch = branches_[size_t(matched_)];
    const FileOrganisation& org = file_.organisations[size_t(current_)];
    // A match does not prove there is a connection: FormClose drops it but keeps the branches and
    // the file.
    if (!conn_) throw db::Error(QStringLiteral("Нет подключения к базе данных"));
    const QString question =
        hasFigures(*conn_, branch.id)
            ? QStringLiteral("В БД уже есть данные по: ") + branch.name + QStringLiteral("\r\nЗаменить его данными: ")
            : QStringLiteral("Заменить в БД данные: ") + branch.name + QStringLiteral("\r\nна данные: ");
    // Nothing has been written up to here, so answering no leaves the database as it was.
    if (!msg::askYesNo(question + org.name() + QLatin1Char('?'), msg::Icon::Warning)) return false;
    replaceBranch(*conn_, file_, org, branch.id, headId_);
    msg::notice(org.name() + QStringLiteral(" заменен в БД"));
    // The file stays loaded and the command enabled: it can be merged again.
    FormShow();
    return true;
}

void LoadData::FormClose() {
    // Lets a repeated close pass without a second afterClose.
    if (closed_) return;
    closed_ = true;
    // The connection is released before the callback, so whatever runs there no longer finds the
    // database held by this object.
    conn_.reset();
    if (afterClose) afterClose();
}

}  // namespace trelon::service
