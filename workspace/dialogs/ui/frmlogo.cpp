/*
 * Builds the about dialog in code: a painted emblem beside a bold product line and a small grid
 * holding the version and two links. The constructor creates every widget but leaves the version
 * label empty; the show handler fills it, so the text is fetched again at each show. A link label
 * turns a mouse release into its own signal, and the dialog answers that by opening an address
 * taken from the settings.
 */
#include "workspace/dialogs/ui/frmlogo.h"

#include "workspace/dialogs/ui/cardeditors.h"
#include "workspace/dialogs/ui/commands.h"
#include "platform/settings.h"
#include "platform/version.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

namespace trelon::dlg {

// A label paints plain text in the palette's WindowText colour, so the blue goes there. The
// palette is edited as a copy and takes effect only once it is set back.
LinkLabel::LinkLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setCursor(Qt::PointingHandCursor);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, QColor(0, 0, 255));
    setPalette(p);
}

// Works on a copy of the current font, so family and size stay as they were and only the weight
// changes.
void LinkLabel::setBold(bool bold) {
    QFont f = font();
    f.setBold(bold);
    setFont(f);
}

void LinkLabel::enterEvent(QEnterEvent* e) {
    setBold(true);
    QLabel::enterEvent(e);
}

void LinkLabel::leaveEvent(QEvent* e) {
    setBold(false);
    QLabel::leaveEvent(e);
}

// The click counts on release, and only with the left button and the pointer still inside the
// label. Pressing, dragging off and letting go therefore cancels it.
void LinkLabel::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) emit clicked();
    QLabel::mouseReleaseEvent(e);
}

namespace {

// The program's emblem: a sheet of the form with a bar chart.
QPixmap emblem(int size) {
    QPixmap pm(size, size);
    // A new pixmap starts with undefined contents, so it must be cleared before anything is
    // painted on it.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF sheet(size * 0.16, size * 0.06, size * 0.68, size * 0.88);
    p.setPen(QPen(QColor(40, 70, 140), 2));
    p.setBrush(QColor(235, 242, 255));
    p.drawRoundedRect(sheet, 4, 4);
    p.setPen(Qt::NoPen);
    const QColor bars[] = {QColor(60, 120, 200), QColor(230, 120, 40), QColor(70, 160, 90)};
    const double heights[] = {0.30, 0.50, 0.40};
    // The bars stand 1.3 bar widths apart, each a fifth of the sheet wide. They start at 0.7, 2.0
    // and 3.3 widths and the last ends at 4.3, which leaves 0.7 free on both sides.
    for (int i = 0; i < 3; ++i) {
        const double w = sheet.width() / 5;
        const double h = sheet.height() * heights[i];
        p.setBrush(bars[i]);
        p.drawRect(QRectF(sheet.left() + w * (0.7 + i * 1.3), sheet.bottom() - 6 - h, w, h));
    }
    // The bars were drawn without a pen; text is drawn with the pen, so one has to be set again
    // here.
    p.setPen(QColor(40, 70, 140));
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(size / 6);
    p.setFont(f);
    p.drawText(QRectF(sheet.left(), sheet.top() + 4, sheet.width(), size / 4.0), Qt::AlignHCenter,
               QStringLiteral("1-Т"));
    return pm;
}

}  // namespace

TfrmLogo::TfrmLogo(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("frmLogo"));
    setWindowTitle(QStringLiteral("О программе"));

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    // A child widget does not paint its own background unless told to; without this the white
    // palette below would not show.
    panel->setAutoFillBackground(true);
    QPalette white = panel->palette();
    white.setColor(QPalette::Window, Qt::white);
    panel->setPalette(white);

    auto* image = new QLabel(panel);
    image->setObjectName(QStringLiteral("cxImage2"));
    image->setPixmap(emblem(96));
    image->setAlignment(Qt::AlignTop);

    auto* product = new QLabel(QStringLiteral("Программное обеспечение 1-Трелон (за 2014 год)"), panel);
    product->setObjectName(QStringLiteral("Label5"));
    // Wrapping is the fallback for the width cap set further down: a text 430 pixels wide asks for
    // 438, while one of 600 asks for only 460 and may wrap.
    product->setWordWrap(true);
    QFont bold = product->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    product->setFont(bold);

    auto* versionCaption = new QLabel(QStringLiteral("Версия:"), panel);
    versionCaption->setObjectName(QStringLiteral("Label4"));
    version_ = new QLabel(panel);
    version_->setObjectName(QStringLiteral("Label3"));
    auto* webCaption = new QLabel(QStringLiteral("Internet:"), panel);
    webCaption->setObjectName(QStringLiteral("Label6"));
    auto* web = new LinkLabel(settings::aboutWebText(), panel);
    web->setObjectName(QStringLiteral("lblURL"));
    auto* mailCaption = new QLabel(QStringLiteral("E-mail:"), panel);
    mailCaption->setObjectName(QStringLiteral("Label7"));
    auto* mail = new LinkLabel(settings::supportEmail(), panel);
    mail->setObjectName(QStringLiteral("lblEMail"));

    // The address is read at the moment of the click, not when the dialog is built. It is a
    // separate setting from the text shown, and fromUserInput also accepts one written without a
    // scheme.
    connect(web, &LinkLabel::clicked, this, [] { openUrl(QUrl::fromUserInput(settings::aboutWebLink())); });
    connect(mail, &LinkLabel::clicked, this,
            [] { openUrl(QUrl(QStringLiteral("mailto:") + settings::supportEmail())); });

    auto* facts = new QGridLayout;
    facts->setHorizontalSpacing(12);
    facts->addWidget(versionCaption, 0, 0);
    facts->addWidget(version_, 0, 1);
    facts->addWidget(webCaption, 1, 0);
    facts->addWidget(web, 1, 1);
    facts->addWidget(mailCaption, 2, 0);
    facts->addWidget(mail, 2, 1);
    facts->setColumnStretch(1, 1);

    auto* right = new QVBoxLayout;
    right->addWidget(product);
    right->addSpacing(10);
    right->addLayout(facts);
    right->addStretch();

    auto* top = new QHBoxLayout(panel);
    top->setContentsMargins(16, 16, 24, 16);
    top->setSpacing(18);
    top->addWidget(image);
    top->addLayout(right, 1);
    // Wide enough for the product line to stay on one line.
    product->setMinimumWidth(std::min(460, QFontMetrics(bold).horizontalAdvance(product->text()) + 8));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panel);
    // Ties the dialog to its layout's size hint: the user cannot resize it, and it follows its
    // contents when the version text arrives.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

// Centring happens on the first show only, so a dialog that is hidden and shown again is not moved
// back to the middle.
void TfrmLogo::showEvent(QShowEvent* e) {
    version_->setText(programVersion());
    QDialog::showEvent(e);
    if (!centred_) {
        centred_ = true;
        centreOnScreen(this);
    }
}

}  // namespace trelon::dlg
