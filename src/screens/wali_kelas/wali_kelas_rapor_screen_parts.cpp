/*
 * Turns a student's stored report part into a few flags and draws them, and builds the two dialogs
 * that ask before something is changed. RaporFillState::of reduces configuration and stored part
 * to the flags, and the student card reads only those, so the rules for "filled" and "locked" live
 * in one place. RaporDecisionChoice::forGrade supplies the caption of the card's decision button
 * as well as the values and labels the decision dialog offers; its values are the ones
 * RaporFillState::of recognises. Both dialogs are built completely in their constructors, and the
 * caller learns the outcome from the result code alone.
 */
#include "screens/wali_kelas/wali_kelas_rapor_screen_parts.h"

#include "config/theme.h"
#include "widgets/elided_label.h"
#include "widgets/icon_view.h"
#include "widgets/styled_label.h"

#include "toolkit/material_colors.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/card.h"
#include "toolkit/widgets/confirm_dialog.h"
#include "toolkit/widgets/flow_layout.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/icons.h"
#include "toolkit/widgets/tone.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QScrollArea>
#include <QSet>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

// ---- Fill state --------------------------------------------------------------------------------

RaporFillState RaporFillState::of(const RaporConfig& config, const QStringList& manualKeys, const RaporExtra* e)
{
    // The part may be null, so every test below asks for it first. Without one the flags stay
    // false, except that nilai is true when there are no manual lines and locked follows the
    // configuration.
    RaporFillState s;
    s.hasExtra = e != nullptr;
    // With no manual lines there is nothing to fill, so the part counts as done. Otherwise every
    // key needs an entry; its value does not matter, so a score of 0 counts as filled.
    s.nilai =
        manualKeys.isEmpty() || (e && std::all_of(manualKeys.cbegin(), manualKeys.cend(), [e](const QString& key) {
                                     return e->extraScores.contains(key);
                                 }));
    // The counts are tested for presence, not for their value: 0 days of absence is a filled
    // answer, and all three are needed.
    s.absen = e && e->sakitManual && e->izinManual && e->alpaManual;
    s.karakter = e && e->sikap1 && e->sikap2 && e->sikap3;
    // A note of blanks only counts as empty, unlike the aspects above, where being present is
    // enough.
    s.catatan = e && e->catatan && !e->catatan->trimmed().isEmpty();
    // Any non-empty decision counts, a negative one included; which way it went is kept apart in
    // lulusState.
    s.lulus = e && e->keputusan && !e->keputusan->isEmpty();
    s.locked = config.isLocked || (e && e->applied);
    // The decision is required only in semester 2: in semester 1 the other four parts make the
    // card complete, in semester 2 it also needs "naik", "tidak" or the like.
    s.complete = s.nilai && s.absen && s.karakter && s.catatan && (config.semester != 2 || s.lulus);
    // Both pairs of values fold into one positive and one negative state. An unrecognised value
    // leaves the state at None although lulus is true.
    if (e && e->keputusan) {
        const QString& k = *e->keputusan;
        if (k == QLatin1String("lulus") || k == QLatin1String("naik"))
            s.lulusState = Lulus::Positive;
        else if (k == QLatin1String("tidak_lulus") || k == QLatin1String("tidak"))
            s.lulusState = Lulus::Negative;
    }
    return s;
}

RaporDecisionChoice RaporDecisionChoice::forGrade(std::optional<int> grade)
{
    // An empty optional equals neither number, so a student without a grade gets the
    // "naik"/"tidak" pair.
    if (grade == 9 || grade == 12)
        return {QStringLiteral("lulus"), QStringLiteral("Lulus"), QStringLiteral("tidak_lulus"),
                QStringLiteral("Tidak Lulus"), QStringLiteral("Lulus")};
    return {QStringLiteral("naik"), QStringLiteral("Naik"), QStringLiteral("tidak"), QStringLiteral("Tidak Naik"),
            QStringLiteral("Naik")};
}

QString raporKeputusanLabel(const std::optional<QString>& keputusan)
{
    // The list is built once, on the first call. A missing decision equals none of its values and
    // falls through to "Kosong".
    static const QList<std::pair<QString, QString>> labels{
        {QStringLiteral("naik"), QStringLiteral("Naik")},
        {QStringLiteral("tidak"), QStringLiteral("Tidak naik")},
        {QStringLiteral("lulus"), QStringLiteral("Lulus")},
        {QStringLiteral("tidak_lulus"), QStringLiteral("Tidak lulus")}};
    for (const auto& [value, label] : labels)
        if (keputusan == value)
            return label;
    return QStringLiteral("Kosong");
}

// ---- Student card ------------------------------------------------------------------------------

namespace {

// An outlined button in the colour of its state: green with a check when done, red with a cancel
// for a negative decision, grey with its own icon otherwise.
toolkit::Button* stateButton(const QString& text, toolkit::Icon ownIcon, RaporFillState::Lulus state,
                             const QString& name)
{
    // The icon passed in is used only while the state is None. Aspect buttons come with Positive
    // or None; only the decision button can be Negative.
    const bool positive = state == RaporFillState::Lulus::Positive, negative = state == RaporFillState::Lulus::Negative;
    const toolkit::Icon icon = positive ? toolkit::Icon("check_circle") : negative ? toolkit::Icon("cancel") : ownIcon;
    auto* button = new toolkit::Button(toolkit::Button::Kind::Outlined, icon, text);
    button->setObjectName(name);
    button->setProperty("done", positive);
    button->setProperty("negative", negative);
    // The colour by the state's tone, which the theme draws (and greys when the card is locked);
    // the button's own sheet gives only its compact shape.
    toolkit::setTone(button, positive   ? toolkit::Tone::Success
                             : negative ? toolkit::Tone::Danger
                                        : toolkit::Tone::None);
    button->setStyleSheet(QStringLiteral("QPushButton { border-radius: 16px; padding: 4px 10px; }"));
    return button;
}

} // namespace

// Builds the card once from the given state and has no way to update it, so a changed state needs
// a new card. Clicks are only passed on as signals; what they lead to is left to the receiver.
RaporStudentCard::RaporStudentCard(const StudentModel& student, const RaporFillState& state, const QString& subtitle,
                                   bool showKeputusan, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("studentCard"));
    setProperty("studentId", student.id);
    setProperty("locked", state.locked);
    setProperty("complete", state.complete);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new toolkit::Card;
    outer->addWidget(card);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(24, 10, 16, 12);
    column->setSpacing(8);

    auto* head = new QHBoxLayout;
    head->setSpacing(12);
    // Locked is tested before complete here and in the icon and the fill below, and the three must
    // keep the same order. A student who is both locked and complete thus gets the lock on green.
    // The name is held as text besides the icon because the "icon" property is set from it.
    const char* avatarName = state.locked ? "lock" : state.complete ? "check" : "person";
    const toolkit::Icon avatarIcon = state.locked     ? toolkit::Icon("lock")
                                     : state.complete ? toolkit::Icon("check")
                                                      : toolkit::Icon("person");
    const QColor avatarFill = state.locked     ? material::kGreen500
                              : state.complete ? material::kBlueGrey500
                                               : material::kGrey300;
    auto* avatar = new TintedBox(avatarFill, 18);
    avatar->setObjectName(QStringLiteral("studentAvatar"));
    avatar->setProperty("icon", QString::fromLatin1(avatarName));
    avatar->setFixedSize(36, 36);
    auto* avatarLayout = new QHBoxLayout(avatar);
    avatarLayout->setContentsMargins(0, 0, 0, 0);
    // The two coloured fills take the light onPrimary icon, the pale grey one a darker grey, so
    // the icon stands out on each.
    avatarLayout->addWidget(
        new IconView(avatarIcon, 20,
                     state.locked || state.complete ? AppTheme::scheme().onPrimary : material::kGrey600),
        0, Qt::AlignCenter);
    head->addWidget(avatar, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* name = new ElidedLabel(student.fullName, 1);
    toolkit::setTextStyle(name, toolkit::TextStyle::TitleSmall);
    name->setObjectName(QStringLiteral("studentName"));
    texts->addWidget(name);
    QLabel* sub = styledLabel(subtitle, toolkit::TextStyle::BodySmall, QStringLiteral("studentSubtitle"));
    toolkit::setSecondaryText(sub);
    texts->addWidget(sub);
    // The stretch gives all spare width to the texts, which keeps the PDF button at the right
    // edge.
    head->addLayout(texts, 1);
    auto* pdf = new toolkit::IconButton(toolkit::Icon("picture_as_pdf"), QStringLiteral("PDF siswa"));
    pdf->setObjectName(QStringLiteral("studentPdfButton"));
    // Unlike the buttons below, this one is not disabled on a locked card: a PDF can still be
    // asked for when the values can no longer be changed.
    connect(pdf, &QToolButton::clicked, this, &RaporStudentCard::pdfChosen);
    head->addWidget(pdf, 0, Qt::AlignVCenter);
    column->addLayout(head);

    // Created without a parent because addLayout at the end hands it to the column, as a layout
    // can have only one.
    auto* buttons = new toolkit::FlowLayout(nullptr, 6, 6);
    // The section text serves twice: as the argument of aspectChosen and as the end of the object
    // name, so "nilai" gives "aspect_nilai". Changing it changes what receivers of the signal have
    // to compare with.
    const struct {
        const char* text;
        const char* section;
        toolkit::Icon icon;
        bool done;
    } aspects[] = {{"Nilai", "nilai", toolkit::Icon("edit_note"), state.nilai},
                   {"Absen", "absen", toolkit::Icon("event_busy"), state.absen},
                   {"Karakter", "karakter", toolkit::Icon("psychology"), state.karakter},
                   {"Catatan", "catatan", toolkit::Icon("sticky_note_2"), state.catatan}};
    for (const auto& a : aspects) {
        const QString section = QString::fromLatin1(a.section);
        toolkit::Button* button = stateButton(QString::fromLatin1(a.text), a.icon,
                                              a.done ? RaporFillState::Lulus::Positive : RaporFillState::Lulus::None,
                                              QStringLiteral("aspect_") + section);
        button->setEnabled(!state.locked);
        // The section is captured by value because the click comes long after this pass of the
        // loop has ended; a reference would then dangle.
        connect(button, &QPushButton::clicked, this, [this, section] { emit aspectChosen(section); });
        buttons->addWidget(button);
    }
    // The caption depends only on the grade, not on the decision: a grade 9 student with
    // "tidak_lulus" still sees "Lulus", and the red colour and cancel icon show that it was
    // negative.
    if (showKeputusan) {
        toolkit::Button* decision =
            stateButton(RaporDecisionChoice::forGrade(student.grade).caption, toolkit::Icon("school"), state.lulusState,
                        QStringLiteral("decisionButton"));
        decision->setEnabled(!state.locked);
        connect(decision, &QPushButton::clicked, this, &RaporStudentCard::decisionChosen);
        buttons->addWidget(decision);
    }
    column->addLayout(buttons);
}

// ---- Decision dialog ---------------------------------------------------------------------------

RaporDecisionDialog::RaporDecisionDialog(const QString& studentName, const RaporDecisionChoice& choice,
                                         const std::optional<QString>& stored, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("decisionDialog"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 18, 20, 12);
    auto* title = new ElidedLabel(QStringLiteral("Keputusan — ") + studentName, 2);
    toolkit::setTextStyle(title, toolkit::TextStyle::TitleMedium);
    title->setObjectName(QStringLiteral("dialogTitle"));
    column->addWidget(title);
    // Adds one option to the column, so the order of the calls below is the order on screen. It
    // captures by reference, which is fine because it runs only inside this constructor.
    const auto option = [&](const QString& text, toolkit::Icon icon, toolkit::Tone tone, bool bold, bool marked,
                            const QString& name, int answer, bool enabled) {
        auto* button =
            new toolkit::Button(toolkit::Button::Kind::Text, icon, text + (marked ? QStringLiteral("  ✓") : QString()));
        button->setObjectName(name);
        button->setProperty("marked", marked);
        button->setEnabled(enabled);
        // The colour is the choice's tone, so an option that is off is drawn in the disabled grey.
        toolkit::setTone(button, tone);
        button->setStyleSheet(QStringLiteral("QPushButton { text-align: left; %1 }")
                                  .arg(bold ? QStringLiteral("font-weight: bold;") : QString()));
        // The answer is captured by value because the click comes after the constructor has
        // returned. done() closes the dialog with it as the result; the values 10 to 12 stay clear
        // of QDialog's own 0 for Rejected and 1 for Accepted.
        connect(button, &QPushButton::clicked, this, [this, answer] { done(answer); });
        column->addWidget(button);
    };
    // Without a stored decision the comparison is false for both options and neither is marked.
    // The same holds for a value of the other pair, such as "naik" for a grade 9 student, which
    // can still be cleared below.
    option(choice.positiveLabel, toolkit::Icon("check"), toolkit::Tone::Success, true, stored == choice.positive,
           QStringLiteral("positiveOption"), Positive, true);
    option(choice.negativeLabel, toolkit::Icon("close"), toolkit::Tone::Danger, true, stored == choice.negative,
           QStringLiteral("negativeOption"), Negative, true);
    option(QStringLiteral("Batalkan Keputusan"), toolkit::Icon("delete"), toolkit::Tone::Danger, false, false,
           QStringLiteral("clearOption"), Cancel, stored.has_value());
    // Comes last because the height is taken from the layout's hint, which is right only once all
    // options are in.
    resize(320, sizeHint().height());
}

// ---- Import confirmation -----------------------------------------------------------------------

namespace {

// "<heading> (<n>):" and the first 15 lines, then "… dan <rest> lainnya".
void addList(QVBoxLayout* column, const QString& heading, const QStringList& lines, const QString& name)
{
    // An empty list leaves out the heading as well, so no "Dilewati (0):" appears.
    if (lines.isEmpty())
        return;
    QLabel* head = styledLabel(QStringLiteral("%1 (%2):").arg(heading).arg(lines.size()),
                               toolkit::TextStyle::TitleSmall, name + QStringLiteral("Heading"));
    head->setStyleSheet(QStringLiteral("font-weight: bold;"));
    column->addWidget(head);
    QStringList shown;
    for (qsizetype i = 0; i < std::min<qsizetype>(15, lines.size()); ++i)
        shown << QStringLiteral("• ") + lines.at(i);
    // The heading carries the full count while the list is cut: 18 lines give 15 bullets and "…
    // dan 3 lainnya", exactly 15 give no closing line.
    if (lines.size() > 15)
        shown << QStringLiteral("… dan %1 lainnya").arg(lines.size() - 15);
    // Every line gets the same object name, for example "skippedLine", so a lookup by name finds
    // them as a group.
    for (const QString& line : shown) {
        QLabel* label = styledLabel(line, toolkit::TextStyle::BodySmall, name + QStringLiteral("Line"));
        label->setWordWrap(true);
        column->addWidget(label);
    }
}

} // namespace

RaporImportConfirmDialog::RaporImportConfirmDialog(const QList<RaporImportChange>& changes, const QStringList& skipped,
                                                   const QStringList& warnings, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("importConfirmDialog"));
    // The changes come one per value, so the students are counted through a set of names: three
    // changes for one student and one for another give "2 siswa, 4 perubahan".
    QSet<QString> students;
    for (const RaporImportChange& c : changes)
        students.insert(c.student);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 18, 20, 12);
    QLabel* title = styledLabel(
        changes.isEmpty()
            ? QStringLiteral("Hasil Import")
            : QStringLiteral("Konfirmasi Import (%1 siswa, %2 perubahan)").arg(students.size()).arg(changes.size()),
        toolkit::TextStyle::TitleLarge, QStringLiteral("dialogTitle"));
    title->setWordWrap(true);
    column->addWidget(title);

    // Table and lists share one scrolling page, while the title above and the answers below stay
    // in view.
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget;
    auto* inner = new QVBoxLayout(body);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->addWidget(styledLabel(changes.isEmpty() ? QStringLiteral("Tidak ada nilai yang berubah.")
                                                   : QStringLiteral("Nilai berikut akan tertimpa:"),
                                 toolkit::TextStyle::BodyMedium, QStringLiteral("importLead")));
    if (!changes.isEmpty()) {
        // The table takes its row count as int, hence the cast from the list's qsizetype.
        auto* table = new QTableWidget(int(changes.size()), 5);
        table->setObjectName(QStringLiteral("changeTable"));
        table->setHorizontalHeaderLabels({"Siswa", "Bagian", "Rincian", "Lama", "Baru"});
        table->verticalHeader()->setVisible(false);
        table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        QFont small = table->font();
        small.setPointSize(11);
        table->setFont(small);
        // Arabic texts (a description, a note) in the report card's Arabic face, its marks above and
        // below the letters inside their row.
        QFont arabic = small;
        arabic.setFamily(QStringLiteral("Amiri"));
        for (int r = 0; r < changes.size(); ++r) {
            const RaporImportChange& c = changes.at(r);
            // The order must match the header labels set above, since a cell's place in this list
            // is its column.
            const QStringList cells{c.student, c.section, c.detail, c.oldValue, c.newValue};
            for (int col = 0; col < cells.size(); ++col) {
                auto* item = new QTableWidgetItem(cells.at(col));
                // Decided cell by cell, so a row can hold a Latin name in the small font beside an
                // Arabic value.
                if (cells.at(col).isRightToLeft())
                    item->setFont(arabic);
                // The table takes ownership of the item, so nothing here deletes it.
                table->setItem(r, col, item);
            }
        }
        // Columns are sized before rows because the height of a wrapped text depends on the width
        // of its column; the other way round, the rows would be measured against the old widths.
        table->resizeColumnsToContents();
        table->horizontalHeader()->setStretchLastSection(true);
        // Every row as tall as its text, and the whole table shown: the dialog's page scrolls, so
        // no row is cut by the table's own edge or its scroll bar.
        table->resizeRowsToContents();
        table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The table's size hint now follows its contents, and the Minimum policy below makes that
        // hint its least height, so the layout cannot squeeze it.
        table->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
        table->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
        inner->addWidget(table);
    }
    // Both lists are added outside the test for changes, so an import that alters nothing still
    // explains which rows were passed over.
    addList(inner, QStringLiteral("Dilewati"), skipped, QStringLiteral("skipped"));
    addList(inner, QStringLiteral("Peringatan sel"), warnings, QStringLiteral("warning"));
    // Keeps the content at the top when the page is taller than what it holds.
    inner->addStretch(1);
    scroll->setWidget(body);
    // Has to follow setWidget, which turns the background filling on by itself; set earlier, this
    // would be undone.
    body->setAutoFillBackground(false); // on the dialog's own surface
    column->addWidget(scroll, 1);

    auto* answers = new QHBoxLayout;
    column->addLayout(answers);
    // With nothing to apply, a single closing button is offered, and it rejects. The dialog can
    // therefore not be accepted by a button in this case, which agrees with _confirmImport
    // returning false for an empty change list.
    if (changes.isEmpty()) {
        answers->addStretch(1);
        auto* close = new toolkit::TextButton(QStringLiteral("Tutup"));
        close->setObjectName(QStringLiteral("cancelButton"));
        connect(close, &QPushButton::clicked, this, &QDialog::reject);
        answers->addWidget(close);
    } else {
        toolkit::addDialogAnswers(answers, this, QStringLiteral("Batal"), QStringLiteral("Terapkan"));
    }
}

// The height does not grow with the number of changes: longer content scrolls inside the page.
QSize RaporImportConfirmDialog::sizeHint() const
{
    return {4096, 440}; // as wide as the window lets it be
}
