/*
 * Runs one screen with two pages: a grid of classes, and the card records of the class picked from
 * it. `m_class` is the switch: empty means the grid, set means the records, and `_selectClass`
 * changes it, clears `m_records` and starts a load. `render` discards the current page and builds
 * a new one from the members, so they must be set before it is called. Adding, editing and
 * deleting end in a reload instead of changing `m_records` in place, and printing uses the records
 * already loaded. Records or students that arrive for a class no longer chosen are dropped.
 */
#include "screens/admin/manual_card_screen.h"

#include "config/theme.h"
#include "helpers/academic_year.h"
#include "helpers/failure_text.h"
#include "providers/class_provider.h"
#include "screens/shared/card_print_choices.h"
#include "screens/shared/card_record_form.h"
#include "screens/shared/card_student_picker.h"
#include "services/student_card_service.h"
#include "widgets/app_drawer.h"
#include "widgets/load_cycle.h"
#include "widgets/loading_widget.h"
#include "widgets/screen_frame.h"
#include "widgets/snackbar_helper.h"
#include "widgets/styled_label.h"
#include "widgets/write_flow.h"

#include "platform/clock.h"
#include "platform/services.h"
#include "toolkit/first_frame.h"
#include "toolkit/providers.h"
#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/card.h"
#include "toolkit/widgets/floating_action_button.h"
#include "toolkit/widgets/icons.h"

#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

// The class state is watched, so a change in it runs `render`. The academic year starts as the one
// the clock's current date falls in, and picking another class does not reset it, so a year the
// user typed carries over.
ManualCardScreen::ManualCardScreen(QWidget* parent)
    : toolkit::Scaffold(parent)
    , m_classes(toolkit::watch<ClassProvider>(this, [this] { render(); }))
    , m_academicYear(academicYearOf(platform::Services::clock().currentDate()))
{
    setObjectName(QStringLiteral("manualCardScreen"));
    // Has to come before `render`, which reaches into `m_frame` for the pages and the add button.
    m_frame = setUpCardScreen(
        this, [this] { toolkit::fireAndForget(_showForm(std::nullopt)); }, [this] { return _loadRecords(); },
        [this] { render(); });
    render();
    // The first `render` draws whatever the class state holds already; the watch redraws when this
    // load changes it.
    toolkit::afterFirstFrame(this, [this] { toolkit::fireAndForget(m_classes.loadClasses()); });
}

ManualCardScreen::~ManualCardScreen() = default;

// Covers the loading of records and the whole course of adding from the class, from the press to
// the end of the write. Loading the class list does not count as busy here.
bool ManualCardScreen::isBusy() const { return m_frame.recordLoads->isLoading() || m_adding; }

// ---- Loading -------------------------------------------------------------------------------------

bool ManualCardScreen::handleBack()
{
    // On the grid this screen has no step of its own to undo, so it reports the request as not
    // handled. From the records it returns to the grid and reports it as handled.
    if (!m_class)
        return false;
    _selectClass(std::nullopt);
    return true;
}

// The records are cleared before the redraw, or the new class would show the former one's cards
// until its own load ended. The class is taken by value because the one tapped may belong to the
// grid that `render` discards. With no class given, the grid is drawn and nothing is loaded.
void ManualCardScreen::_selectClass(std::optional<ClassModel> klass)
{
    m_class = klass;
    m_records.clear();
    render();
    if (klass)
        m_frame.recordLoads->reload();
}

QCoro::Task<> ManualCardScreen::_loadRecords()
{
    if (!m_class)
        co_return;
    // Kept aside because `m_class` can change during the wait. If class A is being read and the
    // user opens B, the ids differ when A's answer comes, and B's page is left alone.
    const QString classId = m_class->id;
    AdminService admin = m_adminService;
    std::optional<QList<StudentCardRecord>> records =
        co_await m_frame.recordLoads->read(admin.getStudentCards(classId));
    // Whatever a class no longer chosen loaded is dropped.
    if (!records || !m_class || m_class->id != classId)
        co_return;
    m_records = std::move(*records);
    render();
}

// ---- Changes by the user -------------------------------------------------------------------------

QCoro::Task<> ManualCardScreen::_addExistingStudents()
{
    // A second press does nothing while the first is under way. The flag stays up across several
    // waits, so an early exit below must lower it while the screen exists, or the button would
    // stay without effect.
    if (m_adding || !m_class)
        co_return;
    QPointer<ManualCardScreen> self(this);
    // The class and its records are copied as they stand at the press, since both members can
    // change while the students load.
    const ClassModel klass = *m_class;
    const QList<StudentCardRecord> records = m_records;
    m_adding = true;
    QList<StudentModel> students;
    // Needed beside the list itself, because an empty list is also a valid answer, from a class
    // without students.
    bool loaded = false;
    try {
        AdminService admin = m_adminService;
        students = co_await admin.getStudentsByClass(klass.id);
        loaded = true;
    } catch (const std::exception& e) {
        if (self)
            SnackBarHelper::error(this, QStringLiteral("Gagal memuat siswa: ") + failureText(e));
    }
    // Nothing is offered after a failed load, nor for a class no longer chosen.
    if (!self || !loaded || !m_class || m_class->id != klass.id) {
        // The flag is a member, so it may be written only while the screen exists.
        if (self)
            m_adding = false;
        co_return;
    }
    const QList<StudentModel> offered = studentsWithoutCard(students, records);
    if (offered.isEmpty()) {
        SnackBarHelper::info(this, QStringLiteral("Semua siswa sudah ditambahkan"));
        m_adding = false;
        co_return;
    }
    // The year goes into the cards written below, so a blank one is refused before the user spends
    // time choosing students. Spaces alone count as blank.
    if (m_academicYear.trimmed().isEmpty()) {
        SnackBarHelper::warning(this, QStringLiteral("Isi Tahun Ajaran terlebih dahulu"));
        m_adding = false;
        co_return;
    }
    const QList<StudentModel> chosen =
        co_await pickStudentsForCards(this, offered,
                                      {.title = QStringLiteral("Pilih Siswa"),
                                       .selectAll = false,
                                       .emptyText = QStringLiteral("Tidak ada siswa tersedia"),
                                       .confirmPrefix = QStringLiteral("Pilih")});
    if (!self)
        co_return;
    // An empty choice still passes through the write flow, which has charge of the busy flag by
    // then, but brings neither notice nor reload. With three students chosen the notice reads "3
    // siswa ditambahkan".
    const auto added = [this, &chosen] {
        if (chosen.isEmpty())
            return;
        SnackBarHelper::success(this, QString::number(chosen.size()) + QStringLiteral(" siswa ditambahkan"));
        m_frame.recordLoads->reload();
    };
    // The flag is up since the press, through the reads and the choice before the write.
    co_await writeFlow(this, {.busy = busyFlag(m_adding), .then = added}, [&]() -> QCoro::Task<> {
        // What is captured by reference lives in this coroutine's frame, which lasts because the
        // flow is awaited. Starting the flow without waiting would leave those references
        // dangling.
        co_await createCardsFromStudents(m_adminService, chosen, klass.id, m_academicYear);
    });
}

// Without a record the form adds a card to the chosen class; with one it edits that record.
QCoro::Task<> ManualCardScreen::_showForm(std::optional<StudentCardRecord> record)
{
    if (!m_class)
        co_return;
    QPointer<ManualCardScreen> self(this);
    const QString classId = m_class->id;
    // The form does the writing itself and answers whether it happened, so only the reload is left
    // to do here. The class id travels as an extra field, taken before the wait.
    const bool written = co_await showCardForm(
        this,
        {.title = record ? QStringLiteral("Edit Kartu Siswa") : QStringLiteral("Tambah Kartu Siswa"),
         .record = record,
         .years = academicYearOptions(),
         .year = m_academicYear,
         .removeForAnyStored = true},
        {.admin = m_adminService,
         .storage = m_storageService,
         .extra = {{QStringLiteral("class_id"), classId}},
         .successText = record ? QStringLiteral("Kartu diperbarui") : QStringLiteral("Kartu ditambahkan")});
    if (written && self)
        m_frame.recordLoads->reload();
}

QCoro::Task<> ManualCardScreen::_deleteRecord(StudentCardRecord record)
{
    QPointer<ManualCardScreen> self(this);
    // The order of the operands matters: the question and the deletion are awaited first, so
    // `self` is tested after the wait, not before it.
    if (co_await confirmDeleteCardRecord(this, m_adminService, m_storageService, record) && self)
        m_frame.recordLoads->reload();
}

// Shared by the single card and the whole class; the callers differ only in the records, message
// and file name they pass.
QCoro::Task<> ManualCardScreen::print(QList<StudentCardRecord> records, QString message, QString fileName)
{
    // Each card shows its record's own academic year.
    const QString className = m_class ? m_class->name : QString();
    // The document is built in a callback because it needs the institution's profile, which is
    // handed to it. The callback holds copies of the class name and records and not the screen, so
    // a later change of class does not alter the printout.
    co_await printCardDocument(
        this,
        [className, records](InstitutionProfile profile) -> QCoro::Task<QByteArray> {
            StudentCardService service;
            co_return co_await service.generateCardPdfFromRecords(
                className, profile.headmasterName, profile.headmasterNip, profile.address, profile.name, records);
        },
        message, fileName);
}

// For a record with nis 1021 the file name begins with "kartu_1021_", so two students with the
// same name get different files as long as their numbers differ.
QCoro::Task<> ManualCardScreen::_printSingleCard(StudentCardRecord record)
{
    co_await print({record}, QStringLiteral("Kartu ") + record.fullName + QStringLiteral(" siap."),
                   QStringLiteral("kartu_") + record.nis + QLatin1Char('_') + cardNamePart(record.fullName)
                       + QStringLiteral(".pdf"));
}

QCoro::Task<> ManualCardScreen::_printCards()
{
    // The class is tested along with the records because its name is read below for the file name.
    if (m_records.isEmpty() || !m_class) {
        SnackBarHelper::info(this, QStringLiteral("Tidak ada kartu"));
        co_return;
    }
    co_await print(m_records,
                   QString::number(m_records.size()) + QStringLiteral(" kartu siap dicetak. Pilih tindakan:"),
                   QStringLiteral("kartu_siswa_") + cardNamePart(m_class->name) + QStringLiteral(".pdf"));
}

// ---- Drawing -------------------------------------------------------------------------------------

void ManualCardScreen::render()
{
    appBar()->setTitle(m_class ? QStringLiteral("Kartu ") + m_class->name : QStringLiteral("Kartu Siswa Manual"));
    appBar()->setLeading(m_class ? toolkit::AppBar::Leading::Back : toolkit::AppBar::Leading::Automatic);
    // The drawer belongs to the grid alone, as the records page has the back button in its place.
    // Testing for an existing drawer lets a redraw of the same page keep the one it has.
    if (m_class && drawer())
        setDrawer(nullptr);
    else if (!m_class && !drawer())
        setDrawer(new AppDrawer);
    // Hidden on the grid, where `_showForm` would return at once for want of a class.
    m_frame.add->setVisible(bool(m_class));
    // Always takes the page at index 0, since the rest move up after each removal. `removeWidget`
    // does not delete the page, and `deleteLater` is used because `render` can be running inside a
    // tap on that very page, whose widgets must last until the handler returns.
    while (m_frame.pages->count() > 0) {
        QWidget* page = m_frame.pages->widget(0);
        m_frame.pages->removeWidget(page);
        page->deleteLater();
    }
    m_frame.pages->addWidget(m_class ? _buildRecords() : _buildClassGrid());
}

QWidget* ManualCardScreen::_buildClassGrid()
{
    // Only the first load shows the loading sign; a later one leaves the grid in view while it
    // runs.
    if (m_classes.isLoading() && !m_classes.isLoaded())
        return new LoadingWidget;
    return cardClassGrid({.classes = m_classes.classes(),
                          .emptyText = QStringLiteral("Belum ada kelas"),
                          .onTap = [this](const ClassModel& klass) { _selectClass(klass); },
                          .onPull = [this] { toolkit::fireAndForget(m_classes.loadClasses()); }});
}

QWidget* ManualCardScreen::_buildRecords()
{
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("recordsView"));
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    // Makes the same button for two places, outlined in the bar and as plain text on the empty
    // page.
    const auto addButton = [this](toolkit::Button::Kind kind) {
        auto* button = new toolkit::Button(kind, toolkit::Icon("person_add"), QStringLiteral("Ambil dari Kelas"));
        button->setObjectName(QStringLiteral("addFromClassButton"));
        connect(button, &QPushButton::clicked, this, [this] { toolkit::fireAndForget(_addExistingStudents()); });
        return button;
    };
    // The callback only stores the year. Calling `render` from it would discard the field the user
    // is typing in.
    layout->addLayout(cardRecordsBar(
        m_academicYear, [this](const QString& year) { m_academicYear = year; },
        addButton(toolkit::Button::Kind::Outlined)));
    // Tested before the empty case: `_selectClass` has just cleared the records, so the other
    // order would claim there are no cards while they are still loading.
    if (m_frame.recordLoads->isLoading()) {
        layout->addWidget(new LoadingWidget, 1);
        return view;
    }
    if (m_records.isEmpty()) {
        auto* empty = new QVBoxLayout;
        auto* icon = new QLabel;
        icon->setPixmap(toolkit::iconPixmap(toolkit::Icon("badge"), AppTheme::disabled(), 64));
        empty->addStretch(1);
        empty->addWidget(icon, 0, Qt::AlignCenter);
        empty->addWidget(
            styledLabel(QStringLiteral("Belum ada kartu"), toolkit::TextStyle::BodyLarge, QStringLiteral("emptyText")),
            0, Qt::AlignCenter);
        auto* again = addButton(toolkit::Button::Kind::Text);
        // Replaces the name given by `addButton`, which the button in the bar already bears on
        // this page.
        again->setObjectName(QStringLiteral("emptyAddButton"));
        empty->addWidget(again, 0, Qt::AlignCenter);
        empty->addStretch(1);
        layout->addLayout(empty, 1);
        return view;
    }
    auto* list = new QWidget;
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(8, 4, 8, 16);
    // The handlers capture copies of the record, because `r` refers into `m_records`, which the
    // next load replaces.
    for (const StudentCardRecord& r : m_records)
        rows->addWidget(cardRecordCard(r, nullptr,
                                       styledLabel(QStringLiteral("TA: ") + r.academicYear,
                                                   toolkit::TextStyle::BodySmall, QStringLiteral("recordYear")),
                                       {.print = [this, r] { toolkit::fireAndForget(_printSingleCard(r)); },
                                        .edit = [this, r] { toolkit::fireAndForget(_showForm(r)); },
                                        .remove = [this, r] { toolkit::fireAndForget(_deleteRecord(r)); }}));
    // The list shows only with records, so the button always has cards to print.
    rows->addWidget(
        cardPrintButton(this, int(m_records.size()), QString(), [this] { toolkit::fireAndForget(_printCards()); }));
    rows->addWidget(styledLabel(QStringLiteral("Total: %1 kartu").arg(m_records.size()), toolkit::TextStyle::BodySmall,
                                QStringLiteral("totalText")),
                    0, Qt::AlignCenter);
    rows->addStretch(1);
    // Pulling here reloads the records of the chosen class, whereas pulling on the grid reloads
    // the classes.
    layout->addWidget(cardRecordList(list, [this] { m_frame.recordLoads->reload(); }), 1);
    return view;
}
