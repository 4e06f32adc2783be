// Layout: expands the template over the input into sheets of primitives.
// Template text is scanned for placeholders once; substituted values are
// never scanned again, so data can never act as template text.
#include "report_internal.h"
#include "report_template.h"

#include "messages.h"
#include "numbers.h"
#include "paths.h"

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

int Dataset::column(const QString& name) const {
    // Case is ignored and the first match wins, so of two columns whose names differ only in case
    // the later one can't be reached by name.
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

// An unknown column, a row number outside the data and a row shorter than the column list all give
// an invalid QVariant, so callers need no bounds checks.
QVariant Dataset::value(int row, const QString& name) const {
    const int c = column(name);
    if (c < 0 || row < 0 || row >= rows.size() || c >= rows[row].size()) return {};
    return rows[row][c];
}

// The lower-cased name is the key, and the stored pair keeps the spelling of the first call.
// Setting the same name in another case replaces just the value.
void Variables::set(const QString& name, const QVariant& value) {
    auto it = values_.find(name.toLower());
    if (it == values_.end()) values_.insert(name.toLower(), {name, value});
    else it->second = value;
}

// nullopt means the name was never set, which is not the same as a name set to a null value.
// Layouter::lookup goes on to its next source only in the first case.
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

// The returned reference points into datasets, so fill it before adding another one, which may
// move the elements.
Dataset& ReportInput::addDataset(const QString& name, const QStringList& columns) {
    datasets.append(Dataset{name, columns, {}});
    return datasets.last();
}

// Layouter keeps this pointer in RowRef and compares it to find the current row, so datasets must
// stay unchanged while a layout runs.
const Dataset* ReportInput::dataset(const QString& name) const {
    for (const Dataset& d : datasets)
        if (d.name.compare(name, Qt::CaseInsensitive) == 0) return &d;
    return nullptr;
}

namespace detail {

// Measuring and painting both take their font from here, so a change affects line breaks and drawn
// text together. Kerning stays off because Measure::wrap adds up the widths of separate words and
// blanks; with kerning the sum would differ from the drawn line.
QFont makeFont(const TextStyle& st) {
    QFont f(st.font);
    f.setPointSizeF(st.size);
    f.setBold(st.bold);
    f.setItalic(st.italic);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(false);
    return f;
}

namespace {
// Nothing is drawn on this single pixel; it only lends its resolution to the font metrics. 1200
// dpi comes to 1200 / 25.4 * 1000 = 47244 dots per metre after rounding.
QImage& measureDevice() {
    static QImage img = [] {
        QImage i(1, 1, QImage::Format_Mono);
        const int dpm = int(std::lround(LayoutDpi / MmPerInch * 1000.0));
        i.setDotsPerMeterX(dpm);
        i.setDotsPerMeterY(dpm);
        return i;
    }();
    return img;
}
// One layout pixel is 25.4 / 1200, about 0.0212 mm.
constexpr double PxToMm = MmPerInch / LayoutDpi;
}  // namespace

// Keyed by the four style fields that affect text width. Styles that differ in alignment, padding
// or frame share one entry and its word cache.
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
        // The cap bounds memory on reports with very many distinct words; past it, words are still
        // measured but no longer stored.
        if (words.size() < 100000) words.insert(w, x);
        return x;
    }
};

Measure::Measure() = default;
Measure::~Measure() = default;

// The returned reference outlives later calls: fonts_ holds pointers, so growing the vector does
// not move a Font. Both last_ and the reference held by wrap depend on that.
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

// Empty text still gives one empty line, so in a growing band an empty field takes up one line
// height. Without st.wrap the text breaks only at its own line ends and the width is ignored.
QStringList Measure::wrap(const TextStyle& st, const QString& text, double widthMm) {
    QString t = text;
    // The pair must go first; otherwise "\r\n" would turn into two line breaks.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    const QStringList paragraphs = t.split(u'\n');
    if (!st.wrap) return paragraphs;
    Font& f = font(st);
    QStringList out;
    // The lower bound keeps a usable width when padding eats up the whole box, and the small
    // addition stops rounding from pushing out a word that fits exactly.
    const double w = std::max(widthMm, 0.1) + 1e-6;
    for (const QString& para : paragraphs) {
        // Words are measured once and added up (no kerning), blanks between them kept.
        QString line;
        double lineWidth = 0;
        for (const QString& word : para.split(u' ')) {
            const double ww = f.word(word);
            // A blank counts only when the line already has text, so the blank at a break is
            // dropped. With 20 mm available, a 12 mm line, a 1 mm blank and a 6 mm word make 19
            // and stay together; an 8 mm word makes 21 and starts a new line.
            const double candidate = line.isEmpty() ? ww : lineWidth + f.space + ww;
            if (candidate <= w) {
                if (!line.isEmpty()) line += u' ';
                line += word;
                lineWidth = candidate;
                continue;
            }
            if (!line.isEmpty()) out << line;
            QString rest = word;
            // A word wider than the box is split where it stops fitting.
            while (rest.size() > 1 && f.word(rest) > w) {
                // At least one character is taken per piece, so the loop ends even if a single
                // character is wider than the box.
                qsizetype n = 1;
                while (n < rest.size() && f.fm.horizontalAdvance(rest.left(n + 1)) * PxToMm <= w) ++n;
                out << rest.left(n);
                rest = rest.mid(n);
            }
            // The tail of a split word opens the next line, and following words may still join it.
            line = rest;
            lineWidth = f.word(rest);
        }
        out << line;
    }
    return out;
}

}  // namespace detail

namespace {

using detail::Measure;

// Page numbers stay as separate fragments because the total is known only after the last sheet has
// been laid out; everything else is already plain text.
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

// Bool and strings are left out on purpose of the switch, so numberOf has to parse those from
// their text.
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

// A time of exactly midnight is taken to mean that there is no time, and only the date is printed.
QString dateText(const QVariant& v) {
    if (v.typeId() == QMetaType::QDateTime) {
        const QDateTime dt = v.toDateTime();
        if (dt.time() == QTime(0, 0)) return dt.date().toString(QStringLiteral("dd.MM.yyyy"));
        return dt.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    }
    return v.toDate().toString(QStringLiteral("dd.MM.yyyy"));
}

// Null and invalid values print as nothing. Conditions and group breaks compare this text too, so
// changing a format here can change which bands appear.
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

// Numeric types are converted directly; other types go through their trimmed text, and nullopt
// means there is no number to format or compare.
std::optional<double> numberOf(const QVariant& v) {
    if (isNumber(v)) return v.toDouble();
    return num::parseDecimal(v.toString().trimmed(), true);
}

struct RowRef {
    const Dataset* ds;
    int row;
};

// An object measured but not yet placed: its rect has no sheet position until emitObject adds the
// origin. tpl points into the template, which must outlive the layout.
struct LaidObject {
    const ObjectTpl* tpl;
    QRectF rect;  // relative to the band
    Frags frags;
    QString barcode;
    QStringList lines;  // broken already while measuring a growing band
};

// Serves one layout. Bands are first measured by prepare, then a sheet is chosen by ensureSpace,
// and only then does placeLaid write items, so a band's full height is known before the break is
// decided.
class Layouter {
public:
    Layouter(const Template& t, const ReportInput& in, QStringList* warnings)
        : t_(t), in_(in), warnings_(warnings) {}

    // The order matters: sets are expanded before any band can use them, then the pages are laid
    // out, and page numbers are filled in last. The result is moved out, so call this once per
    // object.
    PreparedReport run() {
        out_.title = t_.title;
        out_.pageSize = t_.pageSize;
        out_.orientation = t_.orientation;
        QSizeF s = t_.pageSize.size(QPageSize::Millimeter);
        // The page size is given in portrait form, so landscape swaps width and height.
        if (t_.orientation == QPageLayout::Landscape) s.transpose();
        out_.sheetMm = s;
        out_.charWidthMm = measure_.averageCharWidth(t_.defaults);
        for (const SetTpl& st : t_.sets) {
            // A set's own placeholders see only program data, never other sets.
            QString text;
            // Sets are kept as plain text, so a page number placeholder inside one adds nothing.
            for (const Frag& f : expand(st.text, /*useSets=*/false)) text += f.kind == Frag::Lit ? f.text : QString();
            sets_.insert(st.name.toLower(), text);
        }
        for (const PageTpl& p : t_.pages) {
            // newSheet reads the overlay and its margins through page_, so this must be set first.
            // Each page template starts on a sheet of its own.
            page_ = &p;
            newSheet();
            for (const FlowNode& n : p.flow) flow(n);
        }
        // No more sheets are added from here on, so the total is final and the deferred texts can
        // be joined and wrapped. pend.page counts from 0, hence the + 1.
        const int pages = int(out_.pages.size());
        for (const auto& pend : pending_) {
            Item& it = out_.pages[pend.page].items[pend.item];
            it.text = joined(pend.frags, pend.page + 1, pages);
            it.lines = wrapItem(it.style, it.text, it.rect);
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
    // Current rows of the nested repeats, innermost last. Each push in repeat is matched by a pop
    // before the next row.
    std::vector<RowRef> rows_;
    struct Open {
        const RepeatTpl* repeat;
        size_t groupsDone;  // group levels of the current row already printed
    };
    // Repeats whose headers a new sheet must print again, outermost first.
    std::vector<Open> openHeaders_;
    const PageTpl* page_ = nullptr;
    // y_ is the next free position and flowBottom_ the limit for bands, both in mm from the top
    // edge of the sheet.
    double y_ = 0, flowBottom_ = 0;
    // True once a band other than a repeated header stands on the sheet. Breaks depend on it: a
    // sheet without such a band is never left for a new one.
    bool bodyOnSheet_ = false;
    // Indexes rather than pointers, because the page and item lists keep growing while entries
    // wait here.
    struct Pending {
        int page, item;
        Frags frags;
    };
    std::vector<Pending> pending_;
    QSet<QString> warned_;

    // Each distinct message is reported once, so a bad name in a band repeated for 1000 rows gives
    // one warning and not 1000.
    void warn(const QString& w) {
        if (warnings_ && !warned_.contains(w)) {
            warned_.insert(w);
            warnings_->append(w);
        }
    }

    // ---- values ----

    std::optional<QVariant> lookup(const QString& name, bool useSets) const {
        // Sources are tried in this order: sets, current rows, program variables, then
        // "dataset.column". The first that knows the name wins, even if its value is null; nullopt
        // means that none does.
        if (useSets) {
            auto s = sets_.find(name.toLower());
            if (s != sets_.end()) return QVariant(s.value());
        }
        // Innermost row first, so a column of a nested dataset hides one of the same name further
        // out.
        for (auto it = rows_.rbegin(); it != rows_.rend(); ++it) {
            const int c = it->ds->column(name);
            if (c >= 0) return it->ds->rows[it->row].value(c);
        }
        if (auto v = in_.variables.value(name)) return v;
        const qsizetype dot = name.indexOf(u'.');
        if (dot > 0) {
            const Dataset* ds = in_.dataset(name.left(dot));
            if (ds && ds->column(name.mid(dot + 1)) >= 0) {
                int row = 0;
                // The loop runs to the end so that the innermost open row of this dataset wins. If
                // the dataset is not being repeated, its first row is used; if it has no rows, the
                // value is null but the name still counts as known.
                for (const RowRef& r : rows_)
                    if (r.ds == ds) row = r.row;
                return ds->rows.isEmpty() ? QVariant() : ds->value(row, name.mid(dot + 1));
            }
        }
        return std::nullopt;
    }

    QString formatted(const QVariant& v, const QString& fmt) {
        if (fmt.isEmpty()) return valueText(v);
        // Cuts the time off a date with time. A value that is not a date is printed as if no
        // format were given.
        if (fmt.compare(u"date", Qt::CaseInsensitive) == 0) {
            if (v.isNull()) return {};
            if (v.canConvert<QDate>() && (v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime))
                return v.toDate().toString(QStringLiteral("dd.MM.yyyy"));
            return valueText(v);
        }
        // The zeros after the point give the number of decimals: "0.00" captures "00", so 1234.5
        // prints as "1234,50". Text that is not a number is printed unchanged.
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

    // Neighbouring literals and values are merged into one fragment; only page numbers split the
    // text. An unknown name prints nothing and leaves a warning.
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
            // A doubled "[[" stands for one literal bracket. A "]" outside a placeholder needs no
            // doubling.
            if (i + 1 < text.size() && text[i + 1] == u'[') {
                lit += u'[';
                ++i;
                continue;
            }
            const qsizetype close = text.indexOf(u']', i + 1);
            // With no closing bracket the rest of the text is printed as it stands.
            if (close < 0) {
                lit += text.mid(i);
                break;
            }
            // The first bar separates name and format, and both are trimmed: "[ Sum | 0.00 ]"
            // gives the name "Sum" and the format "0.00".
            QString name = text.mid(i + 1, close - i - 1).trimmed();
            QString fmt;
            const qsizetype bar = name.indexOf(u'|');
            if (bar >= 0) {
                fmt = name.mid(bar + 1).trimmed();
                name = name.left(bar).trimmed();
            }
            i = close;
            // Tested before lookup, so no column or variable called PAGE or PAGES can replace the
            // page number. A format after the bar has no effect here.
            if (name.compare(u"PAGE", Qt::CaseInsensitive) == 0 || name.compare(u"PAGES", Qt::CaseInsensitive) == 0) {
                flush();
                out.append(Frag{name.size() == 4 ? Frag::PageNo : Frag::PageCount, {}});
                continue;
            }
            // Data comes before the built-in DATE, so a column or variable of that name replaces
            // the current date.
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

    // All terms must hold, while within a term one matching value is enough. A condition without
    // terms is true.
    bool holds(const Condition& c) {
        for (const Condition::Term& term : c.terms) {
            auto v = lookup(term.name, true);
            if (!v) warn(QStringLiteral("неизвестное имя %1 в условии").arg(term.name));
            const QVariant value = v.value_or(QVariant());
            const QString text = valueText(value);
            const auto x = value.isNull() ? std::nullopt : numberOf(value);
            bool match = false;
            for (const QString& cand : term.values) {
                const auto y = num::parseDecimal(cand, true);
                // Numbers are compared by value, so a stored 1.0 matches "1". If either side is
                // not a number, the texts must be equal, including case.
                match = (x && y) ? *x == *y : text == cand;
                if (match) break;
            }
            // A plain term fails without a match and a negated one fails with a match; both cases
            // are match == negate.
            if (match == term.negate) return false;
        }
        return true;
    }

    // ---- bands ----

    QStringList wrapItem(const TextStyle& st, const QString& text, const QRectF& r) {
        // Text turned by 90 degrees runs along the height of its box. A box 10 mm wide and 40 mm
        // high with 1 mm padding leaves 38 mm per line.
        const double w = (st.rotate == 90 ? r.height() : r.width()) - 2 * st.pad;
        return measure_.wrap(st, text, w);
    }

    struct LaidBand {
        double height = 0;
        std::vector<LaidObject> objects;
    };

    LaidBand prepare(const BandTpl& b) { return prepareObjects(b.objects, b.cols, b.height, b.grow, true); }

    // Evaluates conditions and measures, but writes nothing to the sheet. Objects that are not to
    // be printed are left out here. The overlay passes inBand as false and so keeps the box
    // heights of the template.
    LaidBand prepareObjects(const std::vector<ObjectTpl>& objects, const QList<double>& cols, double height, bool grow,
                            bool inBand) {
        LaidBand lb;
        lb.height = height;
        for (const ObjectTpl& o : objects) {
            LaidObject lo{&o, o.box, {}, {}, {}};
            // Column objects take x and width from the column list: with widths 30, 20 and 50, col
            // 1 and span 2 give x = 30 and a width of 70.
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
                if (grow && o.style.rotate == 0) {
                    // Real page numbers are not known yet, so three digits stand in for them when
                    // the height is worked out. Text without page numbers is unaffected, and its
                    // lines are reused in emitObject.
                    const QString probe = joined(lo.frags, 999, 999);
                    lo.lines = wrapItem(o.style, probe, lo.rect);
                    const int n = int(lo.lines.size());
                    // The tallest text decides: an object at y = 1 with three lines of 4 mm and
                    // 0.5 mm padding needs 1 + 12 + 1 = 14 mm.
                    lb.height = std::max(lb.height, lo.rect.y() + n * measure_.lineHeight(o.style) + 2 * o.style.pad);
                }
            } else if (o.kind == ObjectTpl::Kind::Barcode) {
                lo.barcode = in_.barcodes.value(o.name).value_or(QVariant()).toString();
                if (lo.barcode.isEmpty()) continue;  // no text set: nothing printed
            }
            lb.objects.push_back(std::move(lo));
        }
        // A second pass, because the final band height is known only after all texts are measured.
        // Stretched boxes and boxes without a height of their own then reach down to the bottom of
        // the band.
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
            it.style = o.style;
            it.lineWidth = o.style.line;
            it.lineHeight = measure_.lineHeight(o.style);
            if (hasPageRefs(lo.frags)) {
                // The item's index is the current list size, which holds because the item is
                // appended at the end of this function. Nothing may be added to the sheet in
                // between.
                pending_.push_back({int(out_.pages.size()) - 1, int(out_.pages.last().items.size()), lo.frags});
            } else {
                it.text = joined(lo.frags, 0, 0);
                it.lines = lo.lines.isEmpty() ? wrapItem(o.style, it.text, it.rect) : lo.lines;
            }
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
            // The error also stays in the item, so the painter can show it in place of the bars.
            if (!code.error.isEmpty())
                warn(QStringLiteral("штрихкод %1 не построен: %2").arg(o.name, code.error));
            break;
        }
        }
        out_.pages.last().items.append(std::move(it));
    }

    QPointF flowOrigin() const { return {t_.margins.left(), y_}; }

    // Called with the current rows still on rows_, so overlay and repeated headers can show fields
    // of the row that caused the break.
    void newSheet() {
        out_.pages.append(Page{});
        y_ = t_.margins.top() + page_->overlayTop;
        flowBottom_ = out_.sheetMm.height() - t_.margins.bottom() - page_->overlayBottom;
        const QPointF origin(t_.margins.left(), t_.margins.top());
        for (const LaidObject& lo : prepareObjects(page_->overlay, {}, 0, false, false).objects) emitObject(lo, origin);
        bodyOnSheet_ = false;
        for (const Open& o : openHeaders_) {
            // Breaking is switched off for repeated headers; otherwise a header too tall for the
            // sheet would call newSheet again without end.
            for (const BandTpl& b : o.repeat->header) place(b, false);
            // Only group levels already printed for the current row are repeated, and of those
            // only the ones marked again. The other levels follow from repeat itself.
            for (size_t k = 0; k < o.groupsDone; ++k)
                if (o.repeat->groups[k].again)
                    for (const BandTpl& b : o.repeat->groups[k].bands) place(b, false);
        }
        // placeLaid has set the flag for the repeated headers. Clearing it again keeps a sheet
        // that holds only headers from being left as if it were full.
        bodyOnSheet_ = false;
    }

    // Makes room for `height`; a new sheet when it does not fit below what is there.
    void ensureSpace(double height) {
        // A band too tall even for a fresh sheet is not moved on forever: it stays here and
        // placeLaid warns about it.
        if (y_ + height > flowBottom_ + 1e-6 && bodyOnSheet_) newSheet();
    }

    void placeLaid(const LaidBand& lb, int line) {
        if (y_ + lb.height > flowBottom_ + 1e-6)
            warn(QStringLiteral("строка шаблона %1 не помещается на лист и обрезана").arg(line));
        for (const LaidObject& lo : lb.objects) emitObject(lo, flowOrigin());
        y_ += lb.height;
        bodyOnSheet_ = true;
    }

    // The condition is checked before measuring, so a suppressed band takes no space and causes no
    // break.
    void place(const BandTpl& b, bool mayBreak = true) {
        if (!b.cond.empty() && !holds(b.cond)) return;
        LaidBand lb = prepare(b);
        if (mayBreak) ensureSpace(lb.height);
        placeLaid(lb, b.line);
    }

    void flow(const FlowNode& n) {
        switch (n.kind) {
        case FlowNode::Kind::Band: place(n.band); break;
        case FlowNode::Kind::Break:
            // A break on a sheet still without body bands is ignored, so it leaves no blank sheet.
            if (bodyOnSheet_) newSheet();
            break;
        case FlowNode::Kind::Repeat: repeat(*n.repeat); break;
        }
    }

    // Sets are skipped, so a set with the name of a column can't hide the value that groups the
    // rows.
    QString fieldText(const QString& field) {
        auto v = lookup(field, false);
        if (!v) warn(QStringLiteral("неизвестное поле группы %1").arg(field));
        return valueText(v.value_or(QVariant()));
    }

    // For each row that passes the condition, the due headings and the body are measured first and
    // placed together. Rows are taken in dataset order, so equal group values must be adjacent to
    // share one heading.
    void repeat(const RepeatTpl& r) {
        const Dataset* ds = in_.dataset(r.dataset);
        if (!ds) {
            warn(QStringLiteral("набор данных %1 не передан").arg(r.dataset));
            return;
        }
        const size_t groups = r.groups.size();
        std::vector<QString> last(groups);
        bool first = true, opened = false;
        for (int row = 0; row < ds->rows.size(); ++row) {
            rows_.push_back({ds, row});
            // A skipped row leaves last and first untouched, so it neither starts a group nor uses
            // up the header.
            if (!r.cond.empty() && !holds(r.cond)) {
                rows_.pop_back();
                continue;
            }
            // Outermost group level whose value changed; groups means none did. With levels region
            // and city, a new city gives 1 and a new region gives 0. The first row starts at 0, so
            // all headings are printed.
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
            // Levels below the changed one get their heading again even if their own value is the
            // same.
            for (size_t k = changed; k < groups; ++k) add(r.groups[k].bands);
            const size_t leadCount = lead.size();
            add(r.body);
            double keep = 0;
            // Adds up the headings and the first body band, so a break never separates them as
            // long as they fit on one sheet. Later body bands may move on by themselves.
            for (size_t i = 0; i < lead.size() && i <= leadCount; ++i) keep += lead[i].first.height;
            // If ensureSpace starts a sheet, newSheet repeats just the outer levels that did not
            // change. The changed ones are in lead and would otherwise appear twice.
            if (opened) openHeaders_.back().groupsDone = changed;  // the rest follow on the new sheet
            if (keep > 0) ensureSpace(keep);
            for (size_t i = 0; i < lead.size(); ++i) {
                // From the first row's body on, a continuation sheet repeats the header.
                if (i == leadCount) {
                    // Registered only now, because until this point the header is itself in lead
                    // and a new sheet would print it a second time.
                    if (!opened) openHeaders_.push_back({&r, groups});
                    opened = true;
                    openHeaders_.back().groupsDone = groups;
                }
                if (i > leadCount || (i == leadCount && keep == 0)) ensureSpace(lead[i].first.height);
                placeLaid(lead[i].first, lead[i].second);
            }
            // Reached when the row had no body band to print; the header still has to be repeated
            // on later sheets.
            if (!opened) openHeaders_.push_back({&r, groups});
            opened = true;
            openHeaders_.back().groupsDone = groups;
            first = false;
            rows_.pop_back();
        }
        // If no row passed, nothing was opened and the header was not printed either.
        if (opened) openHeaders_.pop_back();
    }
};

}  // namespace

PreparedReport layoutReport(const Template& tpl, const ReportInput& input, QStringList* warnings) {
    return Layouter(tpl, input, warnings).run();
}

// Errors from loading the template are not caught here; prepareForDisplay turns a TemplateError
// into a message.
PreparedReport prepareFromProgramFolder(const QString& templateName, const ReportInput& input, QStringList* warnings) {
    TemplatePtr tpl = loadTemplate(paths::inProgramFolder(templateName));
    return layoutReport(*tpl, input, warnings);
}

// A TemplateError is shown to the user and gives nullopt, while layout warnings go only to the log
// and still yield a report. Other exceptions pass through.
std::optional<PreparedReport> prepareForDisplay(const QString& templateName, const ReportInput& input) {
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
