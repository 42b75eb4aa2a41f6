/*
 * Draws the programmes of one class, the entries of an opened programme, and the dialog that fills
 * in one student's plan. BkProgramState holds what was read and chosen; render() rebuilds the page
 * from it, so a handler first changes the state and then has the page drawn. Changes to the data
 * run as coroutines: they ask where needed, write through BkService or the dialog, reload the
 * state and, where an opened programme must stay in view, call reselect() before render(). Since
 * the screen can be destroyed during an await, code that goes on using it afterwards checks a
 * QPointer first. The dialog works the same way over its own form state, which each field writes
 * into as it is edited.
 */
#include "screens/bk/bk_program_screen.h"
#include "config/theme.h"
#include "widgets/badge.h"
#include "widgets/page_swap.h"
#include "widgets/write_flow.h"

#include "data/indonesia_regions.h"
#include "helpers/failure_text.h"
#include "screens/bk/layanan_state.h"
#include "services/pdf_report_service.h"
#include "widgets/form_submit.h"
#include "widgets/icon_view.h"
#include "widgets/load_cycle.h"
#include "widgets/page_states.h"
#include "widgets/pdf_report_actions.h"
#include "widgets/screen_frame.h"
#include "widgets/snackbar_helper.h"
#include "widgets/styled_label.h"

#include "toolkit/async.h"
#include "toolkit/dialogs.h"
#include "toolkit/first_frame.h"
#include "toolkit/material_colors.h"
#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/card.h"
#include "toolkit/widgets/chip.h"
#include "toolkit/widgets/circular_progress.h"
#include "toolkit/widgets/confirm_dialog.h"
#include "toolkit/widgets/divider.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/floating_action_button.h"
#include "toolkit/widgets/flow_layout.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/text_area.h"
#include "toolkit/widgets/text_field.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <exception>
#include <functional>
#include <utility>

BkKategoriLook bkKategoriLook(const QString& kategori)
{
    // Two categories are tested by name and the last return takes the rest, so an unknown category
    // also gets the "karier" description, colour and icon. Only its label still follows the value
    // passed in.
    if (kategori == QLatin1String("peminatan"))
        return {bkProgramKategoriLabel(kategori), QStringLiteral("Minat siswa, tes yang dilakukan, & hasil tes"),
                material::kTeal500, toolkit::Icon("insights")};
    if (kategori == QLatin1String("studi"))
        return {bkProgramKategoriLabel(kategori), QStringLiteral("Prodi, jurusan, kampus, jalur masuk, & kesimpulan"),
                material::kIndigo500, toolkit::Icon("school")};
    return {bkProgramKategoriLabel(kategori), QStringLiteral("Bidang karir, pelajaran sejalan, & saran jurusan"),
            material::kDeepPurple500, toolkit::Icon("work_history")};
}

namespace {

// The order here is the order of the cards on an empty class and in the picker, and
// missingKategori() checks against it. A category absent from this list could be shown when
// stored, but never offered.
const QStringList kKategori{QStringLiteral("peminatan"), QStringLiteral("studi"), QStringLiteral("karier")};

// A category offered: badge, bold label, muted description and a chevron; a tap runs `onTap`.
QWidget* kategoriCard(const QString& kategori, std::function<void()> onTap)
{
    const BkKategoriLook look = bkKategoriLook(kategori);
    auto* card = new toolkit::Card;
    card->setObjectName(QStringLiteral("kategoriCard"));
    card->setProperty("kategori", kategori);
    auto* line = new QHBoxLayout(card);
    line->setContentsMargins(12, 10, 12, 10);
    line->setSpacing(12);
    // The category's icon in its colour on a tinted square.
    line->addWidget(iconTile(look.icon, 24, QStringLiteral("kategoriBadge"), look.colour,
                             {.groundAlpha = 31, .radius = 10, .pad = 10}));
    auto* texts = new QVBoxLayout;
    QLabel* label = styledLabel(look.label, toolkit::TextStyle::TitleSmall, QStringLiteral("kategoriLabel"));
    label->setStyleSheet(QStringLiteral("font-weight: 700;"));
    texts->addWidget(label);
    QLabel* description = styledLabel(look.description, toolkit::TextStyle::BodySmall, QStringLiteral("kategoriText"));
    description->setWordWrap(true);
    toolkit::setSecondaryText(description);
    texts->addWidget(description);
    // The stretch of 1 gives the spare width to the texts, which keeps the chevron at the right
    // edge and lets the description wrap.
    line->addLayout(texts, 1);
    line->addWidget(new IconView(toolkit::Icon("chevron_right"), 20, material::kGrey500));
    card->setClickable(true);
    // The card is also the context of the connection, so the callback goes away with the card when
    // the page or picker drops it.
    QObject::connect(card, &toolkit::Card::clicked, card, std::move(onTap));
    return card;
}

// The question before a delete: "Batal", and "Hapus" in the error colour.
toolkit::ConfirmOptions deleteQuestion(const QString& title, const QString& message)
{
    return {.title = title,
            .message = message,
            .cancelText = QStringLiteral("Batal"),
            .confirmText = QStringLiteral("Hapus"),
            .destructive = true};
}

toolkit::IconButton* redDelete(const QString& name, const QString& toolTip)
{
    auto* button = new toolkit::IconButton(toolkit::Icon("delete_outline"), toolTip);
    button->setObjectName(name);
    // Style sheets write the "::" of a namespaced class as "--", so this selector matches
    // toolkit::IconButton. With "::" the rule would not match and the colour would be lost.
    button->setStyleSheet(QStringLiteral("toolkit--IconButton { color: %1; }").arg(AppTheme::destructive().name()));
    return button;
}

} // namespace

// ---- Building -------------------------------------------------------------------------------------

BkProgramScreen::BkProgramScreen(QWidget* parent) : toolkit::Scaffold(parent), m_state(new BkProgramState(this))
{
    setObjectName(QStringLiteral("bkProgramScreen"));
    m_frame = std::make_unique<ScreenFrame>(this, ScreenFrameSetup{.title = QStringLiteral("Pemetaan & Program"),
                                                                   .refreshName = QStringLiteral("refreshAction")});
    // The frame is set up with a refresh action, but this screen keeps it hidden; reading again
    // comes from choosing a class, from classesChanged and from the reloads after a write.
    m_frame->refreshAction()->setVisible(false);
    m_deleteProgram = m_frame->addAction(toolkit::Icon("delete_outline"), QStringLiteral("Hapus Program"),
                                         QStringLiteral("deleteProgramAction"), [this] {
                                             // The action is visible only while a programme is
                                             // open, and the check keeps the dereference valid
                                             // regardless. The programme goes into the coroutine
                                             // by value, so it outlasts the state's own copy,
                                             // which the delete clears.
                                             if (m_state->opened())
                                                 toolkit::fireAndForget(_deleteProgram(*m_state->opened()));
                                         });
    m_exportAction = m_frame->addAction(toolkit::Icon("picture_as_pdf"), QStringLiteral("Ekspor PDF"),
                                        QStringLiteral("exportAction"), [this] { toolkit::fireAndForget(_export()); });

    auto* scroller = new QScrollArea;
    scroller->setObjectName(QStringLiteral("programScroll"));
    scroller->setWidgetResizable(true);
    scroller->setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    // The deep bottom margin lets the last card scroll clear of the floating button.
    column->setContentsMargins(16, 12, 16, 96);
    column->setSpacing(10);
    m_classPicker = new toolkit::DropDown(QStringLiteral("Pilih Kelas"));
    m_classPicker->setObjectName(QStringLiteral("classPicker"));
    m_classPicker->setHint(QStringLiteral("Pilih kelas terlebih dahulu"));
    // The index is turned back into the class id that render() stored as the item's data, so the
    // label is free to change without touching the choice.
    connect(m_classPicker, &toolkit::DropDown::activated, this, [this](int i) {
        toolkit::fireAndForget(_onSelectClass(m_classPicker->comboBox()->itemData(i).toString()));
    });
    column->addWidget(m_classPicker);
    // Only this inner layout is emptied and refilled by render(). The class picker sits outside it
    // and keeps its place and identity between drawings.
    m_content = new QVBoxLayout;
    m_content->setSpacing(10);
    column->addLayout(m_content);
    column->addStretch(1);
    scroller->setWidget(page);
    m_page = new PageStates(scroller);
    setBody(m_page);
    setScrollTarget(scroller);

    // One button serves two levels: with a programme open it adds a student to it, otherwise it
    // adds a programme. The choice is made at the tap, and render() sets the matching tooltip.
    m_add = m_frame->addFloatingAction(
        toolkit::Icon("add"), QStringLiteral("Tambah Program"), QStringLiteral("addButton"),
        [this] { toolkit::fireAndForget(m_state->opened() ? _openForm() : _showKategoriPicker()); });

    // Must come before the connections below, since classesChanged is connected to m_loads as its
    // receiver and a connection to a null object is refused.
    m_loads = m_frame->setLoads(
        m_page, [this] { return _load(); }, [this] { render(); });
    m_loads->setOnFailure(LoadCycle::OnFailure::Notice, QStringLiteral("Gagal memuat: "));
    m_loads->setRetryWhenNothingShown(true);
    // render() only reads the state. Calling something from it that emits changed() would lead
    // straight back here.
    connect(m_state, &BkProgramState::changed, this, [this] { render(); });
    connect(m_state, &BkProgramState::failed, this, [this](const QString& m) { SnackBarHelper::error(this, m); });
    connect(m_state, &BkProgramState::classesChanged, m_loads, &LoadCycle::reload);
    // Draws once before any load, so that the title, the hidden actions and the prompt to pick a
    // class are right from the start.
    render();
}

// Defined here because destroying m_frame needs ScreenFrame as a complete type.
BkProgramScreen::~BkProgramScreen() = default;

bool BkProgramScreen::isLoading() const { return m_loads->isPending(); }

// ---- Loading --------------------------------------------------------------------------------------

QCoro::Task<> BkProgramScreen::_load()
{
    // The page is drawn and shown only when the read reports true. Otherwise this leaves the page
    // alone, and the load cycle answers with the notice set up in the constructor.
    if (co_await m_loads->read(m_state->load())) {
        render();
        m_page->showContent();
    }
}

// ---- Drawing --------------------------------------------------------------------------------------

void BkProgramScreen::render()
{
    // Runs after every change and builds the whole page anew. The bar, the buttons and the picker
    // are set first because they apply in every case; then one of three pages follows, each ending
    // in an early return: no class chosen, no programme opened, or the opened programme with its
    // students.
    const std::optional<BkProgramModel>& opened = m_state->opened();
    appBar()->setTitle(opened ? bkProgramKategoriLabel(opened->kategori) : QStringLiteral("Pemetaan & Program"));
    m_deleteProgram->setVisible(opened.has_value());
    // _export() hands render() to its busy flag, and this line is what turns that flag into a
    // disabled button.
    m_exportAction->setEnabled(!m_exporting);
    // A class holds one programme of each category: with all three there, none is left to add.
    m_add->setVisible(m_state->selectedClassId().has_value() && (opened || !missingKategori().isEmpty()));
    m_add->setToolTip(opened ? QStringLiteral("Tambah Siswa") : QStringLiteral("Tambah Program"));
    {
        // Refilling the box changes its current index several times. Blocking the combo box's
        // signals keeps that from passing for a choice, which would load again and draw again. The
        // braces end the block right after the refill.
        const QSignalBlocker quiet(m_classPicker->comboBox());
        m_classPicker->clear();
        for (const ClassModel& c : m_state->classes())
            m_classPicker->addItem(bkClassLabel(c), c.id);
        const std::optional<QString>& chosen = m_state->selectedClassId();
        // Index -1 selects nothing, which is the state before the first choice.
        m_classPicker->setCurrentIndex(chosen ? m_classPicker->findData(*chosen) : -1);
    }
    // Every page below is added to an empty column; without this the cards of the last drawing
    // would stay above the new ones.
    clearLayoutLater(m_content);
    if (!m_state->selectedClassId()) {
        m_content->addWidget(new IconView(toolkit::Icon("explore"), 56, material::kGrey400), 0, Qt::AlignHCenter);
        m_content->addWidget(styledLabel(QStringLiteral("Pilih kelas untuk mengisi pemetaan & program."),
                                         toolkit::TextStyle::BodyMedium, QStringLiteral("pickClassText"),
                                         material::kGrey600),
                             0, Qt::AlignHCenter);
        return;
    }
    if (!opened) {
        // With no programme at all, the three categories stand on the page itself and a tap
        // creates one at once, without the picker. From the first programme on, the list below
        // takes their place and the rest are added through the button.
        if (m_state->programs().isEmpty()) {
            m_content->addWidget(styledLabel(QStringLiteral("Belum ada program. Tambah program pertama:"),
                                             toolkit::TextStyle::TitleSmall, QStringLiteral("noProgramText")));
            for (const QString& k : kKategori)
                m_content->addWidget(kategoriCard(k, [this, k] { toolkit::fireAndForget(_createProgram(k)); }));
            return;
        }
        for (const BkProgramModel& p : m_state->programs())
            m_content->addWidget(programCard(p));
        return;
    }
    const BkKategoriLook look = bkKategoriLook(opened->kategori);
    // One widget, so that the next drawing removes it whole.
    auto* headerRow = new QWidget;
    headerRow->setObjectName(QStringLiteral("openedHeader"));
    auto* header = new QHBoxLayout(headerRow);
    header->setContentsMargins(0, 0, 0, 0);
    header->addWidget(new IconView(look.icon, 24, look.colour));
    QLabel* title = styledLabel(look.label + QStringLiteral(" — ") + m_state->selectedClassLabel(),
                                toolkit::TextStyle::TitleSmall, QStringLiteral("openedTitle"));
    title->setWordWrap(true);
    header->addWidget(title, 1);
    // Counts the entries of the opened programme as last handed to the state, so after a write it
    // is right only once reselect() has run.
    QLabel* count = badgeLabel(
        QStringLiteral("%1 siswa").arg(opened->siswa.size()), QStringLiteral("openedCount"), material::kTeal700,
        {.ground = material::withAlpha(material::kTeal500, 31), .radius = 8, .style = toolkit::TextStyle::LabelMedium});
    header->addWidget(count);
    m_content->addWidget(headerRow);
    m_content->addWidget(new toolkit::Divider);
    if (opened->siswa.isEmpty()) {
        QLabel* none = styledLabel(QStringLiteral("Belum ada siswa. Tap + untuk menambah."),
                                   toolkit::TextStyle::BodyMedium, QStringLiteral("noEntryText"));
        toolkit::setSecondaryText(none);
        m_content->addWidget(none, 0, Qt::AlignHCenter);
        return;
    }
    // Only the opened programme's own entries are drawn, and the programme goes along because its
    // category decides each card's icon and preview.
    for (const BkProgramSiswaModel& e : opened->siswa)
        m_content->addWidget(entryCard(*opened, e));
}

QWidget* BkProgramScreen::programCard(const BkProgramModel& program)
{
    const BkKategoriLook look = bkKategoriLook(program.kategori);
    auto* card = new toolkit::Card;
    card->setObjectName(QStringLiteral("programCard"));
    // The id and category are set as properties so that a card can be told from its siblings,
    // which share one object name.
    card->setProperty("programId", program.id);
    card->setProperty("kategori", program.kategori);
    auto* line = new QHBoxLayout(card);
    line->setContentsMargins(12, 10, 4, 10);
    line->setSpacing(12);
    // The category's icon in its colour on a tinted square.
    line->addWidget(iconTile(look.icon, 24, QStringLiteral("kategoriBadge"), look.colour,
                             {.groundAlpha = 31, .radius = 10, .pad = 10}));
    auto* texts = new QVBoxLayout;
    texts->addWidget(styledLabel(look.label, toolkit::TextStyle::TitleSmall, QStringLiteral("programLabel")));
    QLabel* count = styledLabel(QStringLiteral("%1 siswa").arg(program.siswa.size()), toolkit::TextStyle::BodySmall,
                                QStringLiteral("programCount"));
    toolkit::setSecondaryText(count);
    texts->addWidget(count);
    line->addLayout(texts, 1);
    toolkit::IconButton* remove = redDelete(QStringLiteral("deleteProgramButton"), QStringLiteral("Hapus"));
    // The handlers hold their own copy of the programme. A reload may replace the state's list
    // while this card is still on screen, and a reference into that list would then dangle.
    connect(remove, &QToolButton::clicked, this, [this, program] { toolkit::fireAndForget(_deleteProgram(program)); });
    line->addWidget(remove);
    line->addWidget(new IconView(toolkit::Icon("chevron_right"), 20, material::kGrey500));
    card->setClickable(true);
    // Drawn anew after the tap has returned: the drawing replaces this card.
    connect(card, &toolkit::Card::clicked, this, [this, program] {
        m_state->open(program);
        QMetaObject::invokeMethod(
            this, [this] { render(); }, Qt::QueuedConnection);
    });
    return card;
}

QWidget* BkProgramScreen::entryCard(const BkProgramModel& program, const BkProgramSiswaModel& entry)
{
    const BkKategoriLook look = bkKategoriLook(program.kategori);
    auto* card = new toolkit::Card;
    card->setObjectName(QStringLiteral("entryCard"));
    card->setProperty("entryId", entry.id);
    auto* line = new QHBoxLayout(card);
    line->setContentsMargins(12, 10, 4, 10);
    line->setSpacing(12);
    // A radius of 20 on a box of 40 by 40 makes the tinted ground a full circle.
    auto* avatar = new TintedBox(material::withAlpha(look.colour, 31), 20);
    avatar->setFixedSize(40, 40);
    auto* inAvatar = new QHBoxLayout(avatar);
    inAvatar->setContentsMargins(0, 0, 0, 0);
    inAvatar->addWidget(new IconView(look.icon, 20, look.colour), 0, Qt::AlignCenter);
    line->addWidget(avatar, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    // An entry may come without a student name; the dash keeps the line in place.
    QLabel* name = styledLabel(entry.studentName().value_or(QStringLiteral("-")), toolkit::TextStyle::TitleSmall,
                               QStringLiteral("entryName"));
    name->setStyleSheet(QStringLiteral("font-weight: 700;"));
    texts->addWidget(name);
    // Which fields of an entry are filled depends on the category, so the preview needs it as well
    // as the entry.
    QLabel* preview = styledLabel(_siswaPreview(program.kategori, entry), toolkit::TextStyle::BodySmall,
                                  QStringLiteral("entryPreview"));
    preview->setWordWrap(true);
    toolkit::setSecondaryText(preview);
    texts->addWidget(preview);
    line->addLayout(texts, 1);
    toolkit::IconButton* remove = redDelete(QStringLiteral("deleteEntryButton"), QStringLiteral("Hapus"));
    connect(remove, &QToolButton::clicked, this, [this, entry] { toolkit::fireAndForget(_deleteSiswa(entry)); });
    line->addWidget(remove, 0, Qt::AlignTop);
    card->setClickable(true);
    // Passing the entry opens the form for editing; the floating button calls the same method
    // without one to add a student.
    connect(card, &toolkit::Card::clicked, this, [this, entry] { toolkit::fireAndForget(_openForm(entry)); });
    return card;
}

void BkProgramScreen::reselect()
{
    // The state keeps the opened programme as a value, so after a reload it may be older than the
    // list. This looks up the same id among the programmes just read and opens that one: with 4
    // students before a delete, the fresh one holds 3. If the id is gone, `again` stays empty and
    // the programme is closed. Call it after the reload and before render().
    std::optional<BkProgramModel> again;
    if (const std::optional<BkProgramModel>& opened = m_state->opened())
        for (const BkProgramModel& p : m_state->programs())
            if (p.id == opened->id)
                again = p;
    m_state->open(again);
}

// ---- Changes by the user ----------------------------------------------------------------------------

QCoro::Task<> BkProgramScreen::_onSelectClass(QString classId)
{
    // The old class's programmes go at once; the loading view stands until the new ones are read.
    m_state->selectClass(classId);
    // Follows selectClass() because it draws from the state, and comes before showLoading() so
    // that the old class's cards are already gone when the content is shown again.
    render();
    m_page->showLoading();
    m_loads->reload();
    // Nothing is awaited here: the reload runs on its own and finishes in _load(). The co_return
    // is what makes this function a coroutine.
    co_return;
}

QStringList BkProgramScreen::missingKategori() const
{
    // Keeps the order of kKategori. With only "studi" present the result is "peminatan" and
    // "karier"; with all three present it is empty, and render() hides the add button.
    QStringList missing;
    for (const QString& k : kKategori) {
        bool held = false;
        for (const BkProgramModel& p : m_state->programs())
            held = held || p.kategori == k;
        if (!held)
            missing << k;
    }
    return missing;
}

QCoro::Task<> BkProgramScreen::_showKategoriPicker()
{
    // The screen may be destroyed while the dialog is open, so it is asked for again after the
    // await.
    QPointer<BkProgramScreen> self(this);
    auto* picker = new QDialog(this);
    picker->setObjectName(QStringLiteral("kategoriPicker"));
    auto* column = new QVBoxLayout(picker);
    column->setContentsMargins(20, 20, 20, 12);
    column->addWidget(styledLabel(QStringLiteral("Pilih Kategori Program"), toolkit::TextStyle::TitleLarge,
                                  QStringLiteral("dialogTitle")));
    // Lives in the coroutine's frame, which stays in place while the dialog is awaited, so the
    // cards may write to it by reference.
    QString chosen;
    for (const QString& k : missingKategori())
        column->addWidget(kategoriCard(k, [picker, k, &chosen] {
            // Set before accept(), because the code after the await reads it together with the
            // dialog's result.
            chosen = k;
            picker->accept();
        }));
    auto* cancel = new toolkit::Button(toolkit::Button::Kind::Text, toolkit::Icon(), QStringLiteral("Batal"));
    cancel->setObjectName(QStringLiteral("cancelButton"));
    connect(cancel, &QPushButton::clicked, picker, &QDialog::reject);
    column->addWidget(cancel, 0, Qt::AlignRight);
    const int result = co_await toolkit::showDialog(this, picker);
    // A cancelled dialog creates nothing, and neither does one accepted without a category.
    if (!self || result != QDialog::Accepted || chosen.isEmpty())
        co_return;
    co_await _createProgram(chosen);
}

QCoro::Task<> BkProgramScreen::_createProgram(QString kategori)
{
    // Copied before the first suspension, so a class picked while the write runs cannot redirect
    // it to another class.
    const std::optional<QString> classId = m_state->selectedClassId();
    if (!classId)
        co_return;
    // The body captures by reference, which holds because this coroutine stays suspended, with its
    // parameters and locals alive, until writeFlow() is done. The state is read again afterwards,
    // which brings the new programme into the list.
    co_await writeFlow(this, {.afterward = [this] { return m_state->reload(); }}, [&]() -> QCoro::Task<> {
        // Kept inside the inner coroutine, so the service lives across the awaited call that uses
        // it.
        BkService service;
        co_await service.createProgram(*classId, kategori);
    });
}

QCoro::Task<> BkProgramScreen::_openForm(std::optional<BkProgramSiswaModel> existing)
{
    QPointer<BkProgramScreen> self(this);
    if (!m_state->opened())
        co_return;
    // The dialog receives the programme and students as the state holds them now. The window share
    // below takes 32 off the width, so a window of 400 by 800 gives a form of 368 by 680.
    auto* dialog = new BkProgramSiswaDialog(*m_state->opened(), m_state->students(), std::move(existing), this);
    // The plan's form takes the window less 16 on each side and 85 % of its height.
    const int result = co_await toolkit::showDialog(this, dialog, {.windowShare = toolkit::WindowShare{32, 0.85}});
    // The dialog does its own saving and closes as accepted only then; any other result means
    // there is nothing new to read.
    if (!self || result != QDialog::Accepted)
        co_return;
    co_await m_state->reload();
    // Reloading is a second suspension, so the check made before it no longer counts.
    if (!self)
        co_return;
    // The order matters: render() draws the opened programme, so drawing before reselect() would
    // show the students from before the save.
    reselect();
    render();
}

QCoro::Task<> BkProgramScreen::_deleteProgram(BkProgramModel program)
{
    // Both the card in the list and the action in the bar come here. The programme is a parameter
    // by value, so its id and category stay valid through the question, the write and the reload.
    QPointer<BkProgramScreen> self(this);
    co_await writeFlow(
        this,
        {.confirm = deleteQuestion(QStringLiteral("Hapus Program"), QStringLiteral("Hapus program \"")
                                                                        + bkProgramKategoriLabel(program.kategori)
                                                                        + QStringLiteral("\" beserta siswanya?")),
         .afterward = [this] { return m_state->reload(); }},
        [&]() -> QCoro::Task<> {
            BkService service;
            co_await service.deleteProgram(program.id);
            // Reached only once the delete has returned, so a delete that throws leaves the
            // programme open. The ids are compared because the user may have another programme
            // open by now, and that one must stay.
            if (self && m_state->opened() && m_state->opened()->id == program.id)
                m_state->open(std::nullopt);
        });
}

QCoro::Task<> BkProgramScreen::_deleteSiswa(BkProgramSiswaModel entry)
{
    QPointer<BkProgramScreen> self(this);
    // Unlike the other writes this passes no `afterward` step: the reload has to be followed by
    // reselect() and render(), so the result is kept and the steps are done here. Without a name
    // the question reads "Hapus siswa dari program?".
    const bool deleted = co_await writeFlow(
        this,
        {.confirm = deleteQuestion(QStringLiteral("Hapus Siswa"),
                                   QStringLiteral("Hapus ") + entry.studentName().value_or(QStringLiteral("siswa"))
                                       + QStringLiteral(" dari program?"))},
        [&]() -> QCoro::Task<> {
            BkService service;
            co_await service.deleteProgramSiswa(entry.id);
        });
    // When nothing was deleted, the page is already right and is not read again.
    if (!deleted)
        co_return;
    co_await m_state->reload();
    if (!self)
        co_return;
    reselect();
    render();
}

QCoro::Task<> BkProgramScreen::_export()
{
    QPointer<BkProgramScreen> self(this);
    // Drops a second tap while an export runs. The disabled button alone would not cover a call
    // made from code.
    if (m_exporting)
        co_return;
    co_await writeFlow(this, {.busy = busyFlag(m_exporting, [this] { render(); })}, [&]() -> QCoro::Task<> {
        BkService service;
        // Reads programmes afresh and passes no class, so neither the chosen class nor the opened
        // programme narrows the report.
        QList<BkProgramModel> programs = co_await service.getPrograms();
        // The report actions take the screen as an argument, so nothing is offered once it is
        // gone.
        if (self)
            co_await PdfReportActions::offerBkProgramReport(this, std::move(programs));
    });
}

// ---- The plan dialog ------------------------------------------------------------------------------

BkProgramSiswaDialog::BkProgramSiswaDialog(BkProgramModel program, QList<StudentModel> students,
                                           std::optional<BkProgramSiswaModel> existing, QWidget* parent)
    : QDialog(parent)
    , m_program(program)
    , m_state(std::move(program), std::move(students), existing)
    , m_editing(existing.has_value())
{
    // The initialisers copy `program` into m_program before moving it into m_state, and members
    // are initialised in the order they are declared, so m_program has to be declared first.
    // `existing` is copied and not moved because m_editing still asks it afterwards.
    setObjectName(QStringLiteral("programSiswaDialog"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(20, 20, 20, 12);
    outer->addWidget(styledLabel(m_editing ? QStringLiteral("Edit Siswa") : QStringLiteral("Tambah Siswa"),
                                 toolkit::TextStyle::TitleLarge, QStringLiteral("dialogTitle")));
    auto* scroller = new QScrollArea;
    scroller->setObjectName(QStringLiteral("planScroll"));
    scroller->setWidgetResizable(true);
    scroller->setFrameShape(QFrame::NoFrame);
    // The form scrolls only downwards; its fields have to fit the width, which is why the test
    // chips sit in a wrapping layout.
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* body = new QWidget;
    m_fields = new QVBoxLayout(body);
    m_fields->setContentsMargins(0, 8, 0, 8);
    m_fields->setSpacing(12);
    scroller->setWidget(body);
    // Only the fields scroll. The title above and the buttons below stay in view however long the
    // plan is.
    outer->addWidget(scroller, 1);
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    auto* cancel = new toolkit::Button(toolkit::Button::Kind::Text, toolkit::Icon(), QStringLiteral("Batal"));
    cancel->setObjectName(QStringLiteral("cancelButton"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    actions->addWidget(cancel);
    auto* save = new toolkit::Button(toolkit::Button::Kind::Filled, toolkit::Icon(), QStringLiteral("Simpan"));
    save->setObjectName(QStringLiteral("saveButton"));
    // Saving does not accept the dialog directly: the tap goes to _simpan(), which checks the
    // student and starts m_submit, which in turn runs the write given below.
    connect(save, &QPushButton::clicked, this, [this] { toolkit::fireAndForget(_simpan()); });
    actions->addWidget(save);
    m_save = save;
    outer->addLayout(actions);
    // The plan is saved with the dialog open; a refusal is a notice over the plan as it was filled.
    m_submit = new FormSubmit(this, save, {cancel});
    m_submit->setFailureNotice(this);
    m_submit->setWrite([this]() -> QCoro::Task<> { co_await m_state.save(); }, QStringLiteral("Gagal menyimpan: "));
    // Comes last in the constructor, when both the state and the layout it fills exist.
    render();
}

void BkProgramSiswaDialog::render()
{
    // The whole form is rebuilt from m_state each time. Nothing typed is lost, because every field
    // writes its value into the state as it changes; a new field must do the same or it will be
    // emptied by the next redraw.
    clearLayoutLater(m_fields);
    // The handlers below capture `s` by reference and run long after this function has returned.
    // That holds because it refers to the member m_state, not to a local object.
    BkProgramSiswaFormState& s = m_state;
    // Builds one chooser: each key is stored as item data and shown as text(key), and a choice
    // hands the key to `chosen`. The form is then redrawn, since other fields may depend on the
    // choice.
    const auto dropDown = [this](const QString& label, const QString& name, const QStringList& keys,
                                 const std::function<QString(const QString&)>& text,
                                 const std::optional<QString>& current, std::function<void(const QString&)> chosen) {
        auto* box = new toolkit::DropDown(label);
        box->setObjectName(name);
        for (const QString& key : keys)
            box->addItem(text(key), key);
        // A stored value outside the list (written elsewhere) is shown as it is.
        if (current && !current->isEmpty() && box->findData(*current) < 0)
            box->addItem(*current, *current);
        // Index -1 leaves the box without a choice while nothing is stored.
        box->setCurrentIndex(current ? box->findData(*current) : -1);
        connect(box, &toolkit::DropDown::activated, this, [this, box, chosen = std::move(chosen)](int i) {
            chosen(box->comboBox()->itemData(i).toString());
            // Redrawn once the drop-down's own signal has returned.
            QMetaObject::invokeMethod(
                this, [this] { render(); }, Qt::QueuedConnection);
        });
        m_fields->addWidget(box);
        return box;
    };
    // Writes each change straight through `value`, which must point into m_state so that it
    // outlives this call. Typing does not redraw the form; replacing the field under the cursor
    // would interrupt it.
    const auto textField = [this](const QString& label, const QString& name, QString* value, int lines = 1) {
        if (lines > 1) {
            auto* area = new toolkit::TextArea(label, lines);
            area->setObjectName(name);
            // Filled before the signal is connected, so that setting the text does not write back
            // to the state.
            area->setText(*value);
            connect(area, &toolkit::TextArea::textChanged, this, [value](const QString& t) { *value = t; });
            m_fields->addWidget(area);
            // Both returns are cast to QWidget* because the lambda's return type is deduced and
            // must be the same on each path.
            return static_cast<QWidget*>(area);
        }
        auto* field = new toolkit::TextField(label);
        field->setObjectName(name);
        field->setText(*value);
        connect(field, &toolkit::TextField::textChanged, this, [value](const QString& t) { *value = t; });
        m_fields->addWidget(field);
        return static_cast<QWidget*>(field);
    };
    // Provinces and regencies are stored by name, so the key is also the text shown.
    const auto same = [](const QString& key) { return key; };

    // An entry being edited keeps its student, so the student is a line of text and there is no
    // "studentField" in this mode.
    if (m_editing) {
        QString name = QStringLiteral("-");
        for (const StudentModel& st : s.available())
            name = st.fullName;
        m_fields->addWidget(styledLabel(QStringLiteral("Siswa: ") + name, toolkit::TextStyle::TitleSmall,
                                        QStringLiteral("studentLine")));
    } else {
        // The list keeps the order of the students for the chooser, while the hash serves only to
        // find the name for an id.
        QStringList ids;
        QHash<QString, QString> names;
        for (const StudentModel& st : s.available()) {
            ids << st.id;
            names.insert(st.id, st.fullName);
        }
        dropDown(
            QStringLiteral("Siswa"), QStringLiteral("studentField"), ids,
            [names](const QString& id) { return names.value(id); }, s.studentId,
            [&s](const QString& id) { s.studentId = id; });
    }

    // The programme's category picks the fields. A category matching none of the three leaves only
    // the student part.
    const QString& kategori = m_program.kategori;
    if (kategori == QLatin1String("peminatan")) {
        dropDown(
            QStringLiteral("Minat Siswa"), QStringLiteral("minatField"), bkMinatKeys(),
            [](const QString& k) { return bkMinatLabel(k); }, s.minat, [&s](const QString& k) { s.minat = k; });
        m_fields->addWidget(styledLabel(QStringLiteral("Tes yang Dilakukan"), toolkit::TextStyle::LabelLarge,
                                        QStringLiteral("testCaption")));
        auto* chips = new QWidget;
        auto* flow = new toolkit::FlowLayout(chips, 6, 6);
        flow->setContentsMargins(0, 0, 0, 0);
        for (const QString& key : bkTestKeys()) {
            auto* chip = new toolkit::Chip(bkTestLabel(key));
            chip->setObjectName(QStringLiteral("testChip_") + key);
            chip->setCheckable(true);
            chip->setSelected(s.tests.contains(key));
            // The click carries the chip's new state, so one handler both adds and removes the
            // test. The redraw waits for the event loop because it replaces the chip that is still
            // sending the signal.
            connect(chip, &QAbstractButton::clicked, this, [this, key](bool on) {
                m_state.setTest(key, on);
                QMetaObject::invokeMethod(
                    this, [this] { render(); }, Qt::QueuedConnection);
            });
            flow->addWidget(chip);
        }
        // Tests outside the known keys get a chip of their own. With one known key and one free
        // text stored, the first shows as selected among the known chips and the second is added
        // here after them.
        for (const QString& test : s.tests) {
            if (bkTestKeys().contains(test))
                continue;
            auto* chip = new toolkit::Chip(test);
            chip->setObjectName(QStringLiteral("otherTestChip"));
            chip->setCheckable(true);
            chip->setSelected(true);
            // A cross instead of the usual check mark, as tapping such a chip can only remove the
            // test.
            chip->setCheckIcon(toolkit::Icon("close"));
            // `test` is captured by value: the loop variable refers into the list that setTest()
            // changes.
            connect(chip, &QAbstractButton::clicked, this, [this, test] {
                m_state.setTest(test, false);
                QMetaObject::invokeMethod(
                    this, [this] { render(); }, Qt::QueuedConnection);
            });
            flow->addWidget(chip);
        }
        m_fields->addWidget(chips);
        auto* other = new QHBoxLayout;
        auto* field = new toolkit::TextField(QStringLiteral("Tes lainnya"));
        field->setObjectName(QStringLiteral("otherTestField"));
        field->setText(s.testLain);
        // The text being typed is kept in the state as well, so tapping a chip, which redraws the
        // form, does not wipe it.
        connect(field, &toolkit::TextField::textChanged, this, [this](const QString& t) { m_state.testLain = t; });
        other->addWidget(field, 1);
        auto* plus = new toolkit::IconButton(toolkit::Icon("add"), QStringLiteral("Tambah tes"));
        plus->setObjectName(QStringLiteral("addTestButton"));
        connect(plus, &QToolButton::clicked, this, [this] {
            // Adding works on the text already in the state, so the button need not read the
            // field; the redraw then shows the result.
            m_state.addOtherTest();
            QMetaObject::invokeMethod(
                this, [this] { render(); }, Qt::QueuedConnection);
        });
        other->addWidget(plus);
        m_fields->addLayout(other);
        textField(QStringLiteral("Hasil Tes (narasi BK)"), QStringLiteral("hasilTestField"), &s.hasilTest, 3);
    } else if (kategori == QLatin1String("studi")) {
        // A study plan has two forms: programme, campus and entry route, or the target school. The
        // state decides between them, and only the conclusion at the end is common to both.
        if (!s.usesSchoolForm()) {
            textField(QStringLiteral("Prodi Pilihan Siswa"), QStringLiteral("prodiField"), &s.prodiPilihan);
            textField(QStringLiteral("Jurusan"), QStringLiteral("jurusanField"), &s.jurusan);
            textField(QStringLiteral("Nama Kampus"), QStringLiteral("kampusField"), &s.namaKampus);
            // The campus province is a plain string in the state while the chooser takes an
            // optional, so an empty one is passed as no choice.
            dropDown(QStringLiteral("Lokasi Kampus (Provinsi)"), QStringLiteral("lokasiField"),
                     indonesiaProvinceNames(), same,
                     s.lokasiKampus.isEmpty() ? std::nullopt : std::optional<QString>(s.lokasiKampus),
                     [&s](const QString& p) { s.lokasiKampus = p; });
            dropDown(
                QStringLiteral("Jalur Masuk"), QStringLiteral("jalurField"), bkJalurKeys(),
                [](const QString& k) { return bkJalurLabel(k); }, s.jalur, [&s](const QString& k) { s.jalur = k; });
            m_fields->addWidget(styledLabel(QStringLiteral("Sertifikat Prestasi (jumlah)"),
                                            toolkit::TextStyle::LabelLarge, QStringLiteral("certificateCaption")));
            auto* counts = new QHBoxLayout;
            // Pairs each label with the state member it fills. The array ends with this block, but
            // the handlers copy the pointer, and that leads to the member.
            const std::pair<QString, QString*> fields[] = {
                {QStringLiteral("Internasional"), &s.sertifikatInternasional},
                {QStringLiteral("Nasional"), &s.sertifikatNasional},
                {QStringLiteral("Kabupaten"), &s.sertifikatKabupaten}};
            for (const auto& [label, value] : fields) {
                auto* field = new toolkit::TextField(label);
                field->setObjectName(QStringLiteral("count_") + label);
                field->setMinimumWidth(60); // three share the row
                field->setText(*value);
                connect(field, &toolkit::TextField::textChanged, this, [value](const QString& t) { *value = t; });
                counts->addWidget(field, 1);
            }
            m_fields->addLayout(counts);
        } else {
            dropDown(
                QStringLiteral("Jenjang Sekolah Tujuan"), QStringLiteral("jenjangField"), bkJenjangSekolahKeys(),
                [](const QString& k) { return bkJenjangSekolahLabel(k); }, s.jenjangSekolah,
                [&s](const QString& k) { s.jenjangSekolah = k; });
            textField(QStringLiteral("Nama Sekolah Tujuan"), QStringLiteral("sekolahField"), &s.sekolahTujuan);
            dropDown(
                QStringLiteral("Jurusan / Peminatan"), QStringLiteral("jurusanSekolahField"), bkJurusanSekolahKeys(),
                [](const QString& k) { return bkJurusanSekolahLabel(k); }, s.jurusanSekolah,
                [&s](const QString& k) { s.jurusanSekolah = k; });
            // Goes through chooseProvinsi(), since a plain assignment would leave the old regency
            // standing, and the chooser below shows even a value that is not in its list.
            dropDown(QStringLiteral("Provinsi"), QStringLiteral("provinsiField"), indonesiaProvinceNames(), same,
                     s.provinsi, [&s](const QString& p) { s.chooseProvinsi(p); });
            // Offers only the regencies of the chosen province and is empty before one is chosen.
            // The redraw that follows every choice refills it for the new province.
            dropDown(QStringLiteral("Kabupaten / Kota"), QStringLiteral("kabupatenField"),
                     s.provinsi ? indonesiaRegenciesOf(*s.provinsi) : QStringList(), same, s.kabupaten,
                     [&s](const QString& k) { s.kabupaten = k; });
        }
        textField(QStringLiteral("Kesimpulan (narasi BK)"), QStringLiteral("kesimpulanField"), &s.kesimpulan, 3);
    } else if (kategori == QLatin1String("karier")) {
        dropDown(
            QStringLiteral("Bidang Karir"), QStringLiteral("bidangField"), bkBidangKarirKeys(),
            [](const QString& k) { return bkBidangKarirLabel(k); }, s.bidangKarir,
            [&s](const QString& k) { s.bidangKarir = k; });
        textField(QStringLiteral("Sejalan dengan Pelajaran"), QStringLiteral("pelajaranField"), &s.pelajaranSejalan);
        textField(QStringLiteral("Saran Jurusan"), QStringLiteral("saranField"), &s.saranJurusan);
    }
    // Takes up the spare height, so that a short form such as "karier" stays at the top instead of
    // spreading out.
    m_fields->addStretch(1);
}

QCoro::Task<> BkProgramSiswaDialog::_simpan()
{
    // Drops another tap while a save is still running, so the same plan is not written twice.
    if (m_submit->running())
        co_return;
    // The student is the one thing required here; the other fields may stay empty. The error
    // appears on the field itself and nothing is sent.
    if (!m_state.studentId) {
        // The search can come back empty, because the field exists only when a student is being
        // added.
        if (auto* box = findChild<toolkit::DropDown*>(QStringLiteral("studentField")))
            box->setErrorText(QStringLiteral("Pilih siswa"));
        co_return;
    }
    // Starts the write set in the constructor, which saves m_state, so the values come from there
    // and not from the widgets.
    m_submit->run();
}
