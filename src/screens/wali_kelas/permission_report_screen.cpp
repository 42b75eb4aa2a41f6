#include "screens/wali_kelas/permission_report_screen.h"

#include "config/constants.h"
#include "models/student_model.h"
#include "providers/auth_provider.h"
#include "providers/permission_provider.h"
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

namespace {

// An equal-width card tinted with its colour: the value above the label.
class StatCardBox : public QWidget {
public:
    StatCardBox(const QString& labelText, const QString& value, const QColor& color) : m_color(color)
    {
        setObjectName(QStringLiteral("statCard"));
        setProperty("label", labelText);
        setProperty("value", value);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(2, 4, 2, 4);
        column->setSpacing(0);
        auto* v = styledLabel(value, toolkit::TextStyle::TitleSmall, {}, color);
        v->setStyleSheet(v->styleSheet() + QStringLiteral(" font-weight: 700;")); // the figure stands out
        v->setAlignment(Qt::AlignCenter);
        column->addWidget(v);
        auto* l = styledLabel(labelText, toolkit::TextStyle::LabelSmall, {}, color);
        l->setAlignment(Qt::AlignCenter);
        column->addWidget(l);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(material::withAlpha(m_color, 26));
        p.drawRoundedRect(QRectF(rect()), 8, 8);
    }

private:
    QColor m_color;
};

QWidget* statRow(const QList<StatCardBox*>& cards)
{
    auto* row = new QWidget;
    auto* box = new QHBoxLayout(row);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(4);
    for (StatCardBox* card : cards)
        box->addWidget(card, 1);
    return row;
}

QString shownTripTime(const QDateTime& time) { return time.toLocalTime().toString(QStringLiteral("dd/MM HH:mm")); }

QWidget* studentStatsCard(const QString& name, const QHash<QString, int>& stats)
{
    auto* card = new toolkit::Card;
    card->setObjectName(QStringLiteral("studentStatsCard"));
    card->setMarginHorizontal(0);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(0);
    column->addWidget(styledLabel(name, toolkit::TextStyle::TitleSmall, QStringLiteral("studentStatsName")));
    column->addSpacing(8);
    column->addWidget(
        statRow({new StatCardBox(QStringLiteral("Total Izin"), QString::number(stats.value(QStringLiteral("total"))),
                                 material::kBlue500),
                 new StatCardBox(QStringLiteral("Tepat Waktu"),
                                 QString::number(stats.value(QStringLiteral("tepat_waktu"))) + QStringLiteral(" kali"),
                                 material::kGreen500),
                 new StatCardBox(QStringLiteral("Terlambat"),
                                 QString::number(stats.value(QStringLiteral("terlambat"))) + QStringLiteral(" kali"),
                                 material::kRed500)}));
    column->addSpacing(6);
    column->addWidget(
        statRow({new StatCardBox(QStringLiteral("Hari Tepat"),
                                 QString::number(stats.value(QStringLiteral("hari_tepat"))), material::kTeal500),
                 new StatCardBox(QStringLiteral("Hari Terlambat"),
                                 QString::number(stats.value(QStringLiteral("hari_terlambat"))), material::kOrange500),
                 new StatCardBox(QStringLiteral("Total Terlambat"),
                                 QStringLiteral("%1j %2m")
                                     .arg(stats.value(QStringLiteral("jam_terlambat")))
                                     .arg(stats.value(QStringLiteral("menit_terlambat"))),
                                 material::kRed700)}));
    return card;
}

QWidget* reportItem(const PermissionRequestModel& p)
{
    auto* card = new toolkit::Card;
    card->setObjectName(QStringLiteral("permissionItem"));
    card->setProperty("permissionId", p.id);
    card->setMarginHorizontal(0);
    card->setMarginVertical(0);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(8);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(styledLabel(p.studentName.value_or(QString()) + QStringLiteral(" — ")
                                     + PermissionRequestModel::reasonLabel(p.reason),
                                 toolkit::TextStyle::BodyMedium, QStringLiteral("permissionTitle")));
    texts->addWidget(styledLabel(shownTripTime(p.departureTime) + QStringLiteral(" s.d. ")
                                     + (p.actualReturnTime ? shownTripTime(*p.actualReturnTime) : QStringLiteral("-")),
                                 toolkit::TextStyle::BodySmall, QStringLiteral("permissionTimes"), material::kGrey500));
    const QString companion = PermissionReportScreen::_companionText(p);
    if (!companion.isEmpty()) {
        texts->addWidget(styledLabel(QStringLiteral("Pergi dengan: ") + companion, toolkit::TextStyle::BodySmall,
                                     QStringLiteral("permissionCompanion"), material::kGrey500));
    }
    row->addLayout(texts, 1);
    const QColor color = AppConstants::permissionStatusColors().value(p.status, material::kGrey500);
    auto* chip = styledLabel(PermissionRequestModel::statusLabel(p.status), toolkit::TextStyle::LabelSmall,
                             QStringLiteral("permissionStatus"), color);
    chip->setContentsMargins(4, 2, 4, 2);
    chip->setAutoFillBackground(true);
    QPalette palette = chip->palette();
    palette.setColor(QPalette::Window, material::withAlpha(color, 26));
    chip->setPalette(palette);
    row->addWidget(chip, 0, Qt::AlignVCenter);
    auto* wrap = new QWidget;
    auto* wrapBox = new QVBoxLayout(wrap);
    wrapBox->setContentsMargins(0, 0, 0, 6);
    wrapBox->addWidget(card);
    return wrap;
}

} // namespace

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
        qDebug() << "[PermissionReport] kelas tidak ditemukan:" << e.what();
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
        qDebug() << "[PermissionReport] ringkasan gagal:" << e.what();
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
    int onTime = 0, late = 0, lateMinutes = 0;
    QSet<QDate> onTimeDays, lateDays;
    for (const PermissionRequestModel& p : permissions) {
        if (p.status == QStringLiteral("tepat_waktu")) {
            ++onTime;
            onTimeDays.insert(p.departureTime.toLocalTime().date());
        } else if (p.status == QStringLiteral("terlambat")) {
            ++late;
            lateDays.insert(p.departureTime.toLocalTime().date());
            lateMinutes += p.lateMinutes.value_or(0);
        }
    }
    return {{QStringLiteral("total"), int(permissions.size())},
            {QStringLiteral("tepat_waktu"), onTime},
            {QStringLiteral("terlambat"), late},
            {QStringLiteral("hari_tepat"), int(onTimeDays.size())},
            {QStringLiteral("hari_terlambat"), int(lateDays.size())},
            {QStringLiteral("jam_terlambat"), lateMinutes / 60},
            {QStringLiteral("menit_terlambat"), lateMinutes % 60}};
}

QString PermissionReportScreen::_companionText(const PermissionRequestModel& permission)
{
    if (!permission.companionType)
        return {};
    QStringList parts{PermissionRequestModel::companionTypeLabel(*permission.companionType)};
    if (*permission.companionType == QStringLiteral("orang_tua") && permission.companionDetail)
        parts << PermissionRequestModel::companionDetailLabel(*permission.companionDetail);
    if (permission.companionName && !permission.companionName->isEmpty())
        parts << *permission.companionName;
    return parts.join(QStringLiteral(" - "));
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
        const auto total = [this](const char* key) {
            return QString::number(m_summary.value(QString::fromLatin1(key)));
        };
        auto* totals = statRow({new StatCardBox(QStringLiteral("Total"), total("total"), material::kBlue500),
                                new StatCardBox(QStringLiteral("Menunggu"), total("menunggu"), material::kOrange500),
                                new StatCardBox(QStringLiteral("Tepat"), total("tepat_waktu"), material::kGreen500),
                                new StatCardBox(QStringLiteral("Terlambat"), total("terlambat"), material::kRed500)});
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
            column->addWidget(studentStatsCard(selectedName, _computeStudentStats(_filtered())));
        }
        column->addSpacing(16);
        auto* title = styledLabel(m_selectedStudent ? QStringLiteral("Riwayat Izin (%1)").arg(selectedName)
                                                    : QStringLiteral("Riwayat Izin"),
                                  toolkit::TextStyle::TitleMedium, QStringLiteral("historyTitle"));
        column->addWidget(title);
        column->addSpacing(8);
        for (const PermissionRequestModel& p : _filtered())
            column->addWidget(reportItem(p));
        column->addStretch(1);
    }
    const int position = m_scroll->verticalScrollBar() ? m_scroll->verticalScrollBar()->value() : 0;
    m_scroll->setWidget(page);
    m_scroll->verticalScrollBar()->setValue(position);
}
