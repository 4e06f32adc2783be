#pragma once
// A page control whose pages get their content when they are first shown.
// The page about to be shown is announced before the page control shows it,
// so its content is built while it is still hidden and appears at once.
#include <QTabWidget>

#include <functional>
#include <map>

namespace trelon::ws {

class LazyTabs : public QTabWidget {
    Q_OBJECT
public:
    explicit LazyTabs(QWidget* parent = nullptr);
    // Fills `page` (a page of this control, or one about to be added) when
    // it is first about to be shown or built here.
    void setBuilder(QWidget* page, std::function<void()> build);
    // Fills the page at `index` now, if it is not yet filled.
    void build(int index);
    // Fills every page, and the lazy page controls on them.
    void buildAll();

private:
    std::map<const QWidget*, std::function<void()>> builders_;
};

}  // namespace trelon::ws
