/*
 * Keeps unsuitable text out of the card's editors and centres top-level windows. The line-edit
 * validator leaves the decision to entryAllowed, while the memo checks length alone and has typing
 * and pasting share one test.
 */
#include "workspace/dialogs/ui/cardeditors.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QScreen>
#include <QTextCursor>

namespace trelon::dlg {

EntryValidator::EntryValidator(CardField field, QLineEdit* edit)
    : QValidator(edit), field_(std::move(field)), edit_(edit) {}

QValidator::State EntryValidator::validate(QString& input, int&) const {
    if (entryAllowed(field_, input)) return Acceptable;
    const QString current = edit_->text();
    if (!entryAllowed(field_, current) && input.size() < current.size()) return Intermediate;
    return Invalid;
}

OneLineMemo::OneLineMemo(int maxLength, QWidget* parent) : QPlainTextEdit(parent), maxLength_(maxLength) {
    setTabChangesFocus(true);
}

// The selection is subtracted because the insertion replaces it: at a limit of 250, a full memo
// with 10 characters selected takes up to 10 new ones. A limit of 0 or less means none.
bool OneLineMemo::fits(const QString& inserted) const {
    if (maxLength_ <= 0) return true;
    const qsizetype selected = textCursor().selectedText().size();
    return toPlainText().size() - selected + inserted.size() <= maxLength_;
}

void OneLineMemo::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        e->accept();
        return;
    }
    const QString t = e->text();
    // Only printable text is measured, so Backspace, the arrows and Ctrl shortcuts still work in a
    // full memo. A paste is measured in insertFromMimeData.
    if (!t.isEmpty() && t.at(0).isPrint() && !(e->modifiers() & Qt::ControlModifier) && !fits(t)) {
        QApplication::beep();
        e->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(e);
}

void OneLineMemo::insertFromMimeData(const QMimeData* source) {
    if (!source || !source->hasText()) return;
    QString t = source->text();
    // The pair goes first, so that a Windows line break becomes one blank and not two.
    t.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    t.replace(QLatin1Char('\r'), QLatin1Char(' '));
    t.replace(QLatin1Char('\n'), QLatin1Char(' '));
    t.replace(QChar::ParagraphSeparator, QLatin1Char(' '));
    if (!fits(t)) {
        QApplication::beep();
        return;
    }
    textCursor().insertText(t);
}

void centreOnScreen(QWidget* w) {
    QScreen* s = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    if (!s) return;
    QRect r = w->frameGeometry();
    r.moveCenter(s->availableGeometry().center());
    w->move(r.topLeft());
}

}  // namespace trelon::dlg
