/*
 * Shows a prepared report as a column of sheets in a scrollable view, and prints or exports the
 * same report. ReportView owns the report and the printer. PageView only borrows a pointer to the
 * report and builds one scene item per page, which paints itself when exposed. Scrolling, zooming
 * and page jumps in PageView end in previewChanged, which ReportView passes on as pageChanged, so
 * a page label can follow. The borrowed pointer sets the order of calls: the preview is detached
 * before the report is replaced, reset or destroyed. ReportPreviewDialog wraps a ReportView and a
 * tool bar in a modal window.
 */
#include "reports/report_view.h"

#include "platform/messages.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QScrollBar>
#include <QStyleOptionGraphicsItem>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QStyle>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

namespace trelon::report {

// ---- sheets drawn in sight -------------------------------------------------------

namespace {
// Counted in scene units, so the gap scales with the sheets: 12 pixels at zoom 1, 24 at zoom 2.
constexpr double GapPx = 12;       // between sheets and around them, at any zoom
// A factor, not an addend: 1 goes to 1.25 and back to 1, unless a limit below cuts the step short.
constexpr double ZoomStep = 1.25;
constexpr double MinZoom = 0.05, MaxZoom = 16;
}  // namespace

// One page in the scene. It keeps no page content, only its 0-based index, and reads the report
// through the view at each paint, so the report must live as long as the view points to it.
class PageView::Sheet : public QGraphicsItem {
public:
    Sheet(PageView* view, int index, QSizeF size) : view_(view), index_(index), size_(size) {}
    QRectF boundingRect() const override { return QRectF(QPointF(0, 0), size_); }
    void paint(QPainter* p, const QStyleOptionGraphicsItem* option, QWidget*) override {
        const PreparedReport* r = view_->report_;
        if (!r) return;
        p->fillRect(boundingRect(), Qt::white);
        // Only what lies in the exposed part, in mm of the sheet.
        const QRectF exposed = option->exposedRect;
        // Scene units back to mm: at 96 dpi there are about 3.78 units per mm, so an exposed strip
        // 378 units high asks paintPage for about 100 mm.
        const double k = 1.0 / view_->unitsPerMm_;
        paintPage(*p, *r, index_, QRectF(exposed.x() * k, exposed.y() * k, exposed.width() * k, exposed.height() * k));
        // A pen of width 0 is cosmetic: the outline stays one pixel wide at any zoom. It is drawn
        // last so that page content cannot cover it.
        p->setPen(QPen(Qt::darkGray, 0));
        p->setBrush(Qt::NoBrush);
        p->drawRect(boundingRect());
        // Sent on each repaint, partial ones too, so a listener can get the same index many times.
        emit view_->pageDrawn(index_);
    }

private:
    PageView* view_;
    int index_;
    QSizeF size_;
};

PageView::PageView(QWidget* parent) : QGraphicsView(parent) {
    setScene(new QGraphicsScene(this));
    setBackgroundBrush(palette().brush(QPalette::Dark));
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setDragMode(QGraphicsView::ScrollHandDrag);
    setViewportUpdateMode(QGraphicsView::MinimalViewportUpdate);
    // The painter's state is not restored between items, so a sheet cannot count on the pen or
    // brush it finds and sets its own.
    setOptimizationFlag(QGraphicsView::DontSavePainterState);
    // Qt must not move the view when the transform changes, because setZoom works out the scroll
    // position itself.
    setTransformationAnchor(QGraphicsView::NoAnchor);
    // The current page is derived from the scroll position, so a plain scroll can change it too.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &PageView::previewChanged);
}

PageView::~PageView() = default;

// Takes a borrowed pointer, which must stay valid until the next call; null empties the view.
// Clearing the scene deletes the sheet items, so the pointers in sheets_ have to go with them.
void PageView::setReport(const PreparedReport* report) {
    scene()->clear();
    sheets_.clear();
    report_ = report;
    if (!report_) {
        scene()->setSceneRect(QRectF());
        emit previewChanged();
        return;
    }
    // Scene units are the screen's pixels at zoom 1, so fonts keep their size.
    unitsPerMm_ = viewport()->logicalDpiX() / 25.4;
    const QSizeF size = report_->sheetMm * unitsPerMm_;
    for (int i = 0; i < report_->pages.size(); ++i) {
        auto* s = new Sheet(this, i, size);
        s->setFlag(QGraphicsItem::ItemUsesExtendedStyleOption);  // exposedRect: only what is in sight
        s->setPos(0, i * (size.height() + GapPx));
        scene()->addItem(s);
        sheets_ << s;
    }
    // With 3 sheets 1000 units high the tops lie at 0, 1012 and 2024, and h is 3 * 1012 - 12 =
    // 3024. With no pages h would be -12, hence the max with 0 below.
    const double h = report_->pages.size() * (size.height() + GapPx) - GapPx;
    scene()->setSceneRect(QRectF(-GapPx, -GapPx, size.width() + 2 * GapPx, std::max(0.0, h) + 2 * GapPx));
    // Comes after setSceneRect, since setZoom measures scroll positions from the top of the scene
    // rectangle.
    applyFit();
    verticalScrollBar()->setValue(verticalScrollBar()->minimum());
    emit previewChanged();
}

int PageView::pageCount() const { return int(sheets_.size()); }

QPageLayout::Orientation PageView::orientation() const {
    return report_ ? report_->orientation : QPageLayout::Portrait;
}

// Takes a 0-based page, unlike currentPage and setCurrentPage, which count from 1. An index out of
// range gives an empty rectangle.
QRectF PageView::sheetRect(int page) const {
    return sheets_.value(page) ? sheets_[page]->sceneBoundingRect() : QRectF();
}

// Returns a page counted from 1, or 0 when there are no sheets.
int PageView::currentPage() const {
    if (sheets_.isEmpty()) return 0;
    // The sheet under the middle of the view; in a gap, the one below it.
    const double y = mapToScene(viewport()->rect().center()).y();
    const double pitch = sheetRect(0).height() + GapPx;
    // Adding the gap first gives each gap to the sheet below it. With a height of 1000 and a pitch
    // of 1012, y = 999 gives 1011 / 1012, page 1, while y = 1005 gives 1017 / 1012, page 2.
    const int page = int(std::floor((y + GapPx) / pitch));
    return std::clamp(page, 0, pageCount() - 1) + 1;
}

// Out-of-range pages are clamped, so the buttons can pass currentPage() - 1 or + 1 at either end
// without a check.
void PageView::setCurrentPage(int page) {
    if (sheets_.isEmpty()) return;
    page = std::clamp(page, 1, pageCount());
    const double scale = transform().m22();
    QScrollBar* bar = verticalScrollBar();
    // The scroll bar counts view pixels from the top of the scene rectangle. For page 3 with its
    // top at 2024 the distance is 2024 - 12 + 12 = 2024 units, or 1012 pixels at zoom 0.5, which
    // leaves the gap visible above the sheet.
    bar->setValue(bar->minimum() + int(std::lround((sheetRect(page - 1).top() - GapPx - sceneRect().top()) * scale)));
    // The last sheets cannot come to the top: the middle decides.
    if (currentPage() != page && page > currentPage()) bar->setValue(bar->maximum());
    // Sent even if the bar did not move, so listeners may hear of one jump more than once.
    emit previewChanged();
}

double PageView::zoomFactor() const { return transform().m11(); }

// Leaves fit_ alone: applyFit relies on that, and zoomIn and zoomOut switch fitting off
// themselves.
void PageView::setZoom(double factor) {
    factor = std::clamp(factor, MinZoom, MaxZoom);
    // Page, start flag and top position must all be read before the transform changes, as each
    // depends on the old zoom.
    const int page = currentPage();
    // What is at the top of the view stays there; a view at the start stays at the start.
    QScrollBar* bar = verticalScrollBar();
    const bool atStart = bar->value() <= bar->minimum();
    const double top = mapToScene(QPoint(0, 0)).y();
    setTransform(QTransform::fromScale(factor, factor));
    // With the scene top at -12 and scene y 988 at the top of the view, zoom 2 puts the bar 2000
    // above its minimum.
    bar->setValue(atStart ? bar->minimum() : bar->minimum() + int(std::lround((top - sceneRect().top()) * factor)));
    // In whole-page mode the same sheet is aligned again, so a resize does not leave the view
    // between two sheets.
    if (page > 0 && fit_ == Fit::Page) setCurrentPage(page);
    emit previewChanged();
}

void PageView::applyFit() {
    if (!report_ || fit_ == Fit::None) return;
    const QSizeF sheet = report_->sheetMm * unitsPerMm_ + QSizeF(2 * GapPx, 2 * GapPx);
    const QSize room = viewport()->size();
    // The vertical scroll bar stays, so fitting the width does not flip it on and off.
    const double byWidth = (room.width() - (verticalScrollBar()->isVisible() ? 0 : verticalScrollBar()->sizeHint().width())) /
                           sheet.width();
    const double byHeight = room.height() / sheet.height();
    setZoom(fit_ == Fit::Width ? byWidth : std::min(byWidth, byHeight));
}

void PageView::fitToWidth() {
    fit_ = Fit::Width;
    applyFit();
}
void PageView::fitInView() {
    fit_ = Fit::Page;
    applyFit();
}
void PageView::zoomIn() {
    // Without this the next resize would fit the sheet again and discard the zoom chosen by hand.
    fit_ = Fit::None;
    setZoom(zoomFactor() * ZoomStep);
}
void PageView::zoomOut() {
    fit_ = Fit::None;
    setZoom(zoomFactor() / ZoomStep);
}

void PageView::resizeEvent(QResizeEvent* e) {
    QGraphicsView::resizeEvent(e);
    applyFit();
}

// The viewport size and the bar's visibility may differ from those measured while hidden, so the
// fit is computed again.
void PageView::showEvent(QShowEvent* e) {
    QGraphicsView::showEvent(e);
    applyFit();
}

// ---- the view with its report ------------------------------------------------------

ReportView::ReportView(QWidget* parent)
    : QWidget(parent), printer_(QPrinter::HighResolution), preview_(new PageView(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(preview_);
    printer_.setFullPage(true);
    preview_->setObjectName(QStringLiteral("previewWidget"));
    preview_->setVisible(false);
    setFocusProxy(preview_);  // a click in the preview gives it the keyboard focus
    connect(preview_, &PageView::previewChanged, this, &ReportView::pageChanged);
    lastFolder_ = QDir::homePath();
}

ReportView::~ReportView() {
    // Dropping the sheets moves the scroll bars; whoever listens may be
    // half destroyed already (the window this view is a child of).
    preview_->blockSignals(true);
    // The preview is a child widget and is destroyed after report_, so it must let go of the
    // pointer here.
    preview_->setReport(nullptr);
}

// The preview is detached before the old report is overwritten, then given the address of the new
// one inside report_. That address holds until the next setReport or clear.
void ReportView::setReport(PreparedReport report) {
    preview_->setReport(nullptr);
    report_ = std::move(report);
    printer_.setPageLayout(QPageLayout(report_->pageSize, report_->orientation, QMarginsF(0, 0, 0, 0)));
    printer_.setDocName(report_->title);
    printer_.setFromTo(0, 0);
    preview_->setVisible(true);
    preview_->setReport(&*report_);
    preview_->setCurrentPage(1);
    emit pageChanged();
}

// If preparation fails, the report already on view stays as it is.
bool ReportView::showFromProgramFolder(const QString& templateName, const ReportInput& input) {
    auto r = prepareForDisplay(templateName, input);
    if (!r) return false;
    setReport(std::move(*r));
    return true;
}

void ReportView::clear() {
    preview_->setReport(nullptr);
    report_.reset();
    preview_->setVisible(false);
    emit pageChanged();
}


// True means the dialog was accepted, not that the printer finished the job. The page range is
// reset before and after, so one job's choice does not carry over to the next.
bool ReportView::print() {
    if (!report_) return false;
    printer_.setFromTo(0, 0);
    QPrintDialog dialog(&printer_, this);
    dialog.setMinMax(1, pageCount());
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    if (dialog.exec() != QDialog::Accepted) return false;
    printTo(printer_);
    printer_.setFromTo(0, 0);
    return true;
}

void ReportView::printTo(QPrinter& printer) {
    if (!report_) return;
    int from = 0, to = -1;
    // The printer counts pages from 1, paintReport from 0: pages 2 to 4 become 1 to 3. After
    // setFromTo(0, 0) fromPage() is 0, so no range is applied.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        from = printer.fromPage() - 1;
        to = printer.toPage() - 1;
    }
    QPainter painter(&printer);
    paintReport(printer, painter, *report_, from, to);
}

// The document is built in memory before the file is written. A write failure is reported to the
// user here, so callers only need the result.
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

// False covers no report, a cancelled dialog and a failed write alike.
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
        options |= QFileDialog::DontConfirmOverwrite;
        break;
    }
    QString path = QFileDialog::getSaveFileName(this, caption, lastFolder_, filter, nullptr, options);
    if (path.isEmpty()) return false;
    if (QFileInfo(path).suffix().isEmpty()) path += u'.' + suffix;
    // Remembered before writing, so the next dialog opens in this folder even if the export fails.
    lastFolder_ = QFileInfo(path).absolutePath();
    if (!exportTo(kind, path)) return false;
    if (kind == ExportKind::Text) QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    return true;
}

// ---- modal preview ----------------------------------------------------------------

ReportPreviewDialog::ReportPreviewDialog(PreparedReport report, QWidget* parent)
    : QDialog(parent), view_(new ReportView(this)), toolBar_(new QToolBar(this)), pageLabel_(new QLabel(this)) {
    // The title has to be read before the report is moved into the view further down.
    setWindowTitle(report.title.isEmpty() ? QStringLiteral("Предварительный просмотр") : report.title);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolBar_);
    layout->addWidget(view_, 1);
    toolBar_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    QStyle* st = style();
    PageView* sheets = view_->preview();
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
    add(QStyle::SP_ArrowUp, QStringLiteral("Крупнее"), [sheets] { sheets->zoomIn(); });
    add(QStyle::SP_ArrowDown, QStringLiteral("Мельче"), [sheets] { sheets->zoomOut(); });
    add(QStyle::SP_TitleBarMaxButton, QStringLiteral("По ширине"), [sheets] { sheets->fitToWidth(); });
    add(QStyle::SP_TitleBarNormalButton, QStringLiteral("Страница целиком"), [sheets] { sheets->fitInView(); });
    toolBar_->addSeparator();
    add(QStyle::SP_MediaSkipBackward, QStringLiteral("Первая"), [sheets] { sheets->setCurrentPage(1); });
    add(QStyle::SP_MediaSeekBackward, QStringLiteral("Предыдущая"),
        [sheets] { sheets->setCurrentPage(sheets->currentPage() - 1); });
    toolBar_->addWidget(pageLabel_);
    add(QStyle::SP_MediaSeekForward, QStringLiteral("Следующая"),
        [sheets] { sheets->setCurrentPage(sheets->currentPage() + 1); });
    add(QStyle::SP_MediaSkipForward, QStringLiteral("Последняя"), [sheets] { sheets->setCurrentPage(sheets->pageCount()); });
    connect(view_, &ReportView::pageChanged, this, &ReportPreviewDialog::updatePageLabel);
    view_->setReport(std::move(report));
    // The dialog is not shown yet, so this mainly sets the fit mode; the show and resize events
    // then compute the zoom for the real size.
    sheets->fitToWidth();
    updatePageLabel();
}

void ReportPreviewDialog::updatePageLabel() {
    pageLabel_->setText(QStringLiteral(" %1 из %2 ").arg(view_->preview()->currentPage()).arg(view_->pageCount()));
}

bool ReportPreviewDialog::showFromProgramFolder(const QString& templateName, const ReportInput& input,
                                                QWidget* parent) {
    auto r = prepareForDisplay(templateName, input);
    if (!r) return false;
    showModal(std::move(*r), parent);
    return true;
}

// Blocks until the dialog closes; the report belongs to the dialog and is freed with it.
void ReportPreviewDialog::showModal(PreparedReport report, QWidget* parent) {
    ReportPreviewDialog dialog(std::move(report), parent);
    dialog.setWindowState(dialog.windowState() | Qt::WindowMaximized);
    dialog.exec();
}

}  // namespace trelon::report
