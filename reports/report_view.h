#pragma once
// Widgets side of the report layer: the embedded preview (also the protocol
// panel's preview) and the modal preview window of the printouts.
#include "reports/report.h"

#include <QDialog>
#include <QGraphicsView>
#include <QPrinter>
#include <QWidget>

#include <optional>

class QLabel;
class QToolBar;

namespace trelon::report {

enum class ExportKind { Pdf, Rtf, Text };

// The sheets one under another, each drawn only while it is in sight, so a
// long report shows its first sheet at once and holds no pictures of the
// others. Printing and exports paint from the prepared report, not from here.
class PageView : public QGraphicsView {
    Q_OBJECT
public:
    explicit PageView(QWidget* parent = nullptr);
    ~PageView() override;

    // The report shown (not owned; it must outlive its display); null shows nothing.
    void setReport(const PreparedReport* report);
    int pageCount() const;
    QPageLayout::Orientation orientation() const;

    int currentPage() const;  // 1-based; 0 without pages
    void setCurrentPage(int page);
    // Fit modes last until the zoom is changed by hand.
    void fitToWidth();
    void fitInView();
    void zoomIn();
    void zoomOut();
    double zoomFactor() const;

signals:
    void previewChanged();
    // A sheet (0-based) was drawn on the screen.
    void pageDrawn(int page);

protected:
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    class Sheet;
    enum class Fit { None, Width, Page };
    void applyFit();
    void setZoom(double factor);
    QRectF sheetRect(int page) const;  // scene units
    const PreparedReport* report_ = nullptr;
    QList<Sheet*> sheets_;
    Fit fit_ = Fit::None;
    double unitsPerMm_ = 1;
};

class ReportView : public QWidget {
    Q_OBJECT
public:
    explicit ReportView(QWidget* parent = nullptr);
    ~ReportView() override;

    // Shows the prepared sheets, replacing what was shown before.
    void setReport(PreparedReport report);
    // Reads the template afresh from the program folder and shows it; a missing
    // or broken template is reported and leaves the view as it was.
    bool showFromProgramFolder(const QString& templateName, const ReportInput& input);
    // Leaves no pages.
    void clear();
    bool hasReport() const { return report_.has_value(); }
    const PreparedReport* report() const { return report_ ? &*report_ : nullptr; }
    int pageCount() const { return report_ ? int(report_->pages.size()) : 0; }

    PageView* preview() const { return preview_; }
    // The scrolling view of the sheets (the main window's wheel drives it).
    QGraphicsView* graphicsView() const { return preview_; }

    // Pages, zoom and page moves: preview().

    // Print dialog, then the printer. False when cancelled or nothing to print.
    bool print();
    // Every sheet (or the printer's page range) on `printer`.
    void printTo(QPrinter& printer);
    // Asks for the file, writes it whole; the text export is opened afterwards.
    bool exportWithDialog(ExportKind kind);
    // Writes without asking; failures are shown with the standard error box.
    bool exportTo(ExportKind kind, const QString& path);

signals:
    void pageChanged();

private:
    QPrinter printer_;
    PageView* preview_;
    std::optional<PreparedReport> report_;
    QString lastFolder_;
};

// The modal, maximised preview window of a printout: print, export, zoom and
// page navigation, nothing more.
class ReportPreviewDialog : public QDialog {
    Q_OBJECT
public:
    explicit ReportPreviewDialog(PreparedReport report, QWidget* parent = nullptr);
    ReportView* view() const { return view_; }
    QToolBar* toolBar() const { return toolBar_; }
    static void showModal(PreparedReport report, QWidget* parent = nullptr);
    // The template read afresh from the program folder, shown modally; a
    // missing or broken template is reported instead. False when not shown.
    static bool showFromProgramFolder(const QString& templateName, const ReportInput& input,
                                      QWidget* parent = nullptr);

private:
    void updatePageLabel();
    ReportView* view_;
    QToolBar* toolBar_;
    QLabel* pageLabel_;
};

}  // namespace trelon::report
