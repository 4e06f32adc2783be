#include "platform/messages.h"

#include "platform/error.h"

#include <cstdio>
#include <stdexcept>

namespace trelon::msg {
Seam<Handler>& handler() {
    static Seam<Handler> h;
    return h;
}

Answer show(const Message& m) {
    if (const Handler& h = handler().get()) return h(m);
    std::fprintf(stderr, "%s: %s\n", m.caption.toUtf8().constData(), displayText(m.text).toUtf8().constData());
    switch (m.buttons) {
    case Buttons::Ok:
        return Answer::Ok;
    case Buttons::OkCancel:
        return Answer::Cancel;
    case Buttons::YesNo:
        return Answer::No;
    }
    return Answer::Ok;
}

void error(const QString& text) { show({caption::Error, text, Icon::Error, Buttons::Ok}); }
void errorWarning(const QString& text) { show({caption::Error, text, Icon::Warning, Buttons::Ok}); }
void notice(const QString& text, Icon icon) { show({caption::Message, text, icon, Buttons::Ok}); }
bool askYesNo(const QString& text, Icon icon) {
    return show({caption::Message, text, icon, Buttons::YesNo}) == Answer::Yes;
}
bool askOkCancel(const QString& cap, const QString& text, Icon icon) {
    return show({cap, text, icon, Buttons::OkCancel}) == Answer::Ok;
}
void standardError(const QString& text) { show({caption::Error, text, Icon::Error, Buttons::Ok}); }

bool guarded(const std::function<void()>& work) {
    try {
        work();
        return true;
    } catch (const TextError& e) {
        // TextError comes first so that its QString text is shown without a trip through what().
        standardError(e.text());
    } catch (const std::exception& e) {
        standardError(QString::fromUtf8(e.what()));
    }
    return false;
}

QString displayText(const QString& text) {
    QString t = text;
    // Pairs go before the lone "\r": in the other order "a\r\nb" would turn into two line breaks.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}

Recorder::Recorder() : installed_(handler(), [this](const Message& m) { return record(m); }) {}

Recorder::~Recorder() = default;

Answer Recorder::record(const Message& m) {
    messages_.push_back(m);
    if (m.buttons == Buttons::Ok) return Answer::Ok;
    if (answers_.empty()) throw std::logic_error("unscripted question: " + m.text.toStdString());
    const Answer a = answers_.front();
    answers_.erase(answers_.begin());
    return a;
}

void Recorder::script(std::initializer_list<Answer> answers) { answers_.insert(answers_.end(), answers); }

}  // namespace trelon::msg
