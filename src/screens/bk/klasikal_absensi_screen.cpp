/*
 * Shows a card per student with four status chips and a note field, and hands all of them to the
 * service together. The cards are built once, in the constructor, so that a later read only has to
 * fill them. m_statuses holds the chosen statuses, while the notes live only in the text fields. A
 * read, a tap on a chip and a change of the saving flag all call render(), which derives the
 * chips, the count and the save controls from that state. A successful save leaves the screen
 * through the navigator.
 */
#include "screens/bk/klasikal_absensi_screen.h"

#include "config/theme.h"
#include "helpers/failure_text.h"
#include "widgets/dashboard_widgets.h"
#include "widgets/load_cycle.h"
#include "widgets/page_states.h"
#include "widgets/screen_frame.h"
#include "widgets/snackbar_helper.h"
#include "widgets/styled_label.h"
#include "widgets/write_flow.h"

#include "toolkit/async.h"
#include "toolkit/material_colors.h"
#include "toolkit/navigator.h"
#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/card.h"
#include "toolkit/widgets/chip.h"
#include "toolkit/widgets/divider.h"
#include "toolkit/widgets/floating_action_button.h"
#include "toolkit/widgets/flow_layout.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/text_field.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <exception>
#include <utility>

namespace {

// The key is compared as text and written to the saved row; the label is only shown. "hadir" is
// also spelled out as the default and in the count, and the recap screen looks up the same four
// keys, so a key changed here must change there too.
struct AbsensiStatus {
    const char* key;
    const char* label;
    QColor color;
};

// The statuses in the order the chips show them.
const AbsensiStatus kAbsensiStatuses[] = {
    {"hadir", "Hadir", material::kGreen500},
    {"izin", "Izin", material::kBlue500},
    {"sakit", "Sakit", material::kOrange500},
    {"alpa", "Alpa", material::kRed500},
};

} // namespace

BkKlasikalAbsensiScreen::BkKlasikalAbsensiScreen(QString materiId, QString materi, QList<StudentModel> students,
                                                 QWidget* parent)
    : toolkit::Scaffold(parent)
    , m_materiId(std::move(materiId))
    , m_materi(std::move(materi))
    , m_students(std::move(students))
{
    setObjectName(QStringLiteral("bkAbsensiScreen"));
    m_frame = std::make_unique<ScreenFrame>(
        this, ScreenFrameSetup{.title = QStringLiteral("Absensi Bimbingan"), .refreshName = QStringLiteral("reload")});
    // There is no reload by hand here: _load() replaces the statuses and notes on the screen with
    // the stored ones, so unsaved changes would be lost.
    m_frame->refreshAction()->hide();
    m_saveAction = new QPushButton(QStringLiteral("Simpan"));
    m_saveAction->setObjectName(QStringLiteral("saveAction"));
    m_saveAction->setFlat(true);
    m_saveAction->setIcon(toolkit::iconIcon(toolkit::Icon("save"), AppTheme::scheme().onPrimary,
                                            material::withAlpha(AppTheme::scheme().onPrimary, 120), 18));
    m_saveAction->setStyleSheet(QStringLiteral("QPushButton { color: white; } QPushButton:disabled { color: "
                                               "rgba(255, 255, 255, 120); }"));
    appBar()->addActionWidget(m_saveAction);
    connect(m_saveAction, &QPushButton::clicked, this, [this] { toolkit::fireAndForget(_save()); });
    // Both save controls start the same _save(), which itself refuses a second run, so neither
    // needs a guard of its own.
    m_saveButton =
        m_frame->addLabelledFloatingAction(toolkit::Icon("save"), QStringLiteral("Simpan Absensi"),
                                           QStringLiteral("saveButton"), [this] { toolkit::fireAndForget(_save()); });

    auto* sheet = new QWidget;
    auto* column = new QVBoxLayout(sheet);
    column->setContentsMargins(16, 12, 16, 0);
    column->setSpacing(4);
    QLabel* heading = styledLabel(m_materi, toolkit::TextStyle::TitleMedium, QStringLiteral("materiHeading"));
    heading->setWordWrap(true);
    column->addWidget(heading);
    m_summary = styledLabel(QString(), toolkit::TextStyle::BodySmall, QStringLiteral("absensiSummary"));
    toolkit::setSecondaryText(m_summary);
    column->addWidget(m_summary);
    column->addWidget(new toolkit::Divider);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* inner = new QWidget;
    // buildRows() puts the student cards into this layout, so it must exist before that call.
    m_rows = new QVBoxLayout(inner);
    m_rows->setContentsMargins(0, 4, 0, 88);
    m_rows->setSpacing(8);
    scroll->setWidget(inner);
    column->addWidget(scroll, 1);
    m_page = new PageStates(sheet);
    setBody(m_page);
    // A failed read is a notice and, as nothing was read, its reason with "Coba Lagi".
    m_loads = m_frame->setLoads(
        m_page, [this] { return _load(); }, [this] { render(); });
    m_loads->setOnFailure(LoadCycle::OnFailure::Notice, QStringLiteral("Gagal memuat: "));
    m_loads->setRetryWhenNothingShown(true);

    // The order matters: the cards fill m_notes and m_chips, which render() and _load() look up by
    // student id, and render() also asks m_loads, so it can only run once the load cycle is set.
    buildRows();
    render();
}

BkKlasikalAbsensiScreen::~BkKlasikalAbsensiScreen() = default;

bool BkKlasikalAbsensiScreen::isLoading() const { return m_loads->isPending(); }

QString BkKlasikalAbsensiScreen::note(const QString& studentId) const
{
    // An id without a card yields a null field, and so an empty note.
    const toolkit::TextField* field = m_notes.value(studentId);
    return field ? field->text() : QString();
}

void BkKlasikalAbsensiScreen::setStatus(const QString& studentId, const QString& status)
{
    // The chips are not touched directly. render() sets each from m_statuses, which also selects a
    // chosen chip again when it is tapped a second time and the click has unchecked it.
    m_statuses.insert(studentId, status);
    render();
}

void BkKlasikalAbsensiScreen::setNote(const QString& studentId, const QString& note)
{
    // A note for a student who has no card on this sheet is ignored, which can happen with stored
    // rows of students not in the list passed in.
    if (toolkit::TextField* field = m_notes.value(studentId))
        field->setText(note);
}

// ---- Loading and saving --------------------------------------------------------------------------

QCoro::Task<> BkKlasikalAbsensiScreen::_load()
{
    // The copy lives in the coroutine's frame, so the running call does not depend on the member.
    BkService service = m_service;
    auto rows = co_await m_loads->read(service.getAbsensi(m_materiId));
    if (!rows)
        co_return;
    // Statuses and notes are emptied first, since a stored row without a note sets no text and
    // would otherwise leave the previous one standing.
    m_statuses.clear();
    for (toolkit::TextField* field : std::as_const(m_notes))
        field->setText(QString());
    for (const BkKlasikalAbsensi& row : *rows) {
        m_statuses.insert(row.studentId, row.status);
        if (row.keterangan)
            setNote(row.studentId, *row.keterangan);
    }
    // Runs after the stored rows so that it only fills gaps. With students A, B and C and one
    // stored row, B on "izin", B keeps "izin" while A and C get "hadir".
    for (const StudentModel& s : m_students)
        if (!m_statuses.contains(s.id))
            m_statuses.insert(s.id, QStringLiteral("hadir"));
    // Set before render(), which shows the cards and enables saving only when the sheet counts as
    // loaded.
    m_loaded = true;
    render();
}

QCoro::Task<> BkKlasikalAbsensiScreen::_save()
{
    // Enabled buttons are not the only way in, as this method is public, so the conditions are
    // checked again here: no save during a read, during another save, or before a sheet was read.
    if (m_loads->isLoading() || m_saving || !m_loaded)
        co_return;
    QList<BkKlasikalAbsensi> rows;
    // Goes through the students rather than m_statuses, so there is one row per listed student, in
    // list order, and stored statuses of others are not sent.
    for (const StudentModel& s : m_students) {
        BkKlasikalAbsensi row;
        row.studentId = s.id;
        row.status = m_statuses.value(s.id, QStringLiteral("hadir"));
        // A note of blanks only counts as none: "  " trims to an empty text and keterangan stays
        // unset, while " flu " is saved as "flu".
        const QString text = note(s.id).trimmed();
        if (!text.isEmpty())
            row.keterangan = text;
        rows << row;
    }
    BkService service = m_service;
    // The write captures rows and service by reference. Both are locals of this coroutine, which
    // waits for the flow to end, so they outlive the write. The busy flag redraws the buttons, and
    // the screen closes only through the success step.
    co_await writeFlow(this,
                       {.busy = busyFlag(m_saving, [this] { render(); }),
                        .success = QStringLiteral("Absensi disimpan"),
                        .then = [this] { toolkit::Navigator::of(this)->pop(); }},
                       [&]() -> QCoro::Task<> { co_await service.saveAbsensi(m_materiId, rows); });
}

// ---- Drawing -------------------------------------------------------------------------------------

void BkKlasikalAbsensiScreen::buildRows()
{
    for (const StudentModel& s : m_students) {
        auto* card = new toolkit::Card;
        card->setObjectName(QStringLiteral("absensiCard"));
        // The student's id on the card and the status key on each chip tell apart widgets that
        // share an object name.
        card->setProperty("studentId", s.id);
        auto* column = new QVBoxLayout(card);
        column->setContentsMargins(12, 10, 12, 10);
        column->setSpacing(6);
        auto* top = new QHBoxLayout;
        QLabel* name = styledLabel(s.fullName, toolkit::TextStyle::BodyMedium, QStringLiteral("studentName"));
        name->setStyleSheet(QStringLiteral("font-weight: 600;"));
        top->addWidget(name, 1);
        QLabel* id = styledLabel(s.identifier(), toolkit::TextStyle::LabelSmall, QStringLiteral("studentIdentifier"));
        toolkit::setSecondaryText(id);
        top->addWidget(id);
        column->addLayout(top);
        auto* chipBox = new QWidget;
        auto* chips = new toolkit::FlowLayout(chipBox, 6, 6);
        chips->setContentsMargins(0, 0, 0, 0);
        // Copied because the click handlers live on after this loop and capture the id by value.
        const QString studentId = s.id;
        for (const AbsensiStatus& status : kAbsensiStatuses) {
            auto* chip = new toolkit::Chip(QString::fromUtf8(status.label));
            chip->setObjectName(QStringLiteral("statusChip"));
            chip->setProperty("status", QString::fromLatin1(status.key));
            chip->setCheckable(true);
            chip->setShowCheckmark(false);
            // The chosen status in its colour at 20%: a sheet of its own over the theme's.
            chip->setStyleSheet(
                QStringLiteral("toolkit--Chip { qproperty-selectedColor: %1; "
                               "qproperty-selectedLabelColor: %2; }")
                    .arg(dashboardCssColor(material::withAlpha(status.color, 51)), status.color.darker(140).name()));
            // The handler gets a string of its own, and setStatus() receives the key, not the
            // translated label.
            const QString key = QString::fromLatin1(status.key);
            connect(chip, &QAbstractButton::clicked, this, [this, studentId, key] { setStatus(studentId, key); });
            chips->addWidget(chip);
            // Grouped by student so that render() can set the chips of one card against that
            // student's single status.
            m_chips[studentId] << chip;
        }
        column->addWidget(chipBox);
        auto* field = new toolkit::TextField(QStringLiteral("Keterangan (opsional)"));
        field->setObjectName(QStringLiteral("noteField"));
        column->addWidget(field);
        m_notes.insert(studentId, field);
        m_rows->addWidget(card);
    }
    // Takes up the spare height, so a short list stays at the top instead of being stretched.
    m_rows->addStretch(1);
}

void BkKlasikalAbsensiScreen::render()
{
    const bool loading = m_loads->isLoading();
    // Otherwise the page is left as it is, so a running load keeps its indicator and a failed
    // first read keeps its reason.
    if (m_loaded && !loading)
        m_page->showContent();
    // The button in the bar stays visible and is only disabled, whereas the floating one is hidden
    // until a sheet is loaded. While saving, both are disabled and the floating one reads
    // "Menyimpan...".
    const bool canSave = !loading && !m_saving && m_loaded;
    m_saveAction->setEnabled(canSave);
    m_saveButton->setVisible(!loading && m_loaded);
    m_saveButton->setEnabled(canSave);
    m_saveButton->setText(m_saving ? QStringLiteral("Menyimpan...") : QStringLiteral("Simpan Absensi"));
    int hadir = 0;
    for (const QString& status : std::as_const(m_statuses))
        if (status == QLatin1String("hadir"))
            ++hadir;
    m_summary->setText(QStringLiteral("%1 siswa • Hadir: %2").arg(m_students.size()).arg(hadir));
    // Selection is worked out anew for every chip, so at most one of a card's four is selected:
    // with "sakit" stored, only the chip whose property equals "sakit" matches.
    for (auto it = m_chips.constBegin(); it != m_chips.constEnd(); ++it) {
        const QString status = m_statuses.value(it.key(), QStringLiteral("hadir"));
        for (toolkit::Chip* chip : it.value())
            chip->setSelected(chip->property("status").toString() == status);
    }
}
