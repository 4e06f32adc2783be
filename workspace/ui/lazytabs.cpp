#include "workspace/ui/lazytabs.h"

#include "platform/messages.h"

#include <QTabBar>

namespace trelon::ws {

LazyTabs::LazyTabs(QWidget* parent) : QTabWidget(parent) {
    auto* bar = new QTabBar(this);
    // Connected before the page control's own connection, so it runs first.
    connect(bar, &QTabBar::currentChanged, this, [this](int i) { build(i); });
    setTabBar(bar);
}

void LazyTabs::setBuilder(QWidget* page, std::function<void()> build) { builders_[page] = std::move(build); }

void LazyTabs::build(int index) {
    const auto it = builders_.find(widget(index));
    if (index < 0 || it == builders_.end()) return;
    const std::function<void()> f = std::move(it->second);
    builders_.erase(it);
    // Built from the tab bar's signal: a failure is told here, never thrown
    // across the event loop.
    msg::guarded(f);
}

void LazyTabs::buildAll() {
    for (int i = 0; i < count(); ++i) {
        build(i);
        for (auto* nested : widget(i)->findChildren<LazyTabs*>()) nested->buildAll();
    }
}

}  // namespace trelon::ws
