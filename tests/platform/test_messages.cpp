/*
 * Checks the message helpers with no box on screen. A Recorder takes the place of the real boxes:
 * it keeps each message with its caption, icon and text, and answers the questions from a script
 * given beforehand.
 */
#include "platform/error.h"
#include "platform/messages.h"

#include <gtest/gtest.h>

using namespace trelon::msg;

TEST(Messages, FixedCaptionsAndIcons) {
    Recorder rec;
    error(QStringLiteral("a"));
    errorWarning(QStringLiteral("b"));
    notice(QStringLiteral("c"));
    // Answers are used up in the order asked: Yes goes to askYesNo, Cancel to askOkCancel.
    rec.script({Answer::Yes, Answer::Cancel});
    EXPECT_TRUE(askYesNo(QStringLiteral("d")));
    EXPECT_FALSE(askOkCancel(caption::Orientation, QStringLiteral("e")));
    ASSERT_EQ(rec.messages().size(), 5u);
    EXPECT_EQ(rec.messages()[0].caption, QStringLiteral("Ошибка"));
    EXPECT_EQ(rec.messages()[0].icon, Icon::Error);
    EXPECT_EQ(rec.messages()[1].icon, Icon::Warning);
    EXPECT_EQ(rec.messages()[2].caption, QStringLiteral("Сообщение"));
    EXPECT_EQ(rec.messages()[4].caption, QStringLiteral("Определение специфической направленности вуза/филиала"));
}

TEST(Messages, UnscriptedQuestionFails) {
    Recorder rec;
    // A question with no answer left throws instead of picking a default, so a forgotten script
    // shows up.
    EXPECT_THROW(askYesNo(QStringLiteral("?")), std::logic_error);
}

TEST(Messages, DisplayKeepsOneBreakPerPair) {
    // Both "\r\n" and "\n\r" count as one break; a lone "\r" becomes "\n" too.
    EXPECT_EQ(displayText(QStringLiteral("a\r\nb\n\rc\rd")), QStringLiteral("a\nb\nc\nd"));
}

TEST(Messages, GuardedShowsTheErrorsOwnText) {
    Recorder rec;
    EXPECT_TRUE(guarded([] {}));
    EXPECT_FALSE(guarded([] { throw trelon::TextError(QStringLiteral("Таблица не найдена")); }));
    // The what() bytes are UTF-8 and must come back as the same Cyrillic text.
    EXPECT_FALSE(guarded([] { throw std::runtime_error(QStringLiteral("ошибка").toStdString()); }));
    ASSERT_EQ(rec.messages().size(), 2u);
    EXPECT_EQ(rec.messages()[0].text, QStringLiteral("Таблица не найдена"));
    EXPECT_EQ(rec.messages()[0].caption, QStringLiteral("Ошибка"));
    EXPECT_EQ(rec.messages()[1].text, QStringLiteral("ошибка"));
}
