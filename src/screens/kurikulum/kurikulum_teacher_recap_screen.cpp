#include "screens/kurikulum/kurikulum_teacher_recap_screen.h"

#include "config/roles.h"
#include "helpers/failure_text.h"
#include "helpers/format_helpers.h"
#include "helpers/snackbar_helper.h"
#include "screens/kurikulum/teacher_month_report.h"
#include "services/pdf_report_service.h"
#include "widgets/dashboard_widgets.h"
#include "widgets/icon_view.h"
#include "widgets/initial_avatar.h"
#include "widgets/styled_label.h"

#include "platform/clock.h"
#include "platform/services.h"
#include "supabase/supabase_client.h"
#include "toolkit/first_frame.h"
#include "toolkit/material_colors.h"
#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/card.h"
#include "toolkit/widgets/floating_action_button.h"
#include "toolkit/widgets/flow_layout.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/icons.h"
#include "toolkit/widgets/pickers.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPointer>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

namespace {

struct RecapStatus {
    const char* key;
    const char* letter;
    const char* label;
    QColor color;
};
// In the card head's order.
const RecapStatus kRecapStatuses[] = {{"hadir", "H", "Hadir", QColor(0x2E7D32)},
                                      {"absen", "A", "Absen", QColor(0xC62828)},
                                      {"sakit", "S", "Sakit", QColor(0xE65100)},
                                      {"izin", "I", "Izin", QColor(0x1565C0)},
                                      {"hadir_tidak_lengkap", "HT", "HT", QColor(0xF9A825)},
                                      {"cuti", "C", "Cuti", QColor(0x6A1B9A)}};
// The detail chips' order.
const char* const kRecapDetailOrder[] = {"hadir", "hadir_tidak_lengkap", "absen", "sakit", "izin", "cuti"};

const RecapStatus& recapStatusOf(const char* key)
{
    for (const RecapStatus& s : kRecapStatuses)
        if (qstrcmp(s.key, key) == 0)
            return s;
    return kRecapStatuses[0];
}

QLabel* recapChip(const QString& text, const QColor& color, const QString& name)
{
    QLabel* chip = styledLabel(text, toolkit::TextStyle::LabelSmall, name, color);
    chip->setStyleSheet(chip->styleSheet()
                        + QStringLiteral("background: %1; padding: 2px 6px; border-radius: 6px;")
                              .arg(material::withAlpha(color, 25).name(QColor::HexArgb)));
    return chip;
}

// Runs `onTap` when the left button is pressed and released on the watched widget.
class RecapTapFilter : public QObject {
public:
    RecapTapFilter(QWidget* watched, std::function<void()> onTap) : QObject(watched), m_onTap(std::move(onTap))
    {
        watched->installEventFilter(this);
        watched->setCursor(Qt::PointingHandCursor);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonRelease
            && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            QMetaObject::invokeMethod(this, m_onTap, Qt::QueuedConnection); // the tile is rebuilt by it
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_onTap;
};

} // namespace

KurikulumTeacherRecapScreen::KurikulumTeacherRecapScreen(QWidget* parent)
    : toolkit::Scaffold(parent)
    , m_service(std::make_unique<KurikulumService>(supabase::SupabaseClient::instance()))
{
    setObjectName(QStringLiteral("kurikulumTeacherRecapScreen"));
    const QDate today = platform::Services::clock().currentDate();
    m_month = QDate(today.year(), today.month(), 1);
    m_frame = std::make_unique<DashboardFrame>(this, QStringLiteral("Rekap Absensi Guru"),
                                               QStringLiteral("refreshButton"), [this] {
                                                   if (!m_loading)
                                                       toolkit::fireAndForget(_load());
                                               });
    // Calendar, then refresh.
    toolkit::IconButton* calendar = appBar()->insertAction(m_frame->refreshAction(), toolkit::Icon("calendar_month"),
                                                           QStringLiteral("Pilih Bulan"));
    calendar->setObjectName(QStringLiteral("monthButton"));
    connect(calendar, &QToolButton::clicked, this, [this] { toolkit::fireAndForget(_pickMonth()); });
    m_print = new toolkit::FloatingActionButton(toolkit::Icon("picture_as_pdf"), QStringLiteral("Cetak PDF"), true);
    m_print->setObjectName(QStringLiteral("printButton"));
    connect(m_print, &QPushButton::clicked, this, [this] { toolkit::fireAndForget(_printPdf()); });
    setFloatingActionButton(m_print);
    m_print->hide();
    render();
    QPointer<KurikulumTeacherRecapScreen> self(this);
    toolkit::afterFirstFrame(this, [self] {
        if (self)
            toolkit::fireAndForget(self->_load());
    });
}

KurikulumTeacherRecapScreen::~KurikulumTeacherRecapScreen() = default;

QList<teacher_grid::RecapGroup> KurikulumTeacherRecapScreen::_groupByTeacher() const
{
    return m_loading ? QList<teacher_grid::RecapGroup>{} : teacher_grid::recapGroups(m_records, m_teachers);
}

QList<teacher_grid::RecapGroup> KurikulumTeacherRecapScreen::cardOrder() const
{
    QList<teacher_grid::RecapGroup> groups = _groupByTeacher();
    std::stable_sort(groups.begin(), groups.end(),
                     [](const teacher_grid::RecapGroup& a, const teacher_grid::RecapGroup& b) {
                         return a.name.toLower() < b.name.toLower();
                     });
    return groups;
}

QCoro::Task<> KurikulumTeacherRecapScreen::_load()
{
    QPointer<KurikulumTeacherRecapScreen> self(this);
    const int ticket = m_loads.begin();
    m_loading = true;
    render();
    KurikulumService service = *m_service;
    const QDate month = m_month;
    try {
        auto [records, teachers] = co_await service.getTeacherMonth(month);
        if (!self || !m_loads.isCurrent(ticket))
            co_return;
        m_records = std::move(records);
        m_teachers = std::move(teachers);
    } catch (const std::exception& e) {
        if (!self || !m_loads.isCurrent(ticket))
            co_return;
        m_loading = false;
        render();
        SnackBarHelper::error(this, QStringLiteral("Gagal: ") + failureText(e));
        co_return;
    }
    m_loading = false;
    render();
}

QCoro::Task<> KurikulumTeacherRecapScreen::_pickMonth()
{
    QPointer<KurikulumTeacherRecapScreen> self(this);
    const std::optional<QDate> month = co_await pickReportMonth(this, m_month);
    if (!self || !month)
        co_return;
    m_month = *month;
    co_await _load();
}

QCoro::Task<> KurikulumTeacherRecapScreen::_printPdf()
{
    QPointer<KurikulumTeacherRecapScreen> self(this);
    KurikulumService service = *m_service;
    const QDate month = m_month;
    try {
        auto [records, teachers] = co_await service.getTeacherMonth(month);
        if (!self)
            co_return;
        if (month == m_month) {
            m_records = std::move(records);
            m_teachers = std::move(teachers);
            render();
        }
    } catch (const std::exception&) {
        if (!self)
            co_return; // the lists held before
    }
    const QList<teacher_grid::RecapGroup> groups = _groupByTeacher();
    if (m_loading || groups.isEmpty())
        co_return;
    try {
        PdfReportService reports;
        const QByteArray pdf = co_await reports.generateTeacherRecapReport(
            month.month(), teacher_grid::recapReportRows(groups), month.year());
        if (!self)
            co_return;
        co_await offerMonthReport(this, QStringLiteral("Rekap Absensi Guru"), pdf,
                                  QStringLiteral("rekap_absensi_guru_") + month.toString(QStringLiteral("yyyyMM"))
                                      + QStringLiteral(".pdf"));
    } catch (const std::exception& e) {
        if (self)
            SnackBarHelper::error(this, QStringLiteral("Gagal membuat PDF: ") + failureText(e));
    }
}

void KurikulumTeacherRecapScreen::render()
{
    m_frame->refreshAction()->setEnabled(!m_loading);
    if (m_loading) {
        m_print->hide();
        m_frame->showLoading();
        return;
    }
    m_frame->showPage(buildPage());
}

QWidget* KurikulumTeacherRecapScreen::buildPage()
{
    const QList<teacher_grid::RecapGroup> groups = cardOrder();
    m_print->setVisible(!groups.isEmpty());
    const int percent = teacher_grid::recapPercent(groups);
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("recapPage"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(12, 10, 12, 96);
    column->setSpacing(8);
    auto* header = new QHBoxLayout;
    header->addWidget(styledLabel(formatDate(m_month, QStringLiteral("MMMM yyyy")), toolkit::TextStyle::TitleMedium,
                                  QStringLiteral("monthText")),
                      1);
    header->addWidget(recapChip(QStringLiteral("%1 guru • Kehadiran %2%").arg(groups.size()).arg(percent),
                                QColor(0x6A1B9A), QStringLiteral("countBadge")));
    column->addLayout(header);
    auto* rule = new QFrame;
    rule->setFrameShape(QFrame::HLine);
    rule->setStyleSheet(QStringLiteral("color: #E0E0E0;"));
    column->addWidget(rule);
    if (groups.isEmpty()) {
        column->addSpacing(40);
        column->addWidget(new IconView(toolkit::Icon("event_busy"), 56, QColor(0xBDBDBD)), 0, Qt::AlignHCenter);
        QLabel* empty = styledLabel(QStringLiteral("Tidak ada data absensi"), toolkit::TextStyle::BodyMedium,
                                    QStringLiteral("emptyText"));
        toolkit::setSecondaryText(empty);
        column->addWidget(empty, 0, Qt::AlignHCenter);
        column->addStretch(1);
        return page;
    }
    for (const teacher_grid::RecapGroup& g : groups)
        column->addWidget(teacherTile(g));
    // The footer over all records.
    auto* footer = new QWidget;
    footer->setObjectName(QStringLiteral("recapFooter"));
    auto* footerRow = new toolkit::FlowLayout(footer, 4, 4); // wraps on a narrow window
    footerRow->setContentsMargins(0, 6, 0, 0);
    footerRow->addWidget(styledLabel(QStringLiteral("Total: %1 guru").arg(groups.size()),
                                     toolkit::TextStyle::LabelMedium, QStringLiteral("totalText")));
    for (const RecapStatus& s : kRecapStatuses) {
        int n = 0;
        for (const teacher_grid::RecapGroup& g : groups)
            n += g.count(QString::fromLatin1(s.key));
        footerRow->addWidget(recapChip(QStringLiteral("%1 %2").arg(QString::fromLatin1(s.label)).arg(n), s.color,
                                       QStringLiteral("footer_") + QLatin1String(s.label)));
    }
    footerRow->addWidget(recapChip(QStringLiteral("Kehadiran %1%").arg(percent),
                                   percent < 80 ? QColor(0xC62828) : QColor(0x2E7D32), QStringLiteral("percentText")));
    column->addWidget(footer);
    column->addStretch(1);
    return page;
}

QWidget* KurikulumTeacherRecapScreen::teacherTile(const teacher_grid::RecapGroup& group)
{
    const bool expanded = m_expanded.contains(group.teacherId);
    auto* card = new toolkit::Card;
    card->setObjectName(QStringLiteral("teacherTile"));
    card->setProperty("teacherId", group.teacherId);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(6);
    auto* head = new QWidget;
    head->setObjectName(QStringLiteral("tileHead"));
    auto* headRow = new QHBoxLayout(head);
    headRow->setContentsMargins(0, 0, 0, 0);
    headRow->setSpacing(8);
    auto* avatar = new InitialAvatar(group.name, 36);
    avatar->setText(group.name.isEmpty() ? QStringLiteral("-") : InitialAvatar::initialOf(group.name));
    avatar->setColor(Roles::color(group.role));
    headRow->addWidget(avatar);
    auto* who = new QVBoxLayout;
    who->setSpacing(0);
    who->addWidget(styledLabel(group.name.isEmpty() ? QStringLiteral("-") : group.name, toolkit::TextStyle::TitleSmall,
                               QStringLiteral("teacherName")));
    QLabel* role = styledLabel(Roles::label(group.role), toolkit::TextStyle::LabelSmall, QStringLiteral("roleLabel"),
                               Roles::color(group.role));
    who->addWidget(role);
    headRow->addLayout(who, 1);
    for (const RecapStatus& s : kRecapStatuses) {
        const int n = group.count(QString::fromLatin1(s.key));
        auto* chip = new TintedBox(material::withAlpha(s.color, n ? 28 : 10), 6);
        chip->setObjectName(QStringLiteral("chip_") + QLatin1String(s.letter));
        chip->setFixedWidth(30);
        auto* chipColumn = new QVBoxLayout(chip);
        chipColumn->setContentsMargins(0, 2, 0, 2);
        chipColumn->setSpacing(0);
        QLabel* count =
            n ? styledLabel(QString::number(n), toolkit::TextStyle::LabelMedium, QStringLiteral("chipCount"), s.color)
              : styledLabel(QString::number(n), toolkit::TextStyle::LabelMedium, QStringLiteral("chipCount"));
        if (!n)
            toolkit::setSecondaryText(count);
        count->setAlignment(Qt::AlignHCenter);
        chipColumn->addWidget(count);
        QLabel* letter = styledLabel(QString::fromLatin1(s.letter), toolkit::TextStyle::LabelSmall, QString(), s.color);
        letter->setAlignment(Qt::AlignHCenter);
        chipColumn->addWidget(letter);
        headRow->addWidget(chip);
    }
    headRow->addWidget(
        new IconView(expanded ? toolkit::Icon("expand_less") : toolkit::Icon("expand_more"), 20, QColor(0x757575)));
    const QString id = group.teacherId;
    new RecapTapFilter(head, [this, id] {
        if (!m_expanded.remove(id))
            m_expanded.insert(id);
        render();
    });
    column->addWidget(head);
    if (expanded) {
        auto* chips = new QHBoxLayout;
        chips->setSpacing(4);
        for (const char* key : kRecapDetailOrder) {
            const int n = group.count(QString::fromLatin1(key));
            if (n > 0) {
                const RecapStatus& s = recapStatusOf(key);
                chips->addWidget(recapChip(QStringLiteral("%1: %2").arg(QString::fromLatin1(s.label)).arg(n), s.color,
                                           QStringLiteral("detailChip")));
            }
        }
        chips->addStretch(1);
        column->addLayout(chips);
        for (const QString& line : teacher_grid::recapDetails(group)) {
            QLabel* detail =
                styledLabel(QStringLiteral("• ") + line, toolkit::TextStyle::BodySmall, QStringLiteral("detailLine"));
            detail->setWordWrap(true);
            column->addWidget(detail);
        }
    }
    return card;
}
