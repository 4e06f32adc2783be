// The printouts of a fully filled head organisation, as the user waits for
// them (a benchmark, not a test): from the command to the first sheet drawn
// in the preview window, beside the floor of a bare window drawing one sheet;
// and the whole PDF export. Run under a display (or offscreen):
//   bench_printouts [--benchmark_filter=...]
#include "tests/support/bench.h"
#include "platform/db.h"
#include "tests/printouts/filled.h"
#include "tests/support/fixturedb.h"
#include "platform/paths.h"
#include "reports/printouts/printcommands.h"
#include "reports/printouts/printouts.h"
#include "reports/report_view.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

using namespace trelon;

namespace {

struct Database {
    QTemporaryDir dir;
    std::unique_ptr<db::Connection> conn;
    Database() {
        db::OpenOptions o;
        o.path = fixture::makeDatabase(dir.path());
        o.holdLock = false;
        conn = std::make_unique<db::Connection>(o);
        fixture::fillOrganisation(*conn);
    }
};

Database& database() {
    static Database d;
    return d;
}

// Notes when the preview window's first sheet is drawn, then closes the window.
class FirstSheet : public QObject {
public:
    QElapsedTimer clock;
    double ms = -1;
    int pages = 0;
    explicit FirstSheet() { qApp->installEventFilter(this); }
    ~FirstSheet() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        auto* dialog = qobject_cast<report::ReportPreviewDialog*>(o);
        if (dialog && e->type() == QEvent::Show) {
            report::PageView* view = dialog->view()->preview();
            pages = view->pageCount();
            connect(
                view, &report::PageView::pageDrawn, dialog,
                [this, dialog](int) {
                    if (ms < 0) ms = clock.nsecsElapsed() / 1e6;
                    QTimer::singleShot(0, dialog, &QDialog::reject);
                },
                Qt::SingleShotConnection);
        }
        return false;
    }
};

template <bool (*Command)(db::Connection&, qint64, int, QWidget*)>
void BM_FirstSheetShown(benchmark::State& state) {
    Database& d = database();
    for (auto _ : state) {
        FirstSheet first;
        bench::resetPeakMemory();
        const double before = bench::memoryMb();
        first.clock.start();
        Command(*d.conn, fixture::FilledHead, 18, nullptr);
        state.SetIterationTime(first.ms / 1000.0);
        state.counters["pages"] = first.pages;
        // The peak over what the process held before the command, and the whole process's peak.
        state.counters["peak_MB"] = bench::peakMemoryMb() - before;
        state.counters["process_peak_MB"] = bench::peakMemoryMb();
    }
}
BENCHMARK(BM_FirstSheetShown<printouts::printReport>)
    ->Name("BM_FormPrintoutFirstSheetShown")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstSheetShown<printouts::printAdditionalReport>)
    ->Name("BM_DopPrintoutFirstSheetShown")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The floor: a bare maximised dialog drawing one white A4 sheet.
class BlankSheet : public QGraphicsRectItem {
public:
    using QGraphicsRectItem::QGraphicsRectItem;
    std::function<void()> drawn;
    void paint(QPainter* p, const QStyleOptionGraphicsItem* o, QWidget* w) override {
        QGraphicsRectItem::paint(p, o, w);
        if (drawn) drawn();
    }
};

void BM_FloorBareWindowFirstSheet(benchmark::State& state) {
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        double ms = -1;
        QDialog dialog;
        auto* lay = new QVBoxLayout(&dialog);
        auto* view = new QGraphicsView(&dialog);
        lay->addWidget(view);
        auto* sheet = new BlankSheet(0, 0, 1123, 794);
        sheet->setBrush(Qt::white);
        sheet->drawn = [&] {
            if (ms < 0) ms = clock.nsecsElapsed() / 1e6;
            QTimer::singleShot(0, &dialog, &QDialog::reject);
        };
        view->setScene(new QGraphicsScene(view));
        view->scene()->addItem(sheet);
        dialog.setWindowState(Qt::WindowMaximized);
        dialog.exec();
        state.SetIterationTime(ms / 1000.0);
    }
}
BENCHMARK(BM_FloorBareWindowFirstSheet)->UseManualTime()->Unit(benchmark::kMillisecond);

// The whole PDF of the form printout, written to a file (the report is laid
// out before, as it is when the user presses the export button).
void BM_FormPrintoutPdfExport(benchmark::State& state) {
    Database& d = database();
    const report::PreparedReport r =
        report::prepareFromProgramFolder(printouts::FormTemplate, printouts::formInput(*d.conn, fixture::FilledHead));
    QTemporaryDir out;
    for (auto _ : state) {
        QString error;
        const QByteArray pdf = report::exportPdf(r);
        if (!report::writeFile(out.filePath(QStringLiteral("form.pdf")), pdf, &error))
            state.SkipWithError(error.toStdString().c_str());
        state.counters["pages"] = double(r.pages.size());
        state.counters["MB"] = pdf.size() / 1e6;
    }
}
BENCHMARK(BM_FormPrintoutPdfExport)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return trelon::bench::windowsMain(argc, argv); }
