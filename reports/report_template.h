#pragma once
// Parsed form of a template. Only the layout engine and tests look inside.
#include "reports/report.h"

#include <vector>

namespace trelon::report {

// term(;term)*, term = NAME=v1,v2 or NAME!=v1,v2; all terms must hold.
struct Condition {
    struct Term {
        QString name;
        bool negate = false;
        QStringList values;
    };
    std::vector<Term> terms;
    bool empty() const { return terms.empty(); }
};

struct ObjectTpl {
    enum class Kind { Text, Line, Box, Barcode };
    Kind kind = Kind::Text;
    int line = 0;  // source line, for warnings
    QRectF box;    // mm relative to the band (or the printable area in an overlay)
    int col = -1;  // grid cell (0-based) instead of box x/w, when >= 0
    int span = 1;
    bool hasY = false, hasH = false;
    TextStyle style;
    QString text;
    Condition cond;
    bool hasElse = false;
    QString elseText;
    bool stretch = false;
    double lineWidth = 0.2;
    // Barcode
    QString name;
    bool mod43 = false;
    bool showText = false;
};

struct BandTpl {
    int line = 0;
    double height = 5;
    bool grow = false;
    Condition cond;
    QList<double> cols;  // grid widths, mm
    std::vector<ObjectTpl> objects;
};

struct GroupTpl {
    QString by;
    std::vector<BandTpl> bands;
    bool again = false;  // printed again under the header of each continuation sheet
};

struct RepeatTpl;
struct TableTpl;
struct FlowNode {
    enum class Kind { Band, Repeat, Break, Table };
    Kind kind = Kind::Band;
    BandTpl band;
    std::shared_ptr<RepeatTpl> repeat;
    std::shared_ptr<TableTpl> table;
};

// A heading and what it heads: the header bands print before the first band
// of the content (on the same sheet) and again on every sheet it continues on.
struct TableTpl {
    int line = 0;
    std::vector<BandTpl> header;
    std::vector<FlowNode> flow;  // bands and repeats
};

struct RepeatTpl {
    int line = 0;
    QString dataset;
    Condition cond;
    std::vector<BandTpl> header;
    std::vector<GroupTpl> groups;  // outermost first
    std::vector<BandTpl> body;
};

struct PageTpl {
    std::vector<ObjectTpl> overlay;
    double overlayTop = 0;     // mm kept free for the overlay at the top of each sheet
    double overlayBottom = 0;  // and at the bottom
    std::vector<FlowNode> flow;
};

struct SetTpl {
    QString name;
    QString text;
};

struct Template {
    QString file;
    QString title;
    QPageSize pageSize{QPageSize::A4};
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF margins{10, 10, 10, 10};  // mm
    TextStyle defaults;
    std::vector<SetTpl> sets;
    std::vector<PageTpl> pages;

    // Names used, for checks of shipped templates.
    QStringList barcodeNames() const;
    QStringList datasetNames() const;
};

}  // namespace trelon::report
