#pragma once
// The report layer: templates in our own XML format, laid out over in-memory
// datasets and variables into pages of primitives (mm), then painted, printed
// or exported. GUI-free: Qt Core and Gui only.
#include "platform/error.h"

#include <QHash>
#include <QList>
#include <QPageLayout>
#include <QPageSize>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>
#include <stdexcept>

class QPagedPaintDevice;
class QPainter;

namespace trelon::report {

// ---- Input -----------------------------------------------------------------

// A table the caller fills (from the database layer or by hand). Rows are
// copied in, so no cursor outlives the call that filled it.
struct Dataset {
    QString name;
    QStringList columns;
    QList<QVariantList> rows;

    // Index of a column, names compared without regard to case; -1 if absent.
    int column(const QString& columnName) const;
    QVariant value(int row, const QString& columnName) const;
};

// Names compared without regard to case; the spelling of the first set is kept.
class Variables {
public:
    void set(const QString& name, const QVariant& value);
    std::optional<QVariant> value(const QString& name) const;
    bool contains(const QString& name) const { return values_.contains(name.toLower()); }
    qsizetype size() const { return values_.size(); }
    void clear() { values_.clear(); }
    QStringList names() const;

private:
    QHash<QString, std::pair<QString, QVariant>> values_;
};

// Everything one run of a report sees; build a fresh one for every run.
struct ReportInput {
    Variables variables;
    QList<Dataset> datasets;
    Variables barcodes;  // barcode object name -> text to encode

    Dataset& addDataset(const QString& name, const QStringList& columns);
    const Dataset* dataset(const QString& name) const;
};

// ---- Template ----------------------------------------------------------------

// A template file that is missing or not valid. text() is for the user.
class TemplateError : public TextError {
public:
    enum class Kind {
        Open,     // missing or unreadable
        Syntax,   // not well-formed XML (the detail names the line)
        Content,  // valid XML but not a valid template
    };
    TemplateError(QString file, Kind kind, int line, QString detail);
    const QString& file() const { return file_; }
    Kind kind() const { return kind_; }
    int line() const { return line_; }  // for Content
    const QString& detail() const { return detail_; }

private:
    QString file_;
    Kind kind_;
    int line_;
    QString detail_;
};

struct Template;  // parsed template; see report_template.h
using TemplatePtr = std::shared_ptr<const Template>;

// Reads and checks a template; throws TemplateError.
TemplatePtr loadTemplate(const QString& path);
TemplatePtr parseTemplate(const QByteArray& xml, const QString& fileForMessages);

// ---- Prepared report (display list) --------------------------------------------

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Center, Bottom };

struct TextStyle {
    QString font = QStringLiteral("DejaVu Sans");
    double size = 9;  // points
    bool bold = false;
    bool italic = false;
    HAlign align = HAlign::Left;
    VAlign valign = VAlign::Top;
    QString frame;     // sides drawn: any of "ltrb"
    double line = 0.2; // frame width, mm
    bool wrap = true;
    int rotate = 0;    // 0 or 90 (reads bottom to top)
    double pad = 0.5;  // mm inside the box
};

struct Item {
    enum class Kind { Text, Line, Box, Barcode };
    Kind kind = Kind::Text;
    QRectF rect;  // mm on the sheet; a line runs from topLeft to bottomRight
    double lineWidth = 0.2;
    // Text
    TextStyle style;
    QString text;        // final text
    QStringList lines;   // as broken at layout
    double lineHeight = 0;  // mm
    // Barcode
    QString name;
    QList<QRectF> bars;  // bars in modules, x from 0 to modules
    double modules = 0;
    QString error;       // encoder refused the text
    bool showText = false;
};

struct Page {
    QList<Item> items;
};

struct PreparedReport {
    QString title;
    QPageSize pageSize{QPageSize::A4};
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QSizeF sheetMm;        // oriented sheet size
    double charWidthMm = 1.8;  // column pitch of the plain-text export
    QList<Page> pages;
};
using PreparedPtr = std::shared_ptr<const PreparedReport>;

// Lays the template out over the input. Problems that do not stop the report
// (unknown names, clipped bands, unencodable barcodes) go to warnings. Text is
// measured with the installed fonts, so a QGuiApplication must exist.
PreparedReport layoutReport(const Template& tpl, const ReportInput& input, QStringList* warnings = nullptr);

// The template of that fixed name, read afresh from the program folder, laid out.
// Throws TemplateError when it is missing or not valid.
PreparedReport prepareFromProgramFolder(const QString& templateName, const ReportInput& input,
                                        QStringList* warnings = nullptr);

// The same, for showing: a missing or broken template is reported to the user
// (standard error box, with file and line) and gives no report; warnings go
// to the log.
std::optional<PreparedReport> prepareForDisplay(const QString& templateName, const ReportInput& input);

// ---- Output ------------------------------------------------------------------

// Paints one sheet; the painter's device gives the resolution. Raster devices
// snap barcode modules to whole pixels. With `onlyMm` valid, only what lies
// in that part of the sheet is drawn (a preview drawing what is in sight).
void paintPage(QPainter& painter, const PreparedReport& report, int pageIndex, const QRectF& onlyMm = QRectF());
// Paints pages [from, to] (0-based, clamped), starting a new device page between them.
void paintReport(QPagedPaintDevice& device, QPainter& painter, const PreparedReport& report, int from = 0,
                 int to = -1);

// Plain text: windows-1251, CR LF, no frames, no empty lines, blank columns
// collapsed, pages separated by a form feed.
QByteArray exportText(const PreparedReport& report);
// RTF with positioned frames; no pictures (so no barcodes).
QByteArray exportRtf(const PreparedReport& report);
QByteArray exportPdf(const PreparedReport& report);

// Writes whole files or nothing (QSaveFile). False with the reason in *error.
bool writeFile(const QString& path, const QByteArray& bytes, QString* error);

// windows-1251 byte of a character, or -1 when the code page lacks it.
int cp1251Byte(char16_t c);

}  // namespace trelon::report
