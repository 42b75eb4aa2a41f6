#include "widgets/screen_frame.h"

#include "widgets/app_drawer.h"
#include "widgets/loading_widget.h"

#include "toolkit/first_frame.h"
#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/icons.h"
#include "toolkit/widgets/scaffold.h"

#include <QStackedLayout>

ScreenFrame setUpScreenFrame(toolkit::Scaffold* screen, const QString& title, std::function<void()> load)
{
    ScreenFrame frame;
    auto* bar = new toolkit::AppBar(title);
    frame.refreshAction = bar->addAction(toolkit::Icon("refresh"), QStringLiteral("Muat ulang"));
    frame.refreshAction->setObjectName(QStringLiteral("refreshAction"));
    QObject::connect(frame.refreshAction, &QAbstractButton::clicked, screen, load);
    screen->setAppBar(bar);
    screen->setDrawer(new AppDrawer);

    auto* body = new QWidget;
    frame.states = new QStackedLayout(body);
    frame.loadingView = new LoadingWidget;
    frame.states->addWidget(frame.loadingView);
    screen->setBody(body);
    toolkit::afterFirstFrame(screen, std::move(load));
    return frame;
}
