/*
 * Gathers one day's attendance, officers and saved draft into the duty report, lets the officer
 * complete it, and gives it out as a stored draft, clipboard text or PDF. A load fills the member
 * fields and render() builds a new page of cards A to F from them. The input widgets write each
 * change straight back to those fields, so a rebuild loses nothing typed and reportText() includes
 * edits not yet saved. A reload either takes the stored draft or keeps fields edited since the
 * last load, as reload() is told. The save has its own busy flag; copying and the PDF share
 * another.
 */
#include "screens/piket/piket_report_screen.h"

#include "config/theme.h"
#include "helpers/format_helpers.h"
#include "helpers/timezone_helper.h"
#include "models/attendance_status.h"
#include "providers/auth_provider.h"
#include "screens/piket/piket_date_row.h"
#include "screens/shared/widgets/no_piket_schedule_panel.h"
#include "services/pdf_report_service.h"
#include "services/piket_service.h"
#include "services/realtime_service.h"
#include "widgets/dashboard_widgets.h"
#include "widgets/frame_states.h"
#include "widgets/icon_view.h"
#include "widgets/load_cycle.h"
#include "widgets/pdf_report_actions.h"
#include "widgets/screen_frame.h"
#include "widgets/snackbar_helper.h"
#include "widgets/styled_label.h"
#include "widgets/write_flow.h"

#include "platform/clipboard.h"
#include "platform/clock.h"
#include "platform/services.h"
#include "supabase/supabase_client.h"
#include "toolkit/async.h"
#include "toolkit/material_colors.h"
#include "toolkit/providers.h"
#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/card.h"
#include "toolkit/widgets/chip.h"
#include "toolkit/widgets/circular_progress.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/icons.h"
#include "toolkit/widgets/tone.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSet>
#include <QVBoxLayout>
#include <tuple>

namespace {

// A small progress circle (18 by 18) over `host`, hidden until shown.
toolkit::CircularProgress* busyRing(QWidget* host, const QColor& color)
{
    // The host owns the ring as its Qt parent. Size and position are set by hand because a host
    // such as the save button has no layout for it; the caller places it and shows it.
    auto* ring = new toolkit::CircularProgress(host);
    ring->setDiameter(18);
    ring->setStrokeWidth(2);
    ring->setColor(color);
    ring->resize(18, 18);
    ring->hide();
    return ring;
}

struct StatusIcon {
    const char* status;
    toolkit::Icon icon;
};

// The icon a student's status is drawn with in card C, in the status's own colour; any other
// status: a grey question mark, red text.
const StatusIcon kStatusIcons[] = {
    {"hadir", toolkit::Icon("check_circle")},
    {"hadir_mulai", toolkit::Icon("login")},
    {"hadir_tidak_lengkap", toolkit::Icon("hourglass_empty")},
    {"absen", toolkit::Icon("cancel")},
    {"sakit", toolkit::Icon("sick")},
    {"izin", toolkit::Icon("info")},
    {"pulang_izin", toolkit::Icon("exit_to_app")},
    {"pulang_sakit", toolkit::Icon("local_hospital")},
    {"skor", toolkit::Icon("gavel")},
    {"cuti", toolkit::Icon("event_busy")},
    {"mm", toolkit::Icon("female")},
};

// A reference and not a copy, so no colour is read from the toolkit's constant while static
// objects are still being set up.
const QColor& kGreen = material::kGreen800;

// The level labels of cards C and D.
QString levelLabel(const QString& level)
{
    // The names compared here must stay equal to the keys presentLevels() asks for; a level with
    // any other name gets the label "Lainnya".
    if (level == QLatin1String("Madrasah Tsanawiyah"))
        return QStringLiteral("MTs (Kelas 7-9)");
    if (level == QLatin1String("Madrasah Aliyah"))
        return QStringLiteral("MA (Kelas 10-12)");
    return QStringLiteral("Lainnya");
}

// A level's label in bold in the primary colour.
QLabel* levelHeading(const QString& level)
{
    QLabel* heading = styledLabel(levelLabel(level), toolkit::TextStyle::LabelLarge, QStringLiteral("levelLabel"),
                                  AppTheme::scheme().primary);
    // setStyleSheet() replaces the whole sheet, so the weight is appended to what styledLabel()
    // has put there; setting it alone would drop that part.
    heading->setStyleSheet(heading->styleSheet() + QStringLiteral("font-weight: 700;"));
    return heading;
}

// A teacher's line of card B: the name in title case and what the report says of the teacher.
QString teacherText(const TeacherAttendanceModel& row)
{
    // The wording comes from PiketReportText, which also builds the report, so the name's spelling
    // has one source. A teacher without a name shows as "-".
    return PiketReportText::titleCase(row.teacherName.value_or(QStringLiteral("-")))
           + PiketReportText::teacherState(row, false);
}

// One report card: an icon and the bold title in the primary colour, an optional badge, the content.
QWidget* reportCard(const char* name, toolkit::Icon icon, const QString& title, const QString& badge, QWidget* content)
{
    // The layouts hand the heading and the content to the card, so the caller passes a widget
    // without a parent and no longer owns it. An empty badge adds no label, which is how cards
    // without a count are made.
    auto* card = new toolkit::Card;
    card->setObjectName(QString::fromLatin1(name));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(10);
    auto* head = new QHBoxLayout;
    const QColor primary = AppTheme::scheme().primary;
    head->addWidget(new IconView(icon, 18, primary));
    QLabel* heading = styledLabel(title, toolkit::TextStyle::TitleSmall, QStringLiteral("cardTitle"), primary);
    heading->setStyleSheet(heading->styleSheet() + QStringLiteral("font-weight: 700;"));
    heading->setWordWrap(true);
    head->addWidget(heading, 1);
    if (!badge.isEmpty())
        head->addWidget(
            styledLabel(badge, toolkit::TextStyle::LabelMedium, QStringLiteral("cardBadge"), material::kOrange500));
    column->addLayout(head);
    column->addWidget(content);
    return card; // the card keeps the page's side margins itself
}

// Returns the box and hands its layout back through the reference; whatever the pointer held
// before is overwritten. The margins are zero because the card around it brings its own.
QWidget* vertical(QVBoxLayout*& column, int spacing = 6)
{
    auto* box = new QWidget;
    column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    return box;
}

QPlainTextEdit* textArea(const QString& name, const QString& text, const QString& hint, int lines)
{
    // The text goes in through the constructor, before a caller connects textChanged, so filling
    // the field does not count as an edit.
    auto* field = new QPlainTextEdit(text);
    field->setObjectName(name);
    field->setPlaceholderText(hint);
    // The height is fixed, unlike a minimum: with a line spacing of 17, three lines give 3 * 17 +
    // 16 = 67 pixels, and longer text scrolls.
    field->setFixedHeight(lines * QFontMetrics(field->font()).lineSpacing() + 16);
    return field;
}

} // namespace

PiketReportScreen::PiketReportScreen(QWidget* parent)
    : toolkit::Scaffold(parent)
    , m_service(std::make_unique<PiketService>(supabase::SupabaseClient::instance()))
    , m_date(platform::Services::clock().now())
{
    setObjectName(QStringLiteral("piketReportScreen"));
    // The refresh button asks for reload(false): pressing it gives up unsaved edits of the status,
    // the remark and the notes in favour of the stored draft.
    m_frame = std::make_unique<ScreenFrame>(this, ScreenFrameSetup{.title = QStringLiteral("Generate Laporan Piket"),
                                                                   .refresh = [this] { reload(false); }});
    m_states = m_frame->setPage(
        {.noticePrefix = QStringLiteral("Gagal memuat data: ")}, [this] { return _load(); }, [this] { render(); });
    m_loads = m_frame->loads();
    // A load that begins turns the save off and ends the ring of a save it follows.
    connect(m_loads, &LoadCycle::loadingChanged, this, [this](bool loading) {
        // Just the beginning is handled here, as a finished load draws itself at the end of
        // _load().
        if (loading)
            render();
    });
    m_saveButton =
        m_frame->addAction(toolkit::Icon("save"), QStringLiteral("Simpan Draft"), QStringLiteral("saveDraftButton"),
                           [this] { toolkit::fireAndForget(_saveDraft()); });
    // The small progress circle of a running save stands where the icon is.
    m_saveRing = busyRing(m_saveButton, AppTheme::scheme().onPrimary);
    m_saveRing->setObjectName(QStringLiteral("savingIndicator"));
    // A change reported from outside reloads with the edits kept, since the officer did not ask
    // for it. While a document is being made it starts no load, so the data stays put until the
    // document is done.
    RealtimeService::current().addListener(this, [this] {
        if (!m_generating)
            reload(true);
    });
    // Sets the save button and its ring from the fields now, before a load has finished.
    render();
}

PiketReportScreen::~PiketReportScreen() = default;

bool PiketReportScreen::isLoading() const { return m_loads->isPending(); }

// The one place where the fields become the report, used by both the clipboard and the PDF. The
// remark is passed whatever the status is, and the prayer texts go in as typed.
QString PiketReportScreen::reportText() const
{
    PiketReportInput in;
    in.date = m_date.date();
    in.kegiatanStatus = m_status;
    in.kegiatanCatatan = m_remark;
    in.teachers = m_teachers;
    in.classesByLevel = m_levels;
    in.missingTimes = m_missing;
    in.prayerAbsences = m_prayers;
    in.officers = m_officers;
    in.catatanTambahan = m_notes;
    return PiketReportText::build(in);
}

QStringList PiketReportScreen::presentLevels() const
{
    // The order of this list is the order on the page. value() gives an empty list for a missing
    // key, so a level without classes is left out: with classes just under "Madrasah Aliyah" and
    // "Lainnya", those two come back in that order.
    QStringList levels;
    for (const QString& level :
         {QStringLiteral("Madrasah Tsanawiyah"), QStringLiteral("Madrasah Aliyah"), QStringLiteral("Lainnya")})
        if (!m_levels.value(level).isEmpty())
            levels << level;
    return levels;
}

// ---- Loading ------------------------------------------------------------------------------------

namespace {

// The day as the report gathers it: the roster check, then five reads side by side.
struct ReportDay {
    bool onDuty = false;
    // The order of these types follows the order of the calls given to whenAll() below and of the
    // names _load() unpacks them into; a new read has to be added in the same place in all three.
    std::tuple<QList<TeacherAttendanceModel>, QList<ClassAttendanceReport>, QStringList,
               std::optional<PiketReportDraftModel>, QMap<QString, QList<int>>>
        reads;
};

// Everything is taken by value, so the reads keep their own service, user and date in the
// coroutine's frame, whatever happens to the screen meanwhile.
QCoro::Task<ReportDay> readReportDay(PiketService service, std::optional<QString> userId, QDateTime date)
{
    ReportDay day;
    // Without a user the day counts as off duty, but the other reads still run and fill the
    // fields.
    if (userId)
        day.onDuty = co_await service.isUserScheduledForPiket(*userId, date);
    // The five reads do not depend on one another, so they run together and the wait is about that
    // of the slowest, not the sum.
    day.reads = co_await toolkit::whenAll(
        service.getTeacherAttendanceForReport(date), service.getStudentAttendanceForReport(date),
        service.getPiketOfficerNames(date), service.getDraftByDate(date), service.getMissingTimesByStudent(date));
    co_return day;
}

} // namespace

void PiketReportScreen::reload(bool keepEdits)
{
    // The flag is raised here but never lowered, so a stronger request wins: a date change
    // followed by a notifier's reload(true) before the load begins still takes the draft. Lowering
    // it here would leave the old date's text on the new date.
    if (!keepEdits)
        m_takeDraft = true;
    m_loads->reload();
}

QCoro::Task<> PiketReportScreen::_load()
{
    // The flag is read and cleared before the first wait. A reload(false) that arrives during this
    // load raises it again for the load that follows, instead of being cleared at the end of this
    // one.
    const bool keepEdits = !m_takeDraft;
    m_takeDraft = false;
    const std::optional<UserModel> user = toolkit::read<AuthProvider>().user();
    auto day = co_await m_loads->read(
        readReportDay(*m_service, user ? std::optional<QString>(user->id) : std::nullopt, m_date));
    // Without a result the fields and the edits stay as they were.
    if (!day)
        co_return;
    const bool onDuty = day->onDuty;
    // These names are references into `day`, which lives until the end of the coroutine; the
    // assignments below copy out of it.
    auto& [teachers, classes, officers, draft, missing] = day->reads;
    m_levels = PiketReportText::byLevel(classes);
    // Prayer texts stay for the classes still listed.
    QSet<QString> listed;
    // The ids of today's classes decide which prayer texts survive. These texts are not among the
    // values _saveDraft() stores, so a load could not bring them back if they were simply cleared.
    for (const ClassAttendanceReport& c : classes)
        listed.insert(c.classId);
    // The loop moves on through the assignment: erase() returns the entry after the removed one,
    // and using the old iterator after it would be invalid.
    for (auto it = m_prayers.begin(); it != m_prayers.end();)
        it = listed.contains(it.key()) ? std::next(it) : m_prayers.erase(it);
    m_onDuty = onDuty;
    m_teachers = teachers;
    m_officers = officers;
    m_draft = draft;
    m_missing = missing;
    // A day without a draft starts as "Aman" with empty texts; a draft without a remark or notes
    // gives empty strings, so the comparisons below work on plain text.
    const QString status = draft ? draft->kegiatanStatus : QStringLiteral("Aman");
    const QString remark = draft ? draft->kegiatanCatatan.value_or(QString()) : QString();
    const QString notes = draft ? draft->catatanTambahan.value_or(QString()) : QString();
    // A field the officer changed since the last load keeps its text on the notifier's reloads.
    if (!keepEdits || m_status == m_loadedStatus)
        m_status = status;
    // A field equal to what the last load gave counts as untouched. Say the last load gave "A" and
    // the draft now says "C": an untouched "A" becomes "C", while a typed "AB" stays. With
    // keepEdits false, "C" replaces either one.
    if (!keepEdits || m_remark == m_loadedRemark)
        m_remark = remark;
    if (!keepEdits || m_notes == m_loadedNotes)
        m_notes = notes;
    // These are stored after the comparisons, which need the previous values, and also for fields
    // that kept their edit. In the case above the next reload compares "AB" with "C" and still
    // sees an edit.
    m_loadedStatus = status;
    m_loadedRemark = remark;
    m_loadedNotes = notes;
    render();
}

// ---- Changes by the user ------------------------------------------------------------------------

QCoro::Task<> PiketReportScreen::_pickDate()
{
    if (!co_await pickPiketDate(this, m_date))
        co_return;
    // The edits belong to the old date, so the new date's draft, or the defaults, must replace
    // them.
    reload(false);
}

QCoro::Task<> PiketReportScreen::_saveDraft()
{
    const std::optional<UserModel> user = toolkit::read<AuthProvider>().user();
    // Besides a missing user, a running save or load stops this: a second press would write twice,
    // and a load may be about to replace the fields being saved.
    if (!user || m_saving || m_loads->isLoading())
        co_return;
    // A text of blanks is stored as no value, others trimmed: "  " gives none and " Hujan " gives
    // "Hujan". _load() turns none back into an empty string.
    auto blankAsNone = [](const QString& text) {
        return text.trimmed().isEmpty() ? std::nullopt : std::optional<QString>(text.trimmed());
    };
    PiketService service = *m_service;
    // The write captures the locals by reference, which holds because this coroutine stays
    // suspended until writeFlow() ends. The reload afterwards takes the stored draft, so the
    // trimmed texts and the "Draft oleh" line match what was saved.
    co_await writeFlow(this,
                       {.busy = busyFlag(m_saving, [this] { render(); }),
                        .failurePrefix = QStringLiteral("Gagal menyimpan draft: "),
                        .success = QStringLiteral("Draft tersimpan"),
                        .then = [this] { reload(false); }},
                       [&]() -> QCoro::Task<> {
                           co_await service.saveDraft(m_date, user->id, m_status, blankAsNone(m_remark),
                                                      blankAsNone(m_notes));
                       });
}

QCoro::Task<> PiketReportScreen::_copyText()
{
    // The flag is the one the PDF uses, so either action turns off both buttons and holds back the
    // notifier's reloads.
    co_await writeFlow(this,
                       {.busy = busyFlag(m_generating, [this] { render(); }),
                        .failurePrefix = QStringLiteral("Gagal generate teks: "),
                        .success = QStringLiteral("Teks laporan tersalin ke clipboard! Paste di WhatsApp.")},
                       [this]() -> QCoro::Task<> {
                           platform::Services::clipboard().setText(reportText());
                           // Nothing is awaited here; the co_return makes the lambda a coroutine,
                           // as its task return type requires.
                           co_return;
                       });
}

QCoro::Task<> PiketReportScreen::_makePdf()
{
    // Making the PDF can take longer than the screen lives, and the options need a living screen
    // as their parent.
    QPointer<PiketReportScreen> self(this);
    // Copied before the wait, so the file name keeps the report's date without reading a member
    // afterwards. The form yyyyMMdd keeps leading zeros, so file names sort by day.
    const QDate date = m_date.date();
    co_await writeFlow(
        this,
        {.busy = busyFlag(m_generating, [this] { render(); }), .failurePrefix = QStringLiteral("Gagal generate PDF: ")},
        [&]() -> QCoro::Task<> {
            PdfReportService pdf;
            // reportText() is evaluated before the wait begins, so the document holds the fields
            // as they were when the button was pressed.
            const QByteArray bytes = co_await pdf.generatePiketReportPdf(reportText(), m_date);
            // If the screen has closed, the finished bytes are dropped. Otherwise the options are
            // awaited inside the flow, so the busy flag stays on until that call ends.
            if (self)
                co_await PdfReportActions::showPdfOptions(
                    this, bytes, QStringLiteral("laporan_piket_") + date.toString(QStringLiteral("yyyyMMdd")) + ".pdf");
        });
}

// ---- Drawing ------------------------------------------------------------------------------------

void PiketReportScreen::render()
{
    // The app bar's button is brought up to date before the early return below, because it must
    // follow loads and failures even when the page is not rebuilt.
    m_saveButton->setVisible(m_onDuty && toolkit::read<AuthProvider>().user().has_value());
    m_saveButton->setEnabled(!m_loads->isLoading() && !m_saving);
    // The empty icon clears the place for the ring; leaving the save icon would draw both on top
    // of each other.
    m_saveButton->setMaterialIcon(m_saving ? toolkit::Icon() : toolkit::Icon("save"));
    // Centres the ring by hand at each render, as the button's size may have changed: a button 40
    // wide and a ring 18 wide give x = (40 - 18) / 2 = 11.
    m_saveRing->move((m_saveButton->width() - m_saveRing->width()) / 2,
                     (m_saveButton->height() - m_saveRing->height()) / 2);
    m_saveRing->setVisible(m_saving);
    // While a load runs the frame shows its indicator; after a failure, the failure.
    if (m_loads->isPending() || m_states->showsError())
        return;
    // A day without duty shows the date row over the panel: nothing loaded to keep over a failure.
    if (m_onDuty)
        m_states->showPage(buildPage());
    else
        m_states->showEmpty(buildPage());
}

// Called for each redraw, so what must last belongs in a member. Typing does not lead here, which
// keeps the cursor and the focus in the field.
QWidget* PiketReportScreen::buildPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("reportContent"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 12, 0, 24);
    column->setSpacing(10);
    column->addWidget(piketDateRow(m_date.date(), [this] { toolkit::fireAndForget(_pickDate()); }));
    if (m_draft) {
        // Gives for example "Draft oleh Siti • 07:15"; without an update time the dot is left out
        // as well.
        QString line = QStringLiteral("Draft oleh ") + m_draft->authorName.value_or(QStringLiteral("-"));
        if (m_draft->updatedAt)
            line += QStringLiteral(" • ") + formatDateTime(toWib(*m_draft->updatedAt), QStringLiteral("HH:mm"));
        QLabel* draft =
            styledLabel(line, toolkit::TextStyle::LabelMedium, QStringLiteral("draftLine"), material::kBlue700);
        draft->setStyleSheet(
            draft->styleSheet()
            + QStringLiteral("background: %1; padding: 6px 10px; border-radius: 8px;").arg(material::kBlue50.name()));
        column->addWidget(dashboardPadded(draft));
    }
    // The date row is already in place, so an officer without duty on this day can still pick
    // another one. The cards and buttons are not built.
    if (!m_onDuty) {
        column->addWidget(noPiketSchedulePanel(NoScheduleDay::ChosenDate), 1);
        return page;
    }
    column->addWidget(reportCard("cardA", toolkit::Icon("school"), QStringLiteral("A. Kegiatan Belajar-Mengajar"), {},
                                 buildActivity()));
    int away = 0;
    // The comparison adds 1 for each status other than "hadir": hadir, sakit and izin make 2.
    // buildTeachers() uses the same test, so the badge equals the number of lines in the card; at
    // 0 there is no badge.
    for (const TeacherAttendanceModel& t : m_teachers)
        away += t.status != QLatin1String("hadir");
    column->addWidget(reportCard("cardB", toolkit::Icon("badge"), QStringLiteral("B. Kehadiran Guru & Staf"),
                                 away > 0 ? QStringLiteral("%1 tidak hadir").arg(away) : QString(), buildTeachers()));
    column->addWidget(
        reportCard("cardC", toolkit::Icon("groups"), QStringLiteral("C. Kehadiran Siswa"), {}, buildStudents()));
    column->addWidget(
        reportCard("cardD", toolkit::Icon("mosque"), QStringLiteral("D. Absensi Ibadah (Dzuhur)"), {}, buildPrayers()));
    column->addWidget(
        reportCard("cardE", toolkit::Icon("person"), QStringLiteral("E. Petugas Piket"), {}, buildOfficers()));
    column->addWidget(
        reportCard("cardF", toolkit::Icon("note_alt"), QStringLiteral("F. Catatan Tambahan"), {}, buildNotes()));
    column->addWidget(dashboardPadded(buildButtons()));
    column->addStretch(1);
    return page;
}

QWidget* PiketReportScreen::buildActivity()
{
    QVBoxLayout* column = nullptr;
    QWidget* box = vertical(column, 8);
    auto* choices = new QHBoxLayout;
    choices->setSpacing(8);
    // The text is both the chip's label and the value kept in m_status. It must match the "Aman"
    // default in _load() and the "Gangguan" test below, so rewording a label changes what is
    // stored.
    const struct {
        const char* name;
        const char* text;
        toolkit::Icon icon;
    } options[] = {{"statusAman", "Aman", toolkit::Icon("check_circle")},
                   {"statusGangguan", "Gangguan", toolkit::Icon("warning")}};
    for (const auto& option : options) {
        auto* chip = new toolkit::Chip(QString::fromUtf8(option.text));
        chip->setObjectName(QString::fromLatin1(option.name));
        chip->setCheckable(true);
        chip->setCheckIcon(option.icon);
        chip->setChecked(m_status == QString::fromUtf8(option.text));
        const QString value = QString::fromUtf8(option.text);
        // clicked comes from the user alone, not from setChecked() above, so building the page
        // does not render again. A press on the chip already chosen unchecks it in Qt, but
        // m_status stays the same and the rebuilt page shows it checked.
        connect(chip, &QAbstractButton::clicked, this, [this, value] {
            m_status = value;
            render();
        });
        choices->addWidget(chip);
    }
    choices->addStretch(1);
    column->addLayout(choices);
    // The field is shown for this status alone, but m_remark is not cleared: switching to "Aman"
    // and back brings the text back.
    if (m_status == QLatin1String("Gangguan")) {
        QPlainTextEdit* remark =
            textArea(QStringLiteral("remarkField"), m_remark, QStringLiteral("Catatan gangguan kegiatan..."), 2);
        connect(remark, &QPlainTextEdit::textChanged, this, [this, remark] { m_remark = remark->toPlainText(); });
        column->addWidget(remark);
    }
    return box;
}

QWidget* PiketReportScreen::buildTeachers()
{
    QVBoxLayout* column = nullptr;
    QWidget* box = vertical(column);
    for (const TeacherAttendanceModel& t : m_teachers) {
        if (t.status == QLatin1String("hadir"))
            continue;
        auto* line = new QHBoxLayout;
        line->addWidget(new IconView(toolkit::Icon("person_off"), 16, material::kOrange500), 0, Qt::AlignTop);
        QLabel* text = styledLabel(teacherText(t), toolkit::TextStyle::BodyMedium, QStringLiteral("teacherLine"));
        text->setWordWrap(true);
        line->addWidget(text, 1);
        column->addLayout(line);
    }
    // An empty layout means no line was added above, which also covers an empty teacher list.
    if (column->count() == 0)
        column->addWidget(styledLabel(QStringLiteral("Semua guru hadir"), toolkit::TextStyle::BodyMedium,
                                      QStringLiteral("allTeachersPresent"), kGreen));
    return box;
}

QWidget* PiketReportScreen::buildStudents()
{
    QVBoxLayout* column = nullptr;
    QWidget* box = vertical(column);
    for (const QString& level : presentLevels()) {
        column->addWidget(levelHeading(level));
        for (const ClassAttendanceReport& c : m_levels.value(level)) {
            auto* row = new QHBoxLayout;
            QLabel* name = styledLabel(c.className, toolkit::TextStyle::BodyMedium, QStringLiteral("className"));
            // The same width for each class name puts the colons and the student lists in one
            // column.
            name->setFixedWidth(50);
            row->addWidget(name, 0, Qt::AlignTop);
            row->addWidget(styledLabel(QStringLiteral(": "), toolkit::TextStyle::BodyMedium), 0, Qt::AlignTop);
            QVBoxLayout* students = nullptr;
            QWidget* list = vertical(students, 2);
            // This line and the student lines are separate checks: a class shows it by isAman(),
            // and any students listed follow under it.
            if (c.isAman())
                students->addWidget(styledLabel(QStringLiteral("Aman"), toolkit::TextStyle::BodyMedium,
                                                QStringLiteral("classAman"), kGreen));
            for (const StudentStatusReport& s : c.students) {
                // These three are the fallback. They stay when attendanceStatus() gives null or
                // the status has no row in the table, so a new status still shows, just without
                // its own icon and colour.
                toolkit::Icon icon("help_outline");
                QColor iconColor = material::kGrey500;
                QColor textColor = material::kRed700;
                const AttendanceStatus* status = attendanceStatus(s.status);
                for (const StatusIcon& l : kStatusIcons)
                    if (status && s.status == QLatin1String(l.status)) {
                        // Icon and colours change together, and the null test on `status` comes
                        // before its colour is read.
                        icon = l.icon;
                        iconColor = textColor = status->color;
                    }
                QString text = PiketReportText::titleCase(s.name);
                // This code adds the missed periods, looked up by student id. Periods 3 and 5 give
                // "Budi (HT) - Tidak lengkap : Jam Ke-3,5"; with none recorded it is just "Budi
                // (HT)". Other codes follow the name in brackets, as in "Budi (S)".
                if (s.code == QLatin1String("HT")) {
                    text += QStringLiteral(" (HT)");
                    QStringList periods;
                    for (int p : m_missing.value(s.studentId))
                        periods << QString::number(p);
                    if (!periods.isEmpty())
                        text += QStringLiteral(" - Tidak lengkap : Jam Ke-") + periods.join(u',');
                } else {
                    text += QStringLiteral(" (") + s.code + QStringLiteral(")");
                }
                auto* line = new QHBoxLayout;
                line->addWidget(new IconView(icon, 12, iconColor), 0, Qt::AlignTop);
                // A long name with its missed periods wraps within the card.
                QLabel* student =
                    styledLabel(text, toolkit::TextStyle::BodySmall, QStringLiteral("studentLine"), textColor);
                student->setWordWrap(true);
                line->addWidget(student, 1);
                students->addLayout(line);
            }
            row->addWidget(list, 1);
            column->addLayout(row);
        }
        column->addSpacing(6);
    }
    return box;
}

QWidget* PiketReportScreen::buildPrayers()
{
    QVBoxLayout* column = nullptr;
    QWidget* box = vertical(column);
    for (const QString& level : presentLevels()) {
        column->addWidget(levelHeading(level));
        for (const ClassAttendanceReport& c : m_levels.value(level)) {
            column->addWidget(styledLabel(c.className, toolkit::TextStyle::BodyMedium, QStringLiteral("prayerClass")));
            // Filled through the constructor from the text kept so far, before the signal is
            // connected, so restoring it does not write to m_prayers.
            auto* field = new QLineEdit(m_prayers.value(c.classId));
            field->setObjectName(QStringLiteral("prayer_") + c.classId);
            field->setPlaceholderText(QStringLiteral("Nama yang tidak hadir Dzuhur, pisahkan koma..."));
            column->addWidget(field);
            QLabel* shown = styledLabel(QString(), toolkit::TextStyle::BodySmall, QStringLiteral("prayerShown"));
            // The label pointer is captured by value, because this lambda is copied into the
            // connection and outlives the loop. A blank text shows the green "Aman ✅"; otherwise
            // the trimmed names show in the default colour.
            auto show = [shown](const QString& text) {
                const bool blank = text.trimmed().isEmpty();
                shown->setText(blank ? QStringLiteral("Aman ✅") : text.trimmed());
                shown->setStyleSheet(blank ? QStringLiteral("color: %1;").arg(kGreen.name()) : QString());
            };
            // The signal fires on changes only, so the first state of the label has to be set
            // here.
            show(field->text());
            // A copy is needed: the loop runs over a temporary list returned by value(), and `c`
            // is gone once the loop ends, while the connection lives as long as the field.
            const QString id = c.classId;
            // Updates the map and the label in place. A render here would replace the field under
            // the officer's cursor at each key.
            connect(field, &QLineEdit::textChanged, this, [this, id, show](const QString& text) {
                m_prayers.insert(id, text);
                show(text);
            });
            column->addWidget(shown);
        }
        column->addSpacing(6);
    }
    return box;
}

QWidget* PiketReportScreen::buildOfficers()
{
    QVBoxLayout* column = nullptr;
    QWidget* box = vertical(column);
    if (m_officers.isEmpty())
        column->addWidget(styledLabel(QStringLiteral("Tidak ada petugas piket"), toolkit::TextStyle::BodyMedium,
                                      QStringLiteral("noOfficers")));
    for (qsizetype i = 0; i < m_officers.size(); ++i) {
        // The number is filled in first and the name last, so a percent sign in a name is not
        // taken for a placeholder. Counting starts at 1 for the reader.
        QLabel* officer = styledLabel(QStringLiteral("%1. %2").arg(i + 1).arg(m_officers[i]),
                                      toolkit::TextStyle::BodyMedium, QStringLiteral("officerLine"));
        officer->setWordWrap(true);
        column->addWidget(officer);
    }
    return box;
}

// The field itself is the card's content. m_notes keeps the text as typed; blanks at its ends are
// removed on saving.
QWidget* PiketReportScreen::buildNotes()
{
    QPlainTextEdit* notes = textArea(QStringLiteral("notesField"), m_notes,
                                     QStringLiteral("Contoh:\nTidak ikut Bilingual English:\n1. Ustadz Ahmad\n\n"
                                                    "Tidak membersamai anak saat piket:\n1. Kelas 8A - Ustadzah Siti"),
                                     3);
    connect(notes, &QPlainTextEdit::textChanged, this, [this, notes] { m_notes = notes->toPlainText(); });
    return notes;
}

QWidget* PiketReportScreen::buildButtons()
{
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 4, 0, 0);
    line->setSpacing(12);
    auto* pdf = new toolkit::OutlinedButton(QStringLiteral("PDF"));
    pdf->setObjectName(QStringLiteral("pdfButton"));
    const QColor primary = AppTheme::scheme().primary;
    // The page is rebuilt when the busy flag changes, so this branch builds the busy look once and
    // nothing has to be undone: the next page has a new button with its normal icon. m_generating
    // covers the clipboard action too.
    if (m_generating) {
        // The label keeps its place: an empty icon holds the room the progress circle covers.
        QPixmap blank(pdf->iconSize());
        blank.fill(Qt::transparent);
        pdf->setIcon(QIcon(blank));
        auto* around = new QHBoxLayout(pdf);
        around->setContentsMargins(0, 0, 0, 0);
        around->setSpacing(0);
        around->addStretch();
        QWidget* ring = busyRing(pdf, primary);
        ring->setObjectName(QStringLiteral("pdfProgress"));
        around->addWidget(ring, 0, Qt::AlignVCenter);
        ring->show();
        // Icon, gap and label together are as wide as ring plus this space, so the equal stretches
        // put the ring exactly over the blank icon. With an icon of 18, a label of 30 and a ring
        // of 18 the space is 30 + 8 + 18 - 18 = 38, and 18 + 38 = 56 = 18 + 8 + 30. The 8 stands
        // for the gap between icon and label.
        around->addSpacing(pdf->fontMetrics().horizontalAdvance(pdf->text()) + 8 + pdf->iconSize().width()
                           - ring->width());
        around->addStretch();
    } else {
        pdf->setMaterialIcon(toolkit::Icon("picture_as_pdf"));
    }
    auto* text = new toolkit::FilledButton(QStringLiteral("Text WhatsApp"));
    text->setObjectName(QStringLiteral("textButton"));
    text->setMaterialIcon(toolkit::Icon("chat"));
    // Green by its tone, so the theme greys it while a document is being made.
    toolkit::setTone(text, toolkit::Tone::Success);
    // The casts give the list one element type, as the two buttons are of different classes. Both
    // are off while either action runs, since they share the flag.
    for (QPushButton* b : {static_cast<QPushButton*>(pdf), static_cast<QPushButton*>(text)}) {
        b->setEnabled(!m_generating);
        line->addWidget(b, 1);
    }
    connect(pdf, &QPushButton::clicked, this, [this] { toolkit::fireAndForget(_makePdf()); });
    connect(text, &QPushButton::clicked, this, [this] { toolkit::fireAndForget(_copyText()); });
    return row;
}
