/*
 * Runs a report-card page around one selected configuration. `_load` reads the classes and
 * configurations, settles `m_selectedId` and hands over to `_loadRoster`, which fills `m_roster`
 * and `m_extras` (keyed by student id). `render` then rebuilds the selector, the action row and
 * the student cards from that state, so a method that changes it has to end in a redraw. The cards
 * and buttons start coroutines that may outlive the screen, hence the `QPointer` checks after
 * waits and the local copies of services and data. The class-wide outputs share one path:
 * `runClassOutput` builds the cards inside `_runBusy` and passes them to a small output function.
 */
#include "screens/wali_kelas/wali_kelas_rapor_screen.h"

#include "helpers/failure_text.h"
#include "screens/shared/rapor_screen_parts.h"
#include "screens/shared/widgets/rapor_class_outputs.h"
#include "screens/wali_kelas/rapor_extra_editor.h"
#include "services/pdf_report_service.h"
#include "services/rapor_pdf_page.h"
#include "widgets/elided_label.h"
#include "widgets/list_screen.h"
#include "widgets/load_cycle.h"
#include "widgets/page_states.h"
#include "widgets/page_swap.h"
#include "widgets/pdf_report_actions.h"
#include "widgets/screen_frame.h"
#include "widgets/snackbar_helper.h"
#include "widgets/styled_label.h"
#include "widgets/write_flow.h"

#include "supabase/supabase_client.h"
#include "toolkit/async.h"
#include "toolkit/dialogs.h"
#include "toolkit/navigator.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/circular_progress.h"
#include "toolkit/widgets/confirm_dialog.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/flow_layout.h"
#include "toolkit/widgets/icons.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaType>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <exception>
#include <utility>

namespace {

// Semester 1 reads "Ganjil" and any other value "Genap", so class "7A" in semester 2 starts "7A •
// Genap • ". A configuration without a class name shows "Kelas" in its place.
QString configEntry(const RaporConfig& c)
{
    return c.className.value_or(QStringLiteral("Kelas")) + QStringLiteral(" • ")
           + (c.semester == 1 ? QStringLiteral("Ganjil") : QStringLiteral("Genap")) + QStringLiteral(" • ")
           + c.academicYear;
}

// Keeps the order of the rows and does not merge equal keys.
QStringList manualKeysOf(const QList<RaporSubjectRow>& rows)
{
    QStringList keys;
    for (const RaporSubjectRow& r : rows)
        keys << r.key;
    return keys;
}

} // namespace

// ---- Building ------------------------------------------------------------------------------------

WaliKelasRaporScreen::WaliKelasRaporScreen(QWidget* parent)
    : toolkit::Scaffold(parent)
    , m_service(supabase::SupabaseClient::instance())
    , m_excelService(supabase::SupabaseClient::instance())
{
    setObjectName(QStringLiteral("waliKelasRaporScreen"));
    // The frame has to exist before `raporPageLoads` below, which dereferences it.
    m_frame = std::make_unique<ScreenFrame>(
        this, ScreenFrameSetup{.title = QStringLiteral("Rapor Arab"), .refreshName = QString()});

    auto* scroll = new QScrollArea;
    m_scroll = scroll;
    scroll->setObjectName(QStringLiteral("rosterScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(12, 12, 12, 24);
    column->setSpacing(10);
    // Header and roster get a column each inside one scrolled page, so `render` can clear and
    // refill them while the outer layout and the scroll area stay. The stretch after them keeps a
    // short roster at the top.
    m_headerColumn = new QVBoxLayout;
    m_headerColumn->setSpacing(8);
    column->addLayout(m_headerColumn);
    m_rosterColumn = new QVBoxLayout;
    m_rosterColumn->setSpacing(8);
    column->addLayout(m_rosterColumn);
    column->addStretch(1);
    scroll->setWidget(content);
    m_loads = raporPageLoads(
        *m_frame, this, &m_page, _empty(), scroll, [this] { return _load(); }, [this] { render(); });
}

// Defaulted here and not in the header, because destroying the `unique_ptr` needs the full type of
// `ScreenFrame`, which the header only forward-declares.
WaliKelasRaporScreen::~WaliKelasRaporScreen() = default;

// Covers the page's load cycle; a roster load started by `selectConfig` is tracked apart from it,
// in `m_rosterLoading`.
bool WaliKelasRaporScreen::isLoading() const { return m_loads->isPending(); }

QWidget* WaliKelasRaporScreen::_empty()
{
    return emptyListView(toolkit::Icon("menu_book"), QStringLiteral("Belum ada konfigurasi rapor untuk kelas Anda"),
                         QStringLiteral("Kelola di portal Kurikulum"));
}

// ---- Derived values ------------------------------------------------------------------------------

std::optional<RaporConfig> WaliKelasRaporScreen::_config() const
{
    // The selection is held as an id and looked up on each call, so a reload that replaces
    // `m_configs` leaves no stale copy. The result is empty both when nothing is chosen and when
    // the chosen id is no longer in the list.
    if (!m_selectedId)
        return std::nullopt;
    for (const RaporConfig& c : m_configs)
        if (c.id == *m_selectedId)
            return c;
    return std::nullopt;
}

// False without a configuration, so a caller that must not act in that case has to test `_config`
// itself, as `decisionsAllowed` does.
bool WaliKelasRaporScreen::_isLocked() const
{
    const std::optional<RaporConfig> c = _config();
    return c && c->isLocked;
}

// Decisions belong to semester 2. This one test governs the class-wide button, the subtitle, the
// flag given to the cards and the check in `decisionsAllowed`.
bool WaliKelasRaporScreen::_showKeputusan() const
{
    const std::optional<RaporConfig> c = _config();
    return c && c->semester == 2;
}

// The configuration's subjects that are filled in by hand, in the configuration's order; empty
// without a configuration.
QList<RaporSubjectRow> WaliKelasRaporScreen::_extraKeys() const
{
    QList<RaporSubjectRow> rows;
    if (const std::optional<RaporConfig> c = _config())
        for (const RaporSubjectRow& r : c->subjects)
            if (r.isManual())
                rows << r;
    return rows;
}

// Found through the class the configuration points to, not through the signed-in user. Callers
// turn a missing name into an empty string.
std::optional<QString> WaliKelasRaporScreen::_waliKelasName() const
{
    const std::optional<RaporConfig> c = _config();
    if (!c)
        return std::nullopt;
    for (const ClassModel& k : m_classes)
        if (k.id == c->classId)
            return k.waliKelasName;
    return std::nullopt;
}

// Gives callers a record to build on whether or not the student has one: the stored part if
// present, otherwise an empty one tied to the configuration and the student. It returns a copy, so
// changing it leaves `m_extras` alone until the caller inserts it.
RaporExtra WaliKelasRaporScreen::_baseExtra(const StudentModel& student) const
{
    if (const auto found = m_extras.constFind(student.id); found != m_extras.cend())
        return found.value();
    const std::optional<RaporConfig> c = _config();
    return RaporExtra::empty(c ? c->id : QString(), student.id);
}

// ---- Loading -------------------------------------------------------------------------------------

QCoro::Task<> WaliKelasRaporScreen::_load()
{
    // An empty result ends the load here and leaves the configurations, the selection and the
    // roster as they were.
    std::optional<RaporConfigsRead> read = co_await m_loads->read(readRaporConfigs(m_service));
    if (!read)
        co_return;
    // Set before `render`, which switches the page between content and the empty view only once
    // this is true.
    m_configsRead = true;
    m_classes = std::move(read->classes);
    // The list is replaced before the selection is tested, so `_config` looks the old id up among
    // the new configurations. If it is gone, the first entry takes over, or nothing when the list
    // is empty.
    m_configs = std::move(read->configs);
    // The configuration chosen stays chosen while it is still there.
    if (!_config())
        m_selectedId = m_configs.isEmpty() ? std::nullopt : std::optional<QString>(m_configs.first().id);
    render();
    co_await _loadRoster();
}

QCoro::Task<> WaliKelasRaporScreen::_loadRoster()
{
    QPointer<WaliKelasRaporScreen> self(this);
    // Each call takes the next number, and a call whose number is no longer the latest discards
    // its result. If A is chosen (1) and then B (2), a late answer for A finds 1 != 2 and cannot
    // overwrite B's roster.
    const int serial = ++m_rosterSerial;
    const std::optional<RaporConfig> config = _config();
    if (!config) {
        m_roster.clear();
        m_extras.clear();
        // The flag has to be cleared here: a load still running was overtaken by the new serial
        // and will leave without touching it.
        m_rosterLoading = false;
        render();
        co_return;
    }
    // A reload of the roster on screen (after the class-wide decision, after an import) comes back
    // where the teacher had scrolled it; another configuration's roster starts at the top.
    if (!m_rosterLoading)
        m_keptScroll = config->id == m_shownConfigId ? m_scroll->verticalScrollBar()->value() : 0;
    // The scroll position above is noted only when no load is running. During a load the progress
    // ring stands in for the cards, so the bar's value no longer tells where the teacher was.
    m_rosterLoading = true;
    render();
    // A copy in the coroutine's own frame, so the service used by the running read does not vanish
    // with the screen.
    RaporService service = m_service;
    try {
        RaporClassRoster read = co_await loadRaporRoster(service, *config);
        // A load that a newer one overtook (another configuration chosen meanwhile) is dropped.
        if (!self || serial != m_rosterSerial)
            co_return;
        m_roster = std::move(read.roster);
        m_extras = std::move(read.extras);
        m_rosterLoading = false;
        // Recorded only after a successful read; the next load compares with it to tell a reload
        // from a change of configuration.
        m_shownConfigId = config->id;
        render();
        // Comes after `render`, since the cards have to be in the layout before there is a height
        // to scroll over. The exchange resets the kept value to 0, so it is used once.
        carryScrollPosition(std::exchange(m_keptScroll, 0), m_scroll);
    } catch (const std::exception& e) {
        // An overtaken load that fails stays silent too: the loading flag now belongs to the newer
        // load, and its error would concern a roster nobody is waiting for.
        if (!self || serial != m_rosterSerial)
            co_return;
        m_rosterLoading = false;
        render();
        carryScrollPosition(std::exchange(m_keptScroll, 0), m_scroll);
        SnackBarHelper::error(this, QStringLiteral("Gagal memuat siswa: ") + failureText(e));
    }
}

// Takes the id by value because the coroutine may run on after the caller's string is gone. An id
// that matches no configuration ends in the branch of `_loadRoster` that clears the roster.
QCoro::Task<> WaliKelasRaporScreen::selectConfig(QString id)
{
    m_selectedId = id;
    co_await _loadRoster();
}

QCoro::Task<std::optional<QList<RaporData>>> WaliKelasRaporScreen::_buildAllData()
{
    // Without a configuration the result is empty and no message appears; an empty roster also
    // gives an empty result, but warns first. Callers can therefore stop without a message of
    // their own.
    const std::optional<RaporConfig> config = _config();
    if (!config)
        co_return std::nullopt;
    if (m_roster.isEmpty()) {
        SnackBarHelper::warning(this, QStringLiteral("Kelas tidak memiliki siswa"));
        co_return std::nullopt;
    }
    // Everything of the screen is taken before the wait: the screen may close meanwhile. The
    // roster is assembled with one read of each graded line's grades for the class; every card
    // equals the one a lone assembly of that student gives.
    RaporService service = m_service;
    co_return co_await service.buildRoster(m_extras, *config, m_roster, _waliKelasName().value_or(QString()));
}

// ---- Drawing -------------------------------------------------------------------------------------

void WaliKelasRaporScreen::render()
{
    // Before a first read the loading state or its failure stays; while a reload runs, its progress.
    if (m_configsRead && !m_loads->isLoading())
        m_page->showContentOr(!m_configs.isEmpty());
    // Without configurations the columns are not redrawn; the call above has already been told
    // that there is no content.
    if (m_configs.isEmpty())
        return;
    // Gone at once, deleted once the event that drew them is over; the pressed button's focus
    // goes with them, so the roster stays where it was.
    clearLayoutLater(m_headerColumn);
    clearLayoutLater(m_rosterColumn);
    m_headerColumn->addWidget(_configSelector());
    // Draws into the column just cleared; called without that clearing, it would append a second
    // set of cards.
    renderRoster();
}

// Built anew on each `render` from the configurations, the roster size and the busy state. Nothing
// here updates itself, so a change of that state shows only after a redraw.
QWidget* WaliKelasRaporScreen::_configSelector()
{
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("configSelector"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* picker = new toolkit::DropDown(QStringLiteral("Konfigurasi Rapor"));
    picker->setObjectName(QStringLiteral("configBox"));
    for (const RaporConfig& c : m_configs)
        picker->addItem(configEntry(c), c.id);
    if (m_selectedId)
        picker->setCurrentIndex(picker->findData(*m_selectedId));
    connect(picker, &toolkit::DropDown::activated, this, [this, picker](int) {
        // The id is read now, while the picker surely exists; the deferred call carries the string
        // and not the picker. With the screen as its context, the timer's call is dropped if the
        // screen is destroyed first.
        const QString id = picker->currentData().toString();
        // Deferred: the drop-down is drawn afresh by the load it starts.
        QTimer::singleShot(0, this, [this, id] { toolkit::fireAndForget(selectConfig(id)); });
    });
    column->addWidget(picker);

    const std::optional<RaporConfig> config = _config();
    auto* line = new QHBoxLayout;
    line->addWidget(styledLabel(QStringLiteral("%1 siswa").arg(m_roster.size()), toolkit::TextStyle::BodySmall,
                                QStringLiteral("rosterCount")));
    if (config && config->profileName) {
        auto* profile = new ElidedLabel(QStringLiteral("Profil: ") + *config->profileName, 1);
        toolkit::setTextStyle(profile, toolkit::TextStyle::BodySmall);
        toolkit::setSecondaryText(profile);
        profile->setObjectName(QStringLiteral("profileLine"));
        profile->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The profile name, or the stretch in the other branch, takes the spare width, so the
        // student count stays at the left either way.
        line->addWidget(profile, 1);
    } else {
        line->addStretch(1);
    }
    column->addLayout(line);

    auto* buttons = new toolkit::FlowLayout(nullptr, 6, 6);
    buttons->setRowsAtEnd(true);
    // Turns a member coroutine without arguments into a plain click handler. A click cannot wait
    // for a task, so the task is started and left to finish by itself.
    const auto run = [this](QCoro::Task<> (WaliKelasRaporScreen::*action)()) {
        return [this, action] { toolkit::fireAndForget((this->*action)()); };
    };
    // The last argument is false while a class action runs. It is evaluated at drawing time, which
    // is why `_runBusy` passes `render` along to bring the row up to date.
    addRaporClassActions(
        buttons,
        {{"Excel", toolkit::Icon("table_view"), "excelButton", run(&WaliKelasRaporScreen::_exportExcel)},
         {"Legger", toolkit::Icon("table_chart"), "leggerButton", run(&WaliKelasRaporScreen::_exportLegger)},
         {"PDF", toolkit::Icon("picture_as_pdf"), "pdfButton", run(&WaliKelasRaporScreen::_exportPdfKelas)},
         {"Peringkat", toolkit::Icon("leaderboard"), "rankingButton", run(&WaliKelasRaporScreen::_showRanking)},
         {"Template", toolkit::Icon("download"), "templateButton", run(&WaliKelasRaporScreen::_downloadTemplate)},
         {"Import", toolkit::Icon("upload_file"), "importButton", run(&WaliKelasRaporScreen::_importNilai)}},
        !m_busy.isBusy());
    if (_showKeputusan()) {
        auto* all = new toolkit::Button(toolkit::Button::Kind::Filled, toolkit::Icon("done_all"),
                                        QStringLiteral("Luluskan Semua"));
        all->setObjectName(QStringLiteral("luluskanSemuaButton"));
        // A locked configuration still shows the button, but disabled; `decisionsAllowed` checks
        // the lock again when the action starts.
        all->setEnabled(!_isLocked());
        connect(all, &QPushButton::clicked, this, [this] { toolkit::fireAndForget(_luluskanSemua()); });
        buttons->addWidget(all);
    }
    column->addLayout(buttons);
    return box;
}

// A null pointer means that no record is stored for the student. With a record, semester 2 shows
// its decision and semester 1 just states that something is saved.
QString WaliKelasRaporScreen::subtitleOf(const RaporExtra* extra) const
{
    if (!extra)
        return QStringLiteral("Belum diisi");
    if (_showKeputusan())
        return QStringLiteral("Keputusan: ") + raporKeputusanLabel(extra->keputusan);
    return QStringLiteral("Isian tersimpan");
}

void WaliKelasRaporScreen::renderRoster()
{
    // Tested before the roster, because `m_roster` still holds the previous students while a load
    // runs.
    if (m_rosterLoading) {
        auto* progress = new toolkit::CircularProgress;
        progress->setObjectName(QStringLiteral("rosterLoading"));
        m_rosterColumn->addWidget(progress, 0, Qt::AlignHCenter);
        return;
    }
    if (m_roster.isEmpty()) {
        QLabel* none = styledLabel(QStringLiteral("Tidak ada siswa di kelas ini"), toolkit::TextStyle::BodyMedium,
                                   QStringLiteral("noStudentsText"));
        toolkit::setSecondaryText(none);
        m_rosterColumn->addWidget(none, 0, Qt::AlignHCenter);
        return;
    }
    const std::optional<RaporConfig> config = _config();
    if (!config)
        return;
    // Worked out once before the loop, since every derived value looks up and copies the
    // configuration again.
    const QStringList manualKeys = manualKeysOf(_extraKeys());
    const bool showKeputusan = _showKeputusan();
    for (const StudentModel& student : m_roster) {
        const auto found = m_extras.constFind(student.id);
        // Points into `m_extras`, so it is good only until the map changes. The handlers below
        // capture a copy of the student instead and stay valid when a reload replaces the roster.
        const RaporExtra* extra = found == m_extras.cend() ? nullptr : &found.value();
        auto* card = new RaporStudentCard(student, RaporFillState::of(*config, manualKeys, extra), subtitleOf(extra),
                                          showKeputusan);
        connect(card, &RaporStudentCard::aspectChosen, this,
                [this, student](const QString& section) { toolkit::fireAndForget(_openAspect(student, section)); });
        connect(card, &RaporStudentCard::decisionChosen, this,
                [this, student] { toolkit::fireAndForget(_luluskan(student)); });
        connect(card, &RaporStudentCard::pdfChosen, this,
                [this, student] { toolkit::fireAndForget(_previewPdf(student)); });
        m_rosterColumn->addWidget(card);
    }
}

// ---- Changes by the user -------------------------------------------------------------------------

QCoro::Task<> WaliKelasRaporScreen::_openAspect(StudentModel student, QString section)
{
    QPointer<WaliKelasRaporScreen> self(this);
    const std::optional<RaporConfig> config = _config();
    if (!config)
        co_return;
    // The "nilai" section consists of manual subjects, so without any of them the editor would
    // have nothing to show. Other sections open regardless.
    if (section == QLatin1String("nilai") && _extraKeys().isEmpty()) {
        SnackBarHelper::warning(this, QStringLiteral("Tidak ada mapel manual"));
        co_return;
    }
    toolkit::Navigator* navigator = toolkit::Navigator::of(this);
    if (!navigator)
        co_return;
    // Left empty when the student has no record, so the editor can tell "never filled" from a
    // stored part.
    std::optional<RaporExtra> stored;
    if (m_extras.contains(student.id))
        stored = m_extras.value(student.id);
    auto* editor = new RaporExtraEditor(*config, student, stored, m_extras, _waliKelasName().value_or(QString()),
                                        QSet<QString>{section});
    const QVariant result =
        co_await navigator->push(editor, toolkit::RouteSettings{QStringLiteral("rapor-extra-editor"), {}});
    // Leaving the editor without a result yields a variant of another type, which is ignored. Only
    // a returned `RaporExtra` replaces the student's entry, and the cards are redrawn without
    // reading the roster again.
    if (!self || result.metaType() != QMetaType::fromType<RaporExtra>())
        co_return;
    m_extras.insert(student.id, result.value<RaporExtra>());
    render();
}

// The semester is tested before the lock, so a locked semester 1 configuration gets the semester
// message. Without a configuration it refuses without a message.
bool WaliKelasRaporScreen::decisionsAllowed()
{
    if (!_config())
        return false;
    if (!_showKeputusan()) {
        SnackBarHelper::warning(this, QStringLiteral("Keputusan hanya untuk semester genap"));
        return false;
    }
    if (_isLocked()) {
        SnackBarHelper::warning(this, QStringLiteral("Rapor dikunci Kurikulum"));
        return false;
    }
    return true;
}

QCoro::Task<> WaliKelasRaporScreen::_luluskan(StudentModel student)
{
    QPointer<WaliKelasRaporScreen> self(this);
    if (!decisionsAllowed())
        co_return;
    const RaporExtra base = _baseExtra(student);
    // A part marked as applied is closed to changes even when the configuration itself is not
    // locked.
    if (base.applied) {
        SnackBarHelper::warning(this, QStringLiteral("Isian siswa terkunci"));
        co_return;
    }
    // The two possible decisions depend on the student's grade; the dialog offers this pair and
    // the write below picks from it.
    const RaporDecisionChoice choice = RaporDecisionChoice::forGrade(student.grade);
    const int answer =
        co_await toolkit::showDialog(this, new RaporDecisionDialog(student.fullName, choice, base.keputusan));
    // Here `Cancel` is a real answer meaning "clear the decision", so it cannot stand for a
    // dismissed dialog. Any other code counts as dismissal and changes nothing.
    if (!self
        || (answer != RaporDecisionDialog::Positive && answer != RaporDecisionDialog::Negative
            && answer != RaporDecisionDialog::Cancel))
        co_return;
    // Clearing a decision that was never stored writes nothing.
    if (answer == RaporDecisionDialog::Cancel && base.id.isEmpty())
        co_return;
    RaporService service = m_service;
    const auto decided = [this] {
        render();
        SnackBarHelper::success(this, QStringLiteral("Keputusan tersimpan"));
    };
    // The write captures the locals by reference. That holds because this coroutine stays
    // suspended on `co_await`, keeping its frame alive until the flow ends; starting the flow
    // without awaiting it would leave the references dangling.
    co_await writeFlow(
        this, {.failurePrefix = QStringLiteral("Gagal menyimpan: "), .then = decided}, [&]() -> QCoro::Task<> {
            if (answer == RaporDecisionDialog::Cancel) {
                co_await service.clearKeputusan(base.id);
                if (!self)
                    co_return;
                // Clearing returns no record, so the local one is patched by hand: the decision is
                // reset and the other fields stay as they were.
                RaporExtra cleared = base;
                cleared.keputusan.reset();
                m_extras.insert(student.id, cleared);
            } else {
                RaporExtra decided = base;
                decided.keputusan = answer == RaporDecisionDialog::Positive ? choice.positive : choice.negative;
                const RaporExtra stored = co_await service.saveExtra(decided);
                if (!self)
                    co_return;
                // The record returned by the save goes into the map, not the one sent, because a
                // later clearing depends on the id found there.
                m_extras.insert(student.id, stored);
            }
        });
}

QCoro::Task<> WaliKelasRaporScreen::_luluskanSemua()
{
    QPointer<WaliKelasRaporScreen> self(this);
    if (!decisionsAllowed())
        co_return;
    if (m_roster.isEmpty()) {
        SnackBarHelper::warning(this, QStringLiteral("Kelas tidak memiliki siswa"));
        co_return;
    }
    const bool confirmed = co_await toolkit::confirm(
        this, {.title = QStringLiteral("Luluskan Semua Siswa"),
               .message = QStringLiteral("Tetapkan Lulus (tingkat akhir) / Naik (lainnya) untuk %1 siswa?\nIsian "
                                         "terkunci dilewati.")
                              .arg(m_roster.size()),
               .cancelText = QStringLiteral("Batal"),
               .confirmText = QStringLiteral("Proses")});
    if (!confirmed || !self)
        co_return;
    // Copied because each save below waits, and a reload during a wait may replace `m_roster`
    // under the loop.
    const QList<StudentModel> roster = m_roster;
    RaporService service = m_service;
    int decided = 0, skipped = 0;
    for (const StudentModel& student : roster) {
        // Checked on every pass, since `_baseExtra` reads members. Closing the screen ends the run
        // before the next student; decisions already saved remain saved.
        if (!self)
            co_return;
        RaporExtra base = _baseExtra(student);
        if (base.applied) {
            ++skipped;
            continue;
        }
        // Replaces whatever decision was there, a negative one included, and keeps the other
        // fields of the part.
        base.keputusan = RaporDecisionChoice::forGrade(student.grade).positive;
        try {
            // Saved one after another, and a failure does not stop the rest. With 30 students, 2
            // applied and 1 failed save, the closing message reports 27 set and 3 skipped.
            co_await service.saveExtra(base);
            ++decided;
        } catch (const std::exception&) {
            ++skipped; // counted, not shown
        }
    }
    if (!self)
        co_return;
    // The loop leaves `m_extras` untouched, so the roster is read again to show the new decisions.
    co_await _loadRoster();
    if (self)
        SnackBarHelper::success(this, QStringLiteral("Selesai: %1 ditetapkan, %2 dilewati").arg(decided).arg(skipped));
}

bool WaliKelasRaporScreen::_ensureKeputusan()
{
    const std::optional<RaporConfig> config = _config();
    if (!config)
        return false;
    // The whole roster is checked, even when a single student's card is to be printed. The message
    // gives the number of students still undecided, not their names.
    const QStringList missing = RaporService::missingKeputusan(*config, m_extras, m_roster);
    if (missing.isEmpty())
        return true;
    SnackBarHelper::error(
        this,
        QStringLiteral("Wajib keputusan (genap): %1 siswa belum dipilih — gunakan tombol Lulus").arg(missing.size()));
    return false;
}

QCoro::Task<> WaliKelasRaporScreen::_previewPdf(StudentModel student)
{
    QPointer<WaliKelasRaporScreen> self(this);
    const std::optional<RaporConfig> config = _config();
    if (!config || !_ensureKeputusan())
        co_return;
    std::optional<RaporExtra> extra;
    if (m_extras.contains(student.id))
        extra = m_extras.value(student.id);
    // The map, the teacher's name and the service are copied before the first wait, so assembling
    // the card does not read the screen's members.
    const QMap<QString, RaporExtra> extras = m_extras;
    const QString wali = _waliKelasName().value_or(QString());
    RaporService service = m_service;
    co_await writeFlow(this, {.failurePrefix = QStringLiteral("Gagal membuat PDF: ")}, [&]() -> QCoro::Task<> {
        const std::optional<QByteArray> logo = co_await service.getLogoBytes();
        // No check of `self` is needed between the two reads, as both work on locals. It follows
        // afterwards, because the options dialog needs a living screen.
        const RaporData card = co_await service.buildRapor(extras, *config, extra, student, wali);
        if (!self)
            co_return;
        const QByteArray bytes = co_await RaporPdfRenderer::renderPdf(card, logo);
        if (!self)
            co_return;
        co_await PdfReportActions::showPdfOptions(this, bytes, raporStudentFileName(student, *config));
    });
}

// ---- Class outputs -------------------------------------------------------------------------------

QCoro::Task<> WaliKelasRaporScreen::_runBusy(QString label, std::function<QCoro::Task<>()> action)
{
    // Label and action are moved into the run, with `render` as its redraw callback. An action
    // that is a capturing coroutine lambda keeps its captures in the function object, not in the
    // coroutine frame, so that object has to live until the task is done.
    co_await m_busy.run(this, std::move(label), std::move(action), [this] { render(); });
}

QCoro::Task<> WaliKelasRaporScreen::_downloadTemplate()
{
    const std::optional<RaporConfig> config = _config();
    if (!config)
        co_return;
    QPointer<WaliKelasRaporScreen> self(this);
    co_await _runBusy(QStringLiteral("Membuat template Excel..."), [self, config = *config]() -> QCoro::Task<> {
        ExcelService excel = self->m_excelService;
        const QString path = co_await excel.exportRaporTemplate(config.className.value_or(QString()), config,
                                                                self->m_extras, self->m_roster);
        // If the screen closed during the export, the written file is not opened and no message
        // appears.
        if (!self)
            co_return;
        co_await excel.openFile(path);
        if (self)
            SnackBarHelper::success(self, QStringLiteral("Template tersimpan & dibuka"));
    });
}

// The shared path of the Excel, ledger, class PDF and ranking actions. The cards are assembled
// inside the busy run, so the wait for them is covered as well, and `output` is called only with a
// living screen and existing cards.
QCoro::Task<> WaliKelasRaporScreen::runClassOutput(QString label, ClassOutput output)
{
    const std::optional<RaporConfig> config = _config();
    if (!config)
        co_return;
    QPointer<WaliKelasRaporScreen> self(this);
    co_await _runBusy(label, [self, config = *config, output = std::move(output)]() -> QCoro::Task<> {
        const std::optional<QList<RaporData>> cards = co_await self->_buildAllData();
        if (self && cards)
            co_await output(self, config, *cards);
    });
}

QCoro::Task<> WaliKelasRaporScreen::_exportExcel()
{
    co_await runClassOutput(
        QStringLiteral("Mengekspor Excel..."),
        [](QPointer<WaliKelasRaporScreen> self, RaporConfig config, QList<RaporData> cards) -> QCoro::Task<> {
            // `self` is used unchecked because `runClassOutput` tested it right before the call
            // and nothing has waited since. The lambda captures nothing; its data arrives as
            // by-value parameters, which the coroutine frame keeps.
            co_await raporExcelOutput(self.data(), self->m_excelService, cards, config);
        });
}

QCoro::Task<> WaliKelasRaporScreen::_exportLegger()
{
    co_await runClassOutput(
        QStringLiteral("Membuat PDF Legger..."),
        [](QPointer<WaliKelasRaporScreen> self, RaporConfig config, QList<RaporData> cards) -> QCoro::Task<> {
            co_await raporLeggerOutput(self.data(), cards, config);
        });
}

QCoro::Task<> WaliKelasRaporScreen::_exportPdfKelas()
{
    // The busy test comes first, so a press during another action does not bring up the message
    // about missing decisions. Of the class outputs, this is the one that demands complete
    // decisions.
    if (!_config() || m_busy.isBusy())
        co_return;
    // The decisions first: a refused class opens no overlay and assembles nothing.
    if (!_ensureKeputusan())
        co_return;
    co_await runClassOutput(
        QStringLiteral("Membuat PDF Rapor Kelas..."),
        [](QPointer<WaliKelasRaporScreen> self, RaporConfig config, QList<RaporData> cards) -> QCoro::Task<> {
            RaporService service = self->m_service;
            const std::optional<QByteArray> logo = co_await service.getLogoBytes();
            // Fetching the logo is a wait of its own, so the check made by `runClassOutput` no
            // longer holds and has to be repeated. The logo may be absent and is passed on as an
            // optional.
            if (self)
                co_await raporClassPdfOutput(self.data(), logo, cards, config);
        });
}

QCoro::Task<> WaliKelasRaporScreen::_showRanking()
{
    co_await runClassOutput(
        QStringLiteral("Menghitung peringkat..."),
        [](QPointer<WaliKelasRaporScreen> self, RaporConfig config, QList<RaporData> cards) -> QCoro::Task<> {
            // The ranking is derived from the freshly assembled cards and stored nowhere. The busy
            // run lasts until this dialog is closed, because the output awaits it.
            co_await toolkit::showDialog(
                self,
                raporResultDialog(QStringLiteral("Peringkat Rapor — ") + config.className.value_or(QString()),
                                  raporRankingTable(raporRankingOrder(cards), QStringLiteral("Belum ada data."), 220),
                                  QStringLiteral("rankingDialog"), 520));
        });
}
