/*
 * Builds the dialog that adds or edits a counselling service in three stages and keeps it in step
 * with BkLayananFormState, which holds the entered values. The controls write to the state, and
 * its changed signal leads to render(), which sets choices, chips, times and visibility back from
 * it. Text fields are filled once, when the dialog is built, and after that only write to the
 * state, so a redraw never touches what is being typed. Saving goes from _simpan(), which checks
 * the input, through FormSubmit to the state's save(); m_saving marks the time in between.
 */
#include "screens/bk/bk_layanan_form.h"

#include "config/theme.h"
#include "helpers/failure_text.h"
#include "helpers/format_helpers.h"
#include "helpers/timezone_helper.h"
#include "screens/shared/widgets/student_picker.h"
#include "widgets/form_submit.h"
#include "widgets/icon_view.h"
#include "widgets/snackbar_helper.h"
#include "widgets/styled_label.h"

#include "platform/clock.h"
#include "platform/services.h"
#include "toolkit/async.h"
#include "toolkit/dialogs.h"
#include "toolkit/material_colors.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/chip.h"
#include "toolkit/widgets/circular_progress.h"
#include "toolkit/widgets/divider.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/flow_layout.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/pickers.h"
#include "toolkit/widgets/text_area.h"
#include "toolkit/widgets/text_field.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <exception>
#include <functional>

namespace {

// Shared by the icons of the stage titles and the segment of the current stage.
const QColor kStagePink(0xE9, 0x1E, 0x63);

// Fills `box` with the keys of a table, each shown by its label, and selects `current`.
void fillChoices(toolkit::DropDown* box, const QStringList& keys, const std::function<QString(const QString&)>& label,
                 const QString& current)
{
    // Clearing and adding move the current index several times; with the signals blocked, none of
    // that is taken for a choice.
    const QSignalBlocker blocker(box->comboBox());
    box->clear();
    // The key travels as the item's data, so the handlers get the key back and never depend on the
    // label shown.
    for (const QString& key : keys)
        box->addItem(label(key), key);
    // A key that is not among the items is found at -1, which leaves the box without a selection.
    box->setCurrentIndex(box->findData(current));
}

} // namespace

// ---- Building -------------------------------------------------------------------------------------

BkLayananFormDialog::BkLayananFormDialog(BkLayananFormState::Input input, QWidget* parent)
    : QDialog(parent)
    , m_state(nullptr)
{
    // These three are taken out before the input is moved into the state below; after the move it
    // must not be read.
    const bool editing = input.existing.has_value();
    const QStringList allowed = input.kinds;
    const QList<ClassModel> classes = input.classes;
    // Made before any control, since they take their first values from it. The dialog is passed as
    // its parent.
    m_state = new BkLayananFormState(std::move(input), this);
    setObjectName(QStringLiteral("layananFormDialog"));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // The title bar.
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("formBar"));
    bar->setAutoFillBackground(true);
    bar->setStyleSheet(QStringLiteral("#formBar { background: %1; }").arg(AppTheme::primary().name()));
    auto* barLine = new QHBoxLayout(bar);
    barLine->setContentsMargins(16, 8, 8, 8);
    barLine->addWidget(styledLabel(editing ? QStringLiteral("Edit Layanan BK") : QStringLiteral("Tambah Layanan BK"),
                                   toolkit::TextStyle::TitleMedium, QStringLiteral("formTitle"),
                                   AppTheme::scheme().onPrimary),
                       1);
    auto* close = new toolkit::IconButton(toolkit::Icon("close"), QStringLiteral("Tutup"));
    close->setObjectName(QStringLiteral("closeButton"));
    // Qt style sheets write the "::" of a class in a namespace as "--", so this selects
    // toolkit::IconButton.
    close->setStyleSheet(QStringLiteral("toolkit--IconButton { color: white; }"));
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    barLine->addWidget(close);
    outer->addWidget(bar);

    // The stage header.
    auto* header = new QHBoxLayout;
    header->setContentsMargins(16, 12, 16, 8);
    header->setSpacing(8);
    const QStringList captions{QStringLiteral("Orientasi"), QStringLiteral("Inti & Pihak"), QStringLiteral("Analisis")};
    for (int i = 0; i < 3; ++i) {
        auto* segment = new QLabel(QStringLiteral("%1\n%2").arg(i + 1).arg(captions[i]));
        segment->setObjectName(QStringLiteral("stageSegment"));
        segment->setAlignment(Qt::AlignCenter);
        toolkit::setTextStyle(segment, toolkit::TextStyle::LabelSmall);
        header->addWidget(segment, 1);
        // Kept in the order of the stages, as renderStages() finds stage 1 at index 0.
        m_segments << segment;
    }
    outer->addLayout(header);

    auto* scroller = new QScrollArea;
    scroller->setObjectName(QStringLiteral("layananFormScroll"));
    scroller->setWidgetResizable(true);
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(16, 8, 16, 16);
    column->setSpacing(12);

    m_kind = new toolkit::DropDown(QStringLiteral("Jenis Layanan"));
    m_kind->setObjectName(QStringLiteral("kindField"));
    // Filtering the table by the allowed kinds, and not the other way round, keeps the table's
    // order and drops keys it does not know. With a table of A, B, C and allowed kinds C, A, the
    // box offers A, C.
    QStringList kinds;
    for (const QString& key : bkJenisLayananKeys())
        if (allowed.contains(key))
            kinds << key;
    fillChoices(m_kind, kinds, bkJenisLayananLabel, m_state->jenisLayanan);
    // The handler is given an index, which counts only the offered kinds; the item's data turns it
    // into the key.
    connect(m_kind, &toolkit::DropDown::activated, this,
            [this](int i) { m_state->chooseKind(m_kind->comboBox()->itemData(i).toString()); });
    column->addWidget(m_kind);

    m_form = new toolkit::DropDown(QStringLiteral("Bentuk Layanan"));
    m_form->setObjectName(QStringLiteral("formField"));
    fillChoices(m_form, {QStringLiteral("individu"), QStringLiteral("kelompok")}, bkBentukLabel, m_state->bentuk);
    connect(m_form, &toolkit::DropDown::activated, this,
            [this](int i) { m_state->chooseForm(m_form->comboBox()->itemData(i).toString()); });
    column->addWidget(m_form);

    m_title = new toolkit::TextField(QStringLiteral("Judul"));
    m_title->setObjectName(QStringLiteral("titleField"));
    // Set before textChanged is connected, so the first text is not written back to the state it
    // came from.
    m_title->setText(m_state->judul);
    // A title of blanks alone is no title.
    m_title->setValidator(
        [](const QString& text) { return text.trimmed().isEmpty() ? QStringLiteral("Wajib diisi") : QString(); });
    connect(m_title, &toolkit::TextField::textChanged, this, [this](const QString& t) { m_state->judul = t; });
    column->addWidget(m_title);

    // The class part is one widget, so that render() can show or hide the caption and the chips
    // together. The case part below works the same way.
    m_classPart = new QWidget;
    auto* classColumn = new QVBoxLayout(m_classPart);
    classColumn->setContentsMargins(0, 0, 0, 0);
    classColumn->addWidget(styledLabel(QStringLiteral("Pilih Kelas (boleh lebih dari satu):"),
                                       toolkit::TextStyle::LabelLarge, QStringLiteral("classCaption")));
    auto* chips = new QWidget;
    auto* flow = new toolkit::FlowLayout(chips, 6, 6);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const ClassModel& klass : classes) {
        auto* chip = new toolkit::Chip(klass.name);
        chip->setObjectName(QStringLiteral("classChip"));
        chip->setProperty("classId", klass.id);
        chip->setCheckable(true);
        // Copied for the handler: klass refers to an entry of a list that is local to this
        // constructor.
        const QString id = klass.id;
        connect(chip, &QAbstractButton::clicked, this, [this, id] { m_state->toggleClass(id); });
        flow->addWidget(chip);
    }
    classColumn->addWidget(chips);
    column->addWidget(m_classPart);

    m_casePart = new QWidget;
    auto* caseColumn = new QVBoxLayout(m_casePart);
    caseColumn->setContentsMargins(0, 0, 0, 0);
    caseColumn->setSpacing(12);
    m_warning = new toolkit::DropDown(QStringLiteral("Jenis Peringatan"));
    m_warning->setObjectName(QStringLiteral("warningField"));
    fillChoices(
        m_warning, bkPeringatanKeys(), [](const QString& k) { return bkPeringatanLabel(k); }, m_state->jenisPeringatan);
    connect(m_warning, &toolkit::DropDown::activated, this,
            [this](int i) { m_state->jenisPeringatan = m_warning->comboBox()->itemData(i).toString(); });
    caseColumn->addWidget(m_warning);
    m_case = new toolkit::TextField(QStringLiteral("Jenis Kasus"));
    m_case->setObjectName(QStringLiteral("caseField"));
    m_case->setText(m_state->jenisKasus);
    connect(m_case, &toolkit::TextField::textChanged, this, [this](const QString& t) { m_state->jenisKasus = t; });
    caseColumn->addWidget(m_case);
    column->addWidget(m_casePart);

    // Has no text yet; render() sets it, because the label depends on the state.
    m_students = new toolkit::Button(toolkit::Button::Kind::Outlined, toolkit::Icon("group_add"), QString());
    m_students->setObjectName(QStringLiteral("studentsButton"));
    connect(m_students, &QPushButton::clicked, this, [this] { toolkit::fireAndForget(_pickStudents()); });
    column->addWidget(m_students);

    // Makes a text area bound to one field of the state, which the member pointer names. Each
    // change stores the text and redraws only the stage header, whose current stage is worked out
    // from the state. A full render() would refill the person lists at every keystroke.
    const auto area = [this](const QString& label, int lines, const QString& name, const QString& text,
                             QString BkLayananFormState::*field) {
        auto* a = new toolkit::TextArea(label, lines);
        a->setObjectName(name);
        // Also set before the connection, so that filling the area neither writes to the state nor
        // redraws.
        a->setText(text);
        connect(a, &toolkit::TextArea::textChanged, this, [this, field](const QString& t) {
            m_state->*field = t;
            renderStages();
        });
        return a;
    };
    m_note =
        area(QStringLiteral("Catatan"), 2, QStringLiteral("noteField"), m_state->catatan, &BkLayananFormState::catatan);
    column->addWidget(m_note);

    column->addWidget(new toolkit::Divider);
    column->addWidget(stageTitle(QStringLiteral("Tahap 1 — Orientasi")));
    m_orientasi = area(QStringLiteral("Orientasi"), 3, QStringLiteral("orientasiField"), m_state->pendahuluan,
                       &BkLayananFormState::pendahuluan);
    column->addWidget(m_orientasi);
    column->addWidget(waktuTile(1));

    column->addWidget(new toolkit::Divider);
    column->addWidget(stageTitle(QStringLiteral("Tahap 2 — Kegiatan Inti & Pihak Terlibat")));
    m_inti =
        area(QStringLiteral("Kegiatan Inti"), 3, QStringLiteral("intiField"), m_state->inti, &BkLayananFormState::inti);
    column->addWidget(m_inti);
    column->addWidget(styledLabel(QStringLiteral("Melibatkan (pilih orangnya sebagai saksi):"),
                                  toolkit::TextStyle::LabelLarge, QStringLiteral("partyCaption")));
    // Each role gets a chip and a list of persons, both kept in maps by role. render() looks them
    // up with the same keys, so a role added to the table is handled there without further
    // changes.
    for (const QString& role : bkPihakTerlibatKeys()) {
        auto* chip = new toolkit::Chip(bkPihakTerlibatLabel(role));
        chip->setObjectName(QStringLiteral("roleChip_") + role);
        chip->setCheckable(true);
        connect(chip, &QAbstractButton::clicked, this, [this, role](bool on) { m_state->toggleRole(role, on); });
        column->addWidget(chip, 0, Qt::AlignLeft);
        auto* person = new toolkit::DropDown(QStringLiteral("Pilih ") + bkPihakTerlibatLabel(role));
        person->setObjectName(QStringLiteral("personField_") + role);
        person->setHint(QStringLiteral("Pilih orang"));
        connect(person, &toolkit::DropDown::activated, this, [this, role, person](int i) {
            const QString id = person->comboBox()->itemData(i).toString();
            // An item without an id stands for no person and is not stored as a choice.
            if (!id.isEmpty())
                m_state->choosePerson(role, {id, person->comboBox()->itemText(i)});
        });
        // Shown only while its role is involved; render() decides that from the state.
        column->addWidget(person);
        m_roleChips.insert(role, chip);
        m_persons.insert(role, person);
    }
    column->addWidget(waktuTile(2));

    column->addWidget(new toolkit::Divider);
    column->addWidget(stageTitle(QStringLiteral("Tahap 3 — Analisis, Kesimpulan & Evaluasi")));
    m_analisis = area(QStringLiteral("Analisis & Kesimpulan"), 3, QStringLiteral("analisisField"),
                      m_state->analisisKesimpulan, &BkLayananFormState::analisisKesimpulan);
    column->addWidget(m_analisis);
    m_evaluasi = area(QStringLiteral("Evaluasi"), 2, QStringLiteral("evaluasiField"), m_state->evaluasi,
                      &BkLayananFormState::evaluasi);
    column->addWidget(m_evaluasi);
    column->addWidget(waktuTile(3));
    column->addStretch(1);
    scroller->setWidget(body);
    outer->addWidget(scroller, 1);

    // The bottom bar.
    auto* actions = new QHBoxLayout;
    actions->setContentsMargins(16, 8, 16, 12);
    actions->addStretch(1);
    auto* cancel = new toolkit::Button(toolkit::Button::Kind::Text, toolkit::Icon(), QStringLiteral("Batal"));
    cancel->setObjectName(QStringLiteral("cancelButton"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    actions->addWidget(cancel);
    // Takes the place of the save button during a save; render() shows one or the other.
    m_progress = new toolkit::CircularProgress;
    m_progress->setObjectName(QStringLiteral("savingProgress"));
    m_progress->setDiameter(20);
    m_progress->setVisible(false);
    actions->addWidget(m_progress);
    m_save = new toolkit::Button(toolkit::Button::Kind::Filled, toolkit::Icon("save"), QStringLiteral("Simpan"));
    m_save->setObjectName(QStringLiteral("saveButton"));
    connect(m_save, &QPushButton::clicked, this, [this] { toolkit::fireAndForget(_simpan()); });
    actions->addWidget(m_save);
    outer->addLayout(actions);
    // The service is saved with the form open; a refusal is the notice over the form as filled.
    m_submit = new FormSubmit(this, m_save, {cancel});
    m_submit->setFailureNotice(this);
    // The flag is set before render(), which reads it. _simpan() reads it as well, to ignore a
    // request while a save is running.
    m_submit->setBusyShown([this](bool busy) {
        m_saving = busy;
        render();
    });
    m_submit->setWrite(
        [this]() -> QCoro::Task<> {
            // Taken before the wait: the dialog may be closed and gone when the save answers.
            const std::function<void()> onSaved = m_onSaved;
            // If the save throws, the lines after it do not run, so onSaved is called only after a
            // save that succeeded. Nothing after the wait uses the dialog.
            co_await m_state->save();
            if (onSaved)
                onSaved();
        },
        QStringLiteral("Gagal menyimpan: "));

    // Connected after all controls exist, because render() uses every one of them. The first
    // drawing is called directly, as the state has not announced any change to this handler yet.
    connect(m_state, &BkLayananFormState::changed, this, [this] { render(); });
    render();
}

// A heading inside the form. Its check icon is the same for all stages and says nothing about
// progress, which only the header shows.
QWidget* BkLayananFormDialog::stageTitle(const QString& text)
{
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("stageTitle"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    line->addWidget(new IconView(toolkit::Icon("check_circle"), 18, kStagePink));
    QLabel* label = styledLabel(text, toolkit::TextStyle::TitleSmall, QStringLiteral("stageTitleText"));
    label->setStyleSheet(QStringLiteral("font-weight: 700;"));
    line->addWidget(label, 1);
    return row;
}

// Builds the line with the time of a stage and the button that sets it. The text stays empty until
// render() fills it.
QWidget* BkLayananFormDialog::waktuTile(int stage)
{
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("waktuTile%1").arg(stage));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(new IconView(toolkit::Icon("schedule"), 18, material::kGrey600));
    QLabel* text = styledLabel(QString(), toolkit::TextStyle::BodyMedium, QStringLiteral("waktuText"));
    line->addWidget(text, 1);
    // The label's place in this list is its stage less one, so the constructor has to create the
    // tiles in the order 1, 2, 3.
    m_times << text;
    auto* button =
        new toolkit::Button(toolkit::Button::Kind::Text, toolkit::Icon("access_time"), QStringLiteral("Atur Waktu"));
    button->setObjectName(QStringLiteral("waktuButton"));
    connect(button, &QPushButton::clicked, this, [this, stage] { toolkit::fireAndForget(_pickDateTime(stage)); });
    line->addWidget(button);
    return row;
}

// ---- Drawing --------------------------------------------------------------------------------------

void BkLayananFormDialog::render()
{
    {
        // The blockers last until the end of this block. Without them, setting a box from the
        // state could be reported as a change and be taken back into the state.
        const QSignalBlocker kind(m_kind->comboBox());
        m_kind->setCurrentIndex(m_kind->findData(m_state->jenisLayanan));
        const QSignalBlocker form(m_form->comboBox());
        m_form->setCurrentIndex(m_form->findData(m_state->bentuk));
        const QSignalBlocker warning(m_warning->comboBox());
        m_warning->setCurrentIndex(m_warning->findData(m_state->jenisPeringatan));
    }
    // Only the visibility changes: a hidden part keeps its widgets, and nothing is removed from
    // the state here.
    m_classPart->setVisible(m_state->isKelompok());
    // A click checks or unchecks a chip by itself; setting it again from the state makes it show
    // what was really stored.
    for (auto* chip : m_classPart->findChildren<toolkit::Chip*>(QStringLiteral("classChip")))
        chip->setSelected(m_state->selectedClassIds.contains(chip->property("classId").toString()));
    m_casePart->setVisible(m_state->isKasus());
    m_students->setText(m_state->studentsButtonLabel());

    for (const QString& role : bkPihakTerlibatKeys()) {
        const bool involved = m_state->pihakTerlibat.contains(role);
        m_roleChips.value(role)->setSelected(involved);
        // Never null, as the constructor made one list for each of these roles.
        toolkit::DropDown* person = m_persons.value(role);
        person->setVisible(involved);
        const QSignalBlocker blocker(person->comboBox());
        // The list is filled again at each drawing, since the people on offer may have changed.
        // Clearing it also loses the selection, which is restored below from pihakOrang.
        person->clear();
        // A role missing from the pool simply gets no options.
        for (const auto& [key, people] : m_state->pihakPool)
            if (key == role)
                for (const PihakPerson& p : people)
                    person->addItem(p.fullName, p.id);
        const auto chosen = m_state->pihakOrang.constFind(role);
        if (chosen == m_state->pihakOrang.constEnd()) {
            // Needed although nothing was selected: a combo box selects the first item added to it
            // while it is empty, which would show a person nobody chose.
            person->setCurrentIndex(-1);
            continue;
        }
        // A person kept from the edited record stays shown until the options hold them.
        if (person->findData(chosen->id) < 0)
            person->addItem(chosen->fullName, chosen->id);
        // Found by id and not by name, so two people with the same name stay apart. The lines
        // above make sure the id is there.
        person->setCurrentIndex(person->findData(chosen->id));
    }
    for (int stage = 1; stage <= 3; ++stage) {
        // The state's time is converted to WIB, which is UTC+7, for display only: 20:00 UTC on 31
        // December is shown as 03:00 on 1 January. Without a time the label says so.
        const std::optional<QDateTime> time = m_state->waktu(stage);
        m_times.at(stage - 1)->setText(time ? formatDateTime(toWib(*time), QStringLiteral("dd/MM/yyyy HH:mm"))
                                            : QStringLiteral("Waktu belum diatur"));
    }
    m_save->setVisible(!m_saving);
    m_save->setEnabled(!m_saving);
    m_progress->setVisible(m_saving);
    // Last, so that the header follows the same state as the controls above; the text areas call
    // it on its own.
    renderStages();
}

void BkLayananFormDialog::renderStages()
{
    const int current = m_state->computeTahap();
    for (int i = 0; i < 3; ++i) {
        const int number = i + 1;
        const QString state = number < current    ? QStringLiteral("done")
                              : number == current ? QStringLiteral("current")
                                                  : QStringLiteral("todo");
        const QColor fill = state == QLatin1String("done")      ? material::kGreen500
                            : state == QLatin1String("current") ? kStagePink
                                                                : material::kGrey300;
        QWidget* segment = m_segments.at(i);
        // The property only makes the state readable from the segment; the colours come from the
        // sheet set next, with dark text on grey and the theme's onPrimary on the two strong
        // fills.
        segment->setProperty("state", state);
        segment->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 8px; padding: 4px; "
                                              "font-weight: 600; }")
                                   .arg(fill.name(), state == QLatin1String("todo")
                                                         ? material::kGrey800.name()
                                                         : AppTheme::scheme().onPrimary.name()));
    }
}

// ---- Changes by the user ----------------------------------------------------------------------------

QCoro::Task<> BkLayananFormDialog::_pickStudents()
{
    // The dialog can be closed while the picker is open, so it is watched and tested before the
    // state is used again.
    QPointer<BkLayananFormDialog> self(this);
    // The picker gets the ids of the students chosen so far, so it can open with the present
    // selection. Its last argument is true only for the form "individu".
    QSet<QString> selected;
    for (const StudentModel& s : m_state->selectedStudents)
        selected.insert(s.id);
    const std::optional<QList<StudentModel>> chosen =
        co_await showStudentPicker(this, m_state->pool(), selected, m_state->bentuk == QLatin1String("individu"));
    // No value means the picker was left without a choice, and the earlier students stay. An empty
    // list is a value, so it does reach setStudents() and replaces them.
    if (!self || !chosen)
        co_return;
    m_state->setStudents(*chosen);
}

QCoro::Task<> BkLayananFormDialog::_pickDateTime(int stage)
{
    // Two dialogs are awaited one after the other, and this one could be closed during either, so
    // it is tested after each.
    QPointer<BkLayananFormDialog> self(this);
    // The picker shows and takes the school's clock.
    const QDateTime start = toWib(m_state->waktu(stage).value_or(platform::Services::clock().now()));
    // Opens at the day the stage already has, or at today when it has none.
    const std::optional<QDate> day = co_await toolkit::showDatePicker(
        this, {.initialDate = start.date(), .firstDate = QDate(2000, 1, 1), .lastDate = QDate(2100, 1, 1)});
    // Leaving either picker ends here or at the next test, before anything is stored, so the stage
    // keeps its old time and never gets a new day with an old hour.
    if (!day || !self)
        co_return;
    // Starts from the hour and minute of the same WIB time as the day, without its seconds.
    const std::optional<QTime> time =
        co_await toolkit::showTimePicker(this, QTime(start.time().hour(), start.time().minute()));
    if (!time || !self)
        co_return;
    // Day and time were chosen on the WIB clock, so they are put together as WIB, the reverse of
    // the toWib() above. Seconds are always 0.
    m_state->setWaktu(stage, wibDateTime(*day, QTime(time->hour(), time->minute())));
}

QCoro::Task<> BkLayananFormDialog::_simpan()
{
    // The running save is tested first, so a second request does not even check the title.
    // validate() then refuses an empty title at its own field.
    if (m_saving || !m_title->validate())
        co_return;
    // What goes beyond a single field is decided by the state. A refusal is shown as a notice, and
    // the form stays open as filled.
    if (const std::optional<QString> refusal = m_state->saveRefusal()) {
        SnackBarHelper::info(this, *refusal);
        co_return;
    }
    // Starts the write that was set in the constructor; from here FormSubmit reports busy and
    // failure.
    m_submit->run();
}

// Opens the form over `context` and waits until it is closed. The result is true only when the
// dialog was accepted; the close button and "Batal" both reject it and give false.
QCoro::Task<bool> showLayananForm(QWidget* context, BkLayananFormState::Input input, std::function<void()> onSaved)
{
    auto* dialog = new BkLayananFormDialog(std::move(input), context);
    // Set before the dialog is shown, because the write copies the callback at the start of a
    // save.
    dialog->setOnSaved(std::move(onSaved));
    // As wide as the window less 8 on each side, 92 % of its height.
    const int result = co_await toolkit::showDialog(context, dialog, {.windowShare = toolkit::WindowShare{16, 0.92}});
    co_return result == QDialog::Accepted;
}
