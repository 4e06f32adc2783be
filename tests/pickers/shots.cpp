// Screenshots of the three picker configurations, for looking at under Xvfb:
// pickers_shots <output folder>.
#include "tests/support/fixturedb.h"
#include "workspace/pickers/ui/pickerdialog.h"

#include <QApplication>
#include <QHeaderView>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using namespace trelon;
using namespace trelon::pickers;

namespace {

// Waits 300 ms with the event loop running, so that the window is shown, laid out and painted
// before it is grabbed. Without the wait the picture could show a half-drawn window.
void shoot(PickerDialog& w, const QString& file) {
    w.show();
    w.raise();
    w.activateWindow();
    QTest::qWait(300);
    w.grab().save(file);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QTemporaryDir tmp;
    db::OpenOptions o;
    o.path = fixture::makeDatabase(tmp.path());
    o.holdLock = false;
    db::Connection c(o);
    db::RecordSet target(c, QStringLiteral("T_DATA"), QStringLiteral("DIC_VAL <> 0"));
    target.open();
    const FigureKey key{1000, 18, 1};

    // The definition is dereferenced unchecked, so the section and sub-page named here must have a
    // picker.
    PickerDialog classifier(c, *pickerDef(8, 0), key, target);
    shoot(classifier, out + QStringLiteral("/TfrmClassifier.png"));

    PickerDialog states(c, *pickerDef(12, 0), key, target);
    states.show();
    // Rows count from 0, so this highlights the third state.
    states.grid()->selectRow(2);
    shoot(states, out + QStringLiteral("/TfrmClassifier_states.png"));

    PickerDialog spec(c, *pickerDef(9, 2), key, target);
    spec.show();
    // Sorted by code descending: the marker shows down on "Код" only.
    QHeaderView* h = spec.grid()->horizontalHeader();
    // The click goes 10 pixels inside the second column's title, a position that exists only once
    // the shown header has its sections. Markers start up, so one click is enough for descending.
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(1) + 10, 10));
    shoot(spec, out + QStringLiteral("/TfrmClassifier_spec.png"));

    PickerDialog nauka(c, *pickerDef(15, 0), key, target);
    nauka.show();
    nauka.findChild<QRadioButton*>(QStringLiteral("RadioGroup_3_2"))->click();
    shoot(nauka, out + QStringLiteral("/TfrmClassifier_nauka.png"));
    return 0;
}
