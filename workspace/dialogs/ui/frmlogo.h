#pragma once
// The about box: product line, the program file's version, web and e-mail links.
#include <QDialog>
#include <QLabel>

namespace trelon::dlg {

// A label that acts as a link: bold while the mouse is over it.
class LinkLabel : public QLabel {
    Q_OBJECT
public:
    explicit LinkLabel(const QString& text, QWidget* parent = nullptr);

signals:
    void clicked();

protected:
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void setBold(bool bold);
};

class TfrmLogo : public QDialog {
    Q_OBJECT
public:
    explicit TfrmLogo(QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* e) override;

private:
    QLabel* version_ = nullptr;
    bool centred_ = false;
};

}  // namespace trelon::dlg
