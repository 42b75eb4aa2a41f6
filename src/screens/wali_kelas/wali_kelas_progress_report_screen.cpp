/*
 * Lets a homeroom teacher pick a semester, an academic year and one student or the whole class,
 * and turns that choice into a PDF. Static helpers derive the dates, labels and file name from a
 * semester number and a start year. The load cycle runs `_loadStudents`, which fills the class and
 * the student list; `render` then redraws the page from the members, so a change of state is
 * followed by a call to it. `_generate` copies the choice, reads the semester's data, aggregates
 * it per student and hands the PDF to the options dialog, while `setStep` holds the busy layer up.
 */
#include "screens/wali_kelas/wali_kelas_progress_report_screen.h"

#include "config/theme.h"
#include "helpers/failure_text.h"
#include "models/student_progress_entry.h"
#include "providers/auth_provider.h"
#include "screens/shared/widgets/permission_widgets.h"
#include "services/pdf_report_service.h"
#include "widgets/busy_layer.h"
#include "widgets/icon_view.h"
#include "widgets/load_cycle.h"
#include "widgets/page_states.h"
#include "widgets/pdf_report_actions.h"
#include "widgets/screen_frame.h"
#include "widgets/snackbar_helper.h"
#include "widgets/styled_label.h"
#include "widgets/write_flow.h"

#include "platform/clock.h"
#include "platform/services.h"
#include "supabase/supabase_client.h"
#include "toolkit/async.h"
#include "toolkit/material_colors.h"
#include "toolkit/providers.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/card.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/even_row.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <stdexcept>

// ---- The term -----------------------------------------------------------------------------------

std::pair<int, int> WaliKelasProgressReportScreen::defaultTerm(const QDate& day)
{
    // January to June belongs to the academic year that began the July before: 10 March 2026 gives
    // {2, 2025}, 10 August 2026 gives {1, 2026}.
    return day.month() <= 6 ? std::make_pair(2, day.year() - 1) : std::make_pair(1, day.year());
}

QString WaliKelasProgressReportScreen::semesterLabel(int semester, int startYear)
{
    // A semester other than 1 reads as "Genap", the same split that `periodOf` makes, so label and
    // dates agree for every input.
    return (semester == 1 ? QStringLiteral("Ganjil ") : QStringLiteral("Genap ")) + QString::number(startYear)
           + QLatin1Char('/') + QString::number(startYear + 1);
}

std::pair<QDate, QDate> WaliKelasProgressReportScreen::periodOf(int semester, int startYear)
{
    // `startYear` names the academic year, so the second semester falls in the next calendar year:
    // (2, 2025) runs from 1 January to 30 June 2026.
    return semester == 1 ? std::make_pair(QDate(startYear, 7, 1), QDate(startYear, 12, 31))
                         : std::make_pair(QDate(startYear + 1, 1, 1), QDate(startYear + 1, 6, 30));
}

QString WaliKelasProgressReportScreen::periodText(int semester, int startYear)
{
    // The dates come from `periodOf`, the same source `_generate` uses for its reads, so the
    // period shown is the period reported.
    const auto [first, last] = periodOf(semester, startYear);
    return QStringLiteral("Periode ") + first.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" — ")
           + last.toString(QStringLiteral("dd/MM/yyyy"));
}

QString WaliKelasProgressReportScreen::fileNameFor(int semester, int startYear)
{
    // A slash would be taken for a folder separator in a path, and spaces are awkward in file
    // names: "Genap 2025/2026" becomes "Genap_2025-2026".
    return QStringLiteral("rekap_perkembangan_")
           + semesterLabel(semester, startYear)
                 .replace(QLatin1Char('/'), QLatin1Char('-'))
                 .replace(QLatin1Char(' '), QLatin1Char('_'))
           + QStringLiteral(".pdf");
}

// ---- Building -----------------------------------------------------------------------------------

WaliKelasProgressReportScreen::WaliKelasProgressReportScreen(QWidget* parent)
    : toolkit::Scaffold(parent)
    , m_service(supabase::SupabaseClient::instance())
    , m_reporting(supabase::SupabaseClient::instance())
{
    setObjectName(QStringLiteral("progressReportScreen"));
    m_frame = std::make_unique<ScreenFrame>(
        this, ScreenFrameSetup{.title = QStringLiteral("Rekap Perkembangan Siswa"), .refreshName = QString()});
    // The term must be set before the fields are built: the semester field's index and the list of
    // years are both taken from it.
    std::tie(m_semester, m_startYear) = defaultTerm(platform::Services::clock().currentDate());

    auto* body = new QWidget;
    auto* layers = new QStackedLayout(body);
    // With `StackAll` the form stays visible while the busy layer lies in the same area; the
    // default mode would show one of the two at a time.
    layers->setStackingMode(QStackedLayout::StackAll);
    QLabel* none = styledLabel(QStringLiteral("Anda belum ditugaskan ke kelas"), toolkit::TextStyle::BodyLarge,
                               QStringLiteral("noClassText"));
    none->setAlignment(Qt::AlignCenter);

    auto* page = new QWidget;
    auto* pageColumn = new QVBoxLayout(page);
    pageColumn->setContentsMargins(12, 12, 12, 12);
    auto* card = new toolkit::Card;
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    auto* heading = new QHBoxLayout;
    heading->addWidget(new IconView(toolkit::Icon("timeline"), 24, AppTheme::primary()), 0, Qt::AlignTop);
    auto* headingText = new QVBoxLayout;
    m_heading = styledLabel({}, toolkit::TextStyle::TitleMedium, QStringLiteral("classHeading"));
    headingText->addWidget(m_heading);
    QLabel* caption = styledLabel(QStringLiteral("1 siswa = 1 halaman A4: absensi, prestasi, catatan BK, "
                                                 "keterlambatan, diagram & tanda tangan."),
                                  toolkit::TextStyle::BodySmall, {}, AppTheme::secondaryText());
    caption->setWordWrap(true);
    headingText->addWidget(caption);
    heading->addLayout(headingText, 1);
    column->addLayout(heading);

    auto* term = new toolkit::EvenRow(nullptr, 8);
    m_semesterField = new toolkit::DropDown(QStringLiteral("Semester"));
    m_semesterField->setObjectName(QStringLiteral("semesterField"));
    m_semesterField->addItem(QStringLiteral("Ganjil (Jul–Des)"), 1);
    m_semesterField->addItem(QStringLiteral("Genap (Jan–Jun)"), 2);
    // The entries stand in the order of their numbers, so semester 1 is index 0 and semester 2 is
    // index 1.
    m_semesterField->setCurrentIndex(m_semester - 1);
    connect(m_semesterField, &toolkit::DropDown::activated, this, [this](int index) {
        if (index < 0)
            return;
        m_semester = m_semesterField->comboBox()->itemData(index).toInt();
        render();
    });
    m_yearField = new toolkit::DropDown(QStringLiteral("Tahun Ajaran"));
    m_yearField->setObjectName(QStringLiteral("yearField"));
    connect(m_yearField, &toolkit::DropDown::activated, this, [this](int index) {
        if (index < 0)
            return;
        m_startYear = m_yearField->comboBox()->itemData(index).toInt();
        // The list is rebuilt around the new year: from 2023 to 2027, choosing 2027 gives 2025 to
        // 2029, so years further off are reached in several choices.
        renderYears();
        render();
    });
    // Side by side, or one under the other where half the width would cut an entry.
    for (toolkit::DropDown* field : {m_semesterField, m_yearField}) {
        // The size hint has to follow the entries, because the minimum widths set at the end of
        // the constructor are taken from it.
        field->comboBox()->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        term->addWidget(field);
    }
    column->addLayout(term);
    m_studentField = new toolkit::DropDown(QStringLiteral("Siswa"));
    m_studentField->setObjectName(QStringLiteral("studentField"));
    connect(m_studentField, &toolkit::DropDown::activated, this, [this](int index) {
        // "Semua siswa" carries an empty id, which becomes no choice at all; `_generate` reads
        // that as the whole class.
        const QString id = index < 0 ? QString() : m_studentField->comboBox()->itemData(index).toString();
        m_studentId = id.isEmpty() ? std::nullopt : std::optional<QString>(id);
    });
    column->addWidget(m_studentField);
    m_period = styledLabel({}, toolkit::TextStyle::BodySmall, QStringLiteral("periodText"), AppTheme::secondaryText());
    column->addWidget(m_period);
    m_button = new toolkit::FilledButton(QString());
    m_button->setObjectName(QStringLiteral("generateButton"));
    m_button->setMaterialIcon(toolkit::Icon("picture_as_pdf"));
    connect(m_button, &QPushButton::clicked, this, [this] { toolkit::fireAndForget(_generate()); });
    column->addWidget(m_button);
    pageColumn->addWidget(card);
    pageColumn->addStretch(1);
    m_page = new PageStates(page, none);
    layers->addWidget(m_page);
    m_busyLayer = new BusyLayer;
    layers->addWidget(m_busyLayer);
    m_frame->setBody(body);
    m_loads = m_frame->setLoads(
        m_page, [this] { return _loadStudents(); }, [this] { render(); });
    // The failure's text carries its own prefix: the class's or the students'.
    m_loads->setOnFailure(LoadCycle::OnFailure::Notice, QString());
    m_loads->setRetryWhenNothingShown(true);
    // The button's caption and its enabled state depend on whether a load runs, so each change of
    // that state needs a redraw.
    connect(m_loads, &LoadCycle::loadingChanged, this, [this] { render(); });
    // The years must be in the field before its width is measured below, or the hint would be that
    // of an empty list.
    renderYears();
    // Each field at least as wide as its longest entry, so the row stacks rather than cut one.
    for (toolkit::DropDown* field : {m_semesterField, m_yearField})
        field->setMinimumWidth(field->sizeHint().width());
    render();
}

// Defined here because the header only forward-declares `ScreenFrame`, and destroying the
// `unique_ptr` needs the complete type.
WaliKelasProgressReportScreen::~WaliKelasProgressReportScreen() = default;

bool WaliKelasProgressReportScreen::isLoading() const { return m_loads->isPending(); }

// ---- Drawing ------------------------------------------------------------------------------------

void WaliKelasProgressReportScreen::renderYears()
{
    // Five years around the chosen one; the list moves with each choice.
    m_yearField->clear();
    // For 2025 the entries run from 2023/2024 to 2027/2028, which puts the chosen year at index 2,
    // the index selected below.
    for (int y = m_startYear - 2; y <= m_startYear + 2; ++y)
        m_yearField->addItem(QString::number(y) + QLatin1Char('/') + QString::number(y + 1), y);
    m_yearField->setCurrentIndex(2);
}

void WaliKelasProgressReportScreen::render()
{
    // Until a load has said who the class is, the page stays as the load cycle shows it (loading,
    // or the failure with its retry).
    if (m_classKnown && !m_loads->isLoading())
        m_page->showContentOr(m_classId.has_value());
    // The button is locked during a load, since the roster may be replaced, and during a report,
    // so that a second one cannot start on top of it.
    const bool loading = m_loads->isLoading();
    m_heading->setText(QStringLiteral("Kelas ") + m_className);
    m_period->setText(periodText(m_semester, m_startYear));
    m_button->setText(loading ? QStringLiteral("Memuat siswa...")
                              : QStringLiteral("Buat Laporan (") + semesterLabel(m_semester, m_startYear)
                                    + QLatin1Char(')'));
    m_button->setEnabled(!loading && !m_generating);
}

// One string drives both the flag and the layer, so they cannot disagree: a text means busy with
// that step, an empty one means done. A second text while busy only changes the step shown.
void WaliKelasProgressReportScreen::setStep(const QString& step)
{
    m_generating = !step.isEmpty();
    m_busyLayer->setBusy(m_generating, step);
    render();
}

// ---- Loading ------------------------------------------------------------------------------------

namespace {

// The class (looked up when `klass` is none), then its students. Each failure carries the text its
// notice begins with.
struct ProgressRosterRead {
    std::optional<ClassModel> klass; // none: the teacher homerooms no class (or nobody signed in)
    QList<StudentModel> students;
};

// A free coroutine that takes its arguments by value: it keeps its own copies across the
// suspensions and touches no member of the screen, so the results reach the members in one go in
// `_loadStudents`.
QCoro::Task<ProgressRosterRead> readProgressRoster(WaliKelasService service, std::optional<ClassModel> klass,
                                                   std::function<void()> classKnown)
{
    ProgressRosterRead read;
    read.klass = std::move(klass);
    if (!read.klass) {
        const permission_ui::ClassLookup found = co_await permission_ui::lookUpTeacherClass(service);
        // The look-up reports a failure as text; throwing it brings it onto the same path as a
        // failed read of the students.
        if (!found.failure.isEmpty())
            throw std::runtime_error(found.failure.toStdString());
        read.klass = found.klass;
    }
    // Having no class is a valid answer and not a failure, so the read ends normally with `klass`
    // none.
    if (!read.klass)
        co_return read;
    // This has to run between the two reads: a failure before it concerns the class, one after it
    // the students, and the two are shown differently.
    classKnown();
    try {
        read.students = co_await service.getStudentsByClass(read.klass->id);
    } catch (const std::exception& e) {
        // The prefix is put on here because the load cycle was given an empty one.
        throw std::runtime_error(QString(QStringLiteral("Gagal memuat siswa: ") + failureText(e)).toStdString());
    }
    co_return read;
}

} // namespace

QCoro::Task<> WaliKelasProgressReportScreen::_loadStudents()
{
    std::optional<ClassModel> known;
    // A class found by an earlier load is passed on with its id and name, which spares the
    // look-up; the other fields of `known` keep their defaults.
    if (m_classId) {
        known.emplace();
        known->id = *m_classId;
        known->name = m_className;
    }
    // A failed look-up of the class shows its reason with "Coba Lagi" and no notice, as the screen
    // tells nothing of it otherwise; once the class is known a failed read of the students is the
    // notice as well.
    const std::function<void()> classKnown = m_loads->errorViewUntil();
    auto read = co_await m_loads->read(readProgressRoster(m_service, known, classKnown));
    // Without a result the members stay as they were, so students loaded earlier remain usable.
    if (!read)
        co_return;
    // Set even when no class came back; `render` needs it to show "Anda belum ditugaskan ke kelas"
    // in place of the loading state.
    m_classKnown = true;
    if (read->klass) {
        m_classId = read->klass->id;
        m_className = read->klass->name;
        m_students = std::move(read->students);
        m_studentField->clear();
        m_studentField->addItem(QStringLiteral("Semua siswa"), QString());
        for (const StudentModel& s : std::as_const(m_students))
            m_studentField->addItem(s.fullName, s.id);
        // The field and `m_studentId` are reset together, as the rebuilt list may no longer hold
        // the student chosen before.
        m_studentField->setCurrentIndex(0);
        m_studentId.reset();
    }
    render();
}

// ---- The report ---------------------------------------------------------------------------------

QCoro::Task<> WaliKelasProgressReportScreen::_generate()
{
    QPointer<WaliKelasProgressReportScreen> self(this);
    if (!m_classId || m_generating)
        co_return;
    // The choice is copied before the first wait, so that the reads, the PDF's texts and the file
    // name all describe the same term and student even if a member changes meanwhile.
    const int semester = m_semester;
    const int startYear = m_startYear;
    const auto [first, last] = periodOf(semester, startYear);
    const QString classId = *m_classId;
    const QString className = m_className;
    const std::optional<QString> chosen = m_studentId;
    const std::optional<UserModel> user = toolkit::read<AuthProvider>().user();
    WaliKelasService service = m_service;
    ReportingService reporting = m_reporting;
    const auto step = [this](bool on) { setStep(on ? QStringLiteral("Mengambil data semester...") : QString()); };
    co_await writeFlow(this, {.busy = step}, [&]() -> QCoro::Task<> {
        // The results arrive in the order of the calls. The student list is read anew, so the
        // report does not depend on the age of the roster in `m_students`.
        auto [students, attendance, records, permissions, counselling] = co_await toolkit::whenAll(
            service.getStudentsByClass(classId), service.getAttendanceRange(classId, first, last),
            service.getStudentRecords(classId), service.getPermissions(classId),
            reporting.getBkKonseling(classId, 500));
        // The screen may have been closed during the wait; the lines below use `this`.
        if (!self)
            co_return;
        QList<StudentProgressEntry> entries =
            StudentProgressEntry::aggregate(students, first, last, attendance, records, permissions, counselling);
        // The choice is applied after the aggregation, so a report on one student costs the same
        // reads as one on the class.
        if (chosen)
            entries.removeIf([&chosen](const StudentProgressEntry& e) { return e.studentId != *chosen; });
        // Empty for a class without students, and also when the chosen student is not in the
        // entries built from the fresh roster.
        if (entries.isEmpty()) {
            SnackBarHelper::error(this, QStringLiteral("Tidak ada data siswa untuk periode ini"));
        } else {
            setStep(QStringLiteral("Menyusun PDF..."));
            PdfReportService pdf;
            const QByteArray bytes = co_await pdf.generateStudentProgressReport(
                className, entries, periodText(semester, startYear), semesterLabel(semester, startYear),
                user ? user->fullName : QString());
            if (self)
                co_await PdfReportActions::showPdfOptions(this, bytes, fileNameFor(semester, startYear));
        }
    });
}
