#include "updater/form1.h"

#include "updater/installer.h"
#include "platform/messages.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <climits>

namespace trelon::updater {

namespace {
QLabel* label(QWidget* parent, const char* name, const QString& text = {}) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    // With the automatic format, text read from the update information could be taken for rich
    // text and shown without its tags.
    l->setTextFormat(Qt::PlainText);
    return l;
}
}  // namespace

TForm1::TForm1(const QString& folder, const QString& publicKeyPem, QWidget* parent)
    : QDialog(parent), folder_(folder), key_(publicKeyPem) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Обновление программы"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint | Qt::WindowTitleHint);

    auto* image = label(this, "cxImage1");
    image->setPixmap(style()->standardIcon(QStyle::SP_BrowserReload).pixmap(48, 48));
    image->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    auto* facts = new QGridLayout;
    facts->addWidget(label(this, "cxLabel1", QStringLiteral("Название:")), 0, 0, Qt::AlignTop);
    lblFormName = label(this, "lblFormName");
    lblFormName->setWordWrap(true);
    facts->addWidget(lblFormName, 0, 1);
    facts->addWidget(label(this, "cxLabel2", QStringLiteral("Версия программы:")), 1, 0);
    lblVersion = label(this, "lblVersion");
    facts->addWidget(lblVersion, 1, 1);
    facts->setColumnStretch(1, 1);

    auto* memo = new QPlainTextEdit(this);
    memo->setObjectName(QStringLiteral("Memo1"));
    memo->setReadOnly(true);
    memo->setFrameShape(QFrame::NoFrame);
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo->setPlainText(QStringLiteral("Для обновления программы нажмите \"Обновить\".\n"
                                      "В случае возникновения проблем с автоматическим \n"
                                      "обновлением новую версию программы можно скачать\n"
                                      " в личном кабинете образовательной организации."));
    memo->setFixedHeight(memo->fontMetrics().lineSpacing() * 4 + 12);
    memo->setPalette(palette());
    memo->setBackgroundRole(QPalette::Window);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->hide();
    // Keeps the window's height whether the bar shows or not.
    QSizePolicy keep = ProgressBar1->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    ProgressBar1->setSizePolicy(keep);

    Button1 = new QPushButton(QStringLiteral("Обновить"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    btnExit = new QPushButton(QStringLiteral("Выйти"), this);
    btnExit->setObjectName(QStringLiteral("btnExit"));
    connect(Button1, &QPushButton::clicked, this, &TForm1::downloadAndInstall);
    connect(btnExit, &QPushButton::clicked, this, &TForm1::exitUpdater);

    lblID_FORM = label(this, "lblID_FORM");
    lblURL = label(this, "lblURL");
    lblDBName = label(this, "lblDBName");
    for (QLabel* hidden : {lblID_FORM, lblURL, lblDBName}) hidden->hide();

    auto* right = new QVBoxLayout;
    right->addLayout(facts);
    right->addWidget(memo);
    right->addWidget(ProgressBar1);
    auto* top = new QHBoxLayout;
    top->addWidget(image);
    top->addLayout(right, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    buttons->addWidget(btnExit);
    auto* all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addLayout(buttons);
    setFixedSize(sizeHint().expandedTo(QSize(460, 0)));
}

void TForm1::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (shown_) return;
    shown_ = true;
    showUpdateInfo();
}

void TForm1::showUpdateInfo() {
    msg::guarded([this] {
        const std::optional<UpdateInfo> info = readUpdateInfo(folder_);
        if (!info) {
            msg::error(QStringLiteral("Не найден файл с информацией для обновления программы.\r\n"
                                      "Обратитесь к разработчикам программного обеспечения."));
            Button1->setEnabled(false);
            return;
        }
        lblID_FORM->setText(info->idForm);
        lblFormName->setText(info->formName);
        lblVersion->setText(info->versionProgram);
        lblURL->setText(info->url);
        lblDBName->setText(info->dbName);
    });
}

void TForm1::startProgress(qint64 AWorkCountMax) {
    // Counts beyond the bar's range are scaled down rather than cut.
    scale_ = AWorkCountMax > INT_MAX ? AWorkCountMax / INT_MAX + 1 : 1;
    ProgressBar1->setMaximum(int(std::max<qint64>(1, AWorkCountMax / scale_)));
}

void TForm1::showProgress(qint64 AWorkCount) {
    ProgressBar1->setValue(int(std::min<qint64>(AWorkCount / scale_, ProgressBar1->maximum())));
    ProgressBar1->repaint();
}

void TForm1::downloadAndInstall() {
    Button1->setEnabled(false);
    ProgressBar1->setValue(0);
    ProgressBar1->show();
    ProgressBar1->repaint();
    UpdateInfo info;
    info.idForm = lblID_FORM->text();
    info.url = lblURL->text();
    info.dbName = lblDBName->text();
    InstallOptions o;
    o.folder = folder_;
    o.publicKeyPem = key_;
    o.progress = [this](qint64 received, qint64 total) {
        if (total > 0 && total != expected_) {
            expected_ = total;
            startProgress(total);
        }
        showProgress(received);
    };
    // The bar is already idle while the success message is up.
    o.installed = [this] {
        ProgressBar1->setValue(0);
        ProgressBar1->hide();
    };
    const Outcome outcome = install(info, IdHTTP1, o);
    // A refusal leaves the bar as it stands; every other end returns to the idle look.
    if (outcome == Outcome::InUse || outcome == Outcome::NoPackage) return;
    ProgressBar1->setValue(0);
    ProgressBar1->hide();
}

void TForm1::exitUpdater() { close(); }

}  // namespace trelon::updater
