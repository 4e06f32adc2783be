#include "exchange/service/branchmerge.h"

#include "app/dm.h"
#include "platform/error.h"
#include "exchange/figures.h"
#include "platform/messages.h"
#include "platform/numbers.h"
#include "platform/paths.h"
#include "platform/settings.h"
#include "platform/xml.h"
#include "platform/zip.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <bit>
#include <cmath>
#include <tuple>

namespace trelon::service {
namespace {

using exchange::CurFormID;
using exchange::ProgrammeSection;

class Error : public TextError {
public:
    using TextError::TextError;
};

// A document held in memory while it is read into rows: with the rows it
// stays within four times its size (about 2 GiB at this cap).
constexpr qint64 DocumentCap = 512ll * 1024 * 1024;

enum class Kind { Integer, Text, Date, Boolean };
struct OrgField {
    const char* name;
    Kind kind;
    int maxLength;  // Text: characters the table holds, 0 for any
    bool stored;    // ID and PARENT_ID are replaced by the database's
};
// Each field has a column of the same name in T_INSTITUTION.
constexpr OrgField orgFields[] = {
    {"ID", Kind::Integer, 0, false},
    {"PARENT_ID", Kind::Integer, 0, false},
    {"NAME", Kind::Text, 255, true},
    {"NAME_FULL", Kind::Text, 0, true},
    {"OKPO", Kind::Text, 8, true},
    {"OKATO", Kind::Text, 50, true},
    {"OKFS", Kind::Text, 50, true},
    {"OKOPF", Kind::Text, 50, true},
    {"OKOGU", Kind::Text, 50, true},
    {"VID_OU", Kind::Integer, 0, true},
    {"KAT_OU", Kind::Integer, 0, true},
    {"STATUS_OU", Kind::Integer, 0, true},
    {"TYPE_OU", Kind::Integer, 0, true},
    {"Vedomst", Kind::Text, 255, true},
    {"TER", Kind::Text, 5, true},
    {"OKIN", Kind::Text, 2, true},
    {"POST", Kind::Text, 255, true},
    {"Leader_Fio", Kind::Text, 100, true},
    {"Leader_Position", Kind::Text, 100, true},
    {"Leader_Tel", Kind::Text, 100, true},
    {"Data", Kind::Date, 0, true},
    {"Website", Kind::Text, 50, true},
    {"Email", Kind::Text, 50, true},
    {"INN", Kind::Text, 50, true},
    {"ORG_TYPE", Kind::Text, 50, true},
    {"Responsible_Position", Kind::Text, 100, true},
    {"Responsible_Fio", Kind::Text, 100, true},
    {"Responsible_Tel", Kind::Text, 100, true},
    {"P1", Kind::Integer, 0, true},
    {"Year_Reorg", Kind::Text, 255, true},
    {"Doc_Reorg", Kind::Text, 255, true},
    {"Reorg", Kind::Boolean, 0, true},
};
constexpr int OrgFieldCount = int(std::size(orgFields));

// What the tables' integer columns hold.
constexpr qint64 IntMin = -2147483648ll, IntMax = 2147483647ll;
constexpr qint64 NumberMax = 65535;  // ID_SECTION, ID_ROW
constexpr double ValueMax = 1e308;   // a figure's magnitude
constexpr int KodMax = 50, NameMax = 255;

// Case does not matter, so VEDOMST finds Vedomst; an unknown name gives -1.
int orgFieldIndex(const QString& name) {
    for (int i = 0; i < OrgFieldCount; ++i)
        if (name.compare(QLatin1String(orgFields[i].name), Qt::CaseInsensitive) == 0) return i;
    return -1;
}

// Characters as the database counts them: a surrogate pair is one.
qsizetype characters(const QString& s) {
    qsizetype n = s.size();
    for (qsizetype i = 0; i + 1 < s.size(); ++i)
        if (s[i].isHighSurrogate() && s[i + 1].isLowSurrogate()) --n, ++i;
    return n;
}

[[noreturn]] void bad(const QString& label, qint64 line, const QString& what) {
    throw Error(QStringLiteral("Файл %1, строка %2: %3").arg(label).arg(line).arg(what));
}

QString range(qint64 low, qint64 high) {
    return QStringLiteral("вне допустимого диапазона от %1 до %2").arg(low).arg(high);
}

// Reads the document element by element into rows.
class DocumentReader {
public:
    DocumentReader(const QByteArray& document, const QString& label) : r_(document, label), label_(label) {}

    BranchFile read() {
        if (!r_.next()) throw Error(QStringLiteral("Документ %1 не содержит корневого элемента").arg(label_));
        const int rootLine = r_.line();
        if (!r_.nameIs("Report")) fail(QStringLiteral("корневой элемент %1 вместо Report").arg(name()));
        bool institutions = false, data = false;
        while (r_.next()) {
            if (!r_.isStart() || r_.depth() != 1) continue;
            if (!institutions && r_.nameIs("Institutions")) {
                readInstitutions();
                institutions = true;
            } else if (!data && r_.nameIs("Data")) {
                readData();
                data = true;
            } else {
                r_.skip();
            }
        }
        if (!institutions) bad(label_, rootLine, QStringLiteral("нет элемента Institutions"));
        if (!data) bad(label_, rootLine, QStringLiteral("нет элемента Data"));
        return std::move(out_);
    }

private:
    QString name() const { return QString::fromUtf8(r_.name().data(), qsizetype(r_.name().size())); }
    [[noreturn]] void fail(const QString& what) const { bad(label_, r_.line(), what); }

    qint64 integerOf(const std::string& text, const QString& what, int line) const {
        const auto v = num::parseInteger(std::string_view(text));
        if (!v) bad(label_, line, QStringLiteral("%1 \"%2\" не является целым числом").arg(what, QString::fromStdString(text)));
        return *v;
    }

    qint64 integerAttribute(const char* attr) const {
        const std::optional<std::string> v = r_.attribute(attr);
        const QString a = QLatin1String(attr);
        if (!v) fail(QStringLiteral("у элемента %1 нет атрибута %2").arg(name(), a));
        return integerOf(*v, QStringLiteral("атрибут %1").arg(a), r_.line());
    }

    // Dates travel as "dd.MM.yyyy" with " H:mm:ss" unless midnight; stored as "yyyy-MM-dd[ HH:mm:ss]".
    QVariant storedDate(const QString& element, const QString& text, int line) const {
        const QDateTime t = QDateTime::fromString(text, QStringLiteral("dd.MM.yyyy H:mm:ss"));
        if (t.isValid()) return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        const QDate d = QDate::fromString(text, QStringLiteral("dd.MM.yyyy"));
        if (d.isValid()) return d.toString(QStringLiteral("yyyy-MM-dd"));
        bad(label_, line, QStringLiteral("значение \"%1\" элемента %2 не является датой").arg(text, element));
    }

    QVariant fieldValue(const QString& element, const std::string& utf8, Kind kind, int line) const {
        const QString text = QString::fromStdString(utf8);
        switch (kind) {
        case Kind::Integer: return integerOf(utf8, QStringLiteral("значение элемента %1").arg(element), line);
        case Kind::Date: return storedDate(element, text, line);
        case Kind::Boolean:
            if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return 1;
            if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return 0;
            bad(label_, line, QStringLiteral("значение \"%1\" элемента %2 не является логическим").arg(text, element));
        case Kind::Text: break;
        }
        return text;
    }

    // Inside an element whose start tag is at depth `parent` (and not empty):
    // moves to its next child element; false at its end tag. Each child is
    // read or skipped whole before the next.
    bool nextChild(int parent) {
        while (r_.next()) {
            if (r_.isStart()) return true;
            if (r_.depth() == parent) return false;
        }
        return false;
    }

    // Every organisation is read by as many elements as the first has.
    void readInstitutions() {
        if (r_.isEmpty()) return;
        std::optional<size_t> n;
        while (nextChild(1)) readOrganisation(n);
    }

    void readOrganisation(std::optional<size_t>& n) {
        FileOrganisation org;
        org.line = r_.line();
        size_t j = 0;
        if (!r_.isEmpty()) {
            while (nextChild(2)) {
                if (n && j >= *n) {
                    r_.skip();
                    continue;
                }
                ++j;
                const QString element = name();
                const int line = r_.line();
                const int f = orgFieldIndex(element);
                if (f < 0) fail(QStringLiteral("элемент %1 не соответствует ни одному полю организации").arg(element));
                const std::string text = r_.text();
                if (text.empty()) continue;
                FileOrganisation::Field field{f, line, fieldValue(element, text, orgFields[f].kind, line)};
                auto at = std::lower_bound(org.fields.begin(), org.fields.end(), f,
                                           [](const FileOrganisation::Field& a, int i) { return a.index < i; });
                if (at != org.fields.end() && at->index == f) {
                    *at = std::move(field);
                } else {
                    org.fields.insert(at, std::move(field));
                }
            }
        }
        if (!n) n = j;
        if (j < *n) bad(label_, org.line, QStringLiteral("у организации не хватает элементов"));
        out_.organisations.push_back(std::move(org));
    }

    // The reader goes by position and attributes; element names below Data play no part.
    void readData() {
        if (r_.isEmpty()) return;
        while (nextChild(1)) {
            const qint64 id = integerAttribute("INSTITUTION_ID");
            if (r_.isEmpty()) continue;
            while (nextChild(2)) {
                const qint64 section = integerAttribute("ID");
                if (r_.isEmpty()) continue;
                while (nextChild(3)) readRow(id, section);
            }
        }
    }

    void readRow(qint64 id, qint64 section) {
        FileRows::Row row;
        row.line = std::uint32_t(std::min<qint64>(r_.line(), UINT32_MAX));
        row.key.id = id;
        row.key.section = section;
        row.key.vo = integerAttribute("VO");
        row.key.row = integerAttribute("ID");
        row.key.dic = integerAttribute("DIC_VAL");
        const bool programme = section == ProgrammeSection;
        QString kod, rowName;
        if (programme) {
            kod = QString::fromStdString(r_.attribute("KOD").value_or(std::string()));
            rowName = QString::fromStdString(r_.attribute("NAME").value_or(std::string()));
        }
        std::array<double, exchange::FigureValues> values{};
        if (!r_.isEmpty()) {
            while (nextChild(4)) {
                const std::string field = r_.attribute("Field").value_or(std::string());
                const int i = valueIndex(field, programme);
                const int line = r_.line();
                const std::string text = r_.text();
                if (text.empty()) continue;
                if (programme) {
                    values[size_t(i)] =
                        double(integerOf(text, QStringLiteral("значение поля %1").arg(QString::fromStdString(field)), line));
                } else {
                    const auto v = num::parseDecimal(std::string_view(text));
                    if (!v)
                        bad(label_, line, QStringLiteral("значение \"%1\" поля %2 не является числом")
                                              .arg(QString::fromStdString(text), QString::fromStdString(field)));
                    values[size_t(i)] = *v;
                }
                row.present |= 1u << i;
            }
        }
        (programme ? out_.programmes : out_.figures).add(row, values.data(), kod, rowName);
    }

    // Index of the value a Column's Field names; the few names of a file are looked up once.
    int valueIndex(const std::string& field, bool programme) {
        auto& known = known_[programme ? 1 : 0];
        for (const auto& [name, i] : known)
            if (name == field) return i;
        const QString f = QString::fromStdString(field);
        const int i = programme ? exchange::programmeValueIndex(f) : exchange::figureValueIndex(f);
        if (i < 0) fail(QStringLiteral("поле \"%1\" не существует").arg(f));
        known.emplace_back(field, i);
        return i;
    }

    xml::StreamReader r_;
    QString label_;
    BranchFile out_;
    std::vector<std::pair<std::string, int>> known_[2];
};

// Rows stored in fixed blocks: appending never moves what is stored.
template <class T>
class Blocks {
public:
    static constexpr std::size_t Size = 4096;
    std::size_t size() const { return size_; }
    const T& operator[](std::size_t i) const { return blocks_[i / Size][i % Size]; }
    void push_back(const T& v) {
        if (size_ % Size == 0) blocks_.push_back(std::make_unique<T[]>(Size));
        blocks_.back()[size_ % Size] = v;
        ++size_;
    }

private:
    std::vector<std::unique_ptr<T[]>> blocks_;
    std::size_t size_ = 0;
};

// Runs of values in large blocks; a position is (block << 32) + offset.
template <class T>
class Pool {
public:
    std::uint64_t add(const T* p, std::size_t n) {
        if (n == 0) return 0;
        if (blocks_.empty() || used_ + n > capacity_) {
            capacity_ = std::max<std::size_t>(Block, n);
            blocks_.push_back(std::make_unique_for_overwrite<T[]>(capacity_));
            used_ = 0;
        }
        std::copy(p, p + n, blocks_.back().get() + used_);
        const std::uint64_t at = (std::uint64_t(blocks_.size() - 1) << 32) | used_;
        used_ += n;
        return at;
    }
    const T* at(std::uint64_t position) const { return blocks_[position >> 32].get() + (position & 0xffffffffu); }

private:
    static constexpr std::size_t Block = 65536;
    std::vector<std::unique_ptr<T[]>> blocks_;
    std::size_t used_ = 0;
    std::size_t capacity_ = 0;
};

}  // namespace

struct FileRows::Store {
    Blocks<Row> rows;
    Pool<double> values;
    Pool<char16_t> texts;
};

FileRows::FileRows() : s_(std::make_unique<Store>()) {}
FileRows::~FileRows() = default;
FileRows::FileRows(FileRows&&) noexcept = default;
FileRows& FileRows::operator=(FileRows&&) noexcept = default;

std::size_t FileRows::size() const { return s_ ? s_->rows.size() : 0; }

const FileRows::Row& FileRows::operator[](std::size_t i) const { return s_->rows[i]; }

std::optional<double> FileRows::value(const Row& r, int i) const {
    const std::uint32_t bit = 1u << i;
    if (!(r.present & bit)) return std::nullopt;
    return s_->values.at(r.first)[std::popcount(r.present & (bit - 1))];
}

QString FileRows::kod(const Row& r) const {
    if (r.kodLength == 0) return QString(QLatin1String(""));
    return QString(reinterpret_cast<const QChar*>(s_->texts.at(r.text)), qsizetype(r.kodLength));
}

QString FileRows::name(const Row& r) const {
    if (r.nameLength == 0) return QString(QLatin1String(""));
    return QString(reinterpret_cast<const QChar*>(s_->texts.at(r.text) + r.kodLength), qsizetype(r.nameLength));
}

void FileRows::add(Row r, const double* values, const QString& kod, const QString& name) {
    if (!s_) s_ = std::make_unique<Store>();
    double packed[32];
    int n = 0;
    for (int i = 0; i < 32; ++i)
        if (r.present >> i & 1u) packed[n++] = values[i];
    r.first = s_->values.add(packed, std::size_t(n));
    r.kodLength = std::uint32_t(kod.size());
    r.nameLength = std::uint32_t(name.size());
    const QString text = kod + name;
    r.text = s_->texts.add(reinterpret_cast<const char16_t*>(text.utf16()), std::size_t(text.size()));
    s_->rows.push_back(r);
}

namespace {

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

QString rowText(const FileRowKey& k) {
    return QStringLiteral("строка данных (раздел %1, строка %2, форма обучения %3, DIC_VAL %4)")
        .arg(k.section)
        .arg(k.row)
        .arg(k.vo)
        .arg(k.dic);
}

// The key of a row as T_DATA and T_POV_KVAL hold it.
void checkKey(const QString& label, const FileRows::Row& r) {
    struct Part {
        const char* what;
        qint64 value, low, high;
    };
    const Part parts[] = {{"номер раздела", r.key.section, 0, NumberMax},
                          {"номер строки", r.key.row, 0, NumberMax},
                          {"форма обучения", r.key.vo, IntMin, IntMax},
                          {"DIC_VAL", r.key.dic, IntMin, IntMax}};
    for (const Part& p : parts)
        if (p.value < p.low || p.value > p.high)
            bad(label, r.line, rowText(r.key) + QStringLiteral(": %1 %2").arg(QString::fromUtf8(p.what), range(p.low, p.high)));
}

}  // namespace

const std::vector<QString>& organisationFields() {
    static const std::vector<QString> names = [] {
        std::vector<QString> v;
        for (const OrgField& f : orgFields) v.push_back(QLatin1String(f.name));
        return v;
    }();
    return names;
}

QVariant FileOrganisation::value(int field) const {
    for (const Field& f : fields)
        if (f.index == field) return f.value;
    return {};
}

QVariant FileOrganisation::value(const QString& field) const { return value(orgFieldIndex(field)); }

BranchFile parseBranchDocument(const QByteArray& document, const QString& label) {
    BranchFile file = DocumentReader(document, label).read();
    file.document = label;
    return file;
}

void checkStorable(const BranchFile& file, const FileOrganisation& org) {
    const QString& label = file.document;
    for (const FileOrganisation::Field& f : org.fields) {
        const OrgField& def = orgFields[f.index];
        if (!def.stored) continue;
        const QString element = QLatin1String(def.name);
        if (def.kind == Kind::Integer) {
            const qint64 v = f.value.toLongLong();
            if (v < IntMin || v > IntMax)
                bad(label, f.line, QStringLiteral("значение %1 элемента %2 %3").arg(v).arg(element, range(IntMin, IntMax)));
        } else if (def.kind == Kind::Text && def.maxLength > 0) {
            const qsizetype n = characters(f.value.toString());
            if (n > def.maxLength)
                bad(label, f.line,
                    QStringLiteral("значение элемента %1 длиннее %2 символов (%3)").arg(element).arg(def.maxLength).arg(n));
        }
    }

    const qint64 id = org.id();
    std::vector<std::size_t> merged;
    for (std::size_t i = 0; i < file.figures.size(); ++i) {
        const FileRows::Row& r = file.figures[i];
        if (r.key.id != id) continue;
        checkKey(label, r);
        for (int v = 0; v < exchange::FigureValues; ++v) {
            const std::optional<double> x = file.figures.value(r, v);
            if (x && !(std::fabs(*x) <= ValueMax))
                bad(label, r.line, rowText(r.key) + QStringLiteral(": значение поля GR%1 по модулю больше 1E308").arg(v + 3));
        }
        merged.push_back(i);
    }
    // A row given twice: the unique index of T_DATA would refuse the second.
    auto key = [&](std::size_t i) {
        const FileRowKey& k = file.figures[i].key;
        return std::tie(k.vo, k.section, k.row, k.dic);
    };
    std::stable_sort(merged.begin(), merged.end(), [&](std::size_t a, std::size_t b) { return key(a) < key(b); });
    std::optional<std::pair<std::size_t, std::size_t>> twice;  // (first, second), the earliest second in the file
    for (std::size_t g = 0; g + 1 < merged.size(); ++g) {
        if (key(merged[g]) != key(merged[g + 1])) continue;
        if (!twice || merged[g + 1] < twice->second) twice = std::make_pair(merged[g], merged[g + 1]);
        while (g + 1 < merged.size() && key(merged[g]) == key(merged[g + 1])) ++g;
    }
    if (twice) {
        const FileRows::Row& r = file.figures[twice->second];
        bad(label, r.line,
            rowText(r.key) + QStringLiteral(" повторяется: она уже есть в строке %1 файла").arg(file.figures[twice->first].line));
    }

    for (std::size_t i = 0; i < file.programmes.size(); ++i) {
        const FileRows::Row& r = file.programmes[i];
        checkKey(label, r);
        for (int v = 0; v < exchange::ProgrammeValues; ++v) {
            const std::optional<double> x = file.programmes.value(r, v);
            if (x && (*x < double(IntMin) || *x > double(IntMax)))
                bad(label, r.line, rowText(r.key) + QStringLiteral(": значение поля GR%1 %2").arg(v + 4).arg(range(IntMin, IntMax)));
        }
        const std::pair<const char*, qsizetype> texts[] = {{"KOD", characters(file.programmes.kod(r))},
                                                             {"NAME", characters(file.programmes.name(r))}};
        for (const auto& [attr, n] : texts) {
            const int limit = attr[0] == 'K' ? KodMax : NameMax;
            if (n > limit)
                bad(label, r.line,
                    rowText(r.key) + QStringLiteral(": атрибут %1 длиннее %2 символов (%3)").arg(QLatin1String(attr)).arg(limit).arg(n));
        }
    }
}

BranchFile readBranchFile(const QString& zipPath) {
    const zip::Reader archive(zipPath);
    if (archive.count() == 0) throw Error(QStringLiteral("Архив %1 не содержит файлов").arg(paths::names::BranchZip));
    const int named = archive.indexOf(BranchDocument);
    const int entry = named >= 0 ? named : 0;
    zip::ReadOptions o;
    o.password = settings::archivePassword();
    o.maxSize = DocumentCap;
    const QByteArray document = archive.read(entry, o);
    return parseBranchDocument(document, archive.entries()[size_t(entry)].name);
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

namespace {

void insertBranch(db::Connection& c, const BranchFile& file, const FileOrganisation& org, qint64 id, qint64 headId) {
    c.exec(QStringLiteral("DELETE FROM T_INSTITUTION WHERE ID = ?1"), {id});

    QStringList columns;
    QVariantList values;
    for (int f = 0; f < OrgFieldCount; ++f) {
        columns << QLatin1String(orgFields[f].name);
        const QVariant v = org.value(f);
        if (f == 0) {
            values << id;
        } else if (f == 1) {
            values << headId;
        } else if (orgFields[f].kind == Kind::Boolean && v.isNull()) {
            values << 0;  // a Boolean has no empty state
        } else {
            values << v;
        }
    }
    db::Query inst = insertInto(c, "T_INSTITUTION", columns);
    inst.bindAll(values);
    inst.exec();

    db::Query fig = insertInto(c, "T_DATA", KeyColumns + valueColumns(3, exchange::FigureValues));
    const qint64 fileId = org.id();
    for (std::size_t i = 0; i < file.figures.size(); ++i) {
        const FileRows::Row& r = file.figures[i];
        if (r.key.id != fileId) continue;
        QVariantList v = keyValues(id, r.key);
        for (int g = 0; g < exchange::FigureValues; ++g) v << file.figures.value(r, g).value_or(0.0);
        fig.reset();
        fig.bindAll(v);
        fig.exec();
    }
    // Programme rows go with the branch whatever organisation their Sections names.
    db::Query prog = insertInto(c, "T_POV_KVAL",
                                KeyColumns + QStringList{QStringLiteral("KOD"), QStringLiteral("NAME")} +
                                    valueColumns(4, exchange::ProgrammeValues));
    for (std::size_t i = 0; i < file.programmes.size(); ++i) {
        const FileRows::Row& r = file.programmes[i];
        QVariantList v = keyValues(id, r.key);
        v << file.programmes.kod(r) << file.programmes.name(r);
        for (int g = 0; g < exchange::ProgrammeValues; ++g) v << qint64(file.programmes.value(r, g).value_or(0));
        prog.reset();
        prog.bindAll(v);
        prog.exec();
    }
}

}  // namespace

void replaceBranch(db::Connection& c, const BranchFile& file, const FileOrganisation& org, qint64 id, qint64 headId) {
    try {
        db::Transaction tx(c);
        insertBranch(c, file, org, id, headId);
        tx.commit();
    } catch (const db::Error& e) {
        throw db::Error(QStringLiteral("Данные филиала %1 в БД не заменены: %2\r\n"
                                       "В БД остались прежние данные филиала. Устраните причину ошибки и повторите "
                                       "загрузку.")
                            .arg(org.name(), e.text()));
    }
}

// ---------------------------------------------------------------------------

namespace {

QString notLoaded(const QString& path, const QString& why) {
    return QStringLiteral("Данные филиала не загружены из файла %1:\r\n%2\r\nБаза данных не изменена. Выберите файл "
                          "db1trlf.zip, сформированный программой филиала, или попросите филиал сформировать его заново.")
        .arg(QDir::toNativeSeparators(path), why);
}

}  // namespace

LoadData::LoadData(qint64 headId) : headId_(headId) {}

LoadData::~LoadData() = default;

void LoadData::notify() const {
    if (changed) changed();
}

void LoadData::connectAndReadBranches() {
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
    notify();
    BranchFile read;
    try {
        read = readBranchFile(path);
        if (!read.organisations.empty()) checkStorable(read, read.organisations.back());
    } catch (const TextError& e) {
        throw Error(notLoaded(path, e.text()));
    } catch (const std::bad_alloc&) {
        throw Error(notLoaded(path, QStringLiteral("недостаточно памяти, чтобы прочитать файл")));
    }
    const int count = int(read.organisations.size());
    file_ = std::move(read);
    // Each organisation read is matched as its row is posted; the last one stays current.
    for (current_ = 0; current_ < count; ++current_) matchBranch();
    current_ = count - 1;
    notify();
}

bool LoadData::matchBranch() {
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

bool LoadData::replaceBranchData() {
    if (!matchBranch()) return false;
    const Branch branch = branches_[size_t(matched_)];
    const FileOrganisation& org = file_.organisations[size_t(current_)];
    if (!conn_) throw db::Error(QStringLiteral("Нет подключения к базе данных"));
    const QString question =
        hasFigures(*conn_, branch.id)
            ? QStringLiteral("В БД уже есть данные по: ") + branch.name + QStringLiteral("\r\nЗаменить его данными: ")
            : QStringLiteral("Заменить в БД данные: ") + branch.name + QStringLiteral("\r\nна данные: ");
    if (!msg::askYesNo(question + org.name() + QLatin1Char('?'), msg::Icon::Warning)) return false;
    replaceBranch(*conn_, file_, org, branch.id, headId_);
    msg::notice(org.name() + QStringLiteral(" заменен в БД"));
    // The file stays loaded and the command enabled: it can be merged again.
    connectAndReadBranches();
    return true;
}

void LoadData::finish() {
    if (closed_) return;
    closed_ = true;
    conn_.reset();
    if (afterClose) afterClose();
}

}  // namespace trelon::service
