/*
 * Declares the update dialog, which receives the program folder and the key at construction and
 * owns its HTTP client by value, so the client lives as long as the window.
 */
#pragma once
// The updater's one window.
#include "platform/http.h"

#include <QDialog>

// Forward declarations are enough for the widgets, which are held by pointer; http::Client is a
// value member and needs its full header.
class QLabel;
class QProgressBar;
class QPushButton;

namespace trelon::updater {

class TForm1 : public QDialog {
    Q_OBJECT
public:
    // `folder` is the program folder; `publicKeyPem` the key packages are checked against.
    TForm1(const QString& folder, const QString& publicKeyPem, QWidget* parent = nullptr);

    void showUpdateInfo();
    void downloadAndInstall();
    void exitUpdater();
    void startProgress(qint64 AWorkCountMax);
    void showProgress(qint64 AWorkCount);

protected:
    void showEvent(QShowEvent* e) override;

private:
    QString folder_;
    QString key_;
    bool shown_ = false;
    qint64 scale_ = 1;
    qint64 expected_ = 0;
    http::Client IdHTTP1;
    QLabel* lblFormName = nullptr;
    QLabel* lblVersion = nullptr;
    QLabel* lblID_FORM = nullptr;
    QLabel* lblURL = nullptr;
    QLabel* lblDBName = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* btnExit = nullptr;
};

}  // namespace trelon::updater
