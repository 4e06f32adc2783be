// Layout: expands the template over the input into sheets of primitives.
// Template text is scanned for placeholders once; substituted values are
// never scanned again, so data can never act as template text.
#include "reports/report_internal.h"
#include "reports/report_template.h"

#include "platform/messages.h"
#include "platform/numbers.h"
#include "platform/paths.h"

#include <QDate>
#include <QDebug>
#include <QDateTime>
#include <QFontMetricsF>
#include <QImage>
#include <QRegularExpression>
#include <QSet>

#include <cmath>

namespace trelon::report {

// ---- input -------------------------------------------------------------------

int Dataset::column(const QString& columnName) const {
    // Names match without regard to case; with duplicate names the first column wins.
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].compare(columnName, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

QVariant Dataset::value(int row, const QString& columnName) const {
    const int c = column(columnName);
    // A row may be shorter than the column list; its missing cells read as an invalid value, like
    // an unknown column or a row out of range.
    if (c < 0 || row < 0 || row >= rows.size() || c >= rows[row].size()) return {};
    return rows[row][c];
}

void Variables::set(const QString& name, const QVariant& value) {
    // Keys are lower case, while the pair keeps the spelling of the first call, which names()
    // returns. Setting the name again in another case replaces only the value.
    auto it = values_.find(name.toLower());
    if (it == values_.end()) values_.insert(name.toLower(), {name, value});
    else it->second = value;
}

std::optional<QVariant> Variables::value(const QString& name) const {
    auto it = values_.find(name.toLower());
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

QStringList Variables::names() const {
    QStringList out;
    for (const auto& v : values_) out << v.first;
    out.sort(Qt::CaseInsensitive);
    return out;
}

Dataset& ReportInput::addDataset(const QString& name, const QStringList& columns) {
    // The reference points into the list and may dangle after the next addDataset(), so each
    // dataset must be filled before another is added.
    datasets.append(Dataset{name, columns, {}});
    return datasets.last();
}

const Dataset* ReportInput::dataset(const QString& name) const {
    for (const Dataset& d : datasets)
        if (d.name.compare(name, Qt::CaseInsensitive) == 0) return &d;
    return nullptr;
}

namespace detail {

QFont makeFont(const TextStyle& st) {
    QFont f(st.font);
    f.setPointSizeF(st.size);
    f.setBold(st.bold);
    f.setItalic(st.italic);
    // Without hinting, widths scale evenly with the size; without kerning, the width of a line is
    // the sum of its words and blanks, which Measure::wrap relies on.
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(false);
    return f;
}

namespace {
QImage& measureDevice() {
    // The one-pixel image serves only to carry the resolution into QFontMetricsF: 1200 dpi is
    // 47244 dots per metre.
    static QImage img = [] {
        QImage i(1, 1, QImage::Format_Mono);
        const int dpm = int(std::lround(LayoutDpi / MmPerInch * 1000.0));
        i.setDotsPerMeterX(dpm);
        i.setDotsPerMeterY(dpm);
        return i;
    }();
    return img;
}
constexpr double PxToMm = MmPerInch / LayoutDpi;
}  // namespace

struct Measure::Font {
    QString family;
    double size;
    bool bold, italic;
    QFontMetricsF fm;
    double space;
    QHash<QString, double> words;

    double word(const QString& w) {
        auto it = words.constFind(w);
        if (it != words.constEnd()) return *it;
        const double x = fm.horizontalAdvance(w) * PxToMm;
        // Past 100000 words, widths are still measured but no longer stored, which bounds the
        // memory used.
        if (words.size() < 100000) words.insert(w, x);
        return x;
    }
};

Measure::Measure() = default;
Measure::~Measure() = default;

// Finds or creates the entry for a style. Entries are never removed and sit behind pointers, so
// last_ and the Font& held by wrap() stay valid when the vector grows.
Measure::Font& Measure::font(const TextStyle& st) {
    auto same = [&](const Font* f) {
        return f->size == st.size && f->bold == st.bold && f->italic == st.italic && f->family == st.font;
    };
    if (last_ && same(last_)) return *last_;
    for (auto& f : fonts_)
        if (same(f.get())) return *(last_ = f.get());
    QFontMetricsF fm(makeFont(st), &measureDevice());
    const double space = fm.horizontalAdvance(QStringLiteral(" ")) * PxToMm;
    fonts_.push_back(std::make_unique<Font>(Font{st.font, st.size, st.bold, st.italic, fm, space, {}}));
    return *(last_ = fonts_.back().get());
}

double Measure::width(const TextStyle& st, const QString& s) { return font(st).fm.horizontalAdvance(s) * PxToMm; }
double Measure::lineHeight(const TextStyle& st) { return font(st).fm.lineSpacing() * PxToMm; }
double Measure::averageCharWidth(const TextStyle& st) { return font(st).fm.averageCharWidth() * PxToMm; }

namespace {

// The pieces of a word between its break points: after a hyphen between two
// letters, after a plus inside a sum ("12+7"), and at soft hyphens (`soft`
// marks a piece that ends at one).
struct Piece {
    QString text;
    bool soft = false;
};

// "12+7" gives "12+" and "7", while "-5" and "1-2" stay whole. A soft hyphen at either end of a
// word makes no break, and none is ever copied into a piece.
QList<Piece> pieces(const QString& word) {
    QList<Piece> out;
    QString cur;
    for (qsizetype i = 0; i < word.size(); ++i) {
        const QChar c = word[i];
        if (c == QChar(SoftHyphen)) {
            if (!cur.isEmpty() && i + 1 < word.size()) out.append({cur, true}), cur.clear();
            continue;
        }
        cur += c;
        const bool inside = i > 0 && i + 1 < word.size();
        if ((c == u'-' && inside && word[i - 1].isLetter() && word[i + 1].isLetter()) ||
            (c == u'+' && inside && word[i - 1].isLetterOrNumber() && word[i + 1].isLetterOrNumber()))
            out.append({cur, false}), cur.clear();
    }
    // An empty word gives one empty piece, so wrap() can still add the blank of a doubled space.
    if (!cur.isEmpty() || out.isEmpty()) out.append({cur, false});
    return out;
}

QString withoutSoftHyphens(QString s) { return s.remove(QChar(SoftHyphen)); }

}  // namespace

// Fills lines greedily, paragraph by paragraph. The whole paragraph is tried first from cached
// word widths; only one that is too wide or holds soft hyphens is cut into pieces. `overflow` and
// `widest` tell fitText() how far to shrink the font.
Wrapped Measure::wrap(const TextStyle& st, const QString& text, double widthMm, bool splitWords) {
    Wrapped out;
    // A line that is the whole text shares its characters with it (and with
    // the dataset value it came from): a long protocol is held once.
    QString t = text;
    // CRLF must be replaced before the single CR, or each pair would make two breaks.
    if (t.contains(u'\r')) t.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    const QStringList paragraphs = t.contains(u'\n') ? t.split(u'\n') : QStringList{t};
    if (!st.wrap) {
        for (const QString& p : paragraphs) {
            out.lines << withoutSoftHyphens(p);
            const double w = width(st, out.lines.last());
            out.widest = std::max(out.widest, w);
            out.overflow |= w > widthMm + 1e-6;
        }
        return out;
    }
    Font& f = font(st);
    const double w = std::max(widthMm, 0.1) + 1e-6;
    const double hyphen = f.word(QStringLiteral("-"));
    for (const QString& para : paragraphs) {
        const QStringList words = para.split(u' ');
        // Words are measured once and added up (no kerning), blanks between them kept.
        if (!para.contains(QChar(SoftHyphen))) {
            // Between n words lie n-1 blanks, hence the start at minus one: words of 10, 5 and 7
            // mm with blanks of 1 give 24.
            double total = -f.space;
            for (const QString& word : words) total += f.space + f.word(word);
            if (total <= w) {
                // The whole paragraph on one line: none of its pieces can be
                // the widest of an overflow, the only use of `widest`.
                out.lines << para;
                continue;
            }
        }
        QString line;
        double lineWidth = 0;
        bool softEnd = false;  // the line ends inside a word, at a soft hyphen
        auto endLine = [&] {
            out.lines << (softEnd ? line + u'-' : line);
            line.clear();
            lineWidth = 0;
            softEnd = false;
        };
        for (const QString& word : words) {
            const QList<Piece> ps = pieces(word);
            for (qsizetype i = 0; i < ps.size(); ++i) {
                const Piece& p = ps[i];
                const double pw = f.word(p.text);
                out.widest = std::max(out.widest, pw + (p.soft ? hyphen : 0));
                const bool first = i == 0;
                const double sep = first && !line.isEmpty() ? f.space : 0;
                // A piece that may end the line at a soft hyphen needs room for it.
                const double need = lineWidth + sep + pw + (p.soft ? hyphen : 0);
                // With 20 mm of width, a line of 12, a blank of 1, a soft piece of 6 and a hyphen
                // of 2 need 21, so the piece moves to the next line. The hyphen is not added to
                // lineWidth, as it vanishes when the word goes on.
                if (need <= w) {
                    if (sep > 0) line += u' ';
                    line += p.text;
                    lineWidth += sep + pw;
                    softEnd = p.soft;
                    continue;
                }
                if (!line.isEmpty()) endLine();
                QString rest = p.text;
                if (pw > w) {
                    out.overflow = true;
                    // Split where it stops fitting, when asked; otherwise it stands alone.
                    while (splitWords && rest.size() > 1 && f.word(rest) > w) {
                        // At least one character is taken each time, so the loop ends even when a
                        // single character is wider than the box.
                        qsizetype n = 1;
                        while (n < rest.size() && f.fm.horizontalAdvance(rest.left(n + 1)) * PxToMm <= w) ++n;
                        out.lines << rest.left(n);
                        rest = rest.mid(n);
                    }
                }
                line = rest;
                lineWidth = f.word(rest);
                softEnd = p.soft;
            }
        }
        // The end of a paragraph is no break inside a word, so its last line gets no hyphen even
        // where two soft hyphens close the word.
        softEnd = false;
        endLine();
    }
    return out;
}

}  // namespace detail

namespace {

using detail::Measure;

// A text becomes a list of these so that PAGE and PAGES stay open until the sheets are counted;
// everything else is already plain text in `Lit`.
struct Frag {
    enum Kind { Lit, PageNo, PageCount } kind = Lit;
    QString text;
};
using Frags = QList<Frag>;

QString joined(const Frags& fs, int page, int pages) {
    QString s;
    for (const Frag& f : fs) {
        if (f.kind == Frag::Lit) s += f.text;
        else s += QString::number(f.kind == Frag::PageNo ? page : pages);
    }
    return s;
}
bool hasPageRefs(const Frags& fs) {
    for (const Frag& f : fs)
        if (f.kind != Frag::Lit) return true;
    return false;
}

bool isNumber(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Short: case QMetaType::UShort:
    case QMetaType::Long: case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

QString dateText(const QVariant& v) {
    if (v.typeId() == QMetaType::QDateTime) {
        const QDateTime dt = v.toDateTime();
        if (dt.time() == QTime(0, 0)) return dt.date().toString(QStringLiteral("dd.MM.yyyy"));
        return dt.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    }
    return v.toDate().toString(QStringLiteral("dd.MM.yyyy"));
}

// Text of a value without a format; null gives an empty string, and a Bool gives "1" or "0", so
// conditions must compare with those.
QString valueText(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return {};
    switch (v.typeId()) {
    case QMetaType::Double: case QMetaType::Float:
        return num::numberText(v.toDouble());
    case QMetaType::QDate: case QMetaType::QDateTime:
        return dateText(v);
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    default:
        return v.toString();
    }
}

std::optional<double> numberOf(const QVariant& v) {
    if (isNumber(v)) return v.toDouble();
    return num::parseDecimal(v.toString().trimmed(), true);
}

struct RowRef {
    const Dataset* ds;
    int row;
};

// An object after its condition and placeholders are resolved, but not yet placed on a sheet.
// `laid` tells emitObject() that `lines` are final and need no second fitting.
struct LaidObject {
    const ObjectTpl* tpl;
    QRectF rect;  // relative to the band
    Frags frags;
    QString barcode;
    TextStyle style;    // the template's, with the font shrunk where a word does not fit
    QStringList lines;  // broken already while measuring a growing band
    bool laid = false;
};

// Fonts shrink to fit down to this size, never below.
constexpr double MinFontPt = 5;
constexpr double FontStepPt = 0.25;

// Fills sheets from top to bottom: flow() walks the nodes, place() and repeat() prepare bands,
// ensureSpace() starts sheets and prints waiting headings, and emitObject() adds items to the last
// sheet. Texts with page numbers are finished after that pass. An object serves one run(), which
// moves its result out.
class Layouter {
public:
    Layouter(const Template& t, const ReportInput& in, QStringList* warnings)
        : t_(t), in_(in), warnings_(warnings) {}

    PreparedReport run() {
        out_.title = t_.title;
        out_.pageSize = t_.pageSize;
        out_.orientation = t_.orientation;
        // The page size comes without regard to orientation, so a landscape sheet swaps its sides;
        // all later positions are in mm of the turned sheet.
        QSizeF s = t_.pageSize.size(QPageSize::Millimeter);
        if (t_.orientation == QPageLayout::Landscape) s.transpose();
        out_.sheetMm = s;
        out_.charWidthMm = measure_.averageCharWidth(t_.defaults);
        for (const SetTpl& st : t_.sets) {
            // A set's own placeholders see only program data, never other sets.
            QString text;
            // PAGE and PAGES within a set are dropped: a set is text fixed before any sheet
            // exists.
            for (const Frag& f : expand(st.text, /*useSets=*/false)) text += f.kind == Frag::Lit ? f.text : QString();
            sets_.insert(st.name.toLower(), text);
        }
        for (const PageTpl& p : t_.pages) {
            // page_ must be set before newSheet(), which reads its overlay.
            page_ = &p;
            newSheet();
            for (const FlowNode& n : p.flow) flow(n);
        }
        // PAGES counts the sheets of the whole report, not of one template page, so these texts
        // wait until here. Sheets are numbered from 1, while `page` is an index.
        const int pages = int(out_.pages.size());
        for (const auto& pend : pending_) {
            Item& it = out_.pages[pend.page].items[pend.item];
            it.text = joined(pend.frags, pend.page + 1, pages);
            it.lines = fitText(it.style, it.text, it.rect, true);
            it.lineHeight = measure_.lineHeight(it.style);
        }
        return std::move(out_);
    }

private:
    const Template& t_;
    const ReportInput& in_;
    QStringList* warnings_;
    PreparedReport out_;
    Measure measure_;
    QHash<QString, QString> sets_;
    std::vector<RowRef> rows_;
    // Repeats and tables under way, outermost first: what a continuation sheet repeats.
    struct Open {
        const RepeatTpl* repeat = nullptr;
        size_t groupsDone = 0;  // group levels of the current row already printed
        const TableTpl* table = nullptr;
        bool printed = false;   // the table's header is out (it waits for the first band)
    };
    std::vector<Open> openHeaders_;
    bool continued_ = false;  // CONTINUED: a heading printed again on a continuation sheet
    const PageTpl* page_ = nullptr;
    // In mm from the top of the sheet: where the next band goes, and the limit it should not
    // cross.
    double y_ = 0, flowBottom_ = 0;
    // True once a band other than those newSheet() prints stands on the sheet. While it is false
    // ensureSpace() starts no sheet, so a band taller than a sheet cannot cause an endless run of
    // them.
    bool bodyOnSheet_ = false;
    struct Pending {
        int page, item;
        Frags frags;
    };
    std::vector<Pending> pending_;
    QSet<QString> warned_;

    void warn(const QString& w) {
        if (warnings_ && !warned_.contains(w)) {
            warned_.insert(w);
            warnings_->append(w);
        }
    }

    // ---- values ----

    std::optional<QVariant> lookup(const QString& name, bool useSets) const {
        // Names resolve in this order: sets, rows under way from the innermost outwards, program
        // variables, then "dataset.column". A null value counts as found; only nullopt means the
        // name is unknown.
        if (useSets) {
            auto s = sets_.find(name.toLower());
            if (s != sets_.end()) return QVariant(s.value());
        }
        for (auto it = rows_.rbegin(); it != rows_.rend(); ++it) {
            const int c = it->ds->column(name);
            if (c >= 0) return it->ds->rows[it->row].value(c);
        }
        if (auto v = in_.variables.value(name)) return v;
        const qsizetype dot = name.indexOf(u'.');
        if (dot > 0) {
            const Dataset* ds = in_.dataset(name.left(dot));
            if (ds && ds->column(name.mid(dot + 1)) >= 0) {
                // Outside a repeat over this dataset the first row is used; inside, the row the
                // repeat is at. An empty dataset that has the column gives a null, so no warning
                // follows.
                int row = 0;
                for (const RowRef& r : rows_)
                    if (r.ds == ds) row = r.row;
                return ds->rows.isEmpty() ? QVariant() : ds->value(row, name.mid(dot + 1));
            }
        }
        return std::nullopt;
    }

    QString formatted(const QVariant& v, const QString& fmt) {
        if (fmt.isEmpty()) return valueText(v);
        if (fmt.compare(u"date", Qt::CaseInsensitive) == 0) {
            if (v.isNull()) return {};
            if (v.canConvert<QDate>() && (v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime))
                return v.toDate().toString(QStringLiteral("dd.MM.yyyy"));
            return valueText(v);
        }
        // The format "0" asks for no decimals and "0.00" for two, up to 15. Under "0.00" the
        // number 1234.5 prints as "1234,50"; a value that is no number prints unformatted.
        static const QRegularExpression fixed(QStringLiteral("^0(\\.(0{1,15}))?$"));
        const auto m = fixed.match(fmt);
        if (m.hasMatch()) {
            auto x = numberOf(v);
            if (!x) return valueText(v);
            const int decimals = int(m.captured(2).size());
            double r = num::roundEven(*x, decimals);
            if (r == 0) r = 0;  // no "-0"
            return QString::number(r, 'f', decimals).replace(u'.', u',');
        }
        warn(QStringLiteral("неизвестный формат \"%1\"").arg(fmt));
        return valueText(v);
    }

    // Literal text and substituted values gather in `lit`, which is flushed only at page
    // references and at the end, so a text without such references yields at most one fragment.
    Frags expand(const QString& text, bool useSets = true) {
        Frags out;
        QString lit;
        auto flush = [&] {
            if (!lit.isEmpty()) out.append(Frag{Frag::Lit, lit});
            lit.clear();
        };
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            if (c != u'[') {
                lit += c;
                continue;
            }
            // "a[[b" gives "a[b"; a closing bracket outside a placeholder needs no doubling.
            if (i + 1 < text.size() && text[i + 1] == u'[') {
                lit += u'[';
                ++i;
                continue;
            }
            const qsizetype close = text.indexOf(u']', i + 1);
            if (close < 0) {
                lit += text.mid(i);
                break;
            }
            QString name = text.mid(i + 1, close - i - 1).trimmed();
            QString fmt;
            const qsizetype bar = name.indexOf(u'|');
            if (bar >= 0) {
                fmt = name.mid(bar + 1).trimmed();
                name = name.left(bar).trimmed();
            }
            i = close;
            // The page names are tested before lookup(), so data named PAGE cannot replace them;
            // the length of four tells PAGE from PAGES.
            if (name.compare(u"PAGE", Qt::CaseInsensitive) == 0 || name.compare(u"PAGES", Qt::CaseInsensitive) == 0) {
                flush();
                out.append(Frag{name.size() == 4 ? Frag::PageNo : Frag::PageCount, {}});
                continue;
            }
            // Data or a set named DATE takes precedence over today's date. An unknown name prints
            // nothing and is warned about.
            if (auto v = lookup(name, useSets)) {
                lit += formatted(*v, fmt);
            } else if (name.compare(u"DATE", Qt::CaseInsensitive) == 0) {
                lit += QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
            } else {
                warn(QStringLiteral("неизвестное имя [%1]").arg(name));
            }
        }
        flush();
        return out;
    }

    bool holds(const Condition& c) {
        // All terms must hold; within a term one matching value is enough, and `negate` turns the
        // result round. An unknown name is warned about and then treated as null, which matches an
        // empty candidate.
        for (const Condition::Term& term : c.terms) {
            auto v = term.name.compare(u"CONTINUED", Qt::CaseInsensitive) == 0 ? QVariant(continued_ ? 1 : 0)
                                                                                 : lookup(term.name, true);
            if (!v) warn(QStringLiteral("неизвестное имя %1 в условии").arg(term.name));
            const QVariant value = v.value_or(QVariant());
            const QString text = valueText(value);
            // Two numbers compare by value, anything else as text, so a stored 5.0 matches "5".
            const auto x = value.isNull() ? std::nullopt : numberOf(value);
            bool match = false;
            for (const QString& cand : term.values) {
                const auto y = num::parseDecimal(cand, true);
                match = (x && y) ? *x == *y : text == cand;
                if (match) break;
            }
            if (match == term.negate) return false;
        }
        return true;
    }

    // ---- bands ----

    // The width lines are broken to, and the depth they stack in, inside a box.
    static double boxWidth(const TextStyle& st, const QRectF& r) {
        return (st.rotate == 90 ? r.height() : r.width()) - 2 * st.pad;
    }
    static double boxDepth(const TextStyle& st, const QRectF& r) {
        return (st.rotate == 90 ? r.width() : r.height()) - 2 * st.pad;
    }

    // Lines of a text in its box. Where a word does not fit the width (or, in
    // a box of fixed height, the lines do not fit its height) the font of
    // this text shrinks, to MinFontPt at least; what still does not fit is
    // split there rather than lost.
    QStringList fitText(TextStyle& st, const QString& text, const QRectF& r, bool fixedHeight) {
        // `st` is changed to the size that was chosen, so the caller must take the line height
        // from it afterwards.
        const double w = boxWidth(st, r), depth = boxDepth(st, r);
        auto fits = [&](const detail::Wrapped& x, const TextStyle& s) {
            return !x.overflow && (!fixedHeight || x.lines.size() * measure_.lineHeight(s) <= depth + 1e-6);
        };
        detail::Wrapped x = measure_.wrap(st, text, w);
        if (fits(x, st) || st.size <= MinFontPt || text.isEmpty()) return x.lines;
        TextStyle s = st;
        double size = st.size - FontStepPt;
        // Widths grow with the size: start near the size at which the widest word fits.
        if (x.overflow && x.widest > 0) size = std::min(size, std::floor(st.size * w / x.widest / FontStepPt) * FontStepPt);
        // For 12 pt, a width of 30 mm and a widest piece of 37, the search starts at 9.5 pt
        // instead of 11.75 and goes down a quarter point at a time; the last try is at MinFontPt
        // exactly.
        for (;; size -= FontStepPt) {
            s.size = std::max(size, MinFontPt);
            x = measure_.wrap(s, text, w);
            if (fits(x, s) || s.size <= MinFontPt) break;
        }
        // Splitting waits until the search has ended; earlier it would break words that a smaller
        // font keeps whole.
        if (x.overflow) x = measure_.wrap(s, text, w, true);
        st = s;
        return x.lines;
    }

    struct LaidBand {
        double height = 0;
        std::vector<LaidObject> objects;
    };

    // A growing band stays within a sheet: where its texts would make it
    // taller, their fonts shrink together (to MinFontPt at least).
    LaidBand prepare(const BandTpl& b) {
        LaidBand lb = prepareObjects(b.objects, b.cols, b.height, b.grow, true);
        const double room = flowRoom();
        if (!b.grow || lb.height <= room + 1e-6) return lb;
        double largest = MinFontPt;
        for (const ObjectTpl& o : b.objects)
            if (o.kind == ObjectTpl::Kind::Text) largest = std::max(largest, o.style.size);
        // The cap touches only texts larger than it: with sizes 12 and 8, the second begins to
        // shrink once the cap is below 8. A band still too tall at the smallest cap is returned as
        // it is, and placeLaid() warns.
        for (double cap = largest - FontStepPt; cap >= MinFontPt - 1e-9; cap -= FontStepPt) {
            lb = prepareObjects(b.objects, b.cols, b.height, b.grow, true, cap);
            if (lb.height <= room + 1e-6) break;
        }
        return lb;
    }

    // Height of the flow on a sheet of the page being laid out.
    double flowRoom() const {
        return out_.sheetMm.height() - t_.margins.top() - t_.margins.bottom() - page_->overlayTop -
               page_->overlayBottom;
    }

    // Opens a strip of `d` mm across the band at `y`: what lies below moves
    // down, what crosses it or ends there gets taller.
    static void openStrip(LaidBand& lb, double y, double d) {
        constexpr double eps = 1e-6;
        for (LaidObject& lo : lb.objects) {
            QRectF& r = lo.rect;
            // A line may run upwards, with its bottom above its top, so the edges are ordered
            // first and the lower one is moved, whichever it is.
            const double top = std::min(r.top(), r.bottom()), bottom = std::max(r.top(), r.bottom());
            // A horizontal rule exactly at `y` counts as below and moves, so it stays under the
            // grown text.
            if (top >= y - eps) {
                r.translate(0, d);
            } else if (bottom >= y - eps) {
                if (r.bottom() >= r.top()) r.setBottom(r.bottom() + d);
                else r.setTop(r.top() + d);
            }
        }
        lb.height += d;
    }

    // Height a text of a growing band needs in its box's width (a turned
    // text: the length it needs to lie in its box's width).
    double neededHeight(LaidObject& lo, const QString& text) {
        TextStyle& st = lo.style;
        if (st.rotate != 90) {
            lo.lines = fitText(st, text, lo.rect, false);
            return lo.lines.size() * measure_.lineHeight(st) + 2 * st.pad;
        }
        const double depth = boxDepth(st, lo.rect), lh = measure_.lineHeight(st);
        auto fitsAt = [&](double h) {
            const detail::Wrapped x = measure_.wrap(st, text, h - 2 * st.pad);
            return !x.overflow && x.lines.size() * lh <= depth + 1e-6;
        };
        double low = lo.rect.height(), hi = measure_.width(st, text) + 2 * st.pad + 0.1;
        if (fitsAt(low) || !fitsAt(hi)) return low;  // fits, or only a smaller font helps
        // Bisection keeps `low` too short and `hi` long enough, and returns `hi`, which is known
        // to fit. A span of 100 mm takes 11 halvings.
        while (hi - low > 0.05) {
            const double mid = (low + hi) / 2;
            (fitsAt(mid) ? hi : low) = mid;
        }
        return hi;
    }

    // The order of steps matters: resolve conditions and texts, let the texts grow, then stretch
    // the objects that follow the band's final height. The overlay is prepared with `inBand` false
    // and keeps its boxes. A `sizeCap` of 0 means no cap.
    LaidBand prepareObjects(const std::vector<ObjectTpl>& objects, const QList<double>& cols, double height, bool grow,
                            bool inBand, double sizeCap = 0) {
        LaidBand lb;
        lb.height = height;
        for (const ObjectTpl& o : objects) {
            LaidObject lo{&o, o.box, {}, {}, o.style, {}, false};
            if (sizeCap > 0) lo.style.size = std::min(lo.style.size, sizeCap);
            // With columns of 20, 30 and 40 mm, an object at col 1 with span 2 lies at x 20 and is
            // 70 wide; the box's own x and width are not used.
            if (o.col >= 0) {
                double x = 0, w = 0;
                for (int i = 0; i < o.col; ++i) x += cols[i];
                for (int i = o.col; i < o.col + o.span; ++i) w += cols[i];
                lo.rect = QRectF(x, o.box.y(), w, o.box.height());
            }
            if (o.kind == ObjectTpl::Kind::Text) {
                if (!o.cond.empty() && !holds(o.cond)) {
                    if (!o.hasElse) continue;
                    lo.frags = expand(o.elseText);
                } else {
                    lo.frags = expand(o.text);
                }
            } else if (o.kind == ObjectTpl::Kind::Barcode) {
                lo.barcode = in_.barcodes.value(o.name).value_or(QVariant()).toString();
                if (lo.barcode.isEmpty()) continue;  // no text set: nothing printed
            }
            lb.objects.push_back(std::move(lo));
        }
        if (grow) {
            // Texts of a fixed height open room below them; the others set the band's height.
            std::vector<size_t> order;
            for (size_t i = 0; i < lb.objects.size(); ++i)
                if (lb.objects[i].tpl->kind == ObjectTpl::Kind::Text) order.push_back(i);
            // From upper to lower, so that a strip opened by one text has moved those below before
            // their own need is added.
            std::stable_sort(order.begin(), order.end(),
                             [&](size_t a, size_t b) { return lb.objects[a].rect.bottom() < lb.objects[b].rect.bottom(); });
            for (size_t i : order) {
                LaidObject& lo = lb.objects[i];
                // The real numbers are not known yet; 999 reserves room for three digits.
                const QString probe = joined(lo.frags, 999, 999);
                const double need = neededHeight(lo, probe);
                // Page references must be laid with their real numbers and turned texts in their
                // final box, so neither can reuse the lines found here.
                lo.laid = !hasPageRefs(lo.frags) && lo.style.rotate != 90;
                // A text at y 5 in a fixed box of 10 that needs 14 opens a strip of 4 at 15;
                // without a fixed height it would make the band at least 19 high.
                if (lo.tpl->stretch || !lo.tpl->hasH)
                    lb.height = std::max(lb.height, lo.rect.y() + need);
                else if (need > lo.rect.height() + 1e-6)
                    openStrip(lb, lo.rect.bottom(), need - lo.rect.height());
            }
        }
        for (LaidObject& lo : lb.objects) {
            if (!inBand || lo.tpl->kind == ObjectTpl::Kind::Line) continue;
            if (lo.tpl->stretch || !lo.tpl->hasH) lo.rect.setHeight(std::max(0.0, lb.height - lo.rect.y()));
        }
        return lb;
    }

    void emitObject(const LaidObject& lo, QPointF origin) {
        const ObjectTpl& o = *lo.tpl;
        Item it;
        it.rect = lo.rect.translated(origin);
        it.lineWidth = o.lineWidth;
        switch (o.kind) {
        case ObjectTpl::Kind::Text: {
            it.kind = Item::Kind::Text;
            it.style = lo.style;
            it.lineWidth = o.style.line;
            if (hasPageRefs(lo.frags)) {
                it.style = o.style;  // laid when the page count is known
                // The item's index is taken before it is appended below, so items of a sheet must
                // not be reordered or removed until run() has filled in the numbers.
                pending_.push_back({int(out_.pages.size()) - 1, int(out_.pages.last().items.size()), lo.frags});
            } else {
                it.text = joined(lo.frags, 0, 0);
                it.lines = lo.laid ? lo.lines : fitText(it.style, it.text, it.rect, true);
            }
            it.lineHeight = measure_.lineHeight(it.style);
            break;
        }
        case ObjectTpl::Kind::Line: it.kind = Item::Kind::Line; break;
        case ObjectTpl::Kind::Box: it.kind = Item::Kind::Box; break;
        case ObjectTpl::Kind::Barcode: {
            it.kind = Item::Kind::Barcode;
            it.name = o.name;
            it.text = lo.barcode;
            it.style = o.style;
            it.lineHeight = measure_.lineHeight(o.style);
            it.showText = o.showText;
            auto code = detail::encodeCode39(lo.barcode, o.mod43);
            it.bars = code.bars;
            it.modules = code.modules;
            it.error = code.error;
            if (!code.error.isEmpty())
                warn(QStringLiteral("штрихкод %1 не построен: %2").arg(o.name, code.error));
            break;
        }
        }
        out_.pages.last().items.append(std::move(it));
    }

    QPointF flowOrigin() const { return {t_.margins.left(), y_}; }

    void newSheet() {
        out_.pages.append(Page{});
        y_ = t_.margins.top() + page_->overlayTop;
        flowBottom_ = out_.sheetMm.height() - t_.margins.bottom() - page_->overlayBottom;
        // The overlay is placed from the margin corner; only the flow starts below overlayTop.
        const QPointF origin(t_.margins.left(), t_.margins.top());
        for (const LaidObject& lo : prepareObjects(page_->overlay, {}, 0, false, false).objects) emitObject(lo, origin);
        bodyOnSheet_ = false;
        // Tables waiting for their first band print their heading here for the first time.
        std::vector<bool> again;
        // Every waiting table is marked printed before the first heading is placed; otherwise
        // placeLaid() would find it pending and print it again. `again` remembers which ones were
        // waiting, so CONTINUED is 0 for a first heading.
        for (Open& o : openHeaders_) {
            again.push_back(!o.table || o.printed);
            o.printed = true;
        }
        for (size_t i = 0; i < openHeaders_.size(); ++i) {
            const Open& o = openHeaders_[i];
            continued_ = again[i];
            if (o.table) {
                // Headings are placed without a break check: a break here would call newSheet()
                // from within itself.
                for (const BandTpl& b : o.table->header) place(b, false);
            } else {
                for (const BandTpl& b : o.repeat->header) place(b, false);
                for (size_t k = 0; k < o.groupsDone; ++k)
                    if (o.repeat->groups[k].again)
                        for (const BandTpl& b : o.repeat->groups[k].bands) place(b, false);
            }
        }
        continued_ = false;
        // place() has set the flag for the headings, but repeated headings alone must not count as
        // body.
        bodyOnSheet_ = false;
    }

    // Height of the headings of tables that wait for their first band.
    double pendingHeight() {
        double h = 0;
        for (const Open& o : openHeaders_)
            if (o.table && !o.printed)
                for (const BandTpl& b : o.table->header)
                    if (b.cond.empty() || holds(b.cond)) h += prepare(b).height;
        return h;
    }
    bool pending() const {
        return std::any_of(openHeaders_.begin(), openHeaders_.end(), [](const Open& o) { return o.table && !o.printed; });
    }

    // Makes room for `height` (and the headings that must go with it); a new
    // sheet when it does not fit below what is there.
    void ensureSpace(double height) {
        // The state is read before newSheet(), which prints waiting headings itself and leaves the
        // list below empty.
        const bool waiting = pending();
        if (y_ + height + (waiting ? pendingHeight() : 0) > flowBottom_ + 1e-6 && bodyOnSheet_) newSheet();
        if (!waiting) return;
        std::vector<const TableTpl*> heads;
        // Marked before they are placed, because placeLaid() calls ensureSpace() again while
        // something is pending.
        for (Open& o : openHeaders_)
            if (o.table && !o.printed) heads.push_back(o.table), o.printed = true;
        for (const TableTpl* t : heads)
            for (const BandTpl& b : t->header) place(b, false);
    }

    void placeLaid(const LaidBand& lb, int line) {
        if (pending()) ensureSpace(lb.height);
        if (y_ + lb.height > flowBottom_ + 1e-6)
            warn(QStringLiteral("строка шаблона %1 не помещается на лист и обрезана").arg(line));
        for (const LaidObject& lo : lb.objects) emitObject(lo, flowOrigin());
        y_ += lb.height;
        bodyOnSheet_ = true;
    }

    void place(const BandTpl& b, bool mayBreak = true) {
        if (!b.cond.empty() && !holds(b.cond)) return;
        LaidBand lb = prepare(b);
        // A gap that does not fit at the foot of a sheet is no reason for another sheet.
        if (mayBreak && lb.objects.empty() && y_ + lb.height > flowBottom_ + 1e-6) return;
        if (mayBreak) ensureSpace(lb.height);
        placeLaid(lb, b.line);
    }

    void flow(const FlowNode& n) {
        switch (n.kind) {
        case FlowNode::Kind::Band: place(n.band); break;
        case FlowNode::Kind::Break:
            if (bodyOnSheet_) newSheet();
            break;
        case FlowNode::Kind::Repeat: repeat(*n.repeat); break;
        case FlowNode::Kind::Table: table(*n.table); break;
        }
    }

    void table(const TableTpl& t) {
        // The heading is only registered here; ensureSpace() or newSheet() prints it along with
        // the first band inside.
        openHeaders_.push_back({nullptr, 0, &t, false});
        for (const FlowNode& n : t.flow) flow(n);
        if (!openHeaders_.back().printed) ensureSpace(0);  // an empty table still shows its heading
        openHeaders_.pop_back();
    }

    QString fieldText(const QString& field) {
        auto v = lookup(field, false);
        if (!v) warn(QStringLiteral("неизвестное поле группы %1").arg(field));
        return valueText(v.value_or(QVariant()));
    }

    void repeat(const RepeatTpl& r) {
        // Handles one block per row that passes the condition: the header before the first, the
        // groups from the first changed level down, then the body. A dataset that was not passed
        // is warned about; an empty one prints nothing, not even the header.
        const Dataset* ds = in_.dataset(r.dataset);
        if (!ds) {
            warn(QStringLiteral("набор данных %1 не передан").arg(r.dataset));
            return;
        }
        const size_t groups = r.groups.size();
        std::vector<QString> last(groups);
        bool first = true, opened = false;
        for (int row = 0; row < ds->rows.size(); ++row) {
            // The row goes on the stack before the condition is tested, as the condition reads its
            // fields; it is taken off again before the next row.
            rows_.push_back({ds, row});
            if (!r.cond.empty() && !holds(r.cond)) {
                rows_.pop_back();
                continue;
            }
            // With groups by department and team, a new team alone gives 1 and reprints the team
            // band; a new department gives 0 and reprints both, even if the team is equal.
            size_t changed = first ? 0 : groups;
            for (size_t k = 0; k < groups; ++k) {
                const QString v = fieldText(r.groups[k].by);
                if (changed == groups && v != last[k]) changed = k;
                last[k] = v;
            }
            // Headers stay with the first row that follows them.
            std::vector<std::pair<LaidBand, int>> lead;
            auto add = [&](const std::vector<BandTpl>& bands) {
                for (const BandTpl& b : bands)
                    if (b.cond.empty() || holds(b.cond)) lead.emplace_back(prepare(b), b.line);
            };
            if (first) add(r.header);
            for (size_t k = changed; k < groups; ++k) add(r.groups[k].bands);
            const size_t leadCount = lead.size();
            add(r.body);
            double keep = 0;
            // A header of 10, a group band of 8 and a first body band of 5 ask for 23 mm together,
            // so a break comes before all three rather than between them.
            for (size_t i = 0; i < lead.size() && i <= leadCount; ++i) keep += lead[i].first.height;
            // A sheet started by ensureSpace() repeats only the unchanged levels; the changed ones
            // are still in `lead` and would otherwise appear twice.
            if (opened) openHeaders_.back().groupsDone = changed;  // the rest follow on the new sheet
            if (keep > 0) ensureSpace(keep);
            for (size_t i = 0; i < lead.size(); ++i) {
                // From the first row's body on, a continuation sheet repeats the header.
                if (i == leadCount) {
                    // Registered only now: earlier, a break before the first row would print the
                    // header from newSheet() and again from `lead`.
                    if (!opened) openHeaders_.push_back({&r, groups, nullptr, true});
                    opened = true;
                    openHeaders_.back().groupsDone = groups;
                }
                if (i > leadCount || (i == leadCount && keep == 0)) ensureSpace(lead[i].first.height);
                placeLaid(lead[i].first, lead[i].second);
            }
            if (!opened) openHeaders_.push_back({&r, groups, nullptr, true});
            opened = true;
            // back() is this repeat, since its body consists of bands and nothing else stays open
            // in between.
            openHeaders_.back().groupsDone = groups;
            first = false;
            rows_.pop_back();
        }
        if (opened) openHeaders_.pop_back();
    }
};

}  // namespace

PreparedReport layoutReport(const Template& tpl, const ReportInput& input, QStringList* warnings) {
    return Layouter(tpl, input, warnings).run();
}

PreparedReport prepareFromProgramFolder(const QString& templateName, const ReportInput& input, QStringList* warnings) {
    TemplatePtr tpl = loadTemplate(paths::inProgramFolder(templateName));
    return layoutReport(*tpl, input, warnings);
}

std::optional<PreparedReport> prepareForDisplay(const QString& templateName, const ReportInput& input) {
    // Warnings go to the log with the template's name; a TemplateError goes to msg::error() and
    // yields nullopt, so the caller must check the result. Other exceptions pass through.
    try {
        QStringList warnings;
        PreparedReport r = prepareFromProgramFolder(templateName, input, &warnings);
        for (const QString& w : warnings) qWarning().noquote() << templateName << ":" << w;
        return r;
    } catch (const TemplateError& e) {
        msg::error(e.text());
        return std::nullopt;
    }
}

}  // namespace trelon::report
