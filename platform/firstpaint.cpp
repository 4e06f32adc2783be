#include "platform/firstpaint.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <sys/resource.h>

#include <cstdio>

namespace trelon::bench {

namespace {

class FirstPaint : public QObject {
public:
    FirstPaint(QString windowName, QObject* parent) : QObject(parent), name_(std::move(windowName)) {}

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (!seen_ && e->type() == QEvent::Paint && o->isWidgetType() &&
            static_cast<QWidget*>(o)->window()->objectName() == name_) {
            seen_ = true;
            // The window's widgets are painted and flushed in one pass: report
            // once that pass is over.
            QTimer::singleShot(0, this, [] {
                rusage u{};
                getrusage(RUSAGE_SELF, &u);
                const long cpuUs = (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000000L + u.ru_utime.tv_usec +
                                   u.ru_stime.tv_usec;
                std::printf("painted %ld %ld\n", u.ru_maxrss, cpuUs);
                std::fflush(stdout);
                QApplication::closeAllWindows();
                QApplication::quit();
            });
        }
        return false;
    }

private:
    QString name_;
    bool seen_ = false;
};

}  // namespace

void quitAfterFirstPaintIfAsked(const QString& windowName) {
    if (qEnvironmentVariableIsEmpty("TRELON_QUIT_AFTER_PAINT") || !qApp) return;
    qApp->installEventFilter(new FirstPaint(windowName, qApp));
}

}  // namespace trelon::bench
