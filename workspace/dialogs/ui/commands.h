#pragma once
// The main window's commands that live here: organisation details, about
// box, help and exit. The main window calls them after posting its edits.
#include "platform/seam.h"

#include <QUrl>

#include <functional>

class QWidget;

namespace trelon::dlg {

class TfrmInfo;
class TfrmLogo;

// Links and files open with the desktop's default action, never via a shell.
using UrlOpener = std::function<bool(const QUrl&)>;
// Tests replace the opener; empty: the desktop's.
Seam<UrlOpener>& urlOpener();
bool openUrl(const QUrl& url);

// What the details window runs when it closes: the main window's database
// activation and the reload of the open section.
struct DetailsHooks {
    int typeDB = 0;  // 0 head organisation's database, 1 branch's
    std::function<void()> dbActivate;
    std::function<void()> reloadSection;
};
// "Реквизиты": opens the details window, application-modal, on the data
// module's connection; it deletes itself when closed.
TfrmInfo* openDetailsWindow(QWidget* parent, DetailsHooks hooks);

// "О Программе": the about box, application-modal; deletes itself when closed.
TfrmLogo* showAboutBox(QWidget* parent);

// "Содержание": the help file beside the program; nothing happens when it is missing.
void openHelp();

// "Выйти": closes the main window, whose close ends the program.
void exitProgram(QWidget* mainWindow);

}  // namespace trelon::dlg
