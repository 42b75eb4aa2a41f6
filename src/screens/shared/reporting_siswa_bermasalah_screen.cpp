/*
 * Merges student records and counselling services into one table line per student, with counts,
 * the latest counselling, a warning and the first notes found. _load() fetches both lists through
 * the load cycle, stores them in m_records and m_services, sets m_loaded and calls render().
 * render() passes the lists to tableRows(), which returns plain text cells in the order of
 * headers(), and builds a new page from them: a table, or a sentence when there are no lines.
 */
#include "screens/shared/reporting_siswa_bermasalah_screen.h"

#include "helpers/failure_text.h"
#include "helpers/log_categories.h"
#include "services/reporting_service.h"
#include "widgets/dashboard_widgets.h"
#include "widgets/frame_states.h"
#include "widgets/load_cycle.h"
#include "widgets/report_table.h"
#include "widgets/screen_frame.h"
#include "widgets/snackbar_helper.h"
#include "widgets/styled_label.h"

#include "supabase/supabase_client.h"
#include "toolkit/async.h"
#include "toolkit/material_colors.h"
#include "toolkit/widgets/text_style.h"

#include <QDateTime>
#include <QDebug>
#include <QHash>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <tuple>

namespace {

// From weakest to strongest: the index is the rank tableRows() compares, so an entry put in the
// wrong place changes which warning is shown. A text not listed has index -1.
const QStringList kWarningOrder{QStringLiteral("peringatan"), QStringLiteral("sp1"), QStringLiteral("sp2"),
                                QStringLiteral("sp3"), QStringLiteral("do")};

// One student's totals while the lists are merged. An empty string means nothing found yet, which
// takeFirst() and the warning comparison rely on; for those fields the dash is put in only when
// the lines are made.
struct SiswaAgg {
    QString fullName;
    QString nis = QStringLiteral("-");
    QString nisn = QStringLiteral("-");
    int misconduct = 0;
    int achievements = 0;
    // An early starting point, so that a service with a later creation time replaces it.
    QDateTime latest = QDateTime(QDate(2000, 1, 1), QTime(0, 0));
    QString latestText;
    QString warning;
    QString orientation;
    QString core;
    QString evaluation;
};

QString layananTypeLabel(const QString& type)
{
    if (type == QStringLiteral("kelompok"))
        return QStringLiteral("Konseling Kelompok");
    if (type == QStringLiteral("perorangan"))
        return QStringLiteral("Konseling Perorangan");
    if (type == QStringLiteral("konsultasi"))
        return QStringLiteral("Konsultasi");
    if (type == QStringLiteral("rujukan"))
        return QStringLiteral("Rujukan");
    return type;
}

QString dashOr(const QString& text) { return text.isEmpty() ? QStringLiteral("-") : text; }

// The first non-empty text wins and later ones are ignored, so the result depends on the order of
// the services.
void takeFirst(QString& field, const std::optional<QString>& value)
{
    if (field.isEmpty() && value && !value->isEmpty())
        field = *value;
}

} // namespace

QStringList ReportingSiswaBermasalahScreen::headers()
{
    // The order must match the cells tableRows() puts into each line, eleven of each.
    return {QStringLiteral("No"),           QStringLiteral("Nama"),        QStringLiteral("NIS"),
            QStringLiteral("NISN"),         QStringLiteral("Pelanggaran"), QStringLiteral("Prestasi"),
            QStringLiteral("Konseling BK"), QStringLiteral("Peringatan"),  QStringLiteral("Orientasi"),
            QStringLiteral("Inti"),         QStringLiteral("Evaluasi")};
}

// Rows are gathered by student id, or by name where the id is empty, first from the records and
// then from the services, so a student found in either list gets a line.
QList<QStringList> ReportingSiswaBermasalahScreen::tableRows(const QList<StudentRecordModel>& records,
                                                             const QList<BkLayananModel>& services)
{
    QList<SiswaAgg> rows;
    QHash<QString, qsizetype> indexOf;
    // Finds the row of `key` or appends one. The map holds positions, not pointers, because a
    // growing list may move its items; for the same reason the reference returned must not be kept
    // across another call.
    auto rowFor = [&](const QString& key, const QString& name) -> SiswaAgg& {
        if (!indexOf.contains(key)) {
            indexOf.insert(key, rows.size());
            SiswaAgg agg;
            agg.fullName = name;
            rows << agg;
        }
        return rows[indexOf.value(key)];
    };
    for (const StudentRecordModel& r : records) {
        const QString name = r.studentName && !r.studentName->isEmpty() ? *r.studentName : QStringLiteral("-");
        const QString key = r.studentId.isEmpty() ? name : r.studentId;
        // Asked before rowFor(), which would add the key. NIS and NISN thus come from the
        // student's first record; a row made from services alone keeps "-".
        const bool fresh = !indexOf.contains(key);
        SiswaAgg& row = rowFor(key, name);
        if (fresh) {
            row.nis = dashOr(r.studentNis.value_or(QString()));
            row.nisn = dashOr(r.studentNisn.value_or(QString()));
        }
        if (r.isPelanggaran())
            ++row.misconduct;
        else
            ++row.achievements;
    }
    for (const BkLayananModel& s : services) {
        for (qsizetype i = 0; i < s.studentIds.size(); ++i) {
            // value() gives an empty string where the names are fewer than the ids, and that
            // becomes "-"; at(i) below needs no such care, as the loop runs over the ids.
            const QString name = dashOr(s.studentNames.value(i));
            const QString id = s.studentIds.at(i);
            SiswaAgg& row = rowFor(id.isEmpty() ? name : id, name);
            // Strictly later, so of two services with the same time the one met first stays; one
            // without a time never sets the text.
            if (s.createdAt && *s.createdAt > row.latest) {
                row.latest = *s.createdAt;
                row.latestText = layananTypeLabel(s.jenisLayanan) + QStringLiteral(": ") + s.judul;
            }
            if (s.jenisPeringatan && !s.jenisPeringatan->isEmpty()) {
                // With "sp1" held (1), "sp2" (2) replaces it, while "peringatan" (0) or an
                // unlisted text (-1) does not.
                const qsizetype held = kWarningOrder.indexOf(row.warning);
                const qsizetype offered = kWarningOrder.indexOf(*s.jenisPeringatan);
                // An empty or unlisted warning takes any; a listed one only a stronger listed one.
                if (held < 0 || offered > held)
                    row.warning = *s.jenisPeringatan;
            }
            takeFirst(row.orientation, s.pendahuluan);
            takeFirst(row.core, s.inti);
            takeFirst(row.evaluation, s.evaluasi);
        }
    }
    // Sorted only now, as sorting breaks the positions in indexOf; the numbering below then
    // follows the names, and equal names keep the order they were first met in.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const SiswaAgg& a, const SiswaAgg& b) { return a.fullName.toLower() < b.fullName.toLower(); });
    QList<QStringList> lines;
    int position = 0;
    for (const SiswaAgg& r : rows)
        lines << QStringList{QString::number(++position),
                             r.fullName,
                             r.nis,
                             r.nisn,
                             QString::number(r.misconduct),
                             QString::number(r.achievements),
                             dashOr(r.latestText),
                             dashOr(r.warning),
                             dashOr(r.orientation),
                             dashOr(r.core),
                             dashOr(r.evaluation)};
    return lines;
}

ReportingSiswaBermasalahScreen::ReportingSiswaBermasalahScreen(std::optional<QString> classId, QWidget* parent)
    : toolkit::Scaffold(parent)
    , m_classId(std::move(classId))
{
    setObjectName(QStringLiteral("siswaBermasalahScreen"));
    m_frame = std::make_unique<ScreenFrame>(
        this, ScreenFrameSetup{.title = m_classId ? QStringLiteral("Rekap Siswa Bermasalah & Prestasi (Kelas Saya)")
                                                  : QStringLiteral("Rekap Siswa Bermasalah & Prestasi"),
                               .refreshName = QString()});
    m_states = m_frame->setPage(
        {}, [this] { return _load(); }, [this] { render(); });
    m_loads = m_frame->loads();
}

ReportingSiswaBermasalahScreen::~ReportingSiswaBermasalahScreen() = default;

bool ReportingSiswaBermasalahScreen::isLoading() const { return m_loads->isPending(); }

namespace {

using RecordsAndServices = std::tuple<QList<StudentRecordModel>, QList<BkLayananModel>>;

// The newest records and counselling services side by side; a failure is logged on its way to the
// load cycle.
QCoro::Task<RecordsAndServices> readRecordsAndServices(std::optional<QString> classId)
{
    ReportingService service(supabase::SupabaseClient::instance());
    try {
        co_return co_await toolkit::whenAll(service.getStudentRecordsRecent(classId, std::nullopt),
                                            service.getBkKonseling(classId, 300));
    } catch (const std::exception& e) {
        qCDebug(lcData).noquote() << QStringLiteral("Error loading siswa bermasalah: ") + failureText(e);
        throw;
    }
}

} // namespace

QCoro::Task<> ReportingSiswaBermasalahScreen::_load()
{
    auto read = co_await m_loads->read(readRecordsAndServices(m_classId));
    if (!read)
        co_return;
    // References into the tuple inside `read`, so the moves below take the lists out of it rather
    // than copy them.
    auto& [records, services] = *read;
    m_records = std::move(records);
    m_services = std::move(services);
    m_loaded = true;
    render();
}

void ReportingSiswaBermasalahScreen::render()
{
    // Until a load has succeeded the frame shows the load cycle's state (loading, the failure).
    if (!m_loaded)
        return;
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("siswaBermasalahPage"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(16, 12, 16, 24);
    const QList<QStringList> lines = tableRows(m_records, m_services);
    if (lines.isEmpty()) {
        // Nobody with a record or counselling: said in words, not as a bare header row.
        column->addStretch(1);
        column->addWidget(styledLabel(QStringLiteral("Tidak ada data siswa bermasalah atau prestasi"),
                                      toolkit::TextStyle::BodyMedium, "emptyText", material::kGrey600),
                          0, Qt::AlignCenter);
        column->addStretch(1);
        m_states->showPage(page);
        return;
    }
    QList<ReportTable::Row> rows;
    for (const QStringList& line : lines) {
        ReportTable::Row row;
        for (const QString& cell : line)
            row << ReportTable::Cell(cell);
        rows << row;
    }
    auto* table = new ReportTable(headers(), rows, {}, 12);
    table->setObjectName(QStringLiteral("siswaBermasalahTable"));
    // Room for the rows up to a limit: 3 rows give 44 + 34 * 4 = 180, and from 17 rows on (656)
    // the minimum stays at 640.
    table->setMinimumHeight(std::min(640, 44 + 34 * int(rows.size() + 1)));
    column->addWidget(table);
    column->addStretch(1);
    m_states->showPage(page);
}
