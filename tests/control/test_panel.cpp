// The protocol panel: its buttons, what the command and the gates show in it,
// the protocol's text and PDF exports, and a picture of it.
#include "validation/control/control.h"
#include "tests/control/fixture.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "validation/control/protocolpanel.h"
#include "reports/report_view.h"
#include "tests/control/window.h"

#include <QApplication>
#include <QDate>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFrame>
#include <QTimer>
#include <QUrl>
#include <QGraphicsView>
#include <QMouseEvent>
#include <QProcess>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

using namespace trelon;
using namespace trelon::control;

namespace {

// Fixture of the panel tests: the database of the base class, a shown window with the panel in it
// and a recorder for the messages. The window is built with the object, before SetUp makes the
// database, which works because the panel is handed the connection anew with every run or gate
// call.
class Panel : public ControlDbTest {
protected:
    void SetUp() override {
        ControlDbTest::SetUp();
        // The panel builds its pages from this template in the program folder, so it has to be
        // there before a run has errors to show. One test below removes it again.
        pf.withShipped(paths::names::ReportProtocol);
    }
    // The head organisation with three errors, a branch with one.
    void withErrors() {
        // The head organisation ends up with four protocol rows: one across sections from
        // failing(), one from row 3 of 2.1 and two from row 2 of 2.4.1.
        passing(Head);
        failing(Head);
        data(Head, 0, 5, 3, 0, {{5, 4.6}, {6, 5.4}});
        // One row breaks two rules. GR5 is not given and takes the column default, so "0 >= 7"
        // fails, and GR13 against GR14 fails as "7 = 6".
        data(Head, 3, 8, 2, 0, {{13, 7}, {14, 6}});
        failing(Branch1);
    }
    // -1 stands for no protocol at all, which keeps it apart from a protocol with 0 rows.
    int protocolRows() const { return w_.protocol->protocol() ? int(w_.protocol->protocol()->rows.size()) : -1; }

    Window w_;
    msg::Recorder rec_;
};

}  // namespace

TEST_F(Panel, ToolbarHoldsPrintExportAndClose) {
    EXPECT_TRUE(w_.panel->isHidden());
    QStringList items;
    // Flattening the tool bar to strings lets one comparison cover the order, the separators, the
    // object names and the captions.
    for (QAction* a : w_.toolBar->actions()) items << (a->isSeparator() ? QStringLiteral("|") : a->objectName() + '=' + a->text());
    EXPECT_EQ(items, (QStringList{"|", "ToolButton1=Печать", "|", "ToolButton6=Экспорт", "|",
                                  "ToolButton4=Закрыть", "|"}));
    // Print shows its caption beside the picture; export and close their picture alone,
    // and say what they do in the tool tip and to assistive technology.
    for (auto [name, says, style] : {std::tuple{"ToolButton1", "Печать", Qt::ToolButtonTextBesideIcon},
                                     std::tuple{"ToolButton6", "Экспорт", Qt::ToolButtonIconOnly},
                                     std::tuple{"ToolButton4", "Закрыть", Qt::ToolButtonIconOnly}}) {
        // widgetForAction gives the button the tool bar made for the action; it would be null for
        // an action that is not on this bar.
        auto* b = qobject_cast<QToolButton*>(w_.toolBar->widgetForAction(w_.protocol->action(name)));
        ASSERT_TRUE(b) << name;
        EXPECT_EQ(b->objectName(), name);
        // The least width holds for the two buttons that show a picture alone as well.
        EXPECT_GE(b->width(), 85);
        EXPECT_EQ(b->toolButtonStyle(), style) << name;
        EXPECT_FALSE(b->icon().isNull());
        EXPECT_EQ(b->toolTip(), QString::fromUtf8(says)) << name;
        EXPECT_EQ(b->accessibleName(), QString::fromUtf8(says)) << name;
    }
}

// The four runs share one window and build on each other: what a later step expects to stay or to
// go is the state the earlier one left.
TEST_F(Panel, CommandShowsReplacesKeepsAndCloses) {
    withErrors();
    w_.protocol->runControl(c(), {Head, Head});
    EXPECT_TRUE(rec_.messages().empty());
    EXPECT_TRUE(w_.protocol->isShown());
    EXPECT_GE(w_.preview->pageCount(), 1);
    // Four rows, all of the head organisation; the branch's error is not in them, because the
    // command runs the selected organisation alone.
    EXPECT_EQ(protocolRows(), 4);
    EXPECT_GE(w_.splitter->sizes()[1], 150);  // the panel opens at its height

    // A second run replaces the protocol.
    w_.protocol->runControl(c(), {Branch1, Head});
    EXPECT_EQ(protocolRows(), 1);

    // An organisation without figures: the warning; the old protocol stays.
    w_.protocol->runControl(c(), {Branch2, Head});
    // The two runs before raised no message, so the warning is the first one recorded.
    ASSERT_EQ(rec_.messages().size(), 1u);
    EXPECT_EQ(rec_.messages()[0].text, text::NoFigures);
    EXPECT_TRUE(w_.protocol->isShown());
    EXPECT_EQ(protocolRows(), 1);
    // The run has emptied T_ERROR although the panel still shows a row: the protocol on display is
    // a copy and does not follow the table.
    EXPECT_TRUE(errors().empty());

    // No errors: the notice, and the panel closes.
    passing(Branch2);
    rec_.clear();
    w_.protocol->runControl(c(), {Branch2, Head});
    ASSERT_EQ(rec_.messages().size(), 1u);
    EXPECT_EQ(rec_.messages()[0].text, text::NoErrors);
    EXPECT_FALSE(w_.protocol->isShown());
    EXPECT_EQ(w_.preview->pageCount(), 0);
    // Closing drops the protocol itself, so nothing old can come back with the next showing.
    EXPECT_EQ(w_.protocol->protocol(), nullptr);
}

TEST_F(Panel, CloseButtonLeavesNoPages) {
    withErrors();
    w_.protocol->runControl(c(), {Head, Head});
    ASSERT_TRUE(w_.protocol->isShown());
    w_.protocol->action("ToolButton4")->trigger();
    EXPECT_TRUE(w_.panel->isHidden());
    // Handle 1 lies between the tabs and the panel; Qt keeps handle 0 hidden at all times, so
    // testing that one would prove nothing.
    EXPECT_EQ(w_.splitter->handle(1)->isVisible(), false);  // the splitter goes with the panel
    EXPECT_EQ(w_.preview->pageCount(), 0);
    EXPECT_FALSE(w_.preview->hasReport());
    EXPECT_EQ(w_.protocol->protocol(), nullptr);
}

TEST_F(Panel, ClickInThePreviewGivesItTheFocus) {
    withErrors();
    w_.protocol->runControl(c(), {Head, Head});
    w_.toolBar->setFocus();
    // The focus is put elsewhere first, otherwise the check at the end could hold without the
    // click. Asking the window, not the application, for its focus widget works even when the
    // window is not the active one.
    ASSERT_EQ(w_.top.focusWidget(), w_.toolBar);
    QWidget* viewport = w_.preview->graphicsView()->viewport();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(20, 20), viewport->mapToGlobal(QPointF(20, 20)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // A graphics view gets its mouse events through its viewport, so the press is sent there and
    // not to the view.
    QApplication::sendEvent(viewport, &press);
    QWidget* focus = w_.top.focusWidget();
    EXPECT_TRUE(focus == w_.preview || w_.preview->isAncestorOf(focus));
}

TEST_F(Panel, GatesShowTheirProtocolOrLeaveThePanel) {
    withErrors();
    EXPECT_FALSE(w_.protocol->CheckOutputXML(c(), {Head, Head}));
    EXPECT_TRUE(w_.protocol->isShown());
    // Four rows of the head organisation and one of the first branch.
    EXPECT_EQ(protocolRows(), 5);  // every organisation's errors
    ASSERT_EQ(rec_.messages().size(), 1u);
    EXPECT_EQ(rec_.messages()[0].text, text::OutputErrors);

    // The branch gate runs the selected branch alone, and its single row replaces the five on
    // display.
    EXPECT_FALSE(w_.protocol->CheckOutputXMLforFIL(c(), {Branch1, Head}));
    EXPECT_EQ(protocolRows(), 1);

    // A passing gate leaves the protocol on display.
    passing(Branch2);
    rec_.clear();
    EXPECT_TRUE(w_.protocol->CheckOutputXMLforFIL(c(), {Branch2, Head}));
    EXPECT_TRUE(rec_.messages().empty());
    // Still the row of Branch1: the pass of Branch2 neither clears nor closes the panel.
    EXPECT_EQ(protocolRows(), 1);
}

TEST_F(Panel, FailuresAreShownAndRefuseTheFile) {
    passing(Head);
    failing(Head);
    // The NULL in GR5 is read by a rule of 2.1 and ends the run with an error instead of counting
    // as 0.
    data(Head, 0, 5, 3, 0, {{5, QVariant()}});
    // The gate turns the failure into a message and a refusal; no exception reaches the caller.
    EXPECT_FALSE(w_.protocol->CheckOutputXML(c(), {Head, Head}));
    w_.protocol->runControl(c(), {Head, Head});
    ASSERT_EQ(rec_.messages().size(), 2u);
    for (const msg::Message& m : rec_.messages()) {
        EXPECT_EQ(m.caption, msg::caption::Error);
        EXPECT_EQ(m.icon, msg::Icon::Error);
        EXPECT_TRUE(m.text.contains(QStringLiteral("GR5"))) << m.text.toStdString();
    }
    EXPECT_FALSE(w_.protocol->isShown());  // the panel keeps its state
    // The rule across sections runs before those of 2.1, so its row is stored when the NULL is
    // met. One row after two runs also shows that the second run emptied the table first.
    EXPECT_EQ(errors().size(), 1u);         // the rows made before the failure
}

TEST_F(Panel, MissingTemplateIsReportedAndShowsNoStaleProtocol) {
    withErrors();
    w_.protocol->runControl(c(), {Head, Head});
    ASSERT_TRUE(w_.protocol->isShown());
    ASSERT_TRUE(QFile::remove(pf.path(paths::names::ReportProtocol)));
    w_.protocol->runControl(c(), {Branch1, Head});
    ASSERT_EQ(rec_.messages().size(), 1u);
    EXPECT_EQ(rec_.messages()[0].caption, msg::caption::Error);
    EXPECT_TRUE(rec_.messages()[0].text.contains(QStringLiteral("RezultProverka.fr3")));
    // The run did find an error of Branch1, but without the template no page can be built. The
    // panel closes, since the head's protocol left standing would be read as the branch's.
    EXPECT_FALSE(w_.protocol->isShown());
    EXPECT_EQ(w_.protocol->protocol(), nullptr);
}

namespace {

// A text in the layer's windows-1251 with CR LF line ends.
QByteArray cp1251Lines(const QString& text) {
    QByteArray out;
    for (QChar ch : text) {
        // The expected text has bare LF ends; "a\nb" becomes the four bytes a, CR, LF, b.
        if (ch == u'\n') out += "\r\n";
        else out += char(ch.unicode() < 0x80 ? ch.unicode() : report::cp1251Byte(ch.unicode()));
    }
    return out;
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    // A file that cannot be opened reads as empty, so a caller that needs the content has to test
    // for that itself.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

// Fixture of the export tests: a run over the head organisation whose protocol has two rows, "4 =
// 0" and "5 >= 5". SetUp stops unless the preview holds a report, which prepared() relies on when
// it dereferences the pointer.
class Exports : public Panel {
protected:
    void SetUp() override {
        Panel::SetUp();
        passing(Head);
        failing(Head);
        data(Head, 0, 5, 3, 0, {{5, 4.6}, {6, 5.4}});
        w_.protocol->runControl(c(), {Head, Head});
        ASSERT_TRUE(w_.preview->report());
    }
    const report::PreparedReport& prepared() const { return *w_.preview->report(); }
};

TEST_F(Exports, TextReadsAsExpected) {
    QString expected = QString::fromUtf8(readAll(QStringLiteral(TRELON_SOURCE_DIR "/tests/control/protocol_expected.txt")));
    ASSERT_FALSE(expected.isEmpty());
    // The protocol prints the current day, so the stored text has a placeholder that is filled
    // here.
    expected.replace(QStringLiteral("{DATE}"), QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));
    EXPECT_EQ(report::exportText(prepared()), cp1251Lines(expected));
}

TEST_F(Exports, PdfHoldsTheProtocolsTexts) {
    const QString pdf = path(QStringLiteral("protocol.pdf"));
    ASSERT_TRUE(w_.preview->exportTo(report::ExportKind::Pdf, pdf));
    QProcess p;
    // The last argument "-" sends the text to standard output. The program must be on the search
    // path; if it cannot be started, waitForFinished returns false and the test stops there.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(30000));
    ASSERT_EQ(p.exitCode(), 0);
    // pdftotext may close up the blanks of a short text ("4=0").
    const QString text = QString::fromUtf8(p.readAllStandardOutput()).remove(u' ');
    for (const char* t : {"Протокол контроля", "Организация: Головной университет", "Контроль между разделами",
                          "Раздел 2.5.1 строка 05 = Раздел 2.1 Графа 7 строка 04", "4 = 0",
                          "Раздел 2.1. Сведения об основных образовательных программах",
                          "Графа 5 строка 3 >= Графа 6 строка 3", "5 >= 5", "Страница 1 из 1"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(t).remove(u' '))) << t << "\n" << text.toStdString();
}

// A picture of the panel for the eye: TRELON_SCREENSHOT names the PNG file.
TEST_F(Exports, Picture) {
    w_.top.resize(1280, 760);
    w_.splitter->setSizes({380, 380});
    w_.preview->preview()->fitToWidth();
    // Resizing and zooming post events; they are worked off here so that the grab shows the final
    // layout.
    QApplication::processEvents();
    // Without the variable the picture goes to the test's temporary folder.
    const QString file = qEnvironmentVariable("TRELON_SCREENSHOT", path(QStringLiteral("panel.png")));
    EXPECT_TRUE(w_.top.grab().save(file));
}

namespace {

// Receives the files the program opens in the desktop's viewer.
class Opened : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // QDesktopServices calls its handler by name through the meta-object, so this has to be a slot
    // of a Q_OBJECT class. That is also why the moc output is included at the end.
    void open(const QUrl& u) { urls << u; }
};

}  // namespace

TEST_F(Exports, ExportButtonWritesTheTextAndOpensIt) {
    Opened opened;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened, "open");
    const QString target = path(QStringLiteral("протокол"));
    // The trigger below does not return until the file dialog is closed. The answer to the dialog
    // is queued beforehand and runs inside the dialog's own event loop.
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(d);
        d->selectFile(target);
        // accept() is protected in QFileDialog and public in QDialog; the cast makes it callable,
        // and being virtual it still runs the file dialog's version.
        static_cast<QDialog*>(d)->accept();  // the file dialog's own accept
    });
    w_.protocol->action("ToolButton6")->trigger();
    // The handler is taken back before `opened` goes out of scope, or Qt would keep a pointer to a
    // dead object.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    // The name typed in has no suffix, so finding the file under ".txt" shows that the export adds
    // it.
    EXPECT_EQ(readAll(target + ".txt"), report::exportText(prepared()));
    EXPECT_EQ(opened.urls, QList<QUrl>{QUrl::fromLocalFile(target + ".txt")});
}

#include "test_panel.moc"
