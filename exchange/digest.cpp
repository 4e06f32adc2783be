/*
 * Turns figure rows into one run of characters and hashes it with MD5. Rows without a positive sum
 * are dropped, the rest are sorted, and figures are written before programmes. Kind 0 writes each
 * row by itself; any other kind adds up the rows of a group first. The writers are templates over
 * a sink, so one path yields either the text or the bytes to hash. Row order, number format and
 * the lack of separators all shape the digest, so a change to one of them changes the digests.
 */
#include "exchange/digest.h"

#include "platform/numbers.h"

#include <openssl/evp.h>

#include <algorithm>
#include <charconv>
#include <stdexcept>
#include <tuple>

namespace trelon::exchange {
namespace {

// Where the data string goes: as text, or folded to the 7-bit bytes of the digest.
struct TextSink {
    QString s;
    void ascii(const char* p, size_t n) { s.append(QLatin1StringView(p, qsizetype(n))); }
    void text(const QString& t) { s += t; }
};

// One byte per UTF-16 code unit: itself below 128, otherwise "?".
void fold(const QString& t, std::string& out) {
    for (const QChar c : t) out += c.unicode() < 0x80 ? char(c.unicode()) : '?';
}

// Folding looks at one code unit at a time, so folding piece by piece gives the same bytes as
// folding the finished text. That keeps dataDigest equal to MD5 of dataString.
struct FoldedSink {
    std::string s;
    void ascii(const char* p, size_t n) { s.append(p, n); }
    void text(const QString& t) { fold(t, s); }
};

// The longest qint64 takes 20 characters with its sign, so the buffer always suffices and the
// error code is not looked at. Nothing is put between numbers: 1 followed by 12 gives "112".
template <typename Out>
void appendInteger(Out& out, qint64 v) {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.ascii(buf, size_t(r.ptr - buf));
}

template <typename Out, size_t N>
void appendValues(Out& out, const std::array<double, N>& gr) {
    char buf[num::NumberTextMax];
    for (double v : gr) out.ascii(buf, size_t(num::numberTextChars(v, buf)));
}

// The rowid at the end leaves no ties within the table, so std::sort, which is not stable, still
// gives one fixed sequence.
auto figureOrder0(const FigureRow& r) {
    const RowKey& k = r.key;
    return std::tie(k.form, k.vo, k.section, k.row, k.dic, k.rowid);
}

// Groups of kind 1 tie on section, row and classifier value when they differ
// in form of study; the form of study then decides.
auto groupOrder1(const RowKey& k) { return std::tie(k.section, k.row, k.dic, k.vo); }
auto sameGroup(const RowKey& a, const RowKey& b) {
    return a.vo == b.vo && a.section == b.section && a.row == b.row && a.dic == b.dic;
}
// Fixes the order of addition inside a group. Doubles need this: 0.1 + 0.2 + 0.3 and 0.3 + 0.2 +
// 0.1 differ in the last digit, and the digest would differ with them.
auto memberOrder(const RowKey& k) { return std::tie(k.id, k.rowid); }

// The rows whose values add up to more than zero, in the order `less` gives.
template <typename Row, typename Less>
std::vector<const Row*> positiveRows(const std::vector<Row>& rows, Less less) {
    // The pointers refer into `rows`, which must stay alive and unchanged while the result is in
    // use.
    std::vector<const Row*> chosen;
    for (const Row& r : rows)
        if (r.hasPositiveSum()) chosen.push_back(&r);
    std::sort(chosen.begin(), chosen.end(), [&](const Row* a, const Row* b) { return less(*a, *b); });
    return chosen;
}

template <typename Out>
void figures0(const FigureRows& rows, Out& out) {
    const auto chosen =
        positiveRows(rows.data, [](const FigureRow& a, const FigureRow& b) { return figureOrder0(a) < figureOrder0(b); });
    for (const FigureRow* r : chosen) {
        appendInteger(out, r->key.vo);
        appendInteger(out, r->key.section);
        appendValues(out, r->gr);
    }
}

auto programmeKey0(const RowKey& k) { return std::tie(k.form, k.vo, k.section, k.row, k.dic); }
auto programmeKey1(const RowKey& k) { return std::tie(k.section, k.row, k.dic); }

bool programmeLess0(const ProgrammeRow& a, const ProgrammeRow& b) {
    if (programmeKey0(a.key) != programmeKey0(b.key)) return programmeKey0(a.key) < programmeKey0(b.key);
    if (const int c = compareProgrammeText(a.kod, b.kod)) return c < 0;
    if (const int c = compareProgrammeText(a.name, b.name)) return c < 0;
    return a.key.rowid < b.key.rowid;
}

template <typename Out>
void programmes0(const FigureRows& rows, Out& out) {
    const auto chosen = positiveRows(rows.programmes, programmeLess0);
    for (const ProgrammeRow* r : chosen) {
        appendInteger(out, r->key.vo);
        appendInteger(out, r->key.section);
        // A missing text and an empty one both write nothing, although they sort differently.
        out.text(r->kod.value_or(QString()));
        out.text(r->name.value_or(QString()));
        appendValues(out, r->gr);
    }
}

// Sums each run of rows that `same` puts in one group, adding the members in
// the order of organisation and storage, and writes one row per group.
template <typename Row, typename Same, typename Out>
void writeGroups(std::vector<const Row*>& sorted, Same same, Out& out) {
    for (size_t b = 0; b < sorted.size();) {
        // Compares with the first row of the run only, so the input must already be sorted with
        // the rows of a group side by side.
        size_t e = b + 1;
        while (e < sorted.size() && same(*sorted[b], *sorted[e])) ++e;
        std::sort(sorted.begin() + b, sorted.begin() + e,
                  [](const Row* x, const Row* y) { return memberOrder(x->key) < memberOrder(y->key); });
        // Starts at zero for each group. Rows with a missing value were filtered out earlier, so
        // no placeholder zero is added here.
        decltype(sorted[b]->gr) sum{};
        for (size_t i = b; i < e; ++i)
            for (size_t v = 0; v < sum.size(); ++v) sum[v] += sorted[i]->gr[v];
        appendInteger(out, sorted[b]->key.vo);
        appendInteger(out, sorted[b]->key.section);
        appendValues(out, sum);
        b = e;
    }
}

template <typename Out>
void figures1(const FigureRows& rows, Out& out) {
    auto chosen = positiveRows(
        rows.data, [](const FigureRow& a, const FigureRow& b) { return groupOrder1(a.key) < groupOrder1(b.key); });
    writeGroups(chosen, [](const FigureRow& a, const FigureRow& b) { return sameGroup(a.key, b.key); }, out);
}

// The collation must not be refined by exact text here. With "Ab" before "ab", the rows (Ab, vo
// 1), (Ab, vo 2), (ab, vo 1) would split the group of vo 1 in two. Rows that tie here belong to
// one group, and writeGroups then orders them.
bool programmeLess1(const ProgrammeRow& a, const ProgrammeRow& b) {
    if (programmeKey1(a.key) != programmeKey1(b.key)) return programmeKey1(a.key) < programmeKey1(b.key);
    if (const int c = collateProgrammeText(a.kod, b.kod)) return c < 0;
    if (const int c = collateProgrammeText(a.name, b.name)) return c < 0;
    return a.key.vo < b.key.vo;
}

template <typename Out>
void programmes1(const FigureRows& rows, Out& out) {
    auto chosen = positiveRows(rows.programmes, programmeLess1);
    // Code and name decide the groups but are not written, unlike in programmes0; members of a
    // group may spell them in different case.
    writeGroups(
        chosen,
        [](const ProgrammeRow& a, const ProgrammeRow& b) {
            return sameGroup(a.key, b.key) && collateProgrammeText(a.kod, b.kod) == 0 &&
                   collateProgrammeText(a.name, b.name) == 0;
        },
        out);
}


template <typename Out>
void write(const FigureRows& rows, int kind, Out& out) {
    if (kind == 0) {
        figures0(rows, out);
        programmes0(rows, out);
    } else {
        figures1(rows, out);
        programmes1(rows, out);
    }
}

// Writes the high half of each byte first, so 0x3F becomes "3F"; the 16 bytes of MD5 give 32
// characters.
QString md5Hex(const char* data, size_t size) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (EVP_Digest(data, size, md, &len, EVP_md5(), nullptr) != 1) throw std::runtime_error("MD5 digest failed");
    static const char hex[] = "0123456789ABCDEF";
    QString out;
    out.reserve(int(len) * 2);
    for (unsigned int i = 0; i < len; ++i) {
        out += QLatin1Char(hex[md[i] >> 4]);
        out += QLatin1Char(hex[md[i] & 15]);
    }
    return out;
}

}  // namespace

QString dataString(const FigureRows& rows, int kind) {
    TextSink out;
    write(rows, kind, out);
    return out.s;
}

QString dataDigest(const FigureRows& rows, int kind) {
    FoldedSink out;
    write(rows, kind, out);
    return md5Hex(out.s.data(), out.s.size());
}

QString GetHash(db::Connection& c, qint64 inst, int typeReport, int formId) {
    const FigureRows rows =
        typeReport == 0 ? readOrganisationRows(c, inst, formId) : readGroupRows(c, inst, formId);
    return dataString(rows, typeReport);
}

QString MD5(const QString& s) {
    std::string bytes;
    bytes.reserve(size_t(s.size()));
    fold(s, bytes);
    return md5Hex(bytes.data(), bytes.size());
}

}  // namespace trelon::exchange
