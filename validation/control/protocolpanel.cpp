/*
 * Runs the control command and the two output gates for the main window and shows the rows they
 * yield in a preview pane that can be printed, exported as text or closed. Both paths end in
 * apply, which keeps, replaces or closes what is on display, and both run inside msg::guarded, so
 * a failing check ends as a plain return to the window. The widgets are held through QPointer; the
 * rows on display live in protocol_, set by ShowProtocol and dropped by closeProtocol.
 */
#include "validation/control/protocolpanel.h"

#include "platform/db.h"
#include "platform/messages.h"
#include "reports/protocol.h"
#include "reports/report_view.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QGraphicsView>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

namespace trelon::control {

namespace {

constexpr int PanelHeight = 192;
constexpr int ButtonWidth = 85;

// Images of the panel's image list: 0 print, 1 close, 2 export.
QIcon panelImage(const QStyle* st, int image) {
    switch (image) {
    case 0: return QIcon::fromTheme(QStringLiteral("document-print"), st->standardIcon(QStyle::SP_ComputerIcon));
    case 1: return QIcon::fromTheme(QStringLiteral("window-close"), st->standardIcon(QStyle::SP_DialogCloseButton));
    default: return QIcon::fromTheme(QStringLiteral("document-save-as"), st->standardIcon(QStyle::SP_DialogSaveButton));
    }
}

}  // namespace

// The panel, tool bar and preview are used here without a null test and must be given; only the
// splitter may be null.
ProtocolPanel::ProtocolPanel(QWidget* panel, QToolBar* toolBar, report::ReportView* preview, QSplitter* splitter,
                             QObject* parent)
    : QObject(parent), panel_(panel), toolBar_(toolBar), preview_(preview), splitter_(splitter),
      lastFolder_(QDir::homePath()) {
    toolBar_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toolBar_->setMovable(false);
    toolBar_->addSeparator();
    addButton("ToolButton1", QStringLiteral("Печать"), 0, &ProtocolPanel::printProtocol);
    toolBar_->addSeparator();
    // Export and close show their pictures only; the tool tip and the accessible name say what they do.
    addButton("ToolButton6", QStringLiteral("Экспорт"), 2, &ProtocolPanel::exportProtocol, true);
    toolBar_->addSeparator();
    addButton("ToolButton4", QStringLiteral("Закрыть"), 1, &ProtocolPanel::closeProtocol, true);
    toolBar_->addSeparator();
    // A click in the preview gives it the keyboard focus.
    if (QGraphicsView* v = preview_->graphicsView()) v->viewport()->installEventFilter(this);
    panel_->hide();
}

// The action and the button the tool bar makes for it get the same object name, so either can be
// looked up by it.
QAction* ProtocolPanel::addButton(const char* name, const QString& caption, int image, void (ProtocolPanel::*slot)(),
                                  bool iconOnly) {
    QAction* a = toolBar_->addAction(panelImage(toolBar_->style(), image), caption);
    a->setObjectName(QString::fromLatin1(name));
    a->setToolTip(caption);
    connect(a, &QAction::triggered, this, slot);
    if (QWidget* w = toolBar_->widgetForAction(a)) {
        w->setObjectName(QString::fromLatin1(name));
        w->setAccessibleName(caption);
        w->setMinimumWidth(ButtonWidth);  // wider where the caption needs it
        // Overrides, for this one button, the text-beside-icon style set on the whole tool bar.
        if (auto* b = qobject_cast<QToolButton*>(w); b && iconOnly) b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    }
    return a;
}

QAction* ProtocolPanel::action(const QString& objectName) const {
    for (QAction* a : toolBar_->actions())
        if (a->objectName() == objectName) return a;
    return nullptr;
}

// Null when the preview has no graphics view, so callers must test the result.
QScrollBar* ProtocolPanel::verticalScrollBar() const {
    QGraphicsView* v = preview_->graphicsView();
    return v ? v->verticalScrollBar() : nullptr;
}

// The filter sits on the viewport because that is where a graphics view receives its mouse
// presses. The base call returns false, so the press still reaches the view.
bool ProtocolPanel::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::MouseButtonPress) preview_->setFocus(Qt::MouseFocusReason);
    return QObject::eventFilter(o, e);
}

// isHidden tells only whether the panel itself was hidden. isVisible would also be false while the
// whole window is not on screen, and a Close change would then be skipped.
bool ProtocolPanel::isShown() const { return panel_ && !panel_->isHidden(); }

void ProtocolPanel::runControl(db::Connection& c, const Context& ctx) {
    msg::guarded([&] { apply(controlRun(c, ctx)); });
}

bool ProtocolPanel::runGate(GateResult (*gate)(db::Connection&, const Context&, const RowsRead&), db::Connection& c,
                            const Context& ctx, const RowsRead& read) {
    bool pass = false;
    const bool ran = msg::guarded([&] {
        GateResult r = gate(c, ctx, read);
        // Taken before apply, which may itself fail with pass already true; that is why the result
        // also depends on ran.
        pass = r.pass;
        apply(std::move(r.panel));
    });
    return ran && pass;  // a gate that failed makes no file
}

bool ProtocolPanel::CheckOutputXML(db::Connection& c, const Context& ctx, const RowsRead& read) {
    return runGate(checkOutputXML, c, ctx, read);
}

bool ProtocolPanel::CheckOutputXMLforFIL(db::Connection& c, const Context& ctx, const RowsRead& read) {
    return runGate(checkOutputXMLforFIL, c, ctx, read);
}

void ProtocolPanel::apply(PanelChange change) {
    switch (change.action) {
    case PanelChange::Keep: break;
    case PanelChange::Show: ShowProtocol(std::move(change.protocol)); break;
    case PanelChange::Close:
        if (isShown()) closeProtocol();
        break;
    }
}

void ProtocolPanel::ShowProtocol(report::Dataset rows) {
    std::optional<report::PreparedReport> prepared = report::protocol::prepare(rows);
    if (!prepared) {
        // The template was missing or broken (already reported); an older
        // protocol left on display would pass for this run's.
        closeProtocol();
        return;
    }
    protocol_ = std::move(rows);
    preview_->setReport(std::move(*prepared));
    // Shown before the sizes are read, since a splitter reports 0 for a hidden child.
    panel_->show();
    if (splitter_) {
        const int i = splitter_->indexOf(panel_);
        QList<int> sizes = splitter_->sizes();
        // Under 96 pixels, half of PanelHeight, the panel counts as collapsed and is opened; a
        // greater height is left as it is. Sizes 700 and 0 with the panel second become 508 and
        // 192.
        if (i >= 0 && sizes.size() > 1 && sizes[i] < PanelHeight / 2) {
            int total = 0;
            for (int s : sizes) total += s;
            for (int& s : sizes) s = 0;
            sizes[i] = PanelHeight;
            // The rest goes to child 0, or to child 1 when the panel is child 0. The max keeps it
            // from going negative when the total is below 192; the splitter then fits the sizes to
            // its real extent.
            sizes[i == 0 ? 1 : 0] = std::max(0, total - PanelHeight);
            splitter_->setSizes(sizes);
        }
    }
    preview_->preview()->fitToWidth();
}

void ProtocolPanel::printProtocol() {
    if (preview_->hasReport()) preview_->print();
}

void ProtocolPanel::exportProtocol() {
    if (!preview_->hasReport()) return;
    // Asks before replacing a file the user may still need.
    QFileDialog dialog(panel_, QStringLiteral("Экспорт в текстовый файл"), lastFolder_,
                       QStringLiteral("Текстовый файл (*.txt)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without an extension gets one: "march" becomes "march.txt".
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    const QString path = dialog.selectedFiles().constFirst();
    // Remembered before the export runs, so the next dialog opens in this folder even if writing
    // fails.
    lastFolder_ = QFileInfo(path).absolutePath();
    if (preview_->exportTo(report::ExportKind::Text, path)) QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

// Hides the panel and empties the preview and protocol_ together, so that protocol() returns null
// once the panel is closed.
void ProtocolPanel::closeProtocol() {
    panel_->hide();
    preview_->clear();
    protocol_.reset();
}

}  // namespace trelon::control
