// The real message boxes: Russian buttons with or without Qt's translation.
#include "platform/messagebox.h"
#include "platform/messages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

using namespace trelon::msg;
using trelon::Seam;

namespace {

// Asks through the real box; `press` names the button to click and the
// texts of all its buttons are returned in their order.
QStringList buttonsOf(const std::function<void()>& ask, const QString& press) {
    QStringList texts;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        for (QAbstractButton* b : box->buttons()) texts << b->text();
        for (QAbstractButton* b : box->buttons()) {
            if (b->text() == press) b->click();
        }
    });
    ask();
    texts.sort();
    return texts;
}

class MessageBoxTest : public ::testing::Test {
protected:
    void SetUp() override { installMessageBoxes(); }
    // The boxes are installed over no handler and go with the test.
    Seam<Handler>::Override none_{handler(), {}};
};

TEST_F(MessageBoxTest, QuestionsReadInRussianWithoutQtsTranslation) {
    bool yes = true;
    EXPECT_EQ(buttonsOf([&] { yes = askYesNo(QStringLiteral("Обновить программу ?")); }, QStringLiteral("Нет")),
              QStringList({QStringLiteral("Да"), QStringLiteral("Нет")}));
    EXPECT_FALSE(yes);
    bool ok = false;
    EXPECT_EQ(buttonsOf([&] { ok = askOkCancel(caption::Message, QStringLiteral("Удалить запись?")); },
                        QStringLiteral("ОК")),
              QStringList({QStringLiteral("ОК"), QStringLiteral("Отмена")}));
    EXPECT_TRUE(ok);
}

TEST_F(MessageBoxTest, QtsOwnTextsAreRussianOnceItsTranslationIsLoaded) {
    ASSERT_TRUE(loadQtTranslations()) << "qtbase_ru of qt6-translations-l10n";
    QDialogButtonBox buttons(QDialogButtonBox::Cancel | QDialogButtonBox::Close);
    EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Отмена"));
    EXPECT_EQ(buttons.button(QDialogButtonBox::Close)->text(), QStringLiteral("Закрыть"));
    // The message helper's own texts hold beside the translation.
    EXPECT_EQ(buttonsOf([] { error(QStringLiteral("Ошибка")); }, QStringLiteral("ОК")), QStringList({QStringLiteral("ОК")}));
}

}  // namespace
