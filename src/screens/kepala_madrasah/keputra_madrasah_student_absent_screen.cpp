/*
 * Draws a class's attendance for one month as a grid with a line per student, a column per day,
 * counters, a legend and a footer, and prints the same month as a PDF. A load runs through
 * readGrid(), whose result _load() copies into the members; _buildRows() folds the raw rows into
 * one StudentRow per student, and render() replaces the whole page with what buildContent() makes
 * of them. Month and class are shared state: showMonth() and selectClass() change them first and
 * then ask for a reload. Printing reads its month again and goes through _buildRows() too, so
 * screen and PDF count alike. The status tables at the top tie a status name to its look and its
 * counter.
 */
#include "screens/kepala_madrasah/keputra_madrasah_student_absent_screen.h"

#include "config/theme.h"
#include "helpers/failure_text.h"
#include "helpers/format_helpers.h"
#include "helpers/log_categories.h"
#include "models/attendance_status.h"
#include "services/pdf_report_service.h"
#include "widgets/app_drawer.h"
#include "widgets/icon_view.h"
#include "widgets/load_cycle.h"
#include "widgets/loading_widget.h"
#include "widgets/page_states.h"
#include "widgets/report_table.h"
#include "widgets/screen_frame.h"
#include "widgets/snackbar_helper.h"
#include "widgets/styled_label.h"
#include "widgets/write_flow.h"

#include "platform/clock.h"
#include "platform/services.h"
#include "supabase/supabase_client.h"
#include "toolkit/async.h"
#include "toolkit/dialogs.h"
#include "toolkit/material_colors.h"
#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/divider.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/floating_action_button.h"
#include "toolkit/widgets/flow_layout.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/icons.h"
#include "toolkit/widgets/pickers.h"

#include <QDebug>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <exception>

namespace {

using StudentRow = KeputraMadrasahStudentAbsentScreen::StudentRow;

// How one status looks in the grid and the legend. `status` is the key cellConfigOf() compares
// with, so it has to be spelled exactly as in the attendance rows. The colours are worked out
// once, when the table below is initialised.
struct CellConfig {
    const char* status;
    const char* label;
    QColor color;
    QColor fill;
    toolkit::Icon icon;
};

// A status's colours as the status table gives them.
QColor statusColor(const char* status) { return attendanceStatus(QLatin1String(status))->color; }
// The looked-up entry is used unchecked here and in statusColor(): pass only names that
// attendanceStatus() knows.
QColor statusTint(const char* status) { return attendanceStatus(QLatin1String(status))->tint; }

// In the legend's order.
const CellConfig kCellConfigs[] = {
    {"hadir", "Hadir", statusColor("hadir"), statusTint("hadir"), toolkit::Icon("check")},
    {"hadir_mulai", "Hadir (mulai)", statusColor("hadir_mulai"), statusTint("hadir_mulai"), toolkit::Icon("login")},
    {"hadir_tidak_lengkap", "Hadir (Tdk Lengkap)", statusColor("hadir_tidak_lengkap"),
     statusTint("hadir_tidak_lengkap"), toolkit::Icon("hourglass_bottom")},
    {"absen", "Absen", statusColor("absen"), statusTint("absen"), toolkit::Icon("close")},
    {"sakit", "Sakit", statusColor("sakit"), statusTint("sakit"), toolkit::Icon("sick")},
    {"izin", "Izin", statusColor("izin"), statusTint("izin"), toolkit::Icon("info")},
    {"pulang_izin", "Pulang Izin", statusColor("pulang_izin"), statusTint("pulang_izin"), toolkit::Icon("logout")},
    {"pulang_sakit", "Pulang Sakit", statusColor("pulang_sakit"), statusTint("pulang_sakit"),
     toolkit::Icon("local_hospital")},
    {"skor", "BO", statusColor("skor"), statusTint("skor"), toolkit::Icon("gavel")},
};

// Finds the look by an exact, case-sensitive match. The pointer leads into the static table, so it
// stays valid for the program's life; null means an unknown status, which the grid draws as a
// blank cell.
const CellConfig* cellConfigOf(const QString& status)
{
    for (const CellConfig& c : kCellConfigs)
        if (status == QLatin1String(c.status))
            return &c;
    return nullptr;
}

// One counter column. The member pointer lets a single table drive the headings, the cells and the
// footer sums: with `&StudentRow::ht`, `r.*(c.value)` reads that row's `ht`.
struct Counter {
    const char* heading;
    const char* footer;
    int StudentRow::*value;
    QColor color;
};
// The order here is the order of the columns after the last day and of the footer chips. An entry
// added here also needs its case in counterFor(), or its column stays at zero.
const Counter kCounters[] = {
    {"H", "Hadir", &StudentRow::h, statusColor("hadir")},
    {"HT", "HT", &StudentRow::ht, statusColor("hadir_tidak_lengkap")},
    {"A", "Absen", &StudentRow::a, statusColor("absen")},
    {"S", "Sakit", &StudentRow::s, statusColor("sakit")},
    {"I", "Izin", &StudentRow::i, statusColor("izin")},
    {"PI", "PI", &StudentRow::pi, statusColor("pulang_izin")},
    {"PS", "PS", &StudentRow::ps, statusColor("pulang_sakit")},
    {"BO", "BO", &StudentRow::bo, statusColor("skor")},
};

// Maps nine statuses onto eight counters, as "hadir" and "hadir_mulai" share `h`. The pointer
// leads into the row passed in, so use it before that row can move. Null means the status is not
// counted.
int* counterFor(StudentRow& row, const QString& status)
{
    if (status == QStringLiteral("hadir") || status == QStringLiteral("hadir_mulai"))
        return &row.h;
    if (status == QStringLiteral("hadir_tidak_lengkap"))
        return &row.ht;
    if (status == QStringLiteral("absen"))
        return &row.a;
    if (status == QStringLiteral("sakit"))
        return &row.s;
    if (status == QStringLiteral("izin"))
        return &row.i;
    if (status == QStringLiteral("pulang_izin"))
        return &row.pi;
    if (status == QStringLiteral("pulang_sakit"))
        return &row.ps;
    if (status == QStringLiteral("skor"))
        return &row.bo;
    return nullptr;
}

// A status's rounded badge: its fill with its icon in its colour.
class StatusBadge : public QWidget {
public:
    StatusBadge(const CellConfig& config, int side) : m_config(config), m_side(side)
    {
        setFixedSize(side, side);
        // The badge paints an icon and no text, so this property is how its status can be read
        // from the widget.
        setProperty("status", QString::fromLatin1(config.status));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(m_config.color.lighter(130), 0.6));
        painter.setBrush(m_config.fill);
        // The half-pixel inset keeps the antialiased outline inside the widget instead of being
        // cut at its edge.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
        // Leaves 4 pixels on each side: a 16-pixel legend badge gets an 8-pixel icon at (4, 4), a
        // 22-pixel grid badge a 14-pixel one. A side of 8 or less would leave no icon.
        const int icon = m_side - 8;
        painter.drawPixmap((m_side - icon) / 2, (m_side - icon) / 2,
                           toolkit::iconPixmap(m_config.icon, m_config.color, icon, devicePixelRatioF()));
    }

private:
    // Held by reference, so the config must outlive the badge. Both callers pass entries of
    // kCellConfigs; a temporary would dangle by the time of painting.
    const CellConfig& m_config;
    int m_side;
};

// Asks what to do with the finished PDF: 0 nothing, 1 preview, 2 share, 3 save, 4 save and open.
class StudentAbsentPdfDialog : public QDialog {
public:
    StudentAbsentPdfDialog()
    {
        setObjectName(QStringLiteral("studentAbsentPdfDialog"));
        setWindowTitle(QStringLiteral("Laporan Absensi Siswa"));
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(24, 20, 24, 16);
        auto* title = styledLabel(QStringLiteral("Laporan Absensi Siswa"), toolkit::TextStyle::TitleLarge,
                                  QStringLiteral("dialogTitle"));
        column->addWidget(title);
        column->addWidget(styledLabel(QStringLiteral("Pilih tindakan:"), toolkit::TextStyle::BodyMedium,
                                      QStringLiteral("dialogMessage")));
        auto* buttons = new QWidget;
        auto* flow = new toolkit::FlowLayout(buttons, 8, 8);
        flow->setContentsMargins(0, 12, 0, 0);
        const std::pair<const char*, const char*> entries[] = {{"Batal", "cancelButton"},
                                                               {"Preview", "previewButton"},
                                                               {"Share", "shareButton"},
                                                               {"Simpan", "saveButton"},
                                                               {"Simpan & Buka", "saveOpenButton"}};
        // The answer is the button's place in `entries`, from 0 for "Batal" to 4 for "Simpan &
        // Buka". Reordering the entries changes what _printPdf() does for each. Closing with
        // Escape gives QDialog's rejected code, also 0, and so counts as "Batal".
        int code = 0;
        for (const auto& [text, name] : entries) {
            // A plain button reads "&" as the mark of a shortcut letter: "&&" shows the "&" itself.
            auto* button = new QPushButton(QString::fromUtf8(text).replace(QLatin1Char('&'), QStringLiteral("&&")));
            button->setObjectName(QString::fromLatin1(name));
            // A copy for each button: the lambda runs long after the loop, when `code` has moved
            // on.
            const int answer = code++;
            connect(button, &QPushButton::clicked, this, [this, answer] { done(answer); });
            flow->addWidget(button);
        }
        column->addWidget(buttons);
    }
};

} // namespace

// ---- The grid's arithmetic -------------------------------------------------------------------------

int KeputraMadrasahStudentAbsentScreen::_daysInMonth(int year, int month)
{
    // February's 28 is for common years; the leap-year test below answers before the table is
    // used. 2024 and 2000 give 29, 1900 gives 28.
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0))
        return 29;
    // The clamp keeps the index inside the table: month 0 is read as January and 13 as December.
    return days[std::clamp(month, 1, 12) - 1];
}

// Groups the rows by student id in one pass, then sorts by name. The hash holds positions instead
// of pointers, because the list may move its elements as it grows. Name and number come from the
// first row met for a student; later rows add only days and counts.
QList<StudentRow> KeputraMadrasahStudentAbsentScreen::_buildRows(const QList<AttendanceModel>& rows)
{
    QList<StudentRow> students;
    QHash<QString, qsizetype> indexOf;
    for (const AttendanceModel& row : rows) {
        if (!indexOf.contains(row.studentId)) {
            StudentRow student;
            student.fullName = row.studentName.value_or(QStringLiteral("-"));
            // The NISN comes first, then the NIS, then "-"; an empty string is treated like a
            // missing one.
            student.number = row.studentNisn && !row.studentNisn->isEmpty() ? *row.studentNisn
                             : row.studentNis && !row.studentNis->isEmpty() ? *row.studentNis
                                                                            : QStringLiteral("-");
            // Inserted before the append, so the list's present size is the index the new student
            // is about to get.
            indexOf.insert(row.studentId, students.size());
            students << student;
        }
        // Checked after the student was added: a row without a valid date still lists the student,
        // with no days and zero counters.
        if (!row.date.isValid())
            continue;
        // Taken after the append above, which could have invalidated an earlier reference.
        StudentRow& student = students[indexOf.value(row.studentId)];
        // A dated row with an empty status counts as "absen". This differs from a day without a
        // row, which stays out of `days` and is counted nowhere.
        const QString status = row.status.isEmpty() ? QStringLiteral("absen") : row.status;
        // The key is the day of the month alone, so the rows passed in must all belong to one
        // month. When a student has two rows for a day, the cell keeps the later one while both
        // are counted.
        student.days.insert(row.date.date().day(), status);
        // An unknown status stays in `days` but raises no counter.
        if (int* counter = counterFor(student, status))
            ++*counter;
    }
    // Students with equal names keep the order in which they first appeared. The comparison goes
    // by character code, so capitals sort before small letters.
    std::stable_sort(students.begin(), students.end(),
                     [](const StudentRow& a, const StudentRow& b) { return a.fullName < b.fullName; });
    return students;
}

// Pools all students before dividing, so this is not the mean of their own percentages: 1 of 1 and
// 0 of 9 give 10, not 50. `ht` counts as a recorded day but not as present, and `pi`, `ps` and
// `bo` are left out of both sums. With 41 h, 2 ht, 3 a, 1 s and 1 i the result is 41 / 48, rounded
// to 85.
int KeputraMadrasahStudentAbsentScreen::attendancePercent(const QList<StudentRow>& rows)
{
    qint64 present = 0, counted = 0;
    for (const StudentRow& r : rows) {
        present += r.h;
        counted += r.h + r.ht + r.a + r.s + r.i;
    }
    // With nothing counted the result is 0, which also avoids the division by zero.
    return counted == 0 ? 0 : int(std::round(100.0 * double(present) / double(counted)));
}

// Each character outside ASCII letters, digits, "_" and "-" becomes "_", so a slash in a class
// name cannot turn into a folder. Class "VII A/1" in March 2025 gives
// "laporan_absensi_siswa_VII_A_1_202503.pdf".
QString KeputraMadrasahStudentAbsentScreen::fileName(const QString& className, const QDate& month)
{
    QString safe = className;
    safe.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_-]")), QStringLiteral("_"));
    return QStringLiteral("laporan_absensi_siswa_") + safe + QStringLiteral("_")
           + month.toString(QStringLiteral("yyyyMM")) + QStringLiteral(".pdf");
}

// Flattens each student into a map for the PDF service. The order of the rows is kept.
QList<QVariantMap> KeputraMadrasahStudentAbsentScreen::pdfRows(const QList<StudentRow>& rows, int days)
{
    QList<QVariantMap> maps;
    for (const StudentRow& r : rows) {
        QVariantMap map{{QStringLiteral("name"), r.fullName}, {QStringLiteral("nis"), r.number},
                        {QStringLiteral("hadir"), r.h},       {QStringLiteral("ht"), r.ht},
                        {QStringLiteral("absen"), r.a},       {QStringLiteral("sakit"), r.s},
                        {QStringLiteral("izin"), r.i},        {QStringLiteral("pi"), r.pi},
                        {QStringLiteral("ps"), r.ps},         {QStringLiteral("bo"), r.bo}};
        // Each map gets the keys status_1 up to status_<days>, whether or not the day has a row; a
        // day without one holds an empty string. `days` must therefore fit the month the rows come
        // from, as later days are dropped.
        for (int d = 1; d <= days; ++d)
            map.insert(QStringLiteral("status_%1").arg(d), r.days.value(d));
        maps << map;
    }
    return maps;
}

// ---- Building and loading --------------------------------------------------------------------------

KeputraMadrasahStudentAbsentScreen::KeputraMadrasahStudentAbsentScreen(std::optional<QString> classId,
                                                                       bool boundToClass, QWidget* parent)
    : toolkit::Scaffold(parent)
    , m_classId(std::move(classId))
    , m_bound(boundToClass || m_classId.has_value())
    , m_service(supabase::SupabaseClient::instance())
    , m_admin(supabase::SupabaseClient::instance())
{
    setObjectName(QStringLiteral("studentAbsentScreen"));
    const QDate today = platform::Services::clock().currentDate();
    // The month is held as its first day, here and in showMonth().
    m_month = QDate(today.year(), today.month(), 1);
    m_frame =
        std::make_unique<ScreenFrame>(this, ScreenFrameSetup{.title = QStringLiteral("Absensi Siswa"),
                                                             .calendar = ScreenFrameSetup::Calendar::Month,
                                                             .pick = [this] { toolkit::fireAndForget(_pickMonth()); },
                                                             .refreshKey = true});
    m_print = m_frame->addLabelledFloatingAction(toolkit::Icon("picture_as_pdf"), QStringLiteral("Cetak PDF"),
                                                 QStringLiteral("printButton"),
                                                 [this] { toolkit::fireAndForget(_printPdf()); });

    auto* page = new QWidget;
    m_contentLayout = new QVBoxLayout(page);
    m_contentLayout->setContentsMargins(0, 0, 0, 0);
    m_page = new PageStates(page);
    m_frame->setBody(m_page);
    // Must come after the button and the page exist and before the connections below: showPrint()
    // uses all three pointers.
    m_loads = m_frame->setLoads(
        m_page, [this] { return _load(); }, [this] { render(); });
    m_loads->setErrorPrefix(QStringLiteral("Gagal memuat: "));
    // The button depends on the page's state and on the load cycle, which change independently, so
    // both signals lead to the same check.
    connect(m_page, &PageStates::stateChanged, this, [this] { showPrint(); });
    connect(m_loads, &LoadCycle::loadingChanged, this, [this] { showPrint(); });

    // A given class is the selected one from the start, so readGrid() has no class to choose.
    if (m_classId)
        m_selectedClassId = *m_classId;
    // There are no rows yet, so this hides the button until a grid is shown.
    showPrint();
}

KeputraMadrasahStudentAbsentScreen::~KeputraMadrasahStudentAbsentScreen() = default;

bool KeputraMadrasahStudentAbsentScreen::isLoading() const { return m_loads->isPending(); }

// Gives "-" while the class list is not loaded or does not hold the selected id. The header and
// the PDF's title and file name all use it.
QString KeputraMadrasahStudentAbsentScreen::_selectedClassName() const
{
    for (const ClassModel& c : m_classes)
        if (c.id == m_selectedClassId)
            return c.name;
    return QStringLiteral("-");
}

namespace {

// The result of one read, kept apart from the screen until the whole read has succeeded. `classes`
// without a value means the list was not asked for, which is different from an empty list.
struct GridRead {
    std::optional<QList<ClassModel>> classes; // when they were read
    QString classId;                          // the class whose rows were read; empty for none
    QList<AttendanceModel> rows;
};

// The class list when asked for (the first class chosen when none is), then the month of the class.
QCoro::Task<GridRead> readGrid(AdminService admin, KepalaMadrasahService service, bool readClasses, bool classGiven,
                               QString classId, QDate month)
{
    // The services and values are parameters by value, so they live in the coroutine's own frame
    // and the read does not depend on the screen's members while it waits.
    GridRead read;
    if (readClasses) {
        try {
            read.classes = co_await admin.getClasses();
        } catch (const std::exception& e) {
            qCDebug(lcAttendance).noquote() << QStringLiteral("KM Absensi: gagal memuat kelas: ") + failureText(e);
            // Logged here and passed on: the caller still gets the failure, and the attendance is
            // not asked for without the class list.
            throw;
        }
        // An earlier choice wins over the first class; the first is taken only when none was given
        // or chosen and the list has one.
        if (!classGiven && classId.isEmpty() && !read.classes->isEmpty())
            classId = read.classes->first().id;
    }
    // Set before the early return, so the caller also learns which class was chosen when there is
    // none.
    read.classId = classId;
    if (classId.isEmpty())
        co_return read;
    try {
        read.rows = co_await service.getStudentAttendanceByClassMonthly(classId, month.year(), month.month());
    } catch (const std::exception& e) {
        qCDebug(lcAttendance).noquote() << QStringLiteral("KM Absensi: gagal memuat absensi: ") + failureText(e);
        throw;
    }
    co_return read;
}

} // namespace

// Takes what it needs from the members before waiting and writes the results back only after a
// complete read. The class list is read until it has succeeded once; later loads, a refresh
// included, read only the attendance.
QCoro::Task<> KeputraMadrasahStudentAbsentScreen::_load()
{
    // A homeroom teacher without a class has nothing to read.
    const bool readClasses = !m_classesLoaded && !(m_bound && !m_classId);
    // A screen bound to a class but without one asks for an empty id, for which readGrid() sends
    // no attendance request.
    const QString classId = m_bound && !m_classId ? QString() : m_selectedClassId;
    const QDate month = m_month;
    // The grid under the header goes at once: the rows held were another class's or month's.
    m_rows.clear();
    m_gridRows.clear();
    auto read =
        co_await m_loads->read(readGrid(m_admin, m_service, readClasses, m_classId.has_value(), classId, month));
    // Nothing came back, so leave before any member is touched.
    if (!read)
        co_return;
    if (read->classes) {
        m_classes = std::move(*read->classes);
        m_classesLoaded = true;
    }
    // No list was read in this case, but it has to count as loaded: buildContent() shows "Belum
    // ada kelas" only then.
    if (m_bound && !m_classId)
        m_classesLoaded = true;
    // Takes over the class readGrid() may have chosen, so the drop-down and the print name the
    // class of these rows.
    m_selectedClassId = read->classId;
    m_rows = std::move(read->rows);
    // Rebuilt before render(), as the grid, the footer and the print button all read `m_gridRows`.
    m_gridRows = _buildRows(m_rows);
    render();
}

// Keeps the class and changes the month. Once a first load has ended, the render() after the
// reload request puts the new month into the header without waiting for the rows.
void KeputraMadrasahStudentAbsentScreen::showMonth(QDate day)
{
    m_month = QDate(day.year(), day.month(), 1);
    m_loads->reload();
    render();
}

// Replaces the page that holds the drop-down, so a handler of that drop-down must call it queued,
// as buildContent() does.
void KeputraMadrasahStudentAbsentScreen::selectClass(QString classId)
{
    m_selectedClassId = classId;
    m_loads->reload();
    render();
}

QCoro::Task<> KeputraMadrasahStudentAbsentScreen::_pickMonth()
{
    // The screen may be destroyed while the picker is open. The guard is tested before any member
    // is used; a cancelled picker leaves the month as it was.
    QPointer<KeputraMadrasahStudentAbsentScreen> self(this);
    const std::optional<QDate> picked = co_await pickMonth(this, m_month);
    if (!self || !picked)
        co_return;
    showMonth(*picked);
}

// Reads the month, builds the PDF, asks what to do with it and does that. The screen may go away
// at any of these waits, so `self` is tested before each later use of `this`.
QCoro::Task<> KeputraMadrasahStudentAbsentScreen::_printPdf()
{
    QPointer<KeputraMadrasahStudentAbsentScreen> self(this);
    if (m_selectedClassId.isEmpty())
        co_return;
    // Class, month, name and service are copied at the press, so a choice made on the screen
    // meanwhile cannot mix two classes or months in one file.
    const QString classId = m_selectedClassId;
    const QDate month = m_month;
    const QString className = _selectedClassName();
    KepalaMadrasahService service = m_service;
    // The lambda captures these locals by reference, so it must not outlive this co_await.
    co_await writeFlow(this, {.failurePrefix = QStringLiteral("Gagal membuat PDF: ")}, [&]() -> QCoro::Task<> {
        // The month read afresh: a print never holds rows older than what the backend has.
        QList<AttendanceModel> rows =
            co_await service.getStudentAttendanceByClassMonthly(classId, month.year(), month.month());
        if (!self)
            co_return;
        const QList<StudentRow> grid = _buildRows(rows);
        // A month without students ends here, before a PDF is made or the dialog opens.
        if (grid.isEmpty())
            co_return;
        // Taken from the copied month, so the number of day columns agrees with the status keys
        // pdfRows() writes.
        const int days = _daysInMonth(month.year(), month.month());
        PdfReportService pdf;
        const QByteArray bytes = co_await pdf.generateStudentAttendanceDetailReport(className, days, month.month(),
                                                                                    pdfRows(grid, days), month.year());
        if (!self)
            co_return;
        const int action = co_await toolkit::showDialog(this, new StudentAbsentPdfDialog);
        // 0 is "Batal"; a negative answer is treated the same way.
        if (!self || action <= 0)
            co_return;
        const QString name = fileName(className, month);
        if (action == 1) {
            co_await pdf.previewPdf(bytes);
        } else if (action == 2) {
            co_await pdf.sharePdf(bytes, name);
        } else {
            // Reached by answers 3 and 4: both save, and 4 then opens the saved file.
            const QString path = co_await pdf.savePdf(bytes, name);
            if (action == 4)
                co_await pdf.openPdf(path);
            // Saving does not depend on the screen; only this notice does, so it is skipped when
            // the screen is gone.
            if (self)
                SnackBarHelper::success(this, QStringLiteral("Tersimpan di ") + path);
        }
    });
}

// ---- Drawing ---------------------------------------------------------------------------------------

void KeputraMadrasahStudentAbsentScreen::render()
{
    // Until the first read has ended the loading view or the failure stays.
    if (m_loads->loadsEnded() == 0)
        return;
    // Redrawing may come from the class drop-down's own signal: the old page goes after it.
    if (m_content) {
        // Hidden and taken out of the layout at once, so the old page does not stand beside the
        // new one until the event loop deletes it.
        m_content->hide();
        m_content->setParent(nullptr);
        m_content->deleteLater();
    }
    m_content = buildContent();
    m_contentLayout->addWidget(m_content);
    // During a reload the new content is put in place, with its own loading view under the header,
    // but the page is not switched to it here.
    if (!m_loads->isLoading())
        m_page->showContent();
    // The rows may have changed without either connected signal, so the button is checked here as
    // well.
    showPrint();
}

// The print button belongs to a shown grid with rows.
void KeputraMadrasahStudentAbsentScreen::showPrint()
{
    m_print->setVisible(m_page->state() == PageStates::State::Content && !m_loads->isLoading()
                        && !m_gridRows.isEmpty());
}

// Builds one of four pages from the members: the "Belum ada kelas" note alone, or header and
// legend with a loading view, an empty notice or the grid below. The widget comes back without a
// parent; render() hands it to the layout.
QWidget* KeputraMadrasahStudentAbsentScreen::buildContent()
{
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("studentAbsentContent"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    // Waits for `m_classesLoaded`, since an empty list before that only means it has not been
    // read. A given class skips the note even when the list is empty.
    if (m_classesLoaded && !m_classId && (m_bound || m_classes.isEmpty())) {
        auto* none = styledLabel(QStringLiteral("Belum ada kelas"), toolkit::TextStyle::BodyLarge,
                                 QStringLiteral("noClassText"));
        none->setAlignment(Qt::AlignCenter);
        column->addStretch(1);
        column->addWidget(none);
        column->addStretch(1);
        return content;
    }

    // The header bar: the class (chosen here or given) and the month.
    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("gridHeader"));
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(16, 8, 16, 0);
    headerRow->setSpacing(10);
    headerRow->addWidget(new IconView(toolkit::Icon("class"), 20, material::kIndigo500));
    if (m_classId) {
        headerRow->addWidget(
            styledLabel(_selectedClassName(), toolkit::TextStyle::TitleSmall, QStringLiteral("className")));
    } else {
        auto* classes = new toolkit::DropDown(QStringLiteral("Kelas"));
        classes->setObjectName(QStringLiteral("classDropDown"));
        for (const ClassModel& c : m_classes)
            classes->addItem(c.name, c.id);
        // Set before the signal is connected, so showing the present class cannot start a load.
        classes->setCurrentIndex(classes->findData(m_selectedClassId));
        connect(classes, &toolkit::DropDown::activated, this, [this, classes](int) {
            // The id is copied out now, because the queued call ends up replacing this drop-down.
            const QString id = classes->currentData().toString();
            // The drop-down is redrawn by the choice: not inside its own signal.
            QMetaObject::invokeMethod(
                this, [this, id] { selectClass(id); }, Qt::QueuedConnection);
        });
        headerRow->addWidget(classes, 1);
    }
    const QString monthText = formatDate(m_month, QStringLiteral("MMMM yyyy"));
    header->setProperty("month", monthText);
    headerRow->addWidget(styledLabel(monthText, toolkit::TextStyle::TitleSmall, QStringLiteral("monthText")));
    // The drop-down takes the spare width in the other case; with a plain label this stretch keeps
    // class and month together on the left.
    if (m_classId)
        headerRow->addStretch(1);
    column->addWidget(header);

    // The legend.
    auto* legend = new QWidget;
    legend->setObjectName(QStringLiteral("legend"));
    auto* flow = new toolkit::FlowLayout(legend, 10, 4);
    flow->setContentsMargins(16, 4, 16, 4);
    for (const CellConfig& c : kCellConfigs) {
        auto* entry = new QWidget;
        auto* entryRow = new QHBoxLayout(entry);
        entryRow->setContentsMargins(0, 0, 0, 0);
        entryRow->setSpacing(4);
        entryRow->addWidget(new StatusBadge(c, 16));
        entryRow->addWidget(
            styledLabel(QString::fromUtf8(c.label), toolkit::TextStyle::LabelSmall, QStringLiteral("legendLabel")));
        flow->addWidget(entry);
    }
    column->addWidget(legend);
    column->addWidget(new toolkit::Divider);

    // Only the part under the legend waits, so the class can be changed again during a load.
    if (m_loads->isLoading()) {
        column->addWidget(new LoadingWidget, 1);
        return content;
    }
    if (m_gridRows.isEmpty()) {
        auto* empty = new QWidget;
        empty->setObjectName(QStringLiteral("noAttendance"));
        auto* box = new QVBoxLayout(empty);
        box->addStretch(1);
        box->addWidget(new IconView(toolkit::Icon("check_circle"), 48, material::kGrey400), 0, Qt::AlignHCenter);
        auto* text = styledLabel(QStringLiteral("Tidak ada data absensi"), toolkit::TextStyle::BodyMedium,
                                 QStringLiteral("emptyText"));
        text->setAlignment(Qt::AlignCenter);
        box->addWidget(text);
        box->addStretch(1);
        column->addWidget(empty, 1);
        return content;
    }

    // Column 0 is the number, 1 the name, then the days, then the counters. In a month of 30 days
    // the days fill columns 2 to 31 and the eight counters 32 to 39. Headers, widths, alignments
    // and row cells must all keep to this layout.
    const int days = _daysInMonth(m_month.year(), m_month.month());
    QStringList headers{QStringLiteral("No"), QStringLiteral("Nama Siswa")};
    for (int d = 1; d <= days; ++d)
        headers << QString::number(d);
    for (const Counter& c : kCounters)
        headers << QString::fromLatin1(c.heading);
    QHash<int, ReportTable::ColumnWidth> widths{{0, ReportTable::ColumnWidth::fixed(36)},
                                                {1, ReportTable::ColumnWidth::fixed(150)}};
    QHash<int, Qt::Alignment> alignments{{0, Qt::AlignHCenter}};
    // `d` counts from 0 here, so day 1 is column 2; the headers and cells count days from 1.
    for (int d = 0; d < days; ++d) {
        widths.insert(2 + d, ReportTable::ColumnWidth::fixed(36));
        alignments.insert(2 + d, Qt::AlignHCenter);
    }
    for (int c = 0; c < int(std::size(kCounters)); ++c) {
        widths.insert(2 + days + c, ReportTable::ColumnWidth::fixed(32));
        alignments.insert(2 + days + c, Qt::AlignHCenter);
    }
    QList<ReportTable::Row> rows;
    int position = 0;
    for (const StudentRow& r : m_gridRows) {
        ReportTable::Row row{QString::number(++position)};
        auto* name = new QWidget;
        auto* nameColumn = new QVBoxLayout(name);
        nameColumn->setContentsMargins(0, 0, 0, 0);
        nameColumn->setSpacing(0);
        auto* full = new QLabel(r.fullName);
        full->setObjectName(QStringLiteral("gridName"));
        nameColumn->addWidget(full);
        auto* number = styledLabel(r.number, toolkit::TextStyle::LabelSmall, QStringLiteral("gridNumber"));
        toolkit::setSecondaryText(number);
        nameColumn->addWidget(number);
        row << ReportTable::Cell(name);
        for (int d = 1; d <= days; ++d) {
            // Three cases: no row for the day gives a grey "-", a known status its badge, and an
            // unknown status a blank cell. Each adds exactly one cell, or the counters would slip
            // under the wrong headings.
            if (!r.days.contains(d)) {
                row << ReportTable::Cell::styled(QStringLiteral("-"), false, material::kGrey400);
            } else if (const CellConfig* config = cellConfigOf(r.days.value(d))) {
                // The badge has a fixed size; the holder lets it sit in the centre of the cell.
                auto* holder = new QWidget;
                auto* holderLayout = new QHBoxLayout(holder);
                holderLayout->setContentsMargins(0, 0, 0, 0);
                holderLayout->addWidget(new StatusBadge(*config, 22), 0, Qt::AlignCenter);
                row << ReportTable::Cell(holder);
            } else {
                row << ReportTable::Cell(QString());
            }
        }
        for (const Counter& c : kCounters)
            row << ReportTable::Cell::styled(QString::number(r.*(c.value)), true, c.color);
        rows << row;
    }
    auto* table = new ReportTable(headers, rows, widths, 12, alignments);
    table->setObjectName(QStringLiteral("attendanceGrid"));
    column->addWidget(table, 1);

    // The footer: the class's totals and the attendance percentage.
    auto* footer = new QWidget;
    footer->setObjectName(QStringLiteral("gridFooter"));
    auto* footerFlow = new toolkit::FlowLayout(footer, 8, 4);
    footerFlow->setContentsMargins(16, 4, 16, 8);
    footerFlow->addWidget(styledLabel(QStringLiteral("Total: %1 siswa").arg(m_gridRows.size()),
                                      toolkit::TextStyle::LabelLarge, QStringLiteral("footerTotal")));
    for (const Counter& c : kCounters) {
        // Summed from the same rows as the grid, so each chip equals the total of its column.
        int sum = 0;
        for (const StudentRow& r : m_gridRows)
            sum += r.*(c.value);
        auto* chip = styledLabel(QString::fromLatin1(c.footer) + QStringLiteral(" ") + QString::number(sum),
                                 toolkit::TextStyle::LabelMedium, QStringLiteral("footerChip"), c.color);
        chip->setProperty("label", QString::fromLatin1(c.footer));
        chip->setProperty("sum", sum);
        footerFlow->addWidget(chip);
    }
    const int percent = attendancePercent(m_gridRows);
    // The rounded value decides and 80 itself is green, so 79.5 percent, shown as 80, is green
    // too.
    const QColor badgeColor = percent >= 80 ? material::kGreen800 : material::kRed800;
    QLabel* badge = badgeLabel(QStringLiteral("Kehadiran %1%").arg(percent), QStringLiteral("attendanceBadge"),
                               AppTheme::scheme().onPrimary,
                               {.ground = badgeColor,
                                .radius = 10,
                                .padX = 10,
                                .padY = 3,
                                .style = toolkit::TextStyle::LabelLarge,
                                .bold = true});
    badge->setProperty("percent", percent);
    badge->setProperty("color", badgeColor.name());
    footerFlow->addWidget(badge);
    column->addWidget(footer);
    return content;
}
