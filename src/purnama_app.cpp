#include "purnama_app.h"

#include "config/routes.h"
#include "config/theme.h"
#include "helpers/log_categories.h"
#include "providers/asset_provider.h"
#include "providers/attendance_provider.h"
#include "providers/auth_provider.h"
#include "providers/cash_provider.h"
#include "providers/class_provider.h"
#include "providers/connectivity_provider.h"
#include "providers/permission_provider.h"
#include "providers/prayer_attendance_provider.h"
#include "providers/student_provider.h"
#include "screens/auth/login_screen.h"
#include "screens/auth/role_selection_screen.h"
#include "screens/shared/widgets/update_dialog.h"
#include "services/realtime_service.h"
#include "services/update_service.h"
#include "widgets/notifications_helper.h"

#include "supabase/supabase_client.h"
#include "toolkit/async.h"
#include "toolkit/dialogs.h"
#include "toolkit/first_frame.h"
#include "toolkit/fonts.h"
#include "toolkit/navigator.h"

#include <QApplication>
#include <QDebug>
#include <QLocale>
#include <QPoint>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <exception>
#include <memory>

PurnamaApp::PurnamaApp(AuthProvider& auth, QWidget* parent, Content content) : QWidget(parent), m_auth(auth)
{
    setObjectName(QStringLiteral("purnamaApp"));
    setWindowTitle(QStringLiteral("Wiramani Mobile"));
    resize(kPreferredSize); // startApplication fits it to the screen (showFitted)

    // The shared state objects, for the life of the window. Only the authentication state exists
    // already; the others are made when a screen first asks for them.
    m_providers.registerValue<AuthProvider>(&m_auth);
    m_providers.registerLazy<ConnectivityProvider>();
    registerSchoolData<ClassProvider>();
    registerSchoolData<StudentProvider>();
    registerSchoolData<AttendanceProvider>();
    registerSchoolData<PrayerAttendanceProvider>();
    registerSchoolData<CashProvider>();
    registerSchoolData<AssetProvider>();
    // The permission channel closes at sign-out, not only when the dropped object goes.
    registerSchoolData<PermissionProvider>([this] {
        auto provider = std::make_unique<PermissionProvider>();
        connect(&m_auth, &AuthProvider::signedOut, provider.get(), &PermissionProvider::dispose);
        return provider;
    });

    m_auth.addListener(this, [this] { _onAuthChanged(); });
    connect(&m_auth, &AuthProvider::signedOut, this, &PurnamaApp::discardSchoolData);
    // The first check after the first frame; without a restored session it only sets the flag.
    toolkit::afterFirstFrame(this, [this] { toolkit::fireAndForget(_checkForUpdate()); });

    if (content == Content::Now)
        buildContent();
}

void PurnamaApp::buildContent()
{
    if (m_navigator)
        return;
    m_navigator = new toolkit::Navigator;
    m_navigator->setObjectName(QStringLiteral("rootNavigator"));
    m_navigator->setRoutes(AppRoutes::routes());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Toasts are drawn above every screen and dialog of the window.
    auto* content = new AppNotificationOverlay(m_navigator);
    layout->addWidget(content);
    // The login screen on top first, its column built once the window has drawn its first frame;
    // the one at the root, which nobody sees at start, joins beneath it after that frame.
    m_navigator->push(new LoginScreen(nullptr, LoginScreen::Opening::AfterFirstFrame),
                      toolkit::RouteSettings{AppRoutes::initialRoute(), QVariant()});
    toolkit::afterFirstFrame(this, [this] {
        m_navigator->pushBelow(new LoginScreen, toolkit::RouteSettings{AppRoutes::root, QVariant()});
    });
    // In a window already shown: in place at once, for the frame that is about to be drawn.
    if (isVisible()) {
        content->show();
        layout->activate();
    }
}

PurnamaApp::~PurnamaApp()
{
    // Screens go before the state objects they looked up.
    delete m_navigator;
    m_navigator = nullptr;
}

void PurnamaApp::discardSchoolData()
{
    // The next user must never see the previous user's classes, students or permissions: the next
    // lookup creates new objects. The old ones stay alive while a page of the previous session
    // that may hold them is still open (the sign-in screens hold none).
    for (const std::function<void()>& discard : m_schoolData)
        discard();
    for (QWidget* page : m_navigator->pages()) {
        if (qobject_cast<LoginScreen*>(page) || qobject_cast<RoleSelectionScreen*>(page))
            continue;
        m_previousSessionPages.append(page);
        connect(page, &QObject::destroyed, this, &PurnamaApp::releaseWhenUnused, Qt::QueuedConnection);
    }
    releaseWhenUnused();
}

void PurnamaApp::releaseWhenUnused()
{
    m_previousSessionPages.removeAll(QPointer<QWidget>());
    if (m_previousSessionPages.isEmpty())
        m_providers.releaseDiscarded();
}

void PurnamaApp::_onAuthChanged()
{
    if (!m_auth.user())
        return;
    m_checkDone = false;
    QTimer::singleShot(0, this, [this] { toolkit::fireAndForget(_checkForUpdate()); });
}

QCoro::Task<> PurnamaApp::_checkForUpdate()
{
    if (m_checkDone)
        co_return;
    m_checkDone = true;
    if (!m_auth.user()) {
        emit updateCheckFinished();
        co_return;
    }
    QPointer<PurnamaApp> self(this);
    try {
        UpdateService service(supabase::SupabaseClient::instance());
        const std::optional<AppVersionModel> version = co_await service.checkForUpdate();
        qCDebug(lcUpdate).noquote() << QStringLiteral("[Update] showDialog called, mounted=")
                                           + (self ? QStringLiteral("true") : QStringLiteral("false"));
        // One update dialog at a time: a check that ends while one is showing opens no other.
        if (version && self && m_navigator && m_auth.user() && !m_updateDialogShowing) {
            m_updateDialogShowing = true;
            auto* dialog = new UpdateDialog(*version);
            toolkit::DialogOptions options;
            options.barrierDismissible = !version->isCritical;
            toolkit::Future<int> closed = toolkit::showDialog(m_navigator, dialog, options);
            emit updateCheckFinished();
            co_await closed;
            if (self)
                m_updateDialogShowing = false;
            co_return;
        }
    } catch (const std::exception& failure) {
        qCDebug(lcUpdate).noquote() << QStringLiteral("Update check error: ") + QString::fromUtf8(failure.what());
    }
    if (self)
        emit updateCheckFinished();
}

void prepareToolkit(QApplication& app, ThemeSetup setup)
{
    QApplication::setOrganizationName(QStringLiteral("Wiramani"));
    QApplication::setApplicationName(QStringLiteral("Wiramani Mobile"));
    QApplication::setApplicationDisplayName(QStringLiteral("Wiramani Mobile"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // The first frame draws with the theme's font only; the other interface fonts follow it, and
    // documents register their own when they are first made (toolkit::ensureDocumentFonts).
    toolkit::afterFirstFrame(&app, [] { toolkit::registerInterfaceFonts(); });
    // Building the theme (its colour scheme and its long style sheet) and parsing the sheet when
    // the first widget is polished: for a window that is still empty, all of it can wait until the
    // window has mapped (startApplication).
    if (setup == ThemeSetup::Now) {
        toolkit::registerThemeFonts();
        AppTheme::light().applyTo(&app);
    }
}

WindowPlacement initialWindowPlacement(const QRect& available, QSize minimum, const QMargins& frame, QSize preferred)
{
    // The largest own area a window can have there, its frame inside the available area.
    const QRect room = available.marginsRemoved(frame);
    if (room.width() < minimum.width() || room.height() < minimum.height())
        return WindowPlacement{room, true};
    const QSize size = preferred.expandedTo(minimum).boundedTo(room.size());
    const QSize outer = size.grownBy(frame);
    const QPoint topLeft(available.left() + (available.width() - outer.width()) / 2,
                         available.top() + (available.height() - outer.height()) / 2);
    return WindowPlacement{QRect(topLeft + QPoint(frame.left(), frame.top()), size), false};
}

namespace {

// The frame the window system puts around `window` (known once its native window exists; some
// window systems add it only when the window is shown).
QMargins frameOf(QWidget* window)
{
    const QWindow* handle = window->windowHandle();
    return handle ? handle->frameMargins() : QMargins();
}

// Places and shows `window` (a window already shown stays shown, or is maximised).
void place(QWidget* window, QSize minimum)
{
    const QRect available = window->screen()->availableGeometry();
    const QMargins frame = frameOf(window);
    const WindowPlacement placement = initialWindowPlacement(available, minimum, frame);
    window->setMinimumSize(minimum.boundedTo(available.marginsRemoved(frame).size()));
    window->setGeometry(placement.geometry);
    if (placement.maximized)
        window->showMaximized();
    else
        window->show();
}

} // namespace

void showFitted(QWidget* window, QSize minimum)
{
    window->winId(); // the native window, and with it the frame on most window systems
    place(window, minimum);
    // A frame that the window system added only on showing may push the window past the area:
    // placed again with the frame it has.
    QPointer<QWidget> guard(window);
    toolkit::afterFirstFrame(window, [guard, minimum] {
        if (!guard || guard->isMaximized() || guard->isFullScreen())
            return;
        if (!guard->screen()->availableGeometry().contains(guard->frameGeometry()))
            place(guard, minimum);
    });
}

void bindRealtimeToAuth(AuthProvider& auth, RealtimeService& realtime)
{
    auth.addListener(&realtime, [&auth, &realtime] {
        if (auth.user())
            realtime.start(); // nothing when it already runs
        else
            realtime.stop();
    });
}

std::unique_ptr<PurnamaApp> startApplication(AuthProvider& auth, RealtimeService& realtime)
{
    // The login screen's first frame waits for nothing: the stored session is read from the
    // credential store after that frame (for a backend client made to wait for it), and refreshed
    // and checked over the network while the window is up. The login screen on top moves on by
    // itself once the restore has found a user.
    auto app = std::make_unique<PurnamaApp>(auth, nullptr, PurnamaApp::Content::AfterShow);
    // The window maps empty, before its screens exist and before the theme (its fonts, palette and
    // style sheet) is built and read: laying out the first screen reads the system's font
    // configuration, and its first showing starts the system's accessibility bridge (a D-Bus
    // connection on Linux), each costing the map tens of milliseconds. Showing maps the window at
    // once; the screens and the theme are in place before the event loop draws the first frame,
    // which looks the same.
    showFitted(app.get());
    toolkit::registerThemeFonts();    // nothing when prepareToolkit registered them
    if (qApp->styleSheet().isEmpty()) // the theme that prepareToolkit left to the window
        AppTheme::light().applyTo(qApp);
    app->buildContent();
    bindRealtimeToAuth(auth, realtime); // the restore's notification starts the notifier for a user
    toolkit::afterFirstFrame(app.get(), [] { supabase::SupabaseClient::instance().auth().startRestore(); });
    toolkit::fireAndForget(auth.init());
    return app;
}
