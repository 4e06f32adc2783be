#pragma once
// The organisation card of the details window: its fields with their entry
// rules, and the session that loads, edits and posts cards and adds and
// deletes branches. GUI-free; the window forwards its events here.
#include "platform/db.h"
#include "app/dm.h"

#include <QDate>
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

namespace trelon::dlg {

enum class Editor { Text, Memo, Check, Date, List };
// Keys an editor lets through besides Backspace.
enum class Keys { Any, Digits, Phone };

struct CardField {
    QString field;  // column of T_INSTITUTION, as declared
    QString label;
    Editor editor = Editor::Text;
    int maxLength = 0;  // characters; 0 = no limit
    Keys keys = Keys::Any;
    QString list;  // lists: the table of entries
};

// The card's fields top to bottom.
const std::vector<CardField>& cardFields();
const CardField& cardField(const QString& field);  // throws std::out_of_range

// True when `text` may stand in the field: within its length, only its keys.
// Enter never passes into the one-line memos.
bool entryAllowed(const CardField& f, const QString& text);
bool keyAllowed(Keys keys, QChar c);

namespace text {
inline const QString EmptyName = QStringLiteral(
    "Наименование образовательного учреждения не введено.\r\nВведите наименование образовательного учреждения.");
inline const QString CarriedOver = QStringLiteral("Запрещено изменение загруженной информации из формы № РДН-1");
QString reorganisationNotice();  // names the support e-mail of the build
}  // namespace text

// One organisation of Q_INSTITUTION as the details tree shows it.
struct OrgEntry {
    qint64 id = 0;
    qint64 parentId = 0;
    QString name;  // at most 250 characters
    QVariant p1;
    int image = 0;  // iii
    bool isBranch() const { return id != parentId; }
    bool carriedOver() const { return p1.isValid() && !p1.isNull() && p1.toLongLong() == 1; }
};

struct ListEntry {
    QVariant key;  // ID, or TER for regions
    QString name;
};

// What the window shows enabled or visible for the chosen card.
struct CardLook {
    bool addBranchVisible = false;
    bool deleteBranchVisible = false;
    bool nameEnabled = false;
    bool reorgFieldsEnabled = false;
};
// typeDB: 0 head organisation's database, 1 branch's.
CardLook cardLook(int typeDB, bool hasCard, bool isBranch, bool reorg);

// The window's datasets on the data module's connection.
class OrgDetails {
public:
    OrgDetails(TDM& dm, int typeDB);
    ~OrgDetails();

    int typeDB() const { return typeDB_; }

    // Showing and reloading: reconnects the shared connection, reopens the card,
    // the lists and the organisation list; the first organisation is chosen.
    // A failure is reported ("Ошибка подключения к БД - ", warning icon) and
    // leaves what was opened; returns false then.
    bool reload();

    const std::vector<OrgEntry>& organisations() const { return orgs_; }
    const std::vector<ListEntry>& list(const QString& table) const;
    // The chosen organisation; nullptr when there is none.
    const OrgEntry* chosen() const;
    bool hasCard() const;
    CardLook look() const;

    // Posts the pending change, then shows the card of `id`. Throws db::Error
    // when the post is refused (the card stays in edit).
    void choose(qint64 id);

    QVariant value(const QString& field) const;
    QString text(const QString& field) const;  // NULL as ""
    QDate date() const;                        // invalid when empty
    bool reorg() const;

    // Edits (not yet posted). False when the text is refused at entry (too long,
    // a key the field does not take); nothing changes then. Empty text is NULL.
    bool setText(const QString& field, const QString& text);
    void setListValue(const QString& field, const QVariant& key);  // NULL clears
    void setDate(const QDate& d);
    // The user's click on the reorganisation box; shows the notice when ticked.
    void clickReorg(bool ticked);
    bool isEditing() const;

    // Posts the pending change of the card. An empty name is refused with its
    // message and the stored name restored, when the name was changed or the
    // name field is being left; the other changes are posted. Returns true
    // when something was stored. Throws db::Error when the database refuses.
    bool post(bool leavingName = false);
    void cancel();

    // P1 of the chosen organisation forbids branch commands: shows the refusal.
    bool branchCommandsAllowed() const;
    // The add-branch dialog's save: checks the name (message when blank), adds
    // the branch under the chosen organisation's head and reloads. False when
    // the name is refused. Throws db::Error.
    bool addBranch(const QString& name);
    // Asks "Удалить <name>?" and on Yes deletes the chosen branch with its
    // figures in one transaction, then reloads. False when nothing was deleted.
    bool deleteBranch();

    // Closing: posts the pending change. A refusal is reported and the edit
    // cancelled, so that the next close succeeds; false then.
    bool closing();

private:
    db::Connection& conn() const;
    void openCard(qint64 id);
    int fieldIndex(const QString& field) const;

    TDM& dm_;
    int typeDB_;
    std::unique_ptr<db::RecordSet> card_;
    std::vector<OrgEntry> orgs_;
    std::vector<std::pair<QString, std::vector<ListEntry>>> lists_;
    qint64 chosenId_ = 0;
    bool hasChosen_ = false;
};

}  // namespace trelon::dlg
