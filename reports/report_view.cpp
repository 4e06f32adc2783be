/*
 * Shows a prepared report in a print preview, prints it and saves it as PDF, RTF or text, either
 * inside another window or in a modal one with a toolbar. setReport() stores the report, gives the
 * printer its paper size and asks the preview to redraw; the preview answers with paintRequested,
 * and paint() draws the stored report. Printing goes through the same slot and the same printer,
 * so the page range left in that printer decides what is drawn. Exports are made straight from the
 * report. Without a report, painting does nothing and printing and exporting return false.
 */
#include "report_view.h"

#include "messages.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGraphicsView>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QStyle>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

namespace trelon::report {

// The preview works on the address of printer_, so page setup and page range set on that member
// affect both screen and paper.
ReportView::ReportView(QWidget* parent)
    : QWidget(parent), printer_(QPrinter::HighResolution), preview_(new QPrintPreviewWidget(&printer_, this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(preview_);
    // Puts the painter's origin at the corner of the paper rather than of the printable area;
    // setReport() sets zero margins to match.
    printer_.setFullPage(true);
    preview_->setObjectName(QStringLiteral("previewWidget"));
    preview_->setVisible(false);
    setFocusProxy(preview_);  // a click in the preview gives it the keyboard focus
    connect(preview_, &QPrintPreviewWidget::paintRequested, this, &ReportView::paint);
    connect(preview_, &QPrintPreviewWidget::previewChanged, this, &ReportView::pageChanged);
    lastFolder_ = QDir::homePath();
}

ReportView::~ReportView() = default;

// The stored report and the page layout must be in place before updatePreview(), because that call
// leads to paint().
void ReportView::setReport(PreparedReport report) {
    report_ = std::move(report);
    printer_.setPageLayout(QPageLayout(report_->pageSize, report_->orientation, QMarginsF(0, 0, 0, 0)));
    printer_.setDocName(report_->title);
    // Drops a page range left from earlier, which would otherwise cut the new report.
    printer_.setFromTo(0, 0);
    preview_->setVisible(true);
    preview_->updatePreview();
    preview_->setCurrentPage(1);
    emit pageChanged();
}

// Returns false and keeps the current report when none could be prepared.
bool ReportView::showFromProgramFolder(const QString& templateName, const ReportInput& input) {
    auto r = prepareForDisplay(templateName, input);
    if (!r) return false;
    setReport(std::move(*r));
    return true;
}

// report_ is emptied before the redraw, so paint() returns at once and the old pages disappear
// from the preview.
void ReportView::clear() {
    report_.reset();
    preview_->updatePreview();
    preview_->setVisible(false);
    emit pageChanged();
}

QGraphicsView* ReportView::graphicsView() const { return preview_->findChild<QGraphicsView*>(); }

int ReportView::currentPage() const { return report_ ? preview_->currentPage() : 0; }
void ReportView::setCurrentPage(int page) {
    // Page numbers start at 1, and the clamp lets callers pass one page too few or too many.
    // std::clamp needs its upper bound to be no less than the lower, so a stored report must have
    // at least one page.
    if (report_) preview_->setCurrentPage(std::clamp(page, 1, pageCount()));
    emit pageChanged();
}
void ReportView::fitToWidth() { preview_->fitToWidth(); }
void ReportView::fitInView() { preview_->fitInView(); }
void ReportView::zoomIn() { preview_->zoomIn(); }
void ReportView::zoomOut() { preview_->zoomOut(); }

void ReportView::paint(QPrinter* printer) {
    if (!report_) return;
    // The printer counts from 1 and paintReport() gets indexes from 0: pages 2 to 3 become 1 and
    // 2. A fromPage() of 0 means no range was chosen, and then 0 and -1 are passed.
    int from = 0, to = -1;
    if (printer->fromPage() > 0) {
        from = printer->fromPage() - 1;
        to = printer->toPage() - 1;
    }
    QPainter painter(printer);
    paintReport(*printer, painter, *report_, from, to);
}

bool ReportView::print() {
    if (!report_) return false;
    // The dialog starts without a range from an earlier print.
    printer_.setFromTo(0, 0);
    QPrintDialog dialog(&printer_, this);
    dialog.setMinMax(1, pageCount());
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    if (dialog.exec() != QDialog::Accepted) return false;
    // Emits paintRequested for printer_, so paint() runs inside this call and sees the range
    // chosen in the dialog. The range may be reset only afterwards.
    preview_->print();
    printer_.setFromTo(0, 0);  // the preview shows every page again
    return true;
}

// False means either no report, without a message, or a failed write, which has been shown to the
// user.
bool ReportView::exportTo(ExportKind kind, const QString& path) {
    if (!report_) return false;
    QByteArray bytes;
    switch (kind) {
    case ExportKind::Pdf: bytes = exportPdf(*report_); break;
    case ExportKind::Rtf: bytes = exportRtf(*report_); break;
    case ExportKind::Text: bytes = exportText(*report_); break;
    }
    QString error;
    if (!writeFile(path, bytes, &error)) {
        msg::error(QStringLiteral("Не удалось записать файл \"%1\": %2").arg(QDir::toNativeSeparators(path), error));
        return false;
    }
    return true;
}

bool ReportView::exportWithDialog(ExportKind kind) {
    if (!report_) return false;
    QString caption, filter, suffix;
    QFileDialog::Options options;
    switch (kind) {
    case ExportKind::Pdf:
        caption = QStringLiteral("Экспорт в PDF");
        filter = QStringLiteral("Документ PDF (*.pdf)");
        suffix = QStringLiteral("pdf");
        break;
    case ExportKind::Rtf:
        caption = QStringLiteral("Экспорт в RTF");
        filter = QStringLiteral("Документ RTF (*.rtf)");
        suffix = QStringLiteral("rtf");
        break;
    case ExportKind::Text:
        caption = QStringLiteral("Экспорт в текстовый файл");
        filter = QStringLiteral("Текстовый файл (*.txt)");
        suffix = QStringLiteral("txt");
        // An existing text file is replaced without a question; the result is opened at the end of
        // this method.
        options |= QFileDialog::DontConfirmOverwrite;
        break;
    }
    QString path = QFileDialog::getSaveFileName(this, caption, lastFolder_, filter, nullptr, options);
    if (path.isEmpty()) return false;
    // "report" becomes "report.pdf", while a name that already has some suffix is kept as typed.
    if (QFileInfo(path).suffix().isEmpty()) path += u'.' + suffix;
    // Remembered before the write, so the next dialog starts in this folder even if the export
    // fails.
    lastFolder_ = QFileInfo(path).absolutePath();
    if (!exportTo(kind, path)) return false;
    if (kind == ExportKind::Text) QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    return true;
}

// ---- modal preview ----------------------------------------------------------------

ReportPreviewDialog::ReportPreviewDialog(PreparedReport report, QWidget* parent)
    : QDialog(parent), view_(new ReportView(this)), toolBar_(new QToolBar(this)), pageLabel_(new QLabel(this)) {
    // The title is read here, before the report is moved into the view further down.
    setWindowTitle(report.title.isEmpty() ? QStringLiteral("Предварительный просмотр") : report.title);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolBar_);
    layout->addWidget(view_, 1);
    toolBar_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    QStyle* st = style();
    auto add = [&](QStyle::StandardPixmap icon, const QString& text, auto slot) {
        QAction* a = toolBar_->addAction(st->standardIcon(icon), text);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    QAction* print = toolBar_->addAction(QIcon::fromTheme(QStringLiteral("document-print"), st->standardIcon(QStyle::SP_ComputerIcon)),
                                         QStringLiteral("Печать"));
    connect(print, &QAction::triggered, this, [this] { view_->print(); });
    toolBar_->addSeparator();
    add(QStyle::SP_FileIcon, QStringLiteral("PDF"), [this] { view_->exportWithDialog(ExportKind::Pdf); });
    add(QStyle::SP_FileIcon, QStringLiteral("RTF"), [this] { view_->exportWithDialog(ExportKind::Rtf); });
    add(QStyle::SP_FileIcon, QStringLiteral("Текст"), [this] { view_->exportWithDialog(ExportKind::Text); });
    toolBar_->addSeparator();
    add(QStyle::SP_ArrowUp, QStringLiteral("Крупнее"), [this] { view_->zoomIn(); });
    add(QStyle::SP_ArrowDown, QStringLiteral("Мельче"), [this] { view_->zoomOut(); });
    add(QStyle::SP_TitleBarMaxButton, QStringLiteral("По ширине"), [this] { view_->fitToWidth(); });
    add(QStyle::SP_TitleBarNormalButton, QStringLiteral("Страница целиком"), [this] { view_->fitInView(); });
    toolBar_->addSeparator();
    add(QStyle::SP_MediaSkipBackward, QStringLiteral("Первая"), [this] { view_->setCurrentPage(1); });
    // No check for the first page is needed: on page 1 this asks for 0, which setCurrentPage()
    // turns back into 1. The next button relies on the same clamp at the end.
    add(QStyle::SP_MediaSeekBackward, QStringLiteral("Предыдущая"),
        [this] { view_->setCurrentPage(view_->currentPage() - 1); });
    toolBar_->addWidget(pageLabel_);
    add(QStyle::SP_MediaSeekForward, QStringLiteral("Следующая"),
        [this] { view_->setCurrentPage(view_->currentPage() + 1); });
    add(QStyle::SP_MediaSkipForward, QStringLiteral("Последняя"), [this] { view_->setCurrentPage(view_->pageCount()); });
    connect(view_, &ReportView::pageChanged, this, &ReportPreviewDialog::updatePageLabel);
    view_->setReport(std::move(report));
    view_->fitToWidth();
    updatePageLabel();
}

// Without a report currentPage() is 0, so the label can start with 0.
void ReportPreviewDialog::updatePageLabel() {
    pageLabel_->setText(QStringLiteral(" %1 из %2 ").arg(view_->currentPage()).arg(view_->pageCount()));
}

bool ReportPreviewDialog::showFromProgramFolder(const QString& templateName, const ReportInput& input,
                                                QWidget* parent) {
    auto r = prepareForDisplay(templateName, input);
    if (!r) return false;
    showModal(std::move(*r), parent);
    return true;
}

// The dialog lives on the stack, and exec() returns only when it is closed, so the report and its
// view last just as long as the window.
void ReportPreviewDialog::showModal(PreparedReport report, QWidget* parent) {
    ReportPreviewDialog dialog(std::move(report), parent);
    dialog.setWindowState(dialog.windowState() | Qt::WindowMaximized);
    dialog.exec();
}

}  // namespace trelon::report
