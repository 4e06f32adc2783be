#pragma once
// Shared by the layout engine and the painters; not part of the interface.
#include "reports/report.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>

#include <memory>
#include <vector>

namespace trelon::report::detail {

// Layout resolution: text is measured once at this fixed resolution and the
// line breaks are kept, so screen, printer and PDF break lines alike.
inline constexpr double LayoutDpi = 1200.0;
inline constexpr double MmPerInch = 25.4;

QFont makeFont(const TextStyle& st);

// The soft hyphen: a place where a word may be broken, printed as "-" only
// at the end of a line.
inline constexpr char16_t SoftHyphen = 0x00AD;

// Lines of a text broken to a width.
struct Wrapped {
    QStringList lines;
    // A piece of a word that cannot be broken is wider than the width; it
    // stands alone on its line (or is split, when asked).
    bool overflow = false;
    double widest = 0;  // mm, the widest unbreakable piece
};

// Font metrics at the layout resolution, with the widths of words seen so far.
class Measure {
public:
    Measure();
    ~Measure();
    double width(const TextStyle& st, const QString& s);  // mm
    double lineHeight(const TextStyle& st);              // mm
    double averageCharWidth(const TextStyle& st);        // mm
    // Lines of `text` broken to fit `widthMm`: between words, after a hyphen
    // inside a word, and at soft hyphens (which then print "-"). With
    // `splitWords`, a piece still too wide is split where it stops fitting.
    Wrapped wrap(const TextStyle& st, const QString& text, double widthMm, bool splitWords = false);

private:
    struct Font;
    Font& font(const TextStyle& st);
    std::vector<std::unique_ptr<Font>> fonts_;
    Font* last_ = nullptr;
};

struct Code39 {
    QList<QRectF> bars;  // x and width in modules
    double modules = 0;
    QString error;
};
Code39 encodeCode39(const QString& text, bool mod43);

}  // namespace trelon::report::detail
