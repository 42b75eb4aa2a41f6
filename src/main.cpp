// Start-up of the application: the toolkit, the bundled fonts, the shared state registry and the
// window that hosts the navigator.
#include "config/backend_settings.h"
#include "config/theme.h"
#include "helpers/notifications_helper.h"
#include "toolkit/fonts.h"
#include "toolkit/navigator.h"
#include "toolkit/providers.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Wiramani"));
    QApplication::setApplicationName(QStringLiteral("Wiramani Mobile"));
    QApplication::setApplicationDisplayName(QStringLiteral("Wiramani Mobile"));
    toolkit::registerBundledFonts();
    AppTheme::light().applyTo(&app);
    if (!BackendSettings::load().isComplete())
        qWarning("[Config] no backend endpoint or anonymous key is set (WIRAMANI_SUPABASE_URL, WIRAMANI_SUPABASE_ANON_KEY)");

    toolkit::Providers providers;
    QWidget window;
    window.setWindowTitle(QStringLiteral("Wiramani Mobile"));
    window.resize(1280, 800);
    auto* navigator = new toolkit::Navigator;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    // Toasts are drawn above every screen and dialog of the window.
    layout->addWidget(new AppNotificationOverlay(navigator));
    window.show();
    return app.exec();
}
