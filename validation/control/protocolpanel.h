#pragma once
// The protocol panel of the main window: its three buttons, the protocol
// shown in its preview, and the control command and gates run from the
// window (each reports an error itself: no exception leaves here).
#include "validation/control/control.h"
#include "reports/report_view.h"

#include <QObject>
#include <QPointer>

#include <optional>

class QAction;
class QScrollBar;
class QSplitter;
class QToolBar;
class QWidget;

namespace trelon::control {

class ProtocolPanel : public QObject {
    Q_OBJECT
public:
    // `panel` is Panel_ReportVerification, `toolBar` its ToolBar1 (the
    // buttons are added to it), `preview` its frxPreview1; `splitter`, when
    // given, is the splitter that holds the panel. The panel is hidden here.
    ProtocolPanel(QWidget* panel, QToolBar* toolBar, report::ReportView* preview, QSplitter* splitter = nullptr,
                  QObject* parent = nullptr);

    // "Протокол контроля" (the caller has posted the pending edits).
    void runControl(db::Connection& c, const Context& ctx);
    // The gates; true when the file may be made. A failure is shown and gives
    // false. `read` sees each organisation's figures as the gate reads them.
    bool CheckOutputXML(db::Connection& c, const Context& ctx, const RowsRead& read = {});
    bool CheckOutputXMLforFIL(db::Connection& c, const Context& ctx, const RowsRead& read = {});

    // Shows the rows in the panel, replacing the protocol on display.
    void ShowProtocol(report::Dataset rows);
    void apply(PanelChange change);

    void printProtocol();  // print
    void exportProtocol();  // plain-text export
    void closeProtocol();  // close

    bool isShown() const;
    // The rows of the protocol on display (none while the panel is hidden).
    const report::Dataset* protocol() const { return protocol_ ? &*protocol_ : nullptr; }
    report::ReportView* preview() const { return preview_; }
    QAction* action(const QString& objectName) const;
    // What the main window's mouse wheel scrolls while the panel is shown.
    QScrollBar* verticalScrollBar() const;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    bool runGate(GateResult (*gate)(db::Connection&, const Context&, const RowsRead&), db::Connection& c,
                 const Context& ctx, const RowsRead& read);
    QAction* addButton(const char* name, const QString& caption, int image, void (ProtocolPanel::*slot)(),
                       bool iconOnly = false);

    QPointer<QWidget> panel_;
    QPointer<QToolBar> toolBar_;
    QPointer<report::ReportView> preview_;
    QPointer<QSplitter> splitter_;
    std::optional<report::Dataset> protocol_;  // ProtocolProc
    QString lastFolder_;
};

}  // namespace trelon::control
