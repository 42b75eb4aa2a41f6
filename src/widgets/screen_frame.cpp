#include "widgets/screen_frame.h"

#include "widgets/app_drawer.h"
#include "widgets/loading_widget.h"

#include "toolkit/first_frame.h"
#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/icons.h"
#include "toolkit/widgets/scaffold.h"

#include <QStackedLayout>

toolkit::IconButton* setUpTitleBar(toolkit::Scaffold* screen, const QString& title, const QString& refreshName)
{
    auto* bar = new toolkit::AppBar(title);
    toolkit::IconButton* refresh = nullptr;
    if (!refreshName.isEmpty()) {
        refresh = bar->addAction(toolkit::Icon("refresh"), QStringLiteral("Muat ulang"));
        refresh->setObjectName(refreshName);
    }
    screen->setAppBar(bar);
    screen->setDrawer(new AppDrawer);
    return refresh;
}

ScreenFrame setUpScreenFrame(toolkit::Scaffold* screen, const QString& title, std::function<void()> load)
{
    ScreenFrame frame;
    frame.refreshAction = setUpTitleBar(screen, title, QStringLiteral("refreshAction"));
    QObject::connect(frame.refreshAction, &QAbstractButton::clicked, screen, load);

    auto* body = new QWidget;
    frame.states = new QStackedLayout(body);
    frame.loadingView = new LoadingWidget;
    frame.states->addWidget(frame.loadingView);
    screen->setBody(body);
    toolkit::afterFirstFrame(screen, std::move(load));
    return frame;
}
