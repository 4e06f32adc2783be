// The toolbar commands: a failure shows the standard error and opens nothing.
#include "reports/printouts/printcommands.h"
#include "tests/exchange/fixture.h"
#include "platform/messages.h"

#include <QApplication>
#include <QWidget>

#include <algorithm>

#include <gtest/gtest.h>

using namespace trelon;

namespace {

// Runs each print command into a failure over a single organisation and checks that it returns
// false, adds one message to the recorder and leaves no visible window.
class PrintoutCommands : public ExchangeDbTest {};

TEST_F(PrintoutCommands, FailuresAreReportedAndNoPreviewOpens) {
    institution(100, 100, QStringLiteral("Университет"));
    msg::Recorder rec;
    EXPECT_FALSE(printouts::printSelfAssessment(c(), 100, QStringLiteral("abc"), nullptr));
    // The first command runs while both queries still exist, so its failure owes nothing to their
    // absence.
    c().exec(QStringLiteral("DELETE FROM T_SAVED_QUERY WHERE NAME IN ('Q_R44_SPEC', 'Q_Report')"));
    EXPECT_FALSE(printouts::printReport(c(), 100, 18, nullptr));
    EXPECT_FALSE(printouts::printAdditionalReport(c(), 100, 18, nullptr));
    EXPECT_EQ(rec.messages().size(), 3u);
    // Hidden top-level widgets are tolerated; only a visible one counts as a preview.
    EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty() ||
                std::none_of(QApplication::topLevelWidgets().begin(), QApplication::topLevelWidgets().end(),
                             [](QWidget* w) { return w->isVisible(); }));
}

}  // namespace
