#pragma once
// Settings of the build, the same in every installation. They are compiled
// in and must never be logged, shown or written anywhere.
#include <QString>

namespace trelon::settings {
QString databasePassword();
QString archivePassword();
QString serverBaseUrl();
QString aboutWebText();
QString aboutWebLink();
QString supportEmail();
QString updatePublicKey();  // PEM; empty means packages cannot be verified
int httpTimeoutSeconds();
}  // namespace trelon::settings
