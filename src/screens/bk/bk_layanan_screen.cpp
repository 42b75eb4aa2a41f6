/*
 * Shows the counselling services of one chosen class as cards, with a filter by kind, an optional
 * strip of problem students, and actions to add, edit, delete and print. _load() fetches services,
 * students and classes together, and render() derives what is visible from those lists, the chosen
 * class, the filter and the printing flag. A choice by the user changes one of these fields and
 * renders again. The records behind the strip come from a second request, which needs the students
 * first and refreshes only the header. Saves, deletes and realtime events lead back to
 * loads()->reload(), so no card is patched in place.
 */
#include "screens/bk/bk_layanan_screen.h"
#include "providers/auth_provider.h"
#include "screens/bk/bk_layanan_form.h"
#include "services/pdf_report_service.h"
#include "toolkit/providers.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/floating_action_button.h"
#include "toolkit/widgets/icon_button.h"
#include "widgets/badge.h"
#include "widgets/loading_widget.h"
#include "widgets/page_swap.h"
#include "widgets/pdf_report_actions.h"
#include "widgets/record_card.h"
#include "widgets/write_flow.h"

#include "helpers/failure_text.h"
#include "helpers/format_helpers.h"
#include "helpers/timezone_helper.h"
#include "screens/bk/layanan_state.h"
#include "services/realtime_service.h"
#include "widgets/card_list.h"
#include "widgets/elided_label.h"
#include "widgets/icon_view.h"
#include "widgets/load_cycle.h"
#include "widgets/snackbar_helper.h"
#include "widgets/styled_label.h"

#include "toolkit/material_colors.h"
#include "toolkit/widgets/card.h"
#include "toolkit/widgets/chip.h"
#include "toolkit/widgets/divider.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/flow_layout.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <exception>
#include <tuple>
#include <utility>

namespace {

// A small label: the text semi-bold in the colour on a rounded tint of it.
// A plain chip: the text on a light background.
// A row of a service card: the label in bold, ": " and the value; none for a missing or empty value.
QWidget* layananField(const QString& label, const std::optional<QString>& value)
{
    // Null means that there is no row to add, so a caller has to test the result before handing it
    // to a layout.
    if (!value || value->isEmpty())
        return nullptr;
    // Rich text folds runs of blanks and line breaks into one space: the value keeps them as
    // stored (a note's lines, the wide gaps between the stage times).
    QLabel* row = styledLabel(QStringLiteral("<b>%1: </b><span style=\"white-space: pre-wrap\">%2</span>")
                                  .arg(label.toHtmlEscaped(), value->toHtmlEscaped()),
                              toolkit::TextStyle::BodyMedium, QStringLiteral("layananField"));
    // The text is read as HTML, which is why label and value are escaped above: a less-than sign
    // typed into a note shows as that sign. The two-argument arg() fills both places in one pass,
    // so a %1 inside a note also stays as typed.
    row->setTextFormat(Qt::RichText);
    row->setWordWrap(true);
    row->setProperty("label", label);
    row->setContentsMargins(0, 0, 0, 6);
    return row;
}

// Joins the stage times that are set, in stage order and in WIB. A missing time is skipped but the
// others keep their own number: with stages 1 and 3 set, the parts are T1 and T3. With no time set
// the result is empty, and layananCard() then leaves out the row.
QString stageTimes(const BkLayananModel& s)
{
    QStringList parts;
    // Pointers to the optionals, so that nothing is copied: *times[i] tells whether the time is
    // set, **times[i] is the time itself.
    const std::optional<QDateTime>* times[] = {&s.waktuTahap1, &s.waktuTahap2, &s.waktuTahap3};
    for (int i = 0; i < 3; ++i)
        if (*times[i])
            parts << QStringLiteral("T%1: ").arg(i + 1)
                         + formatDateTime(toWib(**times[i]), QStringLiteral("dd/MM/yyyy HH:mm"));
    return parts.join(QStringLiteral("   •   "));
}

} // namespace

// The base class is initialised before the members, so route.title is still intact when it is read
// here. After that the route is moved into m_route, and the body has to read m_route, not route.
BkLayananScreen::BkLayananScreen(BkLayananRoute route, QWidget* parent)
    : ListScreen({.objectName = QStringLiteral("bkLayananScreen"),
                  .title = route.title,
                  .listName = QStringLiteral("layananList"),
                  .emptyText = QStringLiteral("Belum ada data layanan BK untuk kelas ini."),
                  .refreshKey = true},
                 parent)
    , m_route(std::move(route))
{
    loads()->setOnFailure(LoadCycle::OnFailure::Notice, QStringLiteral("Gagal memuat: "));

    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("layananHeader"));
    auto* column = new QVBoxLayout(header);
    column->setContentsMargins(16, 12, 16, 0);
    column->setSpacing(8);
    m_classPicker = new toolkit::DropDown(QStringLiteral("Pilih Kelas"));
    m_classPicker->setObjectName(QStringLiteral("classPicker"));
    m_classPicker->setPrefixIcon(toolkit::Icon("class"));
    m_classPicker->setHint(QStringLiteral("Pilih kelas terlebih dahulu"));
    // The class id travels as the item's data, set in renderHeader(), so the choice does not
    // depend on the label shown.
    connect(m_classPicker, &toolkit::DropDown::activated, this,
            [this](int index) { selectClass(m_classPicker->comboBox()->itemData(index).toString()); });
    column->addWidget(m_classPicker);

    m_placeholder = new QWidget;
    m_placeholder->setObjectName(QStringLiteral("pickClassPlaceholder"));
    auto* placeholder = new QVBoxLayout(m_placeholder);
    placeholder->setContentsMargins(0, 48, 0, 0);
    placeholder->addWidget(new IconView(toolkit::Icon("class"), 56, material::kGrey400), 0, Qt::AlignHCenter);
    placeholder->addWidget(styledLabel(m_route.pickClassText, toolkit::TextStyle::BodyMedium,
                                       QStringLiteral("pickClassText"), material::kGrey600),
                           0, Qt::AlignHCenter);
    column->addWidget(m_placeholder);

    // Holds what makes sense only for a chosen class; renderHeader() shows either this part or the
    // placeholder.
    m_classPart = new QWidget;
    auto* classColumn = new QVBoxLayout(m_classPart);
    classColumn->setContentsMargins(0, 0, 0, 0);
    classColumn->setSpacing(8);
    // The two slots stay for the life of the header, while renderHeader() empties and refills them
    // on each call. The divider below them is built once.
    m_panelSlot = new QVBoxLayout;
    m_chipSlot = new QVBoxLayout;
    classColumn->addLayout(m_panelSlot);
    classColumn->addLayout(m_chipSlot);
    classColumn->addWidget(new toolkit::Divider);
    column->addWidget(m_classPart);
    setListHeader(header);

    m_add = addFloatingAction(toolkit::Icon("add"), QStringLiteral("Tambah Layanan"),
                              QStringLiteral("addLayananButton"), [this] { toolkit::fireAndForget(_openForm()); });
    // The archive print hides the list behind a progress view until its dialog has closed.
    m_printingView = new LoadingWidget;
    m_printingView->setObjectName(QStringLiteral("printingView"));
    m_printingView->setVisible(false);
    // The cast holds because the header's layout is the QVBoxLayout made above; another layout
    // type there would break it. The progress view sits in the header since the list itself is
    // hidden during a print.
    static_cast<QVBoxLayout*>(header->layout())->addWidget(m_printingView);

    RealtimeService::current().addListener(this, [this] { loads()->reload(); });
    // Sets the first visibility before any data has arrived; _load() renders again once the lists
    // are there.
    render();
}

BkLayananScreen::~BkLayananScreen() = default;

// ---- Loading --------------------------------------------------------------------------------------

QCoro::Task<> BkLayananScreen::_load()
{
    // The screen can be destroyed while a request runs. The guard is null then, so it has to be
    // checked after each co_await before a member is touched.
    QPointer<BkLayananScreen> self(this);
    // The copy lives in the coroutine's frame, so the running calls do not depend on a member of
    // the screen.
    BkService service = m_service;
    auto read =
        co_await loads()->read(toolkit::whenAll(service.getLayanan(), service.getStudents(), service.getClasses()));
    // Without a result the three lists stay as they were, and so does what is shown.
    if (!self || !read)
        co_return;
    std::tie(m_layanan, m_students, m_classes) = std::move(*read);
    render();
    // Has to follow the assignment above, because loadRecords() picks the student ids out of
    // m_students. With no class chosen yet there is nothing to ask for; selectClass() makes the
    // request later.
    if (m_route.problemPanel && m_selectedClassId)
        co_await loadRecords();
}

// Fetches the records of the chosen class's students for the problem panel. Calls can overlap, as
// both _load() and selectClass() start one, so each takes a ticket and only the current one may
// store or report anything. If class A and then class B are chosen quickly, a late answer for A is
// dropped instead of replacing the records of B.
QCoro::Task<> BkLayananScreen::loadRecords()
{
    QPointer<BkLayananScreen> self(this);
    const int ticket = m_recordLoads.begin();
    const QString classId = m_selectedClassId.value_or(QString());
    QStringList ids;
    for (const StudentModel& s : m_students)
        if (s.classId == classId)
            ids << s.id;
    BkService service = m_service;
    try {
        QList<StudentRecordModel> records = co_await service.getStudentRecordsOfStudents(ids);
        if (!self || !m_recordLoads.isCurrent(ticket))
            co_return;
        // The records and the class they belong to change together; _problemStudents() relies on
        // that pair to tell whether the records fit the chosen class.
        m_records = std::move(records);
        m_recordsClassId = classId;
        // The cards do not depend on the records, so the list is left alone.
        renderHeader();
    } catch (const std::exception& e) {
        // The failure of an outdated request goes unreported, since the user has moved on to
        // another class or a newer load. The records already held are kept.
        if (self && m_recordLoads.isCurrent(ticket))
            SnackBarHelper::error(this, QStringLiteral("Gagal memuat: ") + failureText(e));
    }
}

// ---- Changes by the user -------------------------------------------------------------------------

void BkLayananScreen::selectClass(const QString& classId)
{
    // Compared before the assignment below, which would make the two equal. Choosing the same
    // class again renders but sends no request.
    const bool changed = m_selectedClassId != classId;
    m_selectedClassId = classId;
    // Cards and chips of the new class appear at once; the panel follows when its records arrive.
    // The kind filter is kept across the change.
    render();
    if (changed && m_route.problemPanel)
        toolkit::fireAndForget(loadRecords());
}

void BkLayananScreen::selectKind(const QString& kind)
{
    m_filter = kind;
    render();
}

// ---- What is shown -------------------------------------------------------------------------------

QList<BkLayananModel> BkLayananScreen::_filtered() const
{
    return bkFilteredLayanan(m_layanan, m_selectedClassId, m_route.kinds, m_filter);
}

QList<BkProblemLine> BkLayananScreen::_problemStudents() const
{
    // The last test covers the time between a class change and the arrival of its records: the old
    // records are still held then, and counting them for the new class would give wrong numbers.
    if (!m_route.problemPanel || !m_selectedClassId || m_recordsClassId != m_selectedClassId)
        return {};
    return bkProblemStudents(m_students, m_records, *m_selectedClassId);
}

// Brings the whole screen in line with the current state, so it is called after a change to the
// lists, the class, the filter or the printing flag.
void BkLayananScreen::render()
{
    renderHeader();
    cards()->setVisible(m_selectedClassId.has_value() && !m_printing);
    m_add->setVisible(m_selectedClassId.has_value() && !m_printing);
    m_printingView->setVisible(m_printing);
    const QList<BkLayananModel> shown = _filtered();
    // The builder can be called after render() has returned, so it holds its own copy of the list.
    // Index i refers to that copy, also when m_layanan has been replaced since; QList shares its
    // data, which keeps the copy cheap.
    cards()->setRecords(int(shown.size()), [this, shown](int i) { return layananCard(shown.at(i)); });
}

void BkLayananScreen::renderHeader()
{
    // The chooser: the classes in the service's order, the chosen one shown.
    {
        // Clearing and refilling moves the current index; with signals blocked, this cannot pass
        // for a choice by the user and run selectClass() from inside a render.
        const QSignalBlocker quiet(m_classPicker);
        m_classPicker->clear();
        for (const ClassModel& c : m_classes)
            m_classPicker->addItem(bkClassLabel(c), c.id);
        m_classPicker->setCurrentIndex(m_selectedClassId ? m_classPicker->findData(*m_selectedClassId) : -1);
    }
    m_placeholder->setVisible(!m_selectedClassId);
    m_classPart->setVisible(m_selectedClassId.has_value());

    // This can run from a click on a chip inside these slots, through selectKind() and render().
    // The chip is still sending its signal then, so it must not be destroyed on the spot.
    clearLayoutLater(m_panelSlot);
    clearLayoutLater(m_chipSlot);
    if (!m_selectedClassId)
        return;

    const QList<BkProblemLine> lines = _problemStudents();
    // Without lines the slot stays empty, heading included.
    if (!lines.isEmpty()) {
        auto* panel = new QWidget;
        panel->setObjectName(QStringLiteral("problemPanel"));
        auto* panelColumn = new QVBoxLayout(panel);
        panelColumn->setContentsMargins(0, 0, 0, 0);
        panelColumn->setSpacing(6);
        QLabel* heading = styledLabel(QStringLiteral("Siswa Bermasalah di Kelas Ini"), toolkit::TextStyle::TitleSmall,
                                      QStringLiteral("problemHeading"));
        heading->setStyleSheet(QStringLiteral("font-weight: bold;"));
        panelColumn->addWidget(heading);
        auto* strip = new QWidget;
        auto* row = new QHBoxLayout(strip);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        for (const BkProblemLine& line : lines) {
            auto* card = new toolkit::Card;
            card->setObjectName(QStringLiteral("problemCard"));
            card->setProperty("studentId", line.studentId);
            card->setProperty("pelanggaran", line.pelanggaran);
            card->setProperty("prestasi", line.prestasi);
            card->setFixedWidth(210);
            auto* body = new QVBoxLayout(card);
            body->setContentsMargins(12, 10, 12, 10);
            body->setSpacing(4);
            QLabel* name = styledElidedLabel(line.name, toolkit::TextStyle::BodyMedium, QStringLiteral("problemName"));
            name->setStyleSheet(QStringLiteral("font-weight: 600;"));
            body->addWidget(name);
            body->addWidget(styledLabel(QStringLiteral("NIS: ") + line.nis, toolkit::TextStyle::LabelSmall,
                                        QStringLiteral("problemNis"), material::kGrey600));
            body->addWidget(badgeFlow({badgeLabel(QString::number(line.pelanggaran) + QStringLiteral(" Pelanggaran"),
                                                  QStringLiteral("layananChip"), material::kRed500, {.bold = true})},
                                      6));
            body->addWidget(badgeFlow({badgeLabel(QString::number(line.prestasi) + QStringLiteral(" Prestasi"),
                                                  QStringLiteral("layananChip"), material::kGreen500, {.bold = true})},
                                      6));
            body->addStretch(1);
            auto* counsel = new toolkit::Button(toolkit::Button::Kind::Text, toolkit::Icon("psychology"),
                                                QStringLiteral("Konseling"));
            counsel->setObjectName(QStringLiteral("konselingButton"));
            // Only the id is kept, as the line belongs to a list that ends with this call. The
            // click looks the student up in m_students, so it uses the data of the latest load,
            // and a student who is no longer there opens nothing.
            const QString studentId = line.studentId;
            connect(counsel, &QPushButton::clicked, this, [this, studentId] {
                for (const StudentModel& s : m_students)
                    if (s.id == studentId) {
                        // No existing service is passed, so this starts a new one with the student
                        // handed over as the initial choice.
                        toolkit::fireAndForget(_openForm(std::nullopt, QList<StudentModel>{s}));
                        return;
                    }
            });
            body->addWidget(counsel, 0, Qt::AlignLeft);
            row->addWidget(card);
        }
        // The cards have a fixed width; the stretch takes the spare room, so a few cards stay at
        // the left instead of spreading out.
        row->addStretch(1);
        auto* scroller = new QScrollArea;
        scroller->setObjectName(QStringLiteral("problemList"));
        scroller->setWidget(strip);
        scroller->setWidgetResizable(true);
        scroller->setFrameShape(QFrame::NoFrame);
        // As tall as the cards and the sideways scroll bar under them: no card is cut at its foot.
        scroller->setFixedHeight(strip->sizeHint().height() + scroller->horizontalScrollBar()->sizeHint().height());
        scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        panelColumn->addWidget(scroller);
        m_panelSlot->addWidget(panel);
    }

    auto* chips = new QWidget;
    chips->setObjectName(QStringLiteral("kindChips"));
    auto* chipLine = new QHBoxLayout(chips);
    chipLine->setContentsMargins(0, 0, 0, 0);
    chipLine->setSpacing(8);
    // The key "semua" is not looked up as a kind and gets its own label.
    for (const QString& key : m_route.chipKeys()) {
        auto* chip =
            new toolkit::Chip(key == QLatin1String("semua") ? QStringLiteral("Semua") : bkJenisLayananLabel(key));
        chip->setObjectName(QStringLiteral("kindChip"));
        chip->setProperty("kind", key);
        chip->setCheckable(true);
        // The selection comes from m_filter alone. A click on the chip already selected would
        // uncheck it, but selectKind() rebuilds the row and selects that kind again.
        chip->setSelected(key == m_filter);
        connect(chip, &QAbstractButton::clicked, this, [this, key] { selectKind(key); });
        chipLine->addWidget(chip);
    }
    chipLine->addStretch(1);
    auto* chipScroller = new QScrollArea;
    chipScroller->setWidget(chips);
    chipScroller->setWidgetResizable(true);
    chipScroller->setFrameShape(QFrame::NoFrame);
    chipScroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipScroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Both scroll bars are off here, so unlike in the panel above no height is added for one.
    chipScroller->setFixedHeight(chips->sizeHint().height() + 4);
    m_chipSlot->addWidget(chipScroller);
}

// Builds the card of one service, folded. The reference is valid only during the call, so the menu
// actions keep copies.
QWidget* BkLayananScreen::layananCard(const BkLayananModel& s)
{
    auto* card = new toolkit::Card;
    card->setObjectName(QStringLiteral("layananCard"));
    card->setProperty("layananId", s.id);
    card->setProperty("title", s.judul);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(4);

    QString subtitle = bkJenisLayananLabel(s.jenisLayanan) + QStringLiteral(" • ") + bkBentukLabel(s.bentuk);
    // The warning counts only for individual counselling: a value stored with another kind is not
    // shown, neither here nor in the details below.
    if (s.jenisLayanan == QLatin1String("perorangan") && s.jenisPeringatan)
        subtitle += QStringLiteral(" • ") + bkPeringatanLabel(s.jenisPeringatan);
    // A service at stage 2 with 5 students ends in "Tahap 2/3 • 5 siswa".
    subtitle += QStringLiteral(" • Tahap %1/3 • %2 siswa").arg(s.tahap).arg(s.studentIds.size());
    QLabel* title = styledLabel(s.judul, toolkit::TextStyle::TitleSmall, QStringLiteral("layananTitle"));
    title->setWordWrap(true);
    auto* titleLine = new QHBoxLayout;
    titleLine->addWidget(title, 1);
    auto* menu = new toolkit::IconButton(toolkit::Icon("more_vert"), QStringLiteral("Aksi"));
    menu->setObjectName(QStringLiteral("layananMenu"));
    // Edit takes along the whole service as this card shows it, while the delete needs just the
    // id.
    QList<RecordMenuItem> items{
        {QStringLiteral("Edit"), toolkit::Icon("edit"), [this, s] { toolkit::fireAndForget(_openForm(s)); }},
        {QStringLiteral("Hapus"), toolkit::Icon("delete"), [this, id = s.id] { toolkit::fireAndForget(_delete(id)); }},
    };
    // The archive sheet is offered only once the service has reached stage 3.
    if (s.tahap == 3)
        items << RecordMenuItem{QStringLiteral("Cetak PDF Arsip"), toolkit::Icon("picture_as_pdf"),
                                [this, s] { toolkit::fireAndForget(_cetakArsip(s)); }};
    // The lambda runs at once, after the archive entry may have been added, so the property lists
    // the same entries as the menu.
    card->setProperty("menuItems", [&] {
        QStringList texts;
        for (const RecordMenuItem& item : items)
            texts << item.text;
        return texts;
    }());
    connect(menu, &QToolButton::clicked, this,
            [menu, items] { toolkit::fireAndForget(openRecordMenu(menu, QStringLiteral("layananCardMenu"), items)); });
    titleLine->addWidget(menu, 0, Qt::AlignTop);
    column->addLayout(titleLine);
    auto* sub = new ElidedLabel(subtitle, 1);
    sub->setObjectName(QStringLiteral("layananSubtitle"));
    toolkit::setTextStyle(sub, toolkit::TextStyle::BodySmall);
    toolkit::setSecondaryText(sub);
    column->addWidget(sub);

    // Folded until tapped.
    auto* details = new QWidget;
    details->setObjectName(QStringLiteral("layananDetails"));
    auto* rows = new QVBoxLayout(details);
    rows->setContentsMargins(0, 8, 0, 0);
    rows->setSpacing(0);
    QList<QWidget*> names;
    for (const QString& name : s.studentNames)
        names << badgeLabel(name, QStringLiteral("studentChip"), {}, {.ground = material::kGrey200});
    if (!names.isEmpty())
        rows->addWidget(badgeFlow(names, 6));
    const auto addField = [rows](const QString& label, const std::optional<QString>& value) {
        if (QWidget* field = layananField(label, value))
            rows->addWidget(field);
    };
    if (s.jenisLayanan == QLatin1String("perorangan")) {
        addField(QStringLiteral("Jenis Kasus"), s.jenisKasus);
        // The label is asked for only when a warning is set; otherwise the missing value makes
        // addField leave out the row.
        addField(QStringLiteral("Jenis Peringatan"),
                 s.jenisPeringatan ? std::optional<QString>(bkPeringatanLabel(s.jenisPeringatan)) : std::nullopt);
    }
    QList<QWidget*> parties;
    // Named persons take the place of the bare roles: with one person stored, the roles in
    // pihakTerlibat are not shown, not even a role that has no person. The roles appear only when
    // no person is stored.
    if (!s.pihakOrang.isEmpty()) {
        for (const BkPihakOrang& person : s.pihakOrang)
            parties << badgeLabel(bkPihakTerlibatLabel(person.role) + QStringLiteral(": ") + person.name,
                                  QStringLiteral("partyChip"), {}, {.ground = material::kAmber100});
    } else {
        for (const QString& role : s.pihakTerlibat)
            parties << badgeLabel(QStringLiteral("Melibatkan: ") + bkPihakTerlibatLabel(role),
                                  QStringLiteral("partyChip"), {}, {.ground = material::kAmber100});
    }
    if (!parties.isEmpty())
        rows->addWidget(badgeFlow(parties, 6));
    addField(QStringLiteral("Catatan"), s.catatan);
    addField(QStringLiteral("Tahap 1 - Orientasi"), s.pendahuluan);
    addField(QStringLiteral("Tahap 2 - Kegiatan Inti"), s.inti);
    addField(QStringLiteral("Tahap 3 - Analisis & Kesimpulan"), s.analisisKesimpulan);
    addField(QStringLiteral("Tahap 3 - Evaluasi"), s.evaluasi);
    const QString times = stageTimes(s);
    if (!times.isEmpty())
        addField(QStringLiteral("Waktu Penyelesaian"), times);
    // A hidden widget takes no space in a Qt layout, so the card is measured at its folded height.
    details->setVisible(false);
    column->addWidget(details);
    // The labels take their theme fonts now, so that the list measures the card with them.
    for (QWidget* child : card->findChildren<QWidget*>())
        child->ensurePolished();
    card->setClickable(true);
    // The fold state lives in the details widget alone, so a newly built card starts folded. After
    // the change updateGeometry() tells the surrounding layout that the card's size hint is no
    // longer the same.
    QObject::connect(card, &toolkit::Card::clicked, details, [card, details] {
        details->setVisible(!details->isVisible());
        card->updateGeometry();
    });
    return card;
}

// ---- The form, the delete and the archive sheet ---------------------------------------------------------

QCoro::Task<> BkLayananScreen::_openForm(std::optional<BkLayananModel> existing,
                                         std::optional<QList<StudentModel>> initialStudents)
{
    QPointer<BkLayananScreen> self(this);
    // The form is opened for a class, so without one the call ends with nothing shown.
    if (!m_selectedClassId)
        co_return;
    // The list reloads when the save goes through, also when the dialog was closed while it ran
    // (then the dialog's result says nothing about the save).
    co_await showLayananForm(this,
                             {.students = m_students,
                              .classes = m_classes,
                              .selectedClassId = m_selectedClassId,
                              .kinds = m_route.kinds,
                              .existing = std::move(existing),
                              .initialStudents = std::move(initialStudents)},
                             [self] {
                                 // The callback holds the guard and not the bare pointer, because
                                 // it can run after the screen has been destroyed; in that case
                                 // nothing is reloaded.
                                 if (self)
                                     self->loads()->reload();
                             });
}

// The id is taken by value, since the card and menu that started the delete can be gone before the
// coroutine ends.
QCoro::Task<> BkLayananScreen::_delete(QString id)
{
    // A second delete during a running one is dropped, not queued.
    if (m_deleting)
        co_return;
    BkService service = m_service;
    // The work below captures by reference. That holds because this coroutine waits for
    // writeFlow(), which keeps id and service alive in its frame until the work is done.
    co_await writeFlow(this,
                       {.busy = busyFlag(m_deleting),
                        .failurePrefix = QStringLiteral("Gagal menghapus layanan: "),
                        .then = [this] { loads()->reload(); }},
                       [&]() -> QCoro::Task<> { co_await service.deleteLayanan(id); });
}

QCoro::Task<> BkLayananScreen::_cetakArsip(BkLayananModel service)
{
    QPointer<BkLayananScreen> self(this);
    // render() is passed along with the flag so that the list and the progress view can swap as
    // m_printing changes. The options dialog is awaited inside the work, so the print counts as
    // running until that dialog returns.
    co_await writeFlow(
        this, {.busy = busyFlag(m_printing, [this] { render(); }), .failurePrefix = QStringLiteral("Gagal mencetak: ")},
        [&]() -> QCoro::Task<> {
            // With no user signed in, the report is still made, with an empty name.
            const std::optional<UserModel>& user = toolkit::read<AuthProvider>().user();
            PdfReportService pdf;
            const QByteArray bytes =
                co_await pdf.generateBkLayananDetailReport(service, user ? user->fullName : QString());
            // Making the report can outlast the screen, which the dialog needs as its context; if
            // it is gone, the finished bytes are dropped.
            if (self)
                co_await PdfReportActions::showPdfOptions(
                    this, bytes, QStringLiteral("arsip_layanan_bk_") + service.id + QStringLiteral(".pdf"));
        });
}
