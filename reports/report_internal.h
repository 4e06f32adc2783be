#pragma once
// Shared by the layout engine and the painters; not part of the interface.
#include "report.h"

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

// Font metrics at the layout resolution, with the widths of words seen so far.
class Measure {
public:
    Measure();
    ~Measure();
    double width(const TextStyle& st, const QString& s);  // mm
    double lineHeight(const TextStyle& st);              // mm
    double averageCharWidth(const TextStyle& st);        // mm
    // Lines of `text` broken to fit `widthMm` (word wrap, long words split).
    QStringList wrap(const TextStyle& st, const QString& text, double widthMm);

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
