#include "screens/musrif/musrif_tahfidz_recap_screen.h"

#include "config/theme.h"
#include "helpers/failure_text.h"
#include "helpers/log_categories.h"
#include "providers/auth_provider.h"
#include "screens/shared/quran_entry_dialogs.h"
#include "screens/shared/quran_screen_parts.h"
#include "services/realtime_service.h"
#include "widgets/app_drawer.h"
#include "widgets/loading_widget.h"
#include "widgets/mark_box.h"
#include "widgets/styled_label.h"
#include "widgets/zoomable_scroll_view.h"

#include "toolkit/async.h"
#include "toolkit/first_frame.h"
#include "toolkit/material_colors.h"
#include "toolkit/providers.h"
#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/icons.h"

#include <QComboBox>
#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <cmath>

namespace {

enum Page { Loading, NoRooms, NoStudents, Grid };

// One juz cell: a green check on light green for a juz memorised whole, else a light red cross.
QWidget* juzCell(bool complete)
{
    auto* cell =
        complete ? new MarkBox({material::kGreen50, QColor(), 4, toolkit::Icon("check"), 16, material::kGreen700}, 26)
                 : new MarkBox({QColor(), material::kRed100, 4, toolkit::Icon("close"), 16, material::kRed300}, 26);
    cell->setObjectName(QStringLiteral("juzCell"));
    cell->setProperty("complete", complete);
    return cell;
}

QLabel* headerCell(const QString& text)
{
    QLabel* label = styledLabel(text, toolkit::TextStyle::LabelSmall, QStringLiteral("gridHeader"));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

MusrifTahfidzRecapScreen::MusrifTahfidzRecapScreen(QWidget* parent) : toolkit::Scaffold(parent)
{
    setObjectName(QStringLiteral("musrifTahfidzRecapScreen"));
    setAppBar(new toolkit::AppBar(QStringLiteral("Rekap Tahfidz Santri")));
    setDrawer(new AppDrawer);

    m_body = new QStackedWidget;
    m_body->addWidget(new LoadingWidget);
    auto* main = new QWidget;
    auto* column = new QVBoxLayout(main);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(10);
    m_roomField = idPicker(QStringLiteral("Kamar"), QStringLiteral("roomField"), toolkit::Icon("meeting_room"), this,
                           [this](const QString& id) { chooseRoom(id); });
    column->addWidget(m_roomField);

    m_errorBanner = new QWidget;
    m_errorBanner->setObjectName(QStringLiteral("errorBanner"));
    m_errorBanner->setAttribute(Qt::WA_StyledBackground);
    m_errorBanner->setStyleSheet(
        QStringLiteral("#errorBanner { background: %1; border-radius: 8px; }").arg(material::kRed50.name()));
    auto* bannerRow = new QHBoxLayout(m_errorBanner);
    auto* bannerIcon = new QLabel;
    bannerIcon->setPixmap(toolkit::iconPixmap(toolkit::Icon("error"), AppTheme::error(), 20));
    bannerRow->addWidget(bannerIcon);
    m_errorText = styledLabel(QString(), toolkit::TextStyle::BodySmall, QStringLiteral("errorText"), AppTheme::error());
    m_errorText->setWordWrap(true);
    bannerRow->addWidget(m_errorText, 1);
    auto* retry = new toolkit::IconButton(toolkit::Icon("refresh"), QStringLiteral("Muat ulang"));
    retry->setObjectName(QStringLiteral("errorRetry"));
    connect(retry, &QToolButton::clicked, this, [this] { toolkit::fireAndForget(loadRooms()); });
    bannerRow->addWidget(retry);
    column->addWidget(m_errorBanner);

    m_states = new QStackedWidget;
    m_states->addWidget(new LoadingWidget);
    m_states->addWidget(quranMessageView(toolkit::Icon("meeting_room"), QStringLiteral("Belum ada kamar ditugaskan."),
                                         QStringLiteral("noRooms")));
    auto* empty = new QWidget;
    auto* emptyColumn = new QVBoxLayout(empty);
    emptyColumn->addWidget(quranMessageView(toolkit::Icon("group"), QStringLiteral("Tidak ada santri di kamar ini."),
                                            QStringLiteral("noStudents")),
                           1);
    auto* reload =
        new toolkit::Button(toolkit::Button::Kind::Outlined, toolkit::Icon("refresh"), QStringLiteral("Muat Ulang"));
    reload->setObjectName(QStringLiteral("reloadButton"));
    connect(reload, &QPushButton::clicked, this, [this] { toolkit::fireAndForget(loadStudents()); });
    emptyColumn->addWidget(reload, 0, Qt::AlignHCenter);
    emptyColumn->addStretch(1);
    m_states->addWidget(empty);
    auto* gridPage = new QWidget;
    m_gridHolder = new QVBoxLayout(gridPage);
    m_gridHolder->setContentsMargins(0, 0, 0, 0);
    m_states->addWidget(gridPage);
    column->addWidget(m_states, 1);
    m_body->addWidget(main);
    setBody(m_body);

    RealtimeService::current().addListener(this,
                                           [this] { toolkit::fireAndForget(m_roomId ? loadStudents() : loadRooms()); });
    render();
    toolkit::afterFirstFrame(this, [this] { toolkit::fireAndForget(loadRooms()); });
}

MusrifTahfidzRecapScreen::~MusrifTahfidzRecapScreen() = default;

// ---- the rule -----------------------------------------------------------------------------------------

bool MusrifTahfidzRecapScreen::isJuzComplete(const QString& studentId, int juz) const
{
    const auto coverage = m_coverage.constFind(studentId);
    return coverage != m_coverage.constEnd() && coverage->isJuzComplete(juz);
}

int MusrifTahfidzRecapScreen::completedJuzCount(const QString& studentId) const
{
    int count = 0;
    for (int juz : JuzSurahData::juzList())
        if (isJuzComplete(studentId, juz))
            ++count;
    return count;
}

int MusrifTahfidzRecapScreen::percentOf(int completed) { return int(std::lround(completed * 100.0 / 30.0)); }

// ---- loading ------------------------------------------------------------------------------------------

QCoro::Task<> MusrifTahfidzRecapScreen::loadRooms()
{
    QPointer<MusrifTahfidzRecapScreen> self(this);
    m_roomsLoading = true;
    m_error.reset();
    render();
    const std::optional<UserModel>& user = toolkit::read<AuthProvider>().user();
    if (!user) {
        m_roomsLoading = false;
        render();
        co_return;
    }
    MusrifService service = m_service;
    try {
        QList<RoomModel> rooms = co_await service.getMyRooms(user->id);
        if (!self)
            co_return;
        m_rooms = std::move(rooms);
        if (!m_rooms.isEmpty()) {
            // The room this supervisor chose last while it is still one of hers, else her first.
            QStringList ids;
            for (const RoomModel& room : m_rooms)
                ids << room.id;
            m_roomId = toolkit::read<AuthProvider>().pickChoice(RememberedChoices::kTahfidzRecapRoom, ids);
            m_roomsLoading = false;
            co_await loadStudents();
            if (!self)
                co_return;
        }
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        qCDebug(lcData).noquote() << "Gagal memuat kamar" << failureText(e);
        m_error = QStringLiteral("Gagal memuat kamar: ") + failureText(e);
    }
    m_roomsLoading = false;
    render();
}

QCoro::Task<> MusrifTahfidzRecapScreen::loadStudents()
{
    if (!m_roomId)
        co_return;
    QPointer<MusrifTahfidzRecapScreen> self(this);
    m_studentsLoading = true;
    m_error.reset();
    render();
    const QString roomId = *m_roomId;
    MusrifService service = m_service;
    try {
        QList<StudentModel> students = co_await service.getRoomStudents(roomId);
        if (!self)
            co_return;
        m_students = std::move(students);
        QHash<QString, MemorizationCoverage> coverage;
        QStringList ids;
        for (const StudentModel& s : m_students)
            ids << s.id;
        try {
            if (!ids.isEmpty())
                for (const MemorizationModel& m : co_await service.getMemorizations(ids))
                    coverage[m.studentId].add(m);
        } catch (const std::exception& e) {
            qCDebug(lcData).noquote() << "Gagal memuat hafalan" << failureText(e);
        }
        if (!self)
            co_return;
        m_coverage = std::move(coverage);
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        qCDebug(lcData).noquote() << "Gagal memuat santri" << failureText(e);
        m_error = QStringLiteral("Gagal memuat santri: ") + failureText(e);
    }
    m_studentsLoading = false;
    render();
}

void MusrifTahfidzRecapScreen::chooseRoom(const QString& roomId)
{
    m_roomId = roomId;
    toolkit::read<AuthProvider>().rememberChoice(RememberedChoices::kTahfidzRecapRoom, roomId);
    toolkit::fireAndForget(loadStudents());
}

// ---- drawing ------------------------------------------------------------------------------------------

void MusrifTahfidzRecapScreen::render()
{
    m_body->setCurrentIndex(m_roomsLoading ? 0 : 1);
    QList<std::pair<QString, QString>> rooms;
    for (const RoomModel& room : m_rooms)
        rooms.append({room.name, room.id});
    fillIdPicker(m_roomField, rooms, m_roomId);
    m_errorBanner->setVisible(m_error.has_value());
    m_errorText->setText(m_error.value_or(QString()));
    if (m_studentsLoading) {
        m_states->setCurrentIndex(Loading);
    } else if (m_rooms.isEmpty()) {
        m_states->setCurrentIndex(NoRooms);
    } else if (m_students.isEmpty()) {
        m_states->setCurrentIndex(NoStudents);
    } else {
        if (m_grid)
            m_grid->deleteLater();
        m_grid = buildGrid();
        m_gridHolder->addWidget(m_grid);
        m_states->setCurrentIndex(Grid);
    }
}

QWidget* MusrifTahfidzRecapScreen::buildGrid()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("recapGrid"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    int memorizing = 0;
    for (const StudentModel& s : m_students)
        if (completedJuzCount(s.id) >= 1)
            ++memorizing;
    auto* summaryRow = new QHBoxLayout;
    summaryRow->addWidget(
        styledLabel(QStringLiteral("%1 santri \u2022 %2 menghafal").arg(m_students.size()).arg(memorizing),
                    toolkit::TextStyle::TitleSmall, QStringLiteral("recapSummary")),
        1);
    QLabel* legend = styledLabel(QStringLiteral("\u2713 = lengkap"), toolkit::TextStyle::LabelSmall,
                                 QStringLiteral("recapLegend"), material::kGreen700);
    useSymbolFallback(legend);
    summaryRow->addWidget(legend);
    column->addLayout(summaryRow);

    auto* table = new QWidget;
    auto* grid = new QGridLayout(table);
    grid->setHorizontalSpacing(3);
    grid->setVerticalSpacing(4);
    grid->addWidget(headerCell(QStringLiteral("#")), 0, 0);
    QLabel* nameHeader = headerCell(QStringLiteral("Santri"));
    nameHeader->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    grid->addWidget(nameHeader, 0, 1);
    for (int juz = 1; juz <= 30; ++juz)
        grid->addWidget(headerCell(QString::number(juz)), 0, 1 + juz);
    grid->addWidget(headerCell(QStringLiteral("Juz")), 0, 32);
    for (int i = 0; i < m_students.size(); ++i) {
        const StudentModel& s = m_students.at(i);
        const int row = i + 1;
        grid->addWidget(headerCell(QString::number(row)), row, 0);
        auto* name = new QWidget;
        name->setObjectName(QStringLiteral("studentCell"));
        name->setProperty("studentId", s.id);
        auto* nameColumn = new QVBoxLayout(name);
        nameColumn->setContentsMargins(0, 0, 8, 0);
        nameColumn->setSpacing(0);
        nameColumn->addWidget(styledLabel(s.fullName, toolkit::TextStyle::BodySmall, QStringLiteral("studentName")));
        if (s.className && !s.className->isEmpty())
            nameColumn->addWidget(styledLabel(*s.className, toolkit::TextStyle::LabelSmall,
                                              QStringLiteral("studentClass"), material::kGrey600));
        grid->addWidget(name, row, 1);
        for (int juz = 1; juz <= 30; ++juz) {
            QWidget* cell = juzCell(isJuzComplete(s.id, juz));
            cell->setProperty("studentId", s.id);
            cell->setProperty("juz", juz);
            grid->addWidget(cell, row, 1 + juz);
        }
        const int completed = completedJuzCount(s.id);
        auto* total = new QWidget;
        total->setObjectName(QStringLiteral("totalCell"));
        total->setProperty("studentId", s.id);
        auto* totalColumn = new QVBoxLayout(total);
        totalColumn->setContentsMargins(6, 0, 0, 0);
        totalColumn->setSpacing(0);
        totalColumn->addWidget(styledLabel(QStringLiteral("%1/30").arg(completed), toolkit::TextStyle::LabelMedium,
                                           QStringLiteral("completedCount"),
                                           completed >= 1 ? material::kGreen700 : material::kGrey600));
        totalColumn->addWidget(styledLabel(QStringLiteral("%1%").arg(percentOf(completed)),
                                           toolkit::TextStyle::LabelSmall, QStringLiteral("completedPercent"),
                                           completed >= 1 ? material::kGreen900 : material::kGrey600));
        grid->addWidget(total, row, 32);
    }
    grid->setRowStretch(int(m_students.size()) + 1, 1);
    column->addWidget(new ZoomableScrollView(table), 1);
    return page;
}
