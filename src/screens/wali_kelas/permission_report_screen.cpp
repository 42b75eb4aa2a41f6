#include "screens/wali_kelas/permission_report_screen.h"

#include "config/constants.h"
#include "helpers/log_categories.h"
#include "models/student_model.h"
#include "providers/auth_provider.h"
#include "providers/permission_provider.h"
#include "screens/shared/widgets/permission_cards.h"
#include "services/wali_kelas_service.h"
#include "supabase/realtime_channel.h"
#include "widgets/app_drawer.h"
#include "widgets/loading_widget.h"

#include "toolkit/async.h"
#include "toolkit/first_frame.h"
#include "toolkit/material_colors.h"
#include "toolkit/providers.h"
#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/card.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/icons.h"
#include "widgets/page_swap.h"
#include "widgets/styled_label.h"

#include <QComboBox>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QVBoxLayout>
#include <exception>

PermissionReportScreen::PermissionReportScreen(QWidget* parent)
    : toolkit::Scaffold(parent)
    , m_service(std::make_unique<WaliKelasService>())
{
    setObjectName(QStringLiteral("permissionReportScreen"));
    setAppBar(new toolkit::AppBar(QStringLiteral("Rekap Izin")));
    setDrawer(new AppDrawer);
    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("permissionReportList"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    setBody(m_scroll);
    setScrollTarget(m_scroll);

    m_filter = new toolkit::DropDown(QStringLiteral("Filter Siswa"));
    m_filter->setObjectName(QStringLiteral("studentFilter"));
    m_filter->setPrefixIcon(toolkit::Icon("person_search"));
    m_filter->setContentPaddingHorizontal(12);
    m_filter->setContentPaddingVertical(8);
    connect(m_filter, &toolkit::DropDown::currentIndexChanged, this, [this](int) {
        if (m_fillingFilter)
            return;
        const QVariant data = m_filter->currentData();
        selectStudent(data.isValid() && !data.toString().isEmpty() ? std::optional<QString>(data.toString())
                                                                   : std::nullopt);
    });

    toolkit::watch<PermissionProvider>(this, [this] { render(); });
    render();
    QPointer<PermissionReportScreen> self(this);
    toolkit::afterFirstFrame(this, [self] {
        if (self)
            toolkit::fireAndForget(self->_load());
    });
}

PermissionReportScreen::~PermissionReportScreen()
{
    // The filter is kept across redraws; the scroll area must not delete it twice.
    if (m_filter && m_filter->parent())
        m_filter->setParent(nullptr);
    delete m_filter;
}

QCoro::Task<> PermissionReportScreen::_load()
{
    QPointer<PermissionReportScreen> self(this);
    const std::optional<UserModel>& user = toolkit::read<AuthProvider>().user();
    if (!user) {
        m_classLoading = false;
        render();
        co_return;
    }
    std::optional<ClassModel> found;
    try {
        found = co_await m_service->getMyClass(user->id);
    } catch (const std::exception& e) {
        qCDebug(lcAttendance) << "[PermissionReport] kelas tidak ditemukan:" << e.what();
    }
    if (!self)
        co_return;
    m_classLoading = false;
    render();
    if (!found)
        co_return;
    m_classId = found->id;
    co_await toolkit::read<PermissionProvider>().loadPermissions(found->id);
    if (!self)
        co_return;
    try {
        QHash<QString, int> summary = co_await m_service->getPermissionSummary(found->id);
        if (!self)
            co_return;
        m_summary = std::move(summary);
    } catch (const std::exception& e) {
        // No notice: the class cards keep 0.
        qCDebug(lcAttendance) << "[PermissionReport] ringkasan gagal:" << e.what();
    }
    if (self)
        render();
}

void PermissionReportScreen::selectStudent(const std::optional<QString>& studentId)
{
    m_selectedStudent = studentId;
    render();
}

QList<PermissionRequestModel> PermissionReportScreen::_filtered() const
{
    const QList<PermissionRequestModel>& all = toolkit::read<PermissionProvider>().permissions();
    if (!m_selectedStudent)
        return all;
    QList<PermissionRequestModel> mine;
    for (const PermissionRequestModel& p : all) {
        if (p.studentId == *m_selectedStudent)
            mine.append(p);
    }
    return mine;
}

QHash<QString, int> PermissionReportScreen::_computeStudentStats(const QList<PermissionRequestModel>& permissions)
{
    return permission_ui::studentStats(permissions);
}

QString PermissionReportScreen::_companionText(const PermissionRequestModel& permission)
{
    return permission_ui::companionText(permission);
}

void PermissionReportScreen::fillFilter()
{
    m_fillingFilter = true;
    m_filter->clear();
    m_filter->addItem(QStringLiteral("Semua Siswa"), QString());
    for (const StudentModel& s : toolkit::read<PermissionProvider>().students())
        m_filter->addItem(s.fullName + QStringLiteral(" (") + s.nisn.value_or(s.nis) + QStringLiteral(")"), s.id);
    const int index = m_selectedStudent ? m_filter->findData(*m_selectedStudent) : 0;
    m_filter->setCurrentIndex(std::max(0, index));
    m_fillingFilter = false;
}

void PermissionReportScreen::render()
{
    // The filter survives the page being drawn afresh.
    if (m_filter->parent())
        m_filter->setParent(nullptr);
    PermissionProvider& state = toolkit::read<PermissionProvider>();
    QWidget* page = nullptr;
    if (m_classLoading || (m_classId && state.isLoading())) {
        page = new LoadingWidget;
    } else if (!m_classId) {
        auto* text = new QLabel(QStringLiteral("Belum ditugaskan ke kelas"));
        text->setObjectName(QStringLiteral("noClassText"));
        text->setAlignment(Qt::AlignCenter);
        page = text;
    } else {
        page = new QWidget;
        page->setObjectName(QStringLiteral("permissionReportContent"));
        auto* column = new QVBoxLayout(page);
        column->setContentsMargins(16, 16, 16, 16);
        column->setSpacing(0);
        auto* totals = permission_ui::summaryRow(m_summary);
        totals->setObjectName(QStringLiteral("classTotals"));
        column->addWidget(totals);
        column->addSpacing(16);
        fillFilter();
        column->addWidget(m_filter);
        QString selectedName;
        if (m_selectedStudent) {
            for (const StudentModel& s : state.students()) {
                if (s.id == *m_selectedStudent)
                    selectedName = s.fullName;
            }
            column->addSpacing(16);
            column->addWidget(permission_ui::studentStatsCard(selectedName, _computeStudentStats(_filtered())));
        }
        column->addSpacing(16);
        auto* title = styledLabel(m_selectedStudent ? QStringLiteral("Riwayat Izin (%1)").arg(selectedName)
                                                    : QStringLiteral("Riwayat Izin"),
                                  toolkit::TextStyle::TitleMedium, QStringLiteral("historyTitle"));
        column->addWidget(title);
        column->addSpacing(8);
        for (const PermissionRequestModel& p : _filtered())
            column->addWidget(permission_ui::reportItem(p));
        column->addStretch(1);
    }
    swapScrollPage(m_scroll, page);
}
