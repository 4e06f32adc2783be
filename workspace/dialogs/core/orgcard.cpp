/*
 * Holds the organisation card apart from any window: which fields it has, what may be typed into
 * them, and the record being edited. reload() reconnects, reads the choice lists and the
 * organisations and opens the first card; choose() moves to another one, posting a pending edit
 * first. The setters write to the open record set only when a value really differs, so that
 * filling the editors does not start an edit. post(), cancel() and closing() end an edit. Adding
 * or deleting a branch runs in a transaction and finishes with reload(), after which earlier
 * OrgEntry pointers are invalid.
 */
#include "workspace/dialogs/core/orgcard.h"

#include "workspace/dialogs/core/branchname.h"
#include "platform/messages.h"
#include "platform/settings.h"

#include <stdexcept>

namespace trelon::dlg {

namespace {

// Column names are plain Latin-1, while the labels are Cyrillic and have to be decoded as UTF-8.
CardField textField(const char* field, const char* label, int maxLength, Keys keys = Keys::Any) {
    return {QString::fromLatin1(field), QString::fromUtf8(label), Editor::Text, maxLength, keys, {}};
}
// A maxLength of 0 means no limit; `list` names the table whose entries the editor offers.
CardField otherField(const char* field, const char* label, Editor e, int maxLength = 0, const char* list = "") {
    return {QString::fromLatin1(field), QString::fromUtf8(label), e, maxLength, Keys::Any, QString::fromLatin1(list)};
}

// Lists of the card: fixed texts, in the tables' own order.
struct ListSource {
    // The key by which CardField::list finds its entries; a new list field needs a row in kLists,
    // or list() returns nothing for it.
    const char* table;
    // The first column is the key that gets stored, the second the text that is shown; reload()
    // reads them by position.
    const char* sql;
};
constexpr ListSource kLists[] = {
    {"T_REGION", "SELECT TER, Name FROM T_REGION ORDER BY rowid"},
    {"T_TITUL_VID", "SELECT ID, NAME FROM T_TITUL_VID ORDER BY rowid"},
    {"T_TITUL_KAT", "SELECT ID, NAME FROM T_TITUL_KAT ORDER BY rowid"},
    {"T_TITUL_STATUS", "SELECT ID, NAME FROM T_TITUL_STATUS ORDER BY rowid"},
    {"T_TITUL_TYPE", "SELECT ID, NAME FROM T_TITUL_TYPE ORDER BY rowid"},
};

QString shown(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }

// Keys are compared as text, so a number 5 and the string "5" are the same; NULL equals only NULL,
// not 0 or an empty string.
bool sameKey(const QVariant& a, const QVariant& b) {
    if (a.isNull() || b.isNull()) return a.isNull() == b.isNull();
    return a.toString() == b.toString();
}

}  // namespace

const std::vector<CardField>& cardFields() {
    // Built once and kept for the whole run, so references handed out by cardField() stay valid.
    static const std::vector<CardField> fields = {
        textField("NAME", "Наименование образовательной организации", 255),
        otherField("NAME_FULL", "Полное наименование образовательной организации (по уставу)", Editor::Memo, 500),
        otherField("Reorg",
              "Образовательная организация находится в стадии реорганизации (присоединения/ликвидации)  или "
              "реорганизована",
              Editor::Check),
        textField("Year_Reorg", "Год реорганизации", 255),
        textField("Doc_Reorg", "Документ о реорганизации", 255),
        otherField("POST", "Почтовый адрес", Editor::Memo, 255),
        textField("Vedomst", "Ведомственная принадлежность", 255),
        textField("OKOGU", "Код ведомства по ОКОГУ", 50, Keys::Digits),
        textField("OKPO", "1. Код отчитывающейся организации по ОКПО", 8, Keys::Digits),
        textField("OKATO", "2. Код территории по ОКТМО", 50, Keys::Digits),
        textField("OKFS", "3. Код формы собственности по ОКФС", 50, Keys::Digits),
        textField("OKOPF", "4. Код организационно- правовой формы по ОКОПФ", 50, Keys::Digits),
        otherField("TYPE_OU", "5. Тип организации", Editor::List, 0, "T_TITUL_TYPE"),
        otherField("KAT_OU", "6. Категория организации", Editor::List, 0, "T_TITUL_KAT"),
        otherField("STATUS_OU", "7. Статус организации", Editor::List, 0, "T_TITUL_STATUS"),
        textField("Website", "Адрес web-сайта", 50),
        textField("Email", "Адрес электронной почты", 50),
        textField("Leader_Fio", "Руководитель организации", 100),
        textField("Leader_Position", "Должность руководителя", 100),
        textField("Leader_Tel", "Номер контактного телефона руководителя  организации", 100, Keys::Phone),
        textField("Responsible_Position", "Должность", 100),
        textField("Responsible_Fio", "Ф.И.О.", 100),
        textField("Responsible_Tel", "Номер контактного телефона", 100, Keys::Phone),
        otherField("Data", "Дата составления документа", Editor::Date),
        otherField("TER", "Субъект РФ", Editor::List, 0, "T_REGION"),
    };
    return fields;
}

const CardField& cardField(const QString& field) {
    for (const CardField& f : cardFields()) {
        if (f.field.compare(field, Qt::CaseInsensitive) == 0) return f;
    }
    // An unknown name is a mistake in the calling code, not bad input, hence an exception of
    // another type than db::Error.
    throw std::out_of_range("no card field " + field.toStdString());
}

bool keyAllowed(Keys keys, QChar c) {
    switch (keys) {
    case Keys::Any:
        return true;
    case Keys::Phone:
        // Phone takes these three characters and then all that Digits takes: "8 (495) 123-45"
        // passes, while a leading plus is refused.
        if (c == u'(' || c == u')' || c == u'-') return true;
        [[fallthrough]];
    case Keys::Digits:
        // Digits lets spaces through as well, and of the digits only the ASCII ones.
        return c == u' ' || (c >= u'0' && c <= u'9');
    }
    return false;
}

// Checks the whole text and not just the last key, so pasted text meets the same rules. For OKPO,
// with a limit of 8, "12345678" passes and "123456789" does not.
bool entryAllowed(const CardField& f, const QString& t) {
    if (f.maxLength > 0 && t.size() > f.maxLength) return false;
    for (QChar c : t) {
        if (!keyAllowed(f.keys, c)) return false;
        // A memo wraps long text on screen, but its stored value stays a single line.
        if (f.editor == Editor::Memo && (c == u'\r' || c == u'\n')) return false;
    }
    return true;
}

QString text::reorganisationNotice() {
    return QStringLiteral(
               "Укажите год реорганизации и документ о реорганизации.\n\rКопию документа(-ов) необходимо "
               "направить с сопроводительным письмом к отчету по форме 1-Трелон, а также выслать на "
               "электронную почту ") +
           settings::supportEmail();
}

// Works from plain values, without a database or a window. typeDB 0 is the database in which
// branches are added and deleted.
CardLook cardLook(int typeDB, bool hasCard, bool isBranch, bool reorg) {
    CardLook l;
    const bool headDatabase = typeDB == 0;
    l.addBranchVisible = headDatabase;
    l.deleteBranchVisible = headDatabase && hasCard && isBranch;
    // In the head database a branch's name can be edited and the head organisation's cannot; in
    // other databases an existing card is enough.
    l.nameEnabled = hasCard && (!headDatabase || isBranch);
    l.reorgFieldsEnabled = hasCard && reorg;
    return l;
}

// ---------------------------------------------------------------------------

OrgDetails::OrgDetails(TDM& dm, int typeDB) : dm_(dm), typeDB_(typeDB) {}
OrgDetails::~OrgDetails() = default;

db::Connection& OrgDetails::conn() const { return dm_.DBConn(); }

bool OrgDetails::reload() {
    // The old card, lists and choice go first, since they belong to the connection that is about
    // to be closed. If anything below fails, no card is chosen.
    card_.reset();
    orgs_.clear();
    lists_.clear();
    hasChosen_ = false;
    try {
        // Every record set of the program is closed by the reconnect.
        dm_.disconnect();
        dm_.connect();
        db::Connection& c = conn();
        for (const ListSource& s : kLists) {
            std::vector<ListEntry> entries;
            db::Query q = c.prepare(QString::fromLatin1(s.sql));
            while (q.next()) entries.push_back({q.value(0), shown(q.value(1))});
            lists_.emplace_back(QString::fromLatin1(s.table), std::move(entries));
        }
        db::Query q = c.selectFrom(QStringLiteral("Q_INSTITUTION"));
        while (q.next()) {
            OrgEntry o;
            o.id = q.value(QStringLiteral("ID")).toLongLong();
            o.parentId = q.value(QStringLiteral("PARENT_ID")).toLongLong();
            // The entry keeps at most 250 characters, fewer than the 255 the card accepts; the
            // full name is read from the card.
            o.name = shown(q.value(QStringLiteral("NAME"))).left(250);
            o.p1 = q.value(QStringLiteral("P1"));
            o.image = q.value(QStringLiteral("iii")).toInt();
            orgs_.push_back(o);
        }
        // An empty table is no error: reload() then succeeds without a card.
        if (!orgs_.empty()) openCard(orgs_.front().id);
    } catch (const db::Error& e) {
        msg::errorWarning(ConnectErrorPrefix + e.text());
        return false;
    }
    return true;
}

// The new record set is opened aside and swapped in only after open() has succeeded, so an error
// leaves the former card and choice as they were.
void OrgDetails::openCard(qint64 id) {
    auto card = std::make_unique<db::RecordSet>(conn(), QStringLiteral("T_INSTITUTION"), QStringLiteral("ID = :ID"));
    card->param(QStringLiteral(":ID"), id);
    card->open();
    card_ = std::move(card);
    chosenId_ = id;
    hasChosen_ = true;
}

const std::vector<ListEntry>& OrgDetails::list(const QString& table) const {
    static const std::vector<ListEntry> none;
    for (const auto& [name, entries] : lists_) {
        if (name.compare(table, Qt::CaseInsensitive) == 0) return entries;
    }
    // An unknown table gives an empty list that outlives the call, so the returned reference is
    // valid either way.
    return none;
}

// Searches by id at each call. The pointer leads into orgs_ and must not be kept across reload().
const OrgEntry* OrgDetails::chosen() const {
    if (!hasChosen_) return nullptr;
    for (const OrgEntry& o : orgs_) {
        if (o.id == chosenId_) return &o;
    }
    return nullptr;
}

// An opened card can still lack a row, when the id is not in T_INSTITUTION; hence the test of the
// current row as well.
bool OrgDetails::hasCard() const { return card_ && card_->current() >= 0; }

CardLook OrgDetails::look() const {
    const OrgEntry* o = chosen();
    return cardLook(typeDB_, hasCard(), o && o->isBranch(), reorg());
}

void OrgDetails::choose(qint64 id) {
    // Choosing the same organisation again changes nothing, so a pending edit stays open.
    if (hasChosen_ && id == chosenId_) return;
    // Posted before the new card is opened: when the database refuses, the exception leaves the
    // old card in place with its choice.
    if (isEditing()) post();
    openCard(id);
}

int OrgDetails::fieldIndex(const QString& field) const {
    const int i = card_ ? card_->fieldIndex(field) : -1;
    // Thrown for an unknown field and also when no card is open; the setters therefore test
    // hasCard() before they get here.
    if (i < 0) throw db::Error(QStringLiteral("Поле %1 не найдено").arg(field));
    return i;
}

QVariant OrgDetails::value(const QString& field) const {
    // Without a card each field reads as NULL, which text() turns into an empty string and reorg()
    // into false.
    if (!hasCard()) return {};
    return card_->value(card_->current(), fieldIndex(field));
}

QString OrgDetails::text(const QString& field) const { return shown(value(field)); }

QDate OrgDetails::date() const {
    // The first ten characters hold the day: "2013-01-15 00:00:00" gives 15 January 2013. NULL or
    // text in another form gives an invalid date.
    return QDate::fromString(text(QStringLiteral("Data")).left(10), QStringLiteral("yyyy-MM-dd"));
}

bool OrgDetails::reorg() const { return value(QStringLiteral("Reorg")).toLongLong() == 1; }

bool OrgDetails::isEditing() const { return card_ && card_->isEditing(); }

// False means refused or no card, and nothing is written then. An unknown field throws, even
// without a card.
bool OrgDetails::setText(const QString& field, const QString& t) {
    const CardField& f = cardField(field);
    if (!hasCard()) return false;
    if (text(f.field) == t) return true;  // untouched, even when stored text breaks the rule
    if (!entryAllowed(f, t)) return false;
    // Emptied text is stored as NULL. As NULL also reads as empty text, leaving an empty field
    // empty has already returned above.
    card_->setValue(fieldIndex(f.field), t.isEmpty() ? QVariant() : QVariant(t));
    return true;
}

void OrgDetails::setListValue(const QString& field, const QVariant& key) {
    // An unchanged key is not written, so showing a card in its list editors does not start an
    // edit.
    if (!hasCard() || sameKey(value(field), key)) return;
    card_->setValue(fieldIndex(field), key.isNull() ? QVariant() : key);
}

void OrgDetails::setDate(const QDate& d) {
    // Days are compared, so choosing the same day keeps a stored time of day. Two invalid dates
    // are equal too, and clearing an empty date writes nothing.
    if (!hasCard() || date() == d) return;
    // Stored as date-time text; the editor holds the day only.
    card_->setValue(fieldIndex(QStringLiteral("Data")),
                    d.isValid() ? QVariant(d.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00"))
                                : QVariant());
}

void OrgDetails::clickReorg(bool ticked) {
    if (!hasCard()) return;
    // The field is written only on a real change, but the notice below appears at each call with a
    // tick.
    if (reorg() != ticked) card_->setValue(fieldIndex(QStringLiteral("Reorg")), qint64(ticked ? 1 : 0));
    if (ticked) {
        msg::show({msg::caption::Reorganisation, text::reorganisationNotice(), msg::Icon::Information,
                   msg::Buttons::Ok});
    }
}

// Stores the pending edit, but does not let the name be emptied. Returns false when there is
// nothing to post; a refusal by the database comes out as db::Error.
bool OrgDetails::post(bool leavingName) {
    if (!hasCard()) return false;
    const int name = fieldIndex(QStringLiteral("NAME"));
    const QVariant before = card_->oldValue(name);
    const QVariant now = card_->value(card_->current(), name);
    // NULL and an empty string look alike when shown, so the NULL state is compared separately.
    const bool changed = isEditing() && (shown(before) != shown(now) || before.isNull() != now.isNull());
    // A name that was empty in the table already is reported only on leaving the name field, so
    // other edits of that card can still be posted.
    if (shown(now).isEmpty() && (leavingName || changed)) {
        msg::error(text::EmptyName);
        // Only the name goes back. With "School 5" cleared and a new phone number typed, "School
        // 5" returns and the number is posted below.
        if (changed) card_->setValue(name, before);
    }
    // Asked again here, after the name may have been put back.
    if (!isEditing()) return false;
    return card_->post();
}

void OrgDetails::cancel() {
    if (card_) card_->cancel();
}

// Shows the warning itself, so a caller just stops on false. Without a chosen organisation it
// refuses silently.
bool OrgDetails::branchCommandsAllowed() const {
    const OrgEntry* o = chosen();
    if (!o) return false;
    if (o->carriedOver()) {
        msg::notice(text::CarriedOver, msg::Icon::Warning);
        return false;
    }
    return true;
}

bool OrgDetails::addBranch(const QString& name) {
    const OrgEntry* o = chosen();
    if (!o || !acceptBranchName(name)) return false;
    // The new branch goes under the same parent as the chosen organisation, not under the chosen
    // one.
    const qint64 parent = o->parentId;
    {
        db::Connection& c = conn();
        db::Transaction t(c);
        // The highest ID is read inside the transaction that uses it. An exception before commit()
        // leaves the block without storing the row and passes to the caller.
        insertOrganisation(c, nextOrganisationId(c), parent, name);
        t.commit();
    }
    // This clears orgs_, so `o` is invalid from here on. The first organisation is chosen
    // afterwards, which need not be the new branch.
    reload();
    return true;
}

bool OrgDetails::deleteBranch() {
    const OrgEntry* o = chosen();
    // The silent conditions come first, so the carried-over warning appears only for a branch that
    // has an open card.
    if (!o || !o->isBranch() || !hasCard() || !branchCommandsAllowed()) return false;
    if (!msg::askYesNo(QStringLiteral("Удалить ") + text(QStringLiteral("NAME")) + QStringLiteral("?"))) return false;
    // Pending changes are dropped only after the user has agreed; answering no leaves them in the
    // editors.
    card_->cancel();
    {
        // The schema's delete trigger takes the figure rows along.
        db::Transaction t(conn());
        card_->deleteCurrent();
        t.commit();
    }
    // The record set is released before its connection is closed.
    card_.reset();
    dm_.disconnect();
    reload();
    return true;
}

// True means the window may close: nothing was pending, or post() went through without an error.
bool OrgDetails::closing() {
    if (!isEditing()) return true;
    try {
        post();
        return true;
    } catch (const db::Error& e) {
        msg::standardError(e.text());
        // The refused edit is given up, so that the next attempt to close is not held back by the
        // same values.
        card_->cancel();
        return false;
    }
}

}  // namespace trelon::dlg
