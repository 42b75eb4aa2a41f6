/*
 * Builds the student side of the card screens: a grid of class tiles, the bar above the records,
 * and a dialog in which students are ticked so that cards can be created for them. The functions
 * share no state; a screen can narrow its students with studentsWithoutCard(), hand the rest to
 * pickStudentsForCards(), and pass what comes back to createCardsFromStudents(). Inside the dialog
 * the ticked ids are the state that counts: every tick or search change updates its input and then
 * calls render(), which redraws the list, the texts and the count from it.
 */
#include "screens/shared/card_student_picker.h"

#include "config/theme.h"
#include "screens/shared/card_print_choices.h"
#include "widgets/loading_widget.h"
#include "widgets/page_swap.h"
#include "widgets/painted_list.h"
#include "widgets/refreshable_scroll_area.h"
#include "widgets/styled_label.h"

#include "toolkit/dialogs.h"
#include "toolkit/material_colors.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/card.h"
#include "toolkit/widgets/check_box.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/icons.h"
#include "toolkit/widgets/text_field.h"
#include "toolkit/widgets/tile_grid.h"

#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

// A card of one class in a grid (the screen's grid and the sheet's).
QWidget* classTile(const ClassModel& klass, bool busy, bool withCode, std::function<void()> onTap, const QString& name)
{
    auto* card = new toolkit::Card;
    card->setObjectName(name);
    card->setProperty("classId", klass.id);
    // `busy` is fixed when the tile is built, here and in the click handler below, so a change of
    // state needs a new tile.
    card->setClickable(!busy);
    auto* layout = new QVBoxLayout(card);
    layout->setAlignment(Qt::AlignCenter);
    // Only a tile with a code has the icon, and the loading sign takes its place while busy;
    // without a code the tile is just the class name.
    if (withCode) {
        if (busy)
            layout->addWidget(new LoadingWidget, 0, Qt::AlignCenter);
        else {
            auto* icon = new QLabel;
            icon->setPixmap(
                toolkit::iconPixmap(toolkit::Icon("badge"), card->palette().color(QPalette::Highlight), 28));
            layout->addWidget(icon, 0, Qt::AlignCenter);
        }
    }
    layout->addWidget(styledLabel(klass.name, toolkit::TextStyle::TitleSmall, QStringLiteral("className")), 0,
                      Qt::AlignCenter);
    if (withCode)
        layout->addWidget(
            styledLabel(klass.code, toolkit::TextStyle::BodySmall, QStringLiteral("classCode"), material::kGrey600), 0,
            Qt::AlignCenter);
    // The card is also the context object, so the connection and its copy of `onTap` go when the
    // card is destroyed.
    QObject::connect(card, &toolkit::Card::clicked, card, [busy, onTap] {
        if (!busy)
            onTap();
    });
    return card;
}

QWidget* cardClassGrid(const CardClassGrid& grid)
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("classGrid"));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(16, 16, 16, 16);
    // With no classes the plain page itself is returned: heading and hint are left out, and
    // `onPull` is not connected because no scroll area is made.
    if (grid.classes.isEmpty()) {
        auto* icon = new QLabel;
        icon->setPixmap(toolkit::iconPixmap(toolkit::Icon("class"), AppTheme::disabled(), 64));
        layout->addStretch(1);
        layout->addWidget(icon, 0, Qt::AlignCenter);
        layout->addWidget(styledLabel(grid.emptyText, toolkit::TextStyle::BodyLarge, QStringLiteral("emptyText")), 0,
                          Qt::AlignCenter);
        layout->addStretch(1);
        return page;
    }
    if (!grid.heading.isEmpty())
        layout->addWidget(styledLabel(grid.heading, toolkit::TextStyle::TitleMedium, QStringLiteral("gridHeading")));
    if (!grid.hint.isEmpty())
        layout->addWidget(styledLabel(grid.hint, toolkit::TextStyle::BodySmall, QStringLiteral("gridHint")));
    auto* tiles =
        new toolkit::TileGrid(nullptr, {.columns = 2, .maxTileWidth = toolkit::kClassTileMaxWidth, .spacing = 12});
    for (const ClassModel& klass : grid.classes) {
        // `onTap` and the class are copied into the handler because `grid` is only a reference and
        // a tap comes long after this function has returned.
        QWidget* tile = classTile(
            klass, grid.busy, true, [onTap = grid.onTap, klass] { onTap(klass); }, QStringLiteral("classCard"));
        tile->setMinimumHeight(110);
        tiles->addWidget(tile);
    }
    layout->addLayout(tiles);
    // The stretch takes the spare height, so a few tiles stay at the top instead of spreading over
    // the page.
    layout->addStretch(1);
    // The scroll area takes ownership of the page; being resizable, it keeps the page as wide as
    // the view, which gives the tiles their width.
    auto* scroll = new RefreshableScrollArea(grid.onPull);
    scroll->setWidget(page);
    scroll->setWidgetResizable(true);
    return scroll;
}

// The bar is returned without a parent: the caller has to add it to a layout, and only then do the
// year field and `action` get a parent widget.
QHBoxLayout* cardRecordsBar(const QString& year, std::function<void(const QString&)> onYear, QWidget* action)
{
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(16, 12, 16, 4);
    toolkit::DropDown* field = academicYearField(QStringLiteral("Tahun Ajaran"), year);
    // The index is ignored and the year is read from the field's text, so `onYear` gets the year
    // as it is shown.
    QObject::connect(field, &toolkit::DropDown::activated, field,
                     [field, onYear = std::move(onYear)](int) { onYear(field->currentText()); });
    bar->addWidget(field, 1);
    bar->addWidget(action);
    return bar;
}

// Matches on the NIS exactly as stored and keeps the students' order. With students 101, 102 and
// 103 and a record for 102, it offers 101 and 103. Several records with one NIS count once.
QList<StudentModel> studentsWithoutCard(const QList<StudentModel>& students, const QList<StudentCardRecord>& records)
{
    QSet<QString> taken;
    for (const StudentCardRecord& r : records)
        taken.insert(r.nis);
    QList<StudentModel> offered;
    for (const StudentModel& s : students)
        if (!taken.contains(s.nis))
            offered << s;
    return offered;
}

// Sends one insert per student, in list order, each awaited before the next; if one throws, the
// students after it are not sent. The parameters are taken by value so that they live in the
// coroutine across every wait. A missing NISN or gender is written as JSON null.
QCoro::Task<> createCardsFromStudents(AdminService admin, QList<StudentModel> students, QString classId, QString year)
{
    for (const StudentModel& s : students)
        co_await admin.createStudentCard({{QStringLiteral("nis"), s.nis},
                                          {QStringLiteral("nisn"), s.nisn ? QJsonValue(*s.nisn) : QJsonValue()},
                                          {QStringLiteral("full_name"), s.fullName},
                                          {QStringLiteral("gender"), s.gender ? QJsonValue(*s.gender) : QJsonValue()},
                                          {QStringLiteral("tempat_tanggal_lahir"), s.tempatTanggalLahir},
                                          {QStringLiteral("class_id"), classId},
                                          {QStringLiteral("academic_year"), year}});
}

// Gives an empty list when the dialog is cancelled, when `context` or the dialog is gone by then,
// and also when it is confirmed with nothing ticked, so callers need only test for empty.
QCoro::Task<QList<StudentModel>> pickStudentsForCards(QWidget* context, QList<StudentModel> students,
                                                      StudentPickerSetup setup)
{
    // Events run while the dialog is awaited, and either widget may be destroyed meanwhile; the
    // guarded pointers turn null then, and must be tested before the dialog is read.
    QPointer<QWidget> guard(context);
    auto* dialog = new CardStudentPicker(std::move(students), std::move(setup));
    QPointer<CardStudentPicker> picker(dialog);
    const int result = co_await toolkit::showDialog(context, dialog);
    if (!guard || !picker || result != QDialog::Accepted)
        co_return {};
    co_return picker->chosen();
}

CardStudentPicker::CardStudentPicker(QList<StudentModel> students, StudentPickerSetup setup)
    : m_students(std::move(students))
    , m_setup(std::move(setup))
{
    setObjectName(QStringLiteral("pickStudentsDialog"));
    // As wide as a phone's dialog at least; as tall as its rows, within the window.
    setMinimumWidth(420);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(styledLabel(m_setup.title, toolkit::TextStyle::TitleLarge, QStringLiteral("dialogTitle")));
    m_search = new toolkit::TextField;
    m_search->setObjectName(QStringLiteral("searchField"));
    m_search->setHint(QStringLiteral("Cari nama / NIS / NISN..."));
    m_search->lineEdit()->setClearButtonEnabled(true);
    layout->addWidget(m_search);
    // The toggle exists only when the setup asks for it, which is why render() tests the pointer
    // before setting its text.
    if (m_setup.selectAll) {
        m_toggle = new toolkit::TextButton(QString());
        m_toggle->setObjectName(QStringLiteral("toggleAllButton"));
        layout->addWidget(m_toggle, 0, Qt::AlignRight);
        connect(m_toggle, &QPushButton::clicked, this, [this] {
            const QList<StudentModel> listed = filtered();
            if (m_chosen.size() == listed.size())
                m_chosen.clear();
            else
                for (const StudentModel& s : listed)
                    m_chosen.insert(s.id);
            render();
        });
    }
    // The students as one painted list: a click on a row (or Enter or Space on it) ticks it.
    m_list = new PaintedList(QStringLiteral("studentTicks"));
    m_list->setColumns(tickColumns());
    connect(m_list, &PaintedList::rowActivated, this, [this](int row) {
        const QString id = m_list->rowAt(row).key;
        // remove() returns false when the id was not in the set, so this one test flips the tick:
        // a ticked id is taken out, any other is put in.
        if (!m_chosen.remove(id))
            m_chosen.insert(id);
        render();
    });
    layout->addWidget(m_list, 1);
    m_empty = styledLabel(QString(), toolkit::TextStyle::BodyMedium, QStringLiteral("emptyText"));
    layout->addWidget(m_empty, 1, Qt::AlignTop);
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    auto* cancel = new toolkit::TextButton(QStringLiteral("Batal"));
    cancel->setObjectName(QStringLiteral("cancelButton"));
    m_add = new toolkit::FilledButton(QString());
    m_add->setObjectName(QStringLiteral("confirmButton"));
    actions->addWidget(cancel);
    actions->addWidget(m_add);
    layout->addLayout(actions);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_add, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_search, &toolkit::TextField::textChanged, this, [this] { render(); });
    // The first render() has to come last, since it uses the search field, the list, the empty
    // text and the confirm button.
    render();
}

// Walks the full student list, not the filtered one, so students ticked before a search hid them
// are still returned, in the list's order and not that of ticking.
QList<StudentModel> CardStudentPicker::chosen() const
{
    QList<StudentModel> out;
    for (const StudentModel& s : m_students)
        if (m_chosen.contains(s.id))
            out << s;
    return out;
}

// Finds the typed text anywhere in the name, NIS or NISN, ignoring case: "12" finds NIS "0123". An
// empty search lists everyone, and a student without a NISN is matched on the other two.
QList<StudentModel> CardStudentPicker::filtered() const
{
    const QString q = m_search->text().toLower();
    QList<StudentModel> out;
    for (const StudentModel& s : m_students)
        if (q.isEmpty() || s.fullName.toLower().contains(q) || s.nis.toLower().contains(q)
            || (s.nisn && s.nisn->toLower().contains(q)))
            out << s;
    return out;
}

// Rebuilds the rows from the search text and the ticked ids without changing either, so it can run
// after any change, and ticks survive a search that hides their rows.
void CardStudentPicker::render()
{
    const QList<StudentModel> listed = filtered();
    if (m_toggle)
        m_toggle->setText(qsizetype(m_chosen.size()) == listed.size()
                              ? QStringLiteral("Batal Semua")
                              : QStringLiteral("Pilih Semua (%1)").arg(listed.size()));
    // An empty list has two causes: with no search text there are no students to offer, so the
    // setup's text is shown; otherwise the search matched nobody.
    m_empty->setText(m_search->text().isEmpty() ? m_setup.emptyText : QStringLiteral("Tidak ditemukan"));
    m_empty->setVisible(listed.isEmpty());
    QList<PaintedRow> rows;
    for (const StudentModel& s : listed)
        rows << tickRow(s.id, s.fullName, QStringLiteral("NISN: ") + s.identifier(), m_chosen.contains(s.id),
                        toolkit::TextStyle::BodyMedium);
    m_list->setRows(rows);
    // The list and the empty text are shown in turn, never together, so whichever is visible gets
    // the stretching space between search and buttons.
    m_list->setVisible(!listed.isEmpty());
    // Counts every tick, hidden ones included: with 3 ticked and a search that lists 1 of them,
    // the button still ends in "(3)", the number chosen() will return.
    m_add->setText(QStringLiteral("%1 (%2)").arg(m_setup.confirmPrefix).arg(m_chosen.size()));
}
