// The preview widget and the modal preview window.
#include "tests/reports/protocol_fixture.h"
#include "reports/report_view.h"

#include "platform/messages.h"
#include "tests/support/tempdir.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QGraphicsView>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSet>
#include <QToolBar>

#include <gtest/gtest.h>

using namespace trelon::report;

namespace {

// The template is read from the program folder named by a build-time macro, so these tests need
// that folder built with RezultProverka.fr3 in it. The two counts steer the length of the report:
// (1, 1) gives a single sheet, while (6, 30) must give more than 15.
PreparedReport protocol(int orgs, int perSection) {
    return layoutReport(*loadTemplate(QStringLiteral(TRELON_BUILD_PROGRAM_DIR "/RezultProverka.fr3")),
                        fixture::protocolInput(orgs, perSection));
}

// Writes a picture only when TRELON_REPORT_SAMPLES names a folder, so an ordinary run leaves
// nothing behind. The folder must exist beforehand, because saving a pixmap creates no
// directories.
void keepShot(QWidget& w, const QString& name) {
    const QString dir = qEnvironmentVariable("TRELON_REPORT_SAMPLES");
    if (!dir.isEmpty()) w.grab().save(dir + u'/' + name);
}

class ReportViewTest : public TempDirTest {};

TEST_F(ReportViewTest, ShowsThePreparedPagesAndClearLeavesNone) {
    ReportView view;
    view.resize(900, 400);
    view.show();
    EXPECT_EQ(view.pageCount(), 0);
    PreparedReport r = protocol(3, 8);
    // The count is taken before the report is moved into the view, since r can't be relied on
    // afterwards.
    const int pages = int(r.pages.size());
    ASSERT_GE(pages, 2);
    view.setReport(std::move(r));
    view.preview()->fitToWidth();
    EXPECT_EQ(view.pageCount(), pages);
    EXPECT_EQ(view.preview()->pageCount(), pages);
    EXPECT_EQ(view.preview()->orientation(), QPageLayout::Landscape);
    EXPECT_EQ(view.preview()->currentPage(), 1);
    // Page numbers here count from 1, and a number past the end is held to the last page: with 2
    // pages, asking for 99 gives 2.
    view.preview()->setCurrentPage(99);
    EXPECT_EQ(view.preview()->currentPage(), pages);
    ASSERT_NE(view.graphicsView(), nullptr);
    keepShot(view, "panel-preview.png");

    // A second report replaces the first.
    view.setReport(protocol(1, 1));
    // A count above 1 here would mean that sheets of the first report survived the replacement.
    EXPECT_EQ(view.pageCount(), 1);
    EXPECT_EQ(view.preview()->pageCount(), 1);

    view.clear();
    EXPECT_EQ(view.pageCount(), 0);
    EXPECT_FALSE(view.hasReport());
    EXPECT_FALSE(view.preview()->isVisible());
}

// Pages in a PDF file, through pdfinfo.
int pdfPages(const QString& file) {
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {file});
    p.waitForFinished(30000);
    const auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(QString::fromUtf8(p.readAllStandardOutput()));
    // Without a "Pages:" line, as when pdfinfo is missing or fails, the result is -1. That equals
    // no real page count, so the comparison in the test fails instead of passing by accident.
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

TEST_F(ReportViewTest, DrawsOnlyTheSheetsInSightYetPrintsEveryOne) {
    ReportView view;
    view.resize(900, 500);
    view.show();
    PreparedReport r = protocol(6, 30);
    const int pages = int(r.pages.size());
    // The report has to be much longer than the window shows, or the limit of two drawn sheets
    // below would prove nothing.
    ASSERT_GT(pages, 15);
    QSet<int> drawn;
    // Connected before the report is set, so that sheets painted during loading are counted too.
    // The signal carries an index from 0, unlike setCurrentPage, which counts from 1.
    QObject::connect(view.preview(), &PageView::pageDrawn, [&](int page) { drawn.insert(page); });
    view.setReport(std::move(r));
    view.preview()->fitToWidth();
    // grab() paints the viewport at once, so the set is filled without running the event loop.
    view.preview()->viewport()->grab();
    EXPECT_TRUE(drawn.contains(0));
    EXPECT_LE(drawn.size(), 2);
    // Emptied so that the second check sees only what is painted after the jump to the last page.
    drawn.clear();
    view.preview()->setCurrentPage(pages);
    EXPECT_EQ(view.preview()->currentPage(), pages);
    view.preview()->viewport()->grab();
    EXPECT_TRUE(drawn.contains(pages - 1));
    EXPECT_LE(drawn.size(), 2);
    // The printer gets every sheet, drawn or not.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path("printed.pdf"));
    printer.setFullPage(true);
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF()));
    view.printTo(printer);
    EXPECT_EQ(pdfPages(path("printed.pdf")), pages);
    // A page range prints that range.
    printer.setOutputFileName(path("range.pdf"));
    printer.setPrintRange(QPrinter::PageRange);
    // Both ends are included: sheets 2, 3 and 4 make the 3 pages expected below. The new file name
    // keeps the full print from being counted again.
    printer.setFromTo(2, 4);
    view.printTo(printer);
    EXPECT_EQ(pdfPages(path("range.pdf")), 3);
}

TEST_F(ReportViewTest, ExportsWriteWholeFilesAndReportFailures) {
    ReportView view;
    trelon::msg::Recorder rec;
    EXPECT_FALSE(view.exportTo(ExportKind::Text, path("none.txt")));  // nothing shown yet
    view.setReport(protocol(1, 2));
    for (auto [kind, name, magic] : {std::tuple{ExportKind::Pdf, "p.pdf", "%PDF"},
                                     std::tuple{ExportKind::Rtf, "p.rtf", "{\\rtf1"},
                                     std::tuple{ExportKind::Text, "p.txt", ""}}) {
        ASSERT_TRUE(view.exportTo(kind, path(name))) << name;
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        EXPECT_TRUE(bytes.startsWith(magic)) << name;
        EXPECT_GT(bytes.size(), 100) << name;
    }
    // The recorder has been listening since before the first export, so this also shows that
    // exporting with no report fails without a message.
    EXPECT_TRUE(rec.messages().empty());
    // The folder does not exist, so the file can't be opened for writing. This failure, unlike the
    // empty view, is reported to the user once.
    EXPECT_FALSE(view.exportTo(ExportKind::Pdf, path("no/such/folder/p.pdf")));
    ASSERT_EQ(rec.messages().size(), 1u);
    EXPECT_EQ(rec.messages()[0].caption, trelon::msg::caption::Error);
    EXPECT_TRUE(rec.messages()[0].text.startsWith(QStringLiteral("Не удалось записать файл")));
}

// The preview window hears the view's page changes: a view being destroyed
// inside the window's destructor must not call the half-destroyed window.
TEST_F(ReportViewTest, AViewBeingDestroyedTellsNoOneOfItsPages) {
    auto view = std::make_unique<ReportView>();
    view->setReport(protocol(2, 6));
    view->resize(900, 400);
    view->show();
    // The bar belongs to the view, so this pointer is dead once the view is reset.
    QScrollBar* bar = view->graphicsView()->verticalScrollBar();
    bar->setValue(bar->maximum());  // dropping the sheets then moves the bar
    QObject listener;
    int told = 0;
    // Connected only after the bar has been moved, so the counter holds nothing but signals sent
    // during destruction.
    QObject::connect(view.get(), &ReportView::pageChanged, &listener, [&told] { ++told; });
    view.reset();
    EXPECT_EQ(told, 0);
}

TEST_F(ReportViewTest, PreviewWindowOffersOnlyPrintExportZoomAndPages) {
    ReportPreviewDialog dialog(protocol(2, 6));
    dialog.resize(1100, 700);
    dialog.show();
    QStringList actions;
    // Separators and entries without text are skipped. The comparison below therefore fixes both
    // the set of named commands and their order.
    for (QAction* a : dialog.toolBar()->actions())
        if (!a->isSeparator() && !a->text().isEmpty()) actions << a->text();
    EXPECT_EQ(actions, QStringList({"Печать", "PDF", "RTF", "Текст", "Крупнее", "Мельче", "По ширине",
                                    "Страница целиком", "Первая", "Предыдущая", "Следующая", "Последняя"}));
    EXPECT_EQ(dialog.view()->pageCount(), dialog.view()->preview()->pageCount());
    keepShot(dialog, "preview-window.png");
    // The window opens on the top of the first sheet, and stays there as it is resized.
    QScrollBar* bar = dialog.view()->graphicsView()->verticalScrollBar();
    EXPECT_EQ(bar->value(), bar->minimum());
    dialog.resize(1400, 900);
    // Lets pending resize and layout events arrive, so the position is checked after the sheets
    // have been fitted again.
    QApplication::processEvents();
    EXPECT_EQ(bar->value(), bar->minimum());
    EXPECT_EQ(dialog.view()->preview()->currentPage(), 1);
}

}  // namespace
