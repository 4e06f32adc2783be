#pragma once
// Every message of the system goes through here: fixed captions and icons,
// plain text. GUI programs install real message boxes; tests install a fake.
#include "platform/seam.h"

#include <QString>

#include <functional>
#include <initializer_list>
#include <vector>

namespace trelon::msg {

namespace caption {
inline const QString Error = QStringLiteral("Ошибка");
inline const QString Message = QStringLiteral("Сообщение");
inline const QString Orientation = QStringLiteral("Определение специфической направленности вуза/филиала");
inline const QString Reorganisation = QStringLiteral("реорганизация");
}  // namespace caption

enum class Icon { None, Information, Warning, Error, Question };
enum class Buttons { Ok, OkCancel, YesNo };
enum class Answer { Ok, Cancel, Yes, No };

struct Message {
    QString caption;
    QString text;  // exact characters; "\r\n" and "\n\r" are line breaks when shown
    Icon icon = Icon::None;
    Buttons buttons = Buttons::Ok;
};

using Handler = std::function<Answer(const Message&)>;

// Where messages go. Without a handler they go to standard error and
// questions are answered Cancel / No.
Seam<Handler>& handler();

Answer show(const Message& m);

// "Ошибка" with the error icon.
void error(const QString& text);
// "Ошибка" with the warning icon.
void errorWarning(const QString& text);
// "Сообщение" with the given icon (information by default).
void notice(const QString& text, Icon icon = Icon::Information);
// "Сообщение" with a question; true for Yes.
bool askYesNo(const QString& text, Icon icon = Icon::Question);
// Any caption with OK and Cancel; true for OK.
bool askOkCancel(const QString& caption, const QString& text, Icon icon = Icon::Question);
// The application's standard report of a failure that no handler caught.
void standardError(const QString& text);

// Runs `work`; a failure it throws is shown as the application's standard
// error message with the error's own text, so no exception crosses the event
// loop. Returns false after a failure.
bool guarded(const std::function<void()>& work);

// Display form of a text: "\r\n", "\n\r" and lone "\r" become "\n".
QString displayText(const QString& text);

// Installs a handler that records messages and answers from a script, for tests.
class Recorder {
public:
    Recorder();
    ~Recorder();
    // Answers given to questions in order; an unscripted question fails the test by throwing.
    void script(std::initializer_list<Answer> answers);
    const std::vector<Message>& messages() const { return messages_; }
    void clear() { messages_.clear(); }

private:
    Answer record(const Message& m);
    std::vector<Message> messages_;
    std::vector<Answer> answers_;
    Seam<Handler>::Override installed_;
};

}  // namespace trelon::msg
