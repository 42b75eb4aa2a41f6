#include "screens/kurikulum/kurikulum_teacher_attendance_summary_screen.h"

#include "config/roles.h"
#include "config/theme.h"
#include "helpers/failure_text.h"
#include "helpers/format_helpers.h"
#include "helpers/snackbar_helper.h"
#include "screens/kurikulum/teacher_month_report.h"
#include "services/pdf_report_service.h"
#include "widgets/icon_view.h"
#include "widgets/screen_frame.h"
#include "widgets/styled_label.h"
#include "widgets/zoomable_scroll_view.h"

#include "platform/clock.h"
#include "platform/services.h"
#include "supabase/supabase_client.h"
#include "toolkit/material_colors.h"
#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/floating_action_button.h"
#include "toolkit/widgets/flow_layout.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/icons.h"
#include "toolkit/widgets/pickers.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

const QString kSummaryBorder = QStringLiteral("border: 0.5px solid #CAC4D0;");

// The summary's columns after "No" and "Nama Guru": header, colour and the count shown.
struct SummaryColumn {
    const char* header;
    QColor color;
    const char* key; // none: the row's total
};
const SummaryColumn kSummaryColumns[] = {
    {"Absen", QColor(0xC62828), "absen"}, {"Sakit", QColor(0xE65100), "sakit"},
    {"Izin", QColor(0x1565C0), "izin"},   {"HT", QColor(0xF9A825), "hadir_tidak_lengkap"},
    {"Cuti", QColor(0x6A1B9A), "cuti"},   {"Total", QColor(), nullptr}};

// A row's total: absent, sick, excused and partly present; leave is not part of it.
int summaryRowTotal(const teacher_grid::TeacherRow& r)
{
    return r.count(QStringLiteral("absen")) + r.count(QStringLiteral("sakit")) + r.count(QStringLiteral("izin"))
           + r.count(QStringLiteral("hadir_tidak_lengkap"));
}

QLabel* summaryCell(const QString& text, int width, const QColor& color = QColor(), bool bold = false)
{
    QLabel* l = color.isValid() ? styledLabel(text, toolkit::TextStyle::BodySmall, QString(), color)
                                : styledLabel(text, toolkit::TextStyle::BodySmall);
    l->setFixedSize(width, 42);
    l->setAlignment(Qt::AlignCenter);
    l->setStyleSheet(l->styleSheet() + kSummaryBorder + (bold ? QStringLiteral("font-weight: bold;") : QString()));
    return l;
}

} // namespace

KurikulumTeacherAttendanceSummaryScreen::KurikulumTeacherAttendanceSummaryScreen(QWidget* parent)
    : toolkit::Scaffold(parent)
    , m_service(std::make_unique<KurikulumService>(supabase::SupabaseClient::instance()))
{
    setObjectName(QStringLiteral("kurikulumTeacherAttendanceSummaryScreen"));
    const QDate today = platform::Services::clock().currentDate();
    m_month = QDate(today.year(), today.month(), 1);
    ScreenFrame frame =
        setUpScreenFrame(this, QStringLiteral("Rekap Absensi Guru"), [this] { toolkit::fireAndForget(_load()); });
    m_states = frame.states;
    m_refresh = frame.refreshAction;
    // Calendar, then refresh.
    toolkit::IconButton* calendar =
        appBar()->insertAction(m_refresh, toolkit::Icon("calendar_month"), QStringLiteral("Pilih Bulan"));
    calendar->setObjectName(QStringLiteral("monthButton"));
    connect(calendar, &QToolButton::clicked, this, [this] { toolkit::fireAndForget(_pickMonth()); });
    m_print = new toolkit::FloatingActionButton(toolkit::Icon("picture_as_pdf"), QStringLiteral("Cetak PDF"), true);
    m_print->setObjectName(QStringLiteral("printButton"));
    connect(m_print, &QPushButton::clicked, this, [this] { toolkit::fireAndForget(_printPdf()); });
    setFloatingActionButton(m_print);
    m_print->hide();
    render();
}

KurikulumTeacherAttendanceSummaryScreen::~KurikulumTeacherAttendanceSummaryScreen() = default;

QList<teacher_grid::TeacherRow> KurikulumTeacherAttendanceSummaryScreen::_buildRows() const
{
    return m_loading ? QList<teacher_grid::TeacherRow>{} : teacher_grid::buildRows(m_records, m_teachers, false);
}

QList<QVariantMap> KurikulumTeacherAttendanceSummaryScreen::_buildPdfData(const QList<teacher_grid::TeacherRow>& rows)
{
    QList<QVariantMap> data;
    for (const teacher_grid::TeacherRow& r : rows)
        data << QVariantMap{{QStringLiteral("name"), r.fullName},
                            {QStringLiteral("hadir"), r.count(QStringLiteral("hadir"))},
                            {QStringLiteral("ht"), r.count(QStringLiteral("hadir_tidak_lengkap"))},
                            {QStringLiteral("libur"), r.count(QStringLiteral("libur"))},
                            {QStringLiteral("absen"), r.count(QStringLiteral("absen"))},
                            {QStringLiteral("sakit"), r.count(QStringLiteral("sakit"))},
                            {QStringLiteral("izin"), r.count(QStringLiteral("izin"))},
                            {QStringLiteral("cuti"), r.count(QStringLiteral("cuti"))}};
    return data;
}

QCoro::Task<> KurikulumTeacherAttendanceSummaryScreen::_load()
{
    QPointer<KurikulumTeacherAttendanceSummaryScreen> self(this);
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

QCoro::Task<> KurikulumTeacherAttendanceSummaryScreen::_pickMonth()
{
    QPointer<KurikulumTeacherAttendanceSummaryScreen> self(this);
    const std::optional<QDate> month = co_await pickReportMonth(this, m_month);
    if (!self || !month)
        co_return;
    m_month = *month;
    co_await _load();
}

QCoro::Task<> KurikulumTeacherAttendanceSummaryScreen::_printPdf()
{
    QPointer<KurikulumTeacherAttendanceSummaryScreen> self(this);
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
            co_return; // the lists as they are
    }
    const QList<teacher_grid::TeacherRow> rows = _buildRows();
    if (rows.isEmpty())
        co_return;
    try {
        PdfReportService reports;
        const QByteArray pdf =
            co_await reports.generateTeacherAttendanceSummaryReport(month.month(), _buildPdfData(rows), month.year());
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

void KurikulumTeacherAttendanceSummaryScreen::render()
{
    m_refresh->setEnabled(!m_loading);
    if (m_loading) {
        m_print->hide();
        m_states->setCurrentIndex(0);
        return;
    }
    QWidget* page = buildPage();
    if (m_page) {
        m_states->removeWidget(m_page);
        m_page->deleteLater();
    }
    m_page = page;
    m_states->addWidget(page);
    m_states->setCurrentWidget(page);
}

QWidget* KurikulumTeacherAttendanceSummaryScreen::buildPage()
{
    const QList<teacher_grid::TeacherRow> rows = _buildRows();
    m_print->setVisible(!rows.isEmpty());
    const QColor primary = AppTheme::light().colorScheme.primary;
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("summaryPage"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(12, 10, 12, 80);
    column->setSpacing(6);
    auto* header = new QHBoxLayout;
    header->addWidget(new IconView(toolkit::Icon("event_note"), 20, primary));
    header->addWidget(styledLabel(formatDate(m_month, QStringLiteral("MMMM yyyy")), toolkit::TextStyle::TitleMedium,
                                  QStringLiteral("monthText")),
                      1);
    header->addWidget(styledLabel(QStringLiteral("%1 guru").arg(rows.size()), toolkit::TextStyle::LabelSmall,
                                  QStringLiteral("countBadge")));
    column->addLayout(header);
    auto* rule = new QFrame;
    rule->setFrameShape(QFrame::HLine);
    rule->setStyleSheet(QStringLiteral("color: #E0E0E0;"));
    column->addWidget(rule);
    if (rows.isEmpty()) {
        column->addStretch(1);
        column->addWidget(new IconView(toolkit::Icon("event_busy"), 56, QColor(0xBDBDBD)), 0, Qt::AlignHCenter);
        QLabel* empty = styledLabel(QStringLiteral("Tidak ada data absensi"), toolkit::TextStyle::BodyMedium,
                                    QStringLiteral("emptyText"));
        toolkit::setSecondaryText(empty);
        column->addWidget(empty, 0, Qt::AlignHCenter);
        column->addStretch(1);
        return page;
    }

    auto* table = new QWidget;
    auto* grid = new QGridLayout(table);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    const QString headerSheet =
        QStringLiteral("background: %1;").arg(AppTheme::light().colorScheme.surfaceContainerHighest.name());
    auto headerCell = [&](const QString& text, int width, int col, const QColor& color = QColor()) {
        QLabel* h = summaryCell(text, width, color, true);
        h->setStyleSheet(h->styleSheet() + headerSheet);
        grid->addWidget(h, 0, col);
    };
    headerCell(QStringLiteral("No"), 36, 0);
    headerCell(QStringLiteral("Nama Guru"), 200, 1);
    int col = 2;
    for (const SummaryColumn& c : kSummaryColumns)
        headerCell(QString::fromLatin1(c.header), 48, col++, c.color.isValid() ? c.color : primary);
    for (int i = 0; i < rows.size(); ++i) {
        const teacher_grid::TeacherRow& r = rows.at(i);
        grid->addWidget(summaryCell(QString::number(i + 1), 36), i + 1, 0);
        auto* name = new QWidget;
        name->setObjectName(QStringLiteral("nameCell"));
        name->setAttribute(Qt::WA_StyledBackground);
        name->setStyleSheet(QStringLiteral("#nameCell { %1 }").arg(kSummaryBorder));
        name->setFixedSize(200, 42);
        auto* nameColumn = new QVBoxLayout(name);
        nameColumn->setContentsMargins(6, 2, 4, 2);
        nameColumn->setSpacing(0);
        nameColumn->addWidget(styledLabel(r.fullName, toolkit::TextStyle::LabelMedium, QStringLiteral("teacherName")));
        QLabel* role = styledLabel(Roles::label(r.role), toolkit::TextStyle::LabelSmall);
        toolkit::setSecondaryText(role);
        nameColumn->addWidget(role);
        grid->addWidget(name, i + 1, 1);
        col = 2;
        for (const SummaryColumn& c : kSummaryColumns) {
            const int value = c.key ? r.count(QString::fromLatin1(c.key)) : summaryRowTotal(r);
            QLabel* cell = summaryCell(QString::number(value), 48,
                                       value == 0 ? QColor(0xBDBDBD) : (c.color.isValid() ? c.color : primary), !c.key);
            cell->setObjectName(QStringLiteral("cell_") + QLatin1String(c.header));
            grid->addWidget(cell, i + 1, col++);
        }
    }
    column->addWidget(new ZoomableScrollView(table, 0.5, 4.0, 0.25), 1);

    // The footer's total includes leave; each row's does not.
    const QHash<QString, int> totals = teacher_grid::totalsOf(rows);
    const int hadir = totals.value(QStringLiteral("hadir"));
    int total = 0;
    auto* footerBox = new QWidget;
    footerBox->setObjectName(QStringLiteral("summaryFooter"));
    auto* footer = new toolkit::FlowLayout(footerBox, 4, 4); // wraps on a narrow window
    footer->setContentsMargins(0, 0, 0, 0);
    footer->addWidget(styledLabel(QStringLiteral("Total: %1 guru").arg(rows.size()), toolkit::TextStyle::LabelMedium,
                                  QStringLiteral("totalText")));
    for (const SummaryColumn& c : kSummaryColumns) {
        int value = 0;
        if (c.key) {
            value = totals.value(QString::fromLatin1(c.key));
            total += value;
        } else {
            value = total;
        }
        const QColor color = c.color.isValid() ? c.color : primary;
        QLabel* chip =
            styledLabel(QStringLiteral("%1 %2").arg(QString::fromLatin1(c.header)).arg(value),
                        toolkit::TextStyle::LabelSmall, QStringLiteral("footer_") + QLatin1String(c.header), color);
        chip->setStyleSheet(chip->styleSheet()
                            + QStringLiteral("background: %1; padding: 2px 6px; border-radius: 6px;")
                                  .arg(material::withAlpha(color, 25).name(QColor::HexArgb)));
        footer->addWidget(chip);
    }
    const int percent = teacher_grid::attendancePercent(hadir, hadir + total);
    const QColor color = percent < 80 ? QColor(0xC62828) : QColor(0x2E7D32);
    QLabel* badge = styledLabel(QStringLiteral("Kehadiran %1%").arg(percent), toolkit::TextStyle::LabelMedium,
                                QStringLiteral("percentText"), color);
    badge->setStyleSheet(badge->styleSheet()
                         + QStringLiteral("background: %1; padding: 3px 8px; border-radius: 8px;")
                               .arg(material::withAlpha(color, 25).name(QColor::HexArgb)));
    footer->addWidget(badge);
    column->addWidget(footerBox);
    return page;
}
