#include "screens/musrif/musrif_permission_report_screen.h"

#include "config/theme.h"
#include "providers/auth_provider.h"
#include "screens/shared/widgets/permission_cards.h"
#include "services/realtime_service.h"
#include "widgets/app_drawer.h"
#include "widgets/loading_widget.h"
#include "widgets/page_swap.h"
#include "widgets/refreshable_scroll_area.h"
#include "widgets/styled_label.h"

#include "supabase/supabase_client.h"
#include "toolkit/first_frame.h"
#include "toolkit/providers.h"
#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/text_style.h"

#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

MusrifPermissionReportScreen::MusrifPermissionReportScreen(QWidget* parent)
    : toolkit::Scaffold(parent)
    , m_service(supabase::SupabaseClient::instance())
{
    setObjectName(QStringLiteral("musrifPermissionReportScreen"));
    setAppBar(new toolkit::AppBar(QStringLiteral("Rekap Perizinan")));
    setDrawer(new AppDrawer);
    m_scroll = new RefreshableScrollArea([this] { toolkit::fireAndForget(_load()); });
    m_scroll->setObjectName(QStringLiteral("permissionReportList"));
    setBody(m_scroll);
    m_filter = new toolkit::DropDown(QStringLiteral("Filter Santri"));
    m_filter->setObjectName(QStringLiteral("studentFilter"));
    connect(m_filter->comboBox(), &QComboBox::activated, this, [this](int index) {
        const QString id = m_filter->comboBox()->itemData(index).toString();
        selectStudent(id.isEmpty() ? std::nullopt : std::optional<QString>(id));
    });
    RealtimeService::current().addListener(this, [this] { toolkit::fireAndForget(_load()); });
    render();
    QPointer<MusrifPermissionReportScreen> self(this);
    toolkit::afterFirstFrame(this, [self] {
        if (self)
            toolkit::fireAndForget(self->_load());
    });
}

MusrifPermissionReportScreen::~MusrifPermissionReportScreen()
{
    if (m_filter && !m_filter->parent())
        delete m_filter;
}

QCoro::Task<> MusrifPermissionReportScreen::_load()
{
    const std::optional<UserModel> user = toolkit::read<AuthProvider>().user();
    if (!user)
        co_return;
    QPointer<MusrifPermissionReportScreen> self(this);
    const int ticket = m_loads.begin();
    MusrifService service = m_service;
    try {
        QList<StudentModel> students = co_await service.getMyStudents(user->id);
        QStringList ids;
        for (const StudentModel& s : students)
            ids << s.id;
        QList<PermissionRequestModel> permissions = co_await service.getPermissions(ids);
        if (!self || !m_loads.isCurrent(ticket))
            co_return;
        m_students = std::move(students);
        m_permissions = std::move(permissions);
        m_summary = permission_ui::permissionSummary(m_permissions);
    } catch (const std::exception&) {
        // What was shown stays.
        if (!self || !m_loads.isCurrent(ticket))
            co_return;
    }
    m_loading = false;
    render();
}

void MusrifPermissionReportScreen::selectStudent(const std::optional<QString>& studentId)
{
    m_selected = studentId;
    render();
}

QList<PermissionRequestModel> MusrifPermissionReportScreen::_filtered() const
{
    if (!m_selected)
        return m_permissions;
    QList<PermissionRequestModel> chosen;
    for (const PermissionRequestModel& p : m_permissions)
        if (p.studentId == *m_selected)
            chosen << p;
    return chosen;
}

void MusrifPermissionReportScreen::render()
{
    if (m_filter->parent())
        m_filter->setParent(nullptr); // the filter outlives the page drawn afresh
    QWidget* page = nullptr;
    if (m_loading) {
        page = new LoadingWidget;
    } else {
        page = new QWidget;
        page->setObjectName(QStringLiteral("permissionReportContent"));
        auto* column = new QVBoxLayout(page);
        column->setContentsMargins(16, 16, 16, 16);
        column->setSpacing(0);
        QWidget* totals = permission_ui::summaryRow(m_summary);
        totals->setObjectName(QStringLiteral("totals"));
        column->addWidget(totals);
        column->addSpacing(16);
        {
            const QSignalBlocker quiet(m_filter->comboBox());
            m_filter->clear();
            m_filter->addItem(QStringLiteral("Semua Santri"), QString());
            for (const StudentModel& s : m_students)
                m_filter->addItem(s.fullName + QStringLiteral(" (") + s.identifier() + QStringLiteral(")"), s.id);
            m_filter->setCurrentIndex(std::max(0, m_selected ? m_filter->findData(*m_selected) : 0));
        }
        column->addWidget(m_filter);
        QString name;
        if (m_selected) {
            for (const StudentModel& s : m_students)
                if (s.id == *m_selected)
                    name = s.fullName;
            column->addSpacing(16);
            column->addWidget(permission_ui::studentStatsCard(name, permission_ui::studentStats(_filtered())));
        }
        column->addSpacing(16);
        column->addWidget(
            styledLabel(m_selected ? QStringLiteral("Riwayat Izin (%1)").arg(name) : QStringLiteral("Riwayat Izin"),
                        toolkit::TextStyle::TitleMedium, QStringLiteral("historyTitle")));
        column->addSpacing(8);
        const QList<PermissionRequestModel> shown = _filtered();
        if (shown.isEmpty()) {
            auto* none = styledLabel(QStringLiteral("Belum ada izin"), toolkit::TextStyle::BodyMedium,
                                     QStringLiteral("emptyText"), AppTheme::secondaryText());
            none->setAlignment(Qt::AlignCenter);
            column->addWidget(none);
        }
        for (const PermissionRequestModel& p : shown)
            column->addWidget(permission_ui::reportItem(p));
        column->addStretch(1);
    }
    m_scroll->setWidgetResizable(true);
    swapScrollPage(m_scroll, page);
}
