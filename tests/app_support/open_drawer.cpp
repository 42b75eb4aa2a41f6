#include "app_support/open_drawer.h"

#include "widgets/app_drawer.h"

#include "support/async.h"
#include "toolkit/widgets/scaffold.h"

namespace testing_support {

AppDrawer* openDrawer(toolkit::Scaffold* scaffold)
{
    if (!scaffold)
        return nullptr;
    scaffold->openDrawer();
    auto* drawer = qobject_cast<AppDrawer*>(scaffold->drawer());
    if (!drawer)
        return nullptr;
    waitUntil([drawer] { return drawer->isLoaded(); });
    settle(300); // the slide-in
    return drawer;
}

void closeDrawer(toolkit::Scaffold* scaffold)
{
    if (!scaffold)
        return;
    scaffold->closeDrawer();
    QWidget* drawer = scaffold->drawer();
    waitUntil([drawer] { return !drawer || !drawer->isVisible(); });
}

} // namespace testing_support
