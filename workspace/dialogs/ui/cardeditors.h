#pragma once
// Editors of the card and of the branch name: text that does not fit or holds
// a key the field does not take is refused as it is typed or pasted, never cut.
#include "workspace/dialogs/core/orgcard.h"

#include <QPlainTextEdit>
#include <QValidator>

class QLineEdit;

namespace trelon::dlg {

// For a QLineEdit: refuses any change that the field would not take. A stored
// text that breaks the rule may still be shortened, so the user can mend it.
class EntryValidator : public QValidator {
public:
    EntryValidator(CardField field, QLineEdit* edit);
    State validate(QString& input, int& pos) const override;

private:
    CardField field_;
    QLineEdit* edit_;
};

// A memo kept on one line: Enter is dropped, line breaks of pasted text become
// blanks, and typing or pasting past the limit is refused.
class OneLineMemo : public QPlainTextEdit {
public:
    explicit OneLineMemo(int maxLength, QWidget* parent = nullptr);
    int maxLength() const { return maxLength_; }

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    bool fits(const QString& inserted) const;
    int maxLength_;
};

// Moves a top-level window to the middle of its screen.
void centreOnScreen(QWidget* w);

}  // namespace trelon::dlg
