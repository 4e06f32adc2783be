/*
 * Builds and shows the widgets a ProtocolPanel works on: a vertical splitter with an empty frame
 * in place of the tabs and, below it, a frame with the tool bar and the report view.
 */
#pragma once
// The main window's bottom part as the tests and benchmarks of the protocol
// panel need it: the tabs above, the protocol panel below, shown.
#include "validation/control/protocolpanel.h"
#include "reports/report_view.h"

#include <QFrame>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

struct Window {
    QWidget top;
    QSplitter* splitter;
    QFrame* panel;
    QToolBar* toolBar;
    trelon::report::ReportView* preview;
    std::unique_ptr<trelon::control::ProtocolPanel> protocol;

    Window() {
        top.resize(1100, 640);
        auto* lay = new QVBoxLayout(&top);
        splitter = new QSplitter(Qt::Vertical, &top);
        splitter->setObjectName(QStringLiteral("cxSplitter1"));
        auto* tabs = new QFrame(splitter);
        tabs->setObjectName(QStringLiteral("cxPageControl1"));
        panel = new QFrame(splitter);
        panel->setObjectName(QStringLiteral("Panel_ReportVerification"));
        panel->setFrameShape(QFrame::Box);
        auto* pl = new QVBoxLayout(panel);
        pl->setContentsMargins(0, 0, 0, 0);
        toolBar = new QToolBar(panel);
        toolBar->setObjectName(QStringLiteral("ToolBar1"));
        pl->addWidget(toolBar);
        preview = new trelon::report::ReportView(panel);
        preview->setObjectName(QStringLiteral("frxPreview1"));
        pl->addWidget(preview, 1);
        // The order fixes the indexes the tests use: 0 for the tabs, 1 for the panel, as in
        // sizes()[1] and handle(1).
        splitter->addWidget(tabs);
        splitter->addWidget(panel);
        lay->addWidget(splitter);
        // Made last, as it takes the finished widgets. Being the last member it is also destroyed
        // first, before `top` deletes them.
        protocol = std::make_unique<trelon::control::ProtocolPanel>(panel, toolBar, preview, splitter);
        top.show();
    }
};
