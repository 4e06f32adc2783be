#pragma once
// The update and upload commands as the main window calls them.
#include "platform/http.h"
#include "exchange/outputfile.h"

class QWidget;

namespace trelon::exchange {

// The main window's HTTP client, shared by the update check and the upload:
// a proxy that a check sets stays on it until the program ends.
http::Client& IdHTTP1();

// Starts `update` of `folder` in that folder, detached and without a shell;
// false with the reason when it cannot.
bool startUpdater(const QString& folder, QString& why);

// "Проверить наличие новой версии ПО": on an accepted update writes the
// update-info archive, starts `update` from the program folder and closes
// `mainWindow`.
void checkForUpdate(QWidget* mainWindow);

// The hidden command that posts a copy of the output file.
void sendXMLtoServer(const WorkContext& ctx);

}  // namespace trelon::exchange
