/*
 * Builds the two dialogs that record a student's Quran memorization and reading, on a base that
 * supplies the date field, the save button and the submit helper. Each dialog keeps its choices in
 * members: a pick goes through onPicked() to a choose method, which changes the members and calls
 * render(), and render() refills the fields from them. save() checks the members, fills a model
 * and hands runSave() a coroutine with its own copies. addSaveButton() has to run before
 * runSave(), because it creates the helper that runSave() uses without a null check.
 */
#include "screens/shared/quran_entry_dialogs.h"

#include "config/theme.h"
#include "helpers/failure_text.h"
#include "helpers/timezone_helper.h"
#include "providers/auth_provider.h"
#include "screens/shared/widgets/permission_widgets.h"
#include "widgets/form_submit.h"
#include "widgets/snackbar_helper.h"
#include "widgets/styled_label.h"

#include "platform/clock.h"
#include "platform/services.h"
#include "toolkit/async.h"
#include "toolkit/dialogs.h"
#include "toolkit/fonts.h"
#include "toolkit/material_colors.h"
#include "toolkit/providers.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/chip.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/flow_layout.h"
#include "toolkit/widgets/icons.h"
#include "toolkit/widgets/pickers.h"
#include "toolkit/widgets/text_field.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace {

// The marks go into an item's text only. Its value stays the plain number or surah name, so picks
// and findData() work the same with or without a mark.
const QString kCompleteMark = QStringLiteral(" \u2713");
const QString kCoveredMark = QStringLiteral(" (sudah)");
const QDate kFirstPickableDate(2020, 1, 1);

// One item of a choice field: its text, its value and whether it can be chosen.
struct QuranChoice {
    QString text;
    QVariant value;
    // True by default, so lists without coverage can leave it out, as in {name, name}.
    bool enabled = true;
};

// Fills `field` with `choices` and shows `current` (none shows no choice); a field without items
// shows `emptyHint` and cannot be opened. Only a user's pick runs the field's handler (activated),
// so refilling it changes no choice.
void fillChoices(toolkit::DropDown* field, const QList<QuranChoice>& choices, const QVariant& current,
                 const QString& emptyHint = {})
{
    QComboBox* box = field->comboBox();
    field->clear();
    for (const QuranChoice& choice : choices)
        field->addItem(choice.text, choice.value);
    // Single items can be disabled only through a standard item model. Row i matches choice i
    // because the field was cleared before it was filled.
    if (auto* model = qobject_cast<QStandardItemModel*>(box->model()))
        for (int i = 0; i < choices.size(); ++i)
            if (!choices.at(i).enabled)
                model->item(i)->setEnabled(false);
    // The menu is as wide as its longest item ("12 (sudah)" in a narrow ayat field).
    box->view()->setMinimumWidth(box->view()->sizeHintForColumn(0) + 48);
    // An invalid QVariant stands for no choice. A value that is not among the choices ends the
    // same way, since findData() gives -1 for it.
    field->setCurrentIndex(current.isValid() ? field->findData(current) : -1);
    field->setHint(choices.isEmpty() ? emptyHint : QString());
    field->setEnabled(!choices.isEmpty());
}

// Runs `onChoice` with the value of the item the user picks in `field`.
void onPicked(toolkit::DropDown* field, QObject* context, std::function<void(const QVariant&)> onChoice)
{
    // The connection ends when `context` is destroyed, so `onChoice` may use that object without a
    // check of its own.
    QObject::connect(field, &toolkit::DropDown::activated, context, [field, onChoice](int index) {
        const QVariant value = field->comboBox()->itemData(index);
        // itemData() gives an invalid QVariant for an index without data; such a pick is dropped
        // before it can be converted to 0 or an empty name.
        if (value.isValid())
            onChoice(value);
    });
}

// Runs `onTap` on a click into the read-only `field`.
class TapFilter : public QObject {
public:
    TapFilter(QObject* parent, std::function<void()> onTap) : QObject(parent), m_onTap(std::move(onTap)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonRelease)
            m_onTap();
        // The base class returns false, so the click is only observed and the line edit still
        // receives it.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_onTap;
};

// The field is read-only, so its text comes from code and not from typing; a tap runs `onTap`
// instead. The event filter is a child of `owner` and is deleted with it.
toolkit::TextField* dateField(QWidget* owner, std::function<void()> onTap)
{
    auto* field = new toolkit::TextField(QStringLiteral("Tanggal"));
    field->setObjectName(QStringLiteral("dateField"));
    field->setReadOnly(true);
    field->setPrefixIcon(toolkit::Icon("calendar_today"));
    field->lineEdit()->installEventFilter(new TapFilter(owner, std::move(onTap)));
    // An empty result means valid; anything else is the error to show.
    field->setValidator(
        [](const QString& text) { return text.isEmpty() ? QStringLiteral("Pilih tanggal") : QString(); });
    return field;
}

toolkit::Button* saveButton()
{
    auto* button = new toolkit::Button(toolkit::Button::Kind::Filled, toolkit::Icon("save"), QStringLiteral("Simpan"));
    button->setObjectName(QStringLiteral("saveButton"));
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return button;
}

toolkit::DropDown* choiceField(const QString& label, const QString& name)
{
    auto* field = new toolkit::DropDown(label);
    field->setObjectName(name);
    return field;
}

} // namespace

// Returns the dialog's own layout with the heading already in it, so the caller adds its fields
// below. An empty student name leaves out that line and its spacing.
QVBoxLayout* quranDialogColumn(QDialog* dialog, const QString& name, toolkit::Icon icon, const QColor& iconColor,
                               const QString& title, const QString& studentName)
{
    dialog->setObjectName(name);
    dialog->setMinimumWidth(340);
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    auto* row = new QHBoxLayout;
    auto* iconLabel = new QLabel;
    iconLabel->setPixmap(toolkit::iconPixmap(icon, iconColor, 24));
    row->addWidget(iconLabel);
    QLabel* titleLabel = styledLabel(title, toolkit::TextStyle::TitleMedium, QStringLiteral("dialogTitle"));
    titleLabel->setStyleSheet(QStringLiteral("font-weight: 700;"));
    row->addWidget(titleLabel, 1);
    column->addLayout(row);
    if (!studentName.isEmpty())
        column->addWidget(styledLabel(studentName, toolkit::TextStyle::BodyMedium, QStringLiteral("studentName")));
    return column;
}

namespace {

// Covered numbers are marked and disabled but stay in the list. For 3 to 5 with 4 covered, the
// items are "3", "4 (sudah)" and "5", and the middle one cannot be picked. If `from` is greater
// than `to`, the list is empty, which makes fillChoices() disable the field.
QList<QuranChoice> numberChoices(int from, int to, const std::function<bool(int)>& covered = {})
{
    QList<QuranChoice> choices;
    for (int n = from; n <= to; ++n) {
        // An empty std::function tests as false; calling it would throw, so the test comes first.
        const bool isCovered = covered && covered(n);
        choices.append({QString::number(n) + (isCovered ? kCoveredMark : QString()), n, !isCovered});
    }
    return choices;
}

QDateTime now() { return wibCurrentDateTime(); }

// Without a signed-in user there is no value at all, rather than an empty id.
std::optional<QString> signedInUserId()
{
    const std::optional<UserModel>& user = toolkit::read<AuthProvider>().user();
    return user ? std::optional<QString>(user->id) : std::nullopt;
}

} // namespace

QWidget* quranMessageView(toolkit::Icon icon, const QString& text, const QString& name)
{
    auto* view = new QWidget;
    view->setObjectName(name);
    auto* layout = new QVBoxLayout(view);
    // Equal stretches above and below keep the picture and text in the middle of whatever height
    // the view gets.
    layout->addStretch(1);
    auto* picture = new QLabel;
    picture->setPixmap(toolkit::iconPixmap(icon, material::kGrey400, 64));
    picture->setAlignment(Qt::AlignCenter);
    layout->addWidget(picture);
    QLabel* label = styledLabel(text, toolkit::TextStyle::BodyMedium, QStringLiteral("messageText"));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    toolkit::setSecondaryText(label);
    layout->addWidget(label);
    layout->addStretch(1);
    return view;
}

// Puts Symbola behind the widget's own families, so it serves only for characters those fonts
// lack, such as the check mark. A second call on the same widget does not add it again.
void useSymbolFallback(QWidget* widget)
{
    toolkit::ensureDocumentFonts();
    QFont font = widget->font();
    QStringList families = font.families();
    // With an empty list, Symbola would become the main font for all the text, so the font's own
    // family goes in first.
    if (families.isEmpty())
        families << font.family();
    if (!families.contains(QStringLiteral("Symbola")))
        families << QStringLiteral("Symbola");
    font.setFamilies(families);
    widget->setFont(font);
}

// ---- QuranEntryDialog ------------------------------------------------------------------------------

QuranEntryDialog::QuranEntryDialog(QDateTime date, QWidget* parent) : QDialog(parent), m_date(std::move(date)) {}

// The date field has to exist before setDate() runs here, or the date given to the constructor
// would be stored but not shown.
void QuranEntryDialog::addDateAndSave(QVBoxLayout* column)
{
    m_dateField = dateField(this, [this] { toolkit::fireAndForget(pickDate()); });
    column->addWidget(m_dateField);
    setDate(m_date);
    addSaveButton(column);
}

// Wires the button to the subclass's save(), which checks the input and then calls runSave(). The
// helper made here reports its busy state back through setSaving(), and isSaving() asks it whether
// a write is running.
void QuranEntryDialog::addSaveButton(QVBoxLayout* column)
{
    m_saveButton = saveButton();
    column->addWidget(m_saveButton);
    connect(m_saveButton, &QPushButton::clicked, this, [this] { toolkit::fireAndForget(save()); });
    m_submit = new FormSubmit(this, m_saveButton);
    m_submit->setBusyShown([this](bool busy) { setSaving(busy); });
    m_submit->setFailureNotice(this);
}

void QuranEntryDialog::setDate(const QDateTime& date)
{
    m_date = date;
    // The value is kept even without a date field; only the display is skipped.
    if (m_dateField)
        m_dateField->setText(date.toString(QStringLiteral("dd/MM/yyyy")));
}

QCoro::Task<> QuranEntryDialog::pickDate()
{
    // The dialog can be destroyed while the picker is open. The QPointer is then null, so after
    // the co_await the members are reached through `self` and only once it has been checked.
    QPointer<QuranEntryDialog> self(this);
    const std::optional<QDate> day = co_await toolkit::showDatePicker(
        this, {.initialDate = m_date.date(), .firstDate = kFirstPickableDate, .lastDate = now().date()});
    // No day leaves the date as it was. The picker gives a day without a time, so the time of day
    // is taken over from the date held so far.
    if (self && day)
        self->setDate(QDateTime(*day, self->m_date.time()));
}

QCoro::Task<> QuranEntryDialog::runSave(std::function<QCoro::Task<>()> write)
{
    // The coroutine made by `write` reads the captures of its function object, so that object has
    // to live until the run is over. It is therefore handed to the helper and not called here.
    // Each save sets it anew, as it carries the model of that save.
    m_submit->setWrite(std::move(write), QStringLiteral("Gagal menyimpan: "));
    co_await m_submit->submit();
}

// False before addSaveButton() has run. Both save() methods ask this first, so a further click
// during a write starts nothing.
bool QuranEntryDialog::isSaving() const { return m_submit && m_submit->running(); }

void QuranEntryDialog::setSaving(bool saving)
{
    permission_ui::setBusy(m_saveButton, saving, 18, QStringLiteral("Menyimpan..."));
}

// ---- AddMemorizationDialog ------------------------------------------------------------------------

AddMemorizationDialog::AddMemorizationDialog(StudentModel student, QuranDialogVariant variant, Create create,
                                             MemorizationCoverage coverage, AfterSave afterSave, QDateTime initialDate,
                                             QWidget* parent)
    : QuranEntryDialog(std::move(initialDate), parent)
    , m_student(std::move(student))
    , m_variant(variant)
    , m_create(std::move(create))
    , m_coverage(std::move(coverage))
    , m_afterSave(std::move(afterSave))
{
    // The heading uses m_student, since the parameter was moved from in the initialiser list.
    QVBoxLayout* column =
        quranDialogColumn(this, QStringLiteral("addMemorizationDialog"), toolkit::Icon("auto_stories"),
                          material::kDeepPurple500, QStringLiteral("Catat Hafalan"), m_student.fullName);

    m_juzField = choiceField(QStringLiteral("Juz"), QStringLiteral("juzField"));
    m_surahField = choiceField(QStringLiteral("Surah"), QStringLiteral("surahField"));
    m_fromField = choiceField(QStringLiteral("Dari Ayat"), QStringLiteral("fromAyatField"));
    m_toField = choiceField(QStringLiteral("Sampai Ayat"), QStringLiteral("toAyatField"));
    // Only these two fields show the check mark. The list that opens is a widget of its own, so it
    // gets the fallback font separately from the field.
    for (toolkit::DropDown* field : {m_juzField, m_surahField}) {
        useSymbolFallback(field);
        useSymbolFallback(field->comboBox()->view());
    }
    column->addWidget(m_juzField);
    column->addWidget(m_surahField);
    auto* ayatRow = new QHBoxLayout;
    ayatRow->setSpacing(12);
    ayatRow->addWidget(m_fromField, 1);
    ayatRow->addWidget(m_toField, 1);
    column->addLayout(ayatRow);
    m_hint = styledLabel(QStringLiteral("Tanda \"\u2713\" = sudah 100% dihafal. Ayat bertanda \"(sudah)\" tidak dapat "
                                        "dipilih ulang."),
                         toolkit::TextStyle::BodySmall, QStringLiteral("coveredHint"));
    m_hint->setWordWrap(true);
    useSymbolFallback(m_hint);
    column->addWidget(m_hint);
    addDateAndSave(column);

    // The fields depend on each other from top to bottom. A new juz drops the surah and both ayat,
    // a new surah drops both ayat, and a new first ayat drops the last one only if that now lies
    // before it.
    onPicked(m_juzField, this, [this](const QVariant& v) { chooseJuz(v.toInt()); });
    onPicked(m_surahField, this, [this](const QVariant& v) { chooseSurah(v.toString()); });
    onPicked(m_fromField, this, [this](const QVariant& v) { chooseFromAyat(v.toInt()); });
    onPicked(m_toField, this, [this](const QVariant& v) { chooseToAyat(v.toInt()); });

    // A student at the Juz Amma level starts on juz 30, even when it is memorised whole.
    if (m_student.quranLevel == QStringLiteral("juz_amma"))
        m_juz = 30;
    // The connections above react only to the user's picks, so this call is what gives the fields
    // their first items.
    render();
}

// The && chain stops at a missing juz or surah, so neither optional is read while it is empty.
bool AddMemorizationDialog::isCovered(int ayat) const
{
    return m_juz && m_surah && m_coverage.covers(*m_juz, *m_surah, ayat);
}

// The segment is looked up under this juz, so the check spans the ayat range listed there and not
// what the same surah has under another juz. A surah not listed in the juz counts as not
// memorised.
bool AddMemorizationDialog::isSurahFullyMemorized(const QString& surah, int juz) const
{
    for (const SurahInfo& segment : JuzSurahData::getSurahsForJuz(juz))
        if (segment.name == surah)
            return m_coverage.covers(juz, segment);
    return false;
}

bool AddMemorizationDialog::isJuzFullyMemorized(int juz) const { return m_coverage.isJuzComplete(juz); }

// Looked up from m_juz and m_surah on each call, so there is no stored copy to keep in step.
// Without a match render() leaves both ayat fields empty and disabled.
std::optional<SurahInfo> AddMemorizationDialog::currentSegment() const
{
    if (!m_juz || !m_surah)
        return std::nullopt;
    for (const SurahInfo& segment : JuzSurahData::getSurahsForJuz(*m_juz))
        if (segment.name == *m_surah)
            return segment;
    return std::nullopt;
}

bool AddMemorizationDialog::hasCoveredHint() const { return m_juz && m_coverage.hasEntries(*m_juz); }

void AddMemorizationDialog::chooseJuz(int juz)
{
    m_juz = juz;
    // The surah and ayat were chosen from the old juz's lists and may not exist in the new one.
    m_surah.reset();
    m_fromAyat.reset();
    m_toAyat.reset();
    // A failed save() may have left an error under the field. render() does not touch error texts,
    // so each choose method clears its own.
    m_juzField->setErrorText({});
    render();
}

void AddMemorizationDialog::chooseSurah(const QString& surah)
{
    m_surah = surah;
    m_fromAyat.reset();
    m_toAyat.reset();
    m_surahField->setErrorText({});
    render();
}

void AddMemorizationDialog::chooseFromAyat(int ayat)
{
    m_fromAyat = ayat;
    // The last ayat is offered from the first one on, so an earlier one would no longer be in its
    // list. With 5 to 10 chosen, moving the start to 7 keeps 10, while moving it to 12 clears it.
    if (m_toAyat && *m_toAyat < ayat)
        m_toAyat.reset();
    m_fromField->setErrorText({});
    render();
}

void AddMemorizationDialog::chooseToAyat(int ayat)
{
    m_toAyat = ayat;
    m_toField->setErrorText({});
    render();
}

// Refills the four fields from the members, whatever changed. It can be called from any of the
// choose methods because fillChoices() sets off no pick.
void AddMemorizationDialog::render()
{
    QList<QuranChoice> juzChoices;
    for (int juz : JuzSurahData::juzList()) {
        // A complete juz is marked and closed to picking, though it can still be shown as the
        // current one.
        const bool complete = isJuzFullyMemorized(juz);
        juzChoices.append(
            {QStringLiteral("Juz ") + QString::number(juz) + (complete ? kCompleteMark : QString()), juz, !complete});
    }
    fillChoices(m_juzField, juzChoices, m_juz ? QVariant(*m_juz) : QVariant());

    QList<QuranChoice> surahChoices;
    // Without a juz the list stays empty, so the field is disabled and shows its hint.
    if (m_juz)
        for (const QString& name : JuzSurahData::getSurahNamesForJuz(*m_juz)) {
            const bool complete = isSurahFullyMemorized(name, *m_juz);
            surahChoices.append({name + (complete ? kCompleteMark : QString()), name, !complete});
        }
    fillChoices(m_surahField, surahChoices, m_surah ? QVariant(*m_surah) : QVariant(),
                QStringLiteral("Pilih juz terlebih dahulu"));

    const std::optional<SurahInfo> segment = currentSegment();
    const auto covered = [this](int ayat) { return isCovered(ayat); };
    fillChoices(m_fromField,
                segment ? numberChoices(segment->startAyat, segment->endAyat, covered) : QList<QuranChoice>(),
                m_fromAyat ? QVariant(*m_fromAyat) : QVariant(), QStringLiteral("Pilih surah"));
    // Starts at the chosen first ayat, so the range cannot run backwards: in a segment of 1 to 20
    // with 15 as the start, the field offers 15 to 20.
    fillChoices(m_toField,
                segment && m_fromAyat ? numberChoices(*m_fromAyat, segment->endAyat, covered) : QList<QuranChoice>(),
                m_toAyat ? QVariant(*m_toAyat) : QVariant(), QStringLiteral("Pilih dari ayat"));
    m_hint->setVisible(m_variant == QuranDialogVariant::Boarding && hasCoveredHint());
}

QCoro::Task<> AddMemorizationDialog::save()
{
    if (isSaving())
        co_return;
    // Nothing returns early on a bad date, so that the loop below can mark the missing fields as
    // well and the user sees all the errors at once.
    bool valid = m_dateField->validate();
    const struct {
        toolkit::DropDown* field;
        bool set;
        const char* message;
    } required[] = {{m_juzField, bool(m_juz), "Pilih juz"},
                    {m_surahField, bool(m_surah), "Pilih surah"},
                    {m_fromField, bool(m_fromAyat), "Pilih ayat"},
                    {m_toField, bool(m_toAyat), "Pilih ayat"}};
    for (const auto& r : required) {
        // An empty text removes the error of an earlier attempt from a field that has since been
        // set.
        r.field->setErrorText(r.set ? QString() : QString::fromUtf8(r.message));
        valid = valid && r.set;
    }
    if (!valid)
        co_return;
    // The fields close off covered ayat one by one, but a range can still pass over one. With ayat
    // 4 covered, 3 to 6 can be picked, and the loop stops the save at 4. The optionals can be read
    // here because the check above requires all four.
    for (int ayat = *m_fromAyat; ayat <= *m_toAyat; ++ayat)
        if (isCovered(ayat)) {
            SnackBarHelper::error(this, QStringLiteral("Ayat %1 sudah dihafal dan tidak bisa dipilih ulang").arg(ayat));
            co_return;
        }
    MemorizationModel memorization;
    memorization.studentId = m_student.id;
    memorization.juz = *m_juz;
    memorization.surah = *m_surah;
    memorization.fromAyat = *m_fromAyat;
    memorization.toAyat = *m_toAyat;
    memorization.date = m_date.date();
    // Other variants leave createdBy as the model sets it up.
    if (m_variant == QuranDialogVariant::Boarding)
        memorization.createdBy = signedInUserId();

    // Copies: the dialog may close while they run.
    co_await runSave([create = m_create, afterSave = m_afterSave, memorization]() -> QCoro::Task<> {
        co_await create(memorization);
        // Reached only if create() did not throw. An empty afterSave is skipped, because calling
        // it would throw.
        if (afterSave)
            co_await afterSave();
    });
}

// ---- AddReadingDialog -----------------------------------------------------------------------------

namespace {

// `key` is the value that m_kind takes and that the chip carries as a property. The same strings
// are written out in the methods of AddReadingDialog, so a key can only be changed together with
// them. The order of the table is the order of the chips.
struct ReadingKind {
    const char* key;
    const char* label;
    const char* chipName;
};
constexpr ReadingKind kReadingKinds[] = {
    {"iqro", "Iqro", "kindIqro"}, {"juz_amma", "Juz Amma", "kindJuzAmma"}, {"alquran", "Al-Quran", "kindAlQuran"}};

// Compares the exact name within one juz and returns a copy, or nothing if the juz does not list
// it.
std::optional<SurahInfo> segmentNamed(int juz, const QString& surah)
{
    for (const SurahInfo& segment : JuzSurahData::getSurahsForJuz(juz))
        if (segment.name == surah)
            return segment;
    return std::nullopt;
}

// Puts the fields of one kind into a single widget, so that render() can show or hide them
// together. The layout makes the page the parent of the rows.
QWidget* fieldPage(std::initializer_list<QWidget*> rows)
{
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    for (QWidget* row : rows)
        column->addWidget(row);
    return page;
}

// Equal stretch factors give both fields half of the width.
QWidget* pair(QWidget* left, QWidget* right)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(left, 1);
    layout->addWidget(right, 1);
    return row;
}

} // namespace

// Builds the fields of all three kinds at once, then sets the members from the stored reading or
// the student's level, and lets render() show the page that belongs to m_kind. The base gets the
// current time only as a first value; setDate() replaces it further down.
AddReadingDialog::AddReadingDialog(StudentModel student, Save save, std::optional<QuranReadingModel> existing,
                                   std::optional<QDateTime> initialDate, QWidget* parent)
    : QuranEntryDialog(now(), parent)
    , m_student(std::move(student))
    , m_save(std::move(save))
    , m_existing(std::move(existing))
{
    QVBoxLayout* column = quranDialogColumn(
        this, QStringLiteral("addReadingDialog"), toolkit::Icon("menu_book"), material::kGreen700,
        m_existing ? QStringLiteral("Ubah Ngaji") : QStringLiteral("Catat Ngaji"), m_student.fullName);

    auto* kindBox = new QWidget;
    kindBox->setObjectName(QStringLiteral("kindBox"));
    auto* kindColumn = new QVBoxLayout(kindBox);
    kindColumn->setContentsMargins(0, 0, 0, 0);
    kindColumn->addWidget(styledLabel(QStringLiteral("Kategori Ngaji"), toolkit::TextStyle::LabelLarge));
    auto* chipBox = new QWidget;
    auto* chips = new toolkit::FlowLayout(chipBox, 8, 8);
    chips->setContentsMargins(0, 0, 0, 0);
    for (const ReadingKind& kind : kReadingKinds) {
        auto* chip = new toolkit::Chip(QString::fromUtf8(kind.label));
        chip->setObjectName(QString::fromUtf8(kind.chipName));
        chip->setCheckable(true);
        // render() compares this property with m_kind to find the chip to select.
        chip->setProperty("kind", QString::fromUtf8(kind.key));
        connect(chip, &QAbstractButton::clicked, this, [this, key = QString::fromUtf8(kind.key)] { chooseKind(key); });
        chips->addWidget(chip);
        m_kindChips << chip;
    }
    kindColumn->addWidget(chipBox);
    column->addWidget(kindBox);

    m_volumeField = choiceField(QStringLiteral("Iqro ke-"), QStringLiteral("iqroVolumeField"));
    m_firstPageField = choiceField(QStringLiteral("Halaman awal"), QStringLiteral("firstPageField"));
    m_lastPageField = choiceField(QStringLiteral("Halaman akhir"), QStringLiteral("lastPageField"));
    m_pageNote = styledLabel(QString(), toolkit::TextStyle::BodySmall, QStringLiteral("pageNote"));
    m_iqroPage = fieldPage({m_volumeField, pair(m_firstPageField, m_lastPageField), m_pageNote});
    m_ammaSurahField = choiceField(QStringLiteral("Surah (Juz Amma)"), QStringLiteral("ammaSurahField"));
    m_ammaFromField = choiceField(QStringLiteral("Ayat awal"), QStringLiteral("ammaFromAyatField"));
    m_ammaToField = choiceField(QStringLiteral("Ayat akhir"), QStringLiteral("ammaToAyatField"));
    m_ammaPage = fieldPage({m_ammaSurahField, pair(m_ammaFromField, m_ammaToField)});
    m_juzField = choiceField(QStringLiteral("Juz"), QStringLiteral("juzField"));
    m_quranSurahField = choiceField(QStringLiteral("Surah"), QStringLiteral("surahField"));
    m_quranFromField = choiceField(QStringLiteral("Ayat awal"), QStringLiteral("fromAyatField"));
    m_quranToField = choiceField(QStringLiteral("Ayat akhir"), QStringLiteral("toAyatField"));
    m_quranPage = fieldPage({m_juzField, m_quranSurahField, pair(m_quranFromField, m_quranToField)});
    // All three pages sit in the column; a box layout gives no room to hidden widgets, so only the
    // visible one takes up space.
    for (QWidget* page : {m_iqroPage, m_ammaPage, m_quranPage})
        column->addWidget(page);
    addDateAndSave(column);

    onPicked(m_volumeField, this, [this](const QVariant& v) { chooseIqroVolume(v.toInt()); });
    onPicked(m_firstPageField, this, [this](const QVariant& v) { chooseIqroFirstPage(v.toInt()); });
    onPicked(m_lastPageField, this, [this](const QVariant& v) { chooseIqroLastPage(v.toInt()); });
    // The surah and ayat fields of the two kinds share their handlers. These tell the kinds apart
    // by m_kind, which works because only the current kind's page is visible to pick from.
    for (toolkit::DropDown* field : {m_ammaSurahField, m_quranSurahField})
        onPicked(field, this, [this](const QVariant& v) { chooseSurah(v.toString()); });
    onPicked(m_juzField, this, [this](const QVariant& v) { chooseJuz(v.toInt()); });
    for (toolkit::DropDown* field : {m_ammaFromField, m_quranFromField})
        onPicked(field, this, [this](const QVariant& v) { chooseFromAyat(v.toInt()); });
    for (toolkit::DropDown* field : {m_ammaToField, m_quranToField})
        onPicked(field, this, [this](const QVariant& v) { chooseToAyat(v.toInt()); });

    // Opening: the kind and values from the stored row, else from the student's level.
    if (!m_existing) {
        // Any other level leaves m_kind at its initial value.
        if (m_student.quranLevel == QStringLiteral("iqro"))
            m_kind = QStringLiteral("iqro");
        else if (m_student.quranLevel == QStringLiteral("juz_amma"))
            m_kind = QStringLiteral("juz_amma");
    } else {
        const QuranReadingModel& r = *m_existing;
        m_kind = r.kind();
        // Each kind has its own set of members, so only the stored kind's values are filled and
        // the other two keep their defaults.
        if (m_kind == QStringLiteral("alquran")) {
            m_quranJuz = r.juz;
            m_quranSurah = r.surah;
            m_quranFrom = r.fromAyat;
            m_quranTo = r.toAyat;
        } else if (m_kind == QStringLiteral("juz_amma")) {
            m_ammaSurah = r.surah;
            m_ammaFrom = r.fromAyat;
            m_ammaTo = r.toAyat;
        } else {
            // For this kind the juz of the row holds the volume and its ayat hold the pages, the
            // same mapping that reading() writes back.
            m_iqroVolume = r.juz;
            m_iqroFrom = r.fromAyat;
            m_iqroTo = r.toAyat;
        }
    }
    // Has to follow the lines that set the volume, because the count limits both page fields and
    // the note.
    m_iqroPageCount = iqroPageCounts(m_iqroVolume);
    // A new entry proposes the volume up to its last page; a stored one keeps the page it was
    // saved with.
    if (!m_existing)
        m_iqroTo = m_iqroPageCount;
    // The stored row has only a day, so the current time is added to it. Without a valid stored
    // day the date falls back to initialDate, and without that to now.
    setDate(m_existing && m_existing->date.isValid() ? QDateTime(m_existing->date, now().time())
                                                     : initialDate.value_or(now()));
    // Selects the first surah of the juz with its whole range. It renders too, so the fields must
    // have been built by this point.
    if (m_kind == QStringLiteral("alquran") && m_quranSurah.isEmpty())
        chooseJuz(m_quranJuz);
    // The same default for the other kind, taken from juz 30. first() needs a list that is not
    // empty, so juz 30 must have at least one surah.
    if (m_kind == QStringLiteral("juz_amma") && (!m_ammaSurah || m_ammaSurah->isEmpty())) {
        const QList<SurahInfo>& amma = JuzSurahData::getSurahsForJuz(30);
        m_ammaSurah = amma.first().name;
        m_ammaFrom = amma.first().startAyat;
        m_ammaTo = amma.first().endAyat;
    }
    render();
}

// The juz_amma kind looks in juz 30 whatever m_quranJuz holds. The iqro kind has no segment, and
// neither has a kind whose surah is still unset.
std::optional<SurahInfo> AddReadingDialog::currentSurahInfo() const
{
    if (m_kind == QStringLiteral("juz_amma") && m_ammaSurah)
        return segmentNamed(30, *m_ammaSurah);
    if (m_kind == QStringLiteral("alquran") && !m_quranSurah.isEmpty())
        return segmentNamed(m_quranJuz, m_quranSurah);
    return std::nullopt;
}

// Takes only the values of the current kind, so what was entered under another chip does not reach
// the row. createdBy is left for save() to fill in.
QuranReadingModel AddReadingDialog::reading() const
{
    QuranReadingModel r;
    // A stored row keeps its id, so the result still refers to it.
    r.id = m_existing ? m_existing->id : QString();
    r.studentId = m_student.id;
    if (m_kind == QStringLiteral("iqro")) {
        r.juz = m_iqroVolume;
        r.surah = QString();
        r.fromAyat = m_iqroFrom;
        r.toAyat = m_iqroTo;
    } else if (m_kind == QStringLiteral("juz_amma")) {
        // Written as 0, although the surah itself is looked up in juz 30.
        r.juz = 0;
        r.surah = m_ammaSurah.value_or(QString());
        r.fromAyat = m_ammaFrom;
        r.toAyat = m_ammaTo;
    } else {
        r.juz = m_quranJuz;
        r.surah = m_quranSurah.trimmed();
        r.fromAyat = m_quranFrom;
        r.toAyat = m_quranTo;
    }
    r.date = m_date.date();
    return r;
}

// Changes no values, so going back to an earlier kind shows what was chosen there before.
void AddReadingDialog::chooseKind(const QString& kind)
{
    m_kind = kind;
    render();
}

void AddReadingDialog::chooseIqroVolume(int volume)
{
    m_iqroVolume = volume;
    // Volumes can differ in length, so the old pages are not carried over; the range starts again
    // as page 1 to the new last page.
    m_iqroPageCount = iqroPageCounts(volume);
    m_iqroFrom = 1;
    m_iqroTo = m_iqroPageCount;
    render();
}

void AddReadingDialog::chooseIqroFirstPage(int page)
{
    m_iqroFrom = page;
    render();
}

void AddReadingDialog::chooseIqroLastPage(int page)
{
    m_iqroTo = page;
    render();
}

void AddReadingDialog::chooseJuz(int juz)
{
    m_quranJuz = juz;
    const QList<SurahInfo>& segments = JuzSurahData::getSurahsForJuz(juz);
    // A juz without segments leaves the surah empty and the range at 1 to 1; save() then asks for
    // a surah.
    m_quranSurah = segments.isEmpty() ? QString() : segments.first().name;
    m_quranFrom = segments.isEmpty() ? 1 : segments.first().startAyat;
    m_quranTo = segments.isEmpty() ? 1 : segments.first().endAyat;
    m_quranSurahField->setErrorText({});
    render();
}

void AddReadingDialog::chooseSurah(const QString& surah)
{
    const bool amma = m_kind == QStringLiteral("juz_amma");
    // A name that is not in the juz gives no segment, and the range becomes 1 to 1. Otherwise the
    // whole segment is proposed, for example 1 to 7 for a segment with those limits.
    const std::optional<SurahInfo> segment = segmentNamed(amma ? 30 : m_quranJuz, surah);
    const int first = segment ? segment->startAyat : 1;
    const int last = segment ? segment->endAyat : first;
    if (amma) {
        m_ammaSurah = surah;
        m_ammaFrom = first;
        m_ammaTo = last;
        m_ammaSurahField->setErrorText({});
    } else {
        m_quranSurah = surah;
        m_quranFrom = first;
        m_quranTo = last;
        m_quranSurahField->setErrorText({});
    }
    render();
}

void AddReadingDialog::chooseFromAyat(int ayat)
{
    // References to the current kind's pair, so the assignments below change the members
    // themselves.
    int& from = m_kind == QStringLiteral("juz_amma") ? m_ammaFrom : m_quranFrom;
    int& to = m_kind == QStringLiteral("juz_amma") ? m_ammaTo : m_quranTo;
    from = ayat;
    // These are plain numbers that cannot be unset, so the end moves along with the start: with 5
    // to 10 chosen, picking 12 as the start gives 12 to 12.
    if (to < from)
        to = from;
    render();
}

// Needs no comparison with the first ayat, because render() offers numbers from that one on.
void AddReadingDialog::chooseToAyat(int ayat)
{
    (m_kind == QStringLiteral("juz_amma") ? m_ammaTo : m_quranTo) = ayat;
    render();
}

void AddReadingDialog::render()
{
    for (toolkit::Chip* chip : m_kindChips) {
        // Set for each chip from m_kind, so choosing one kind also takes the selection off the
        // others.
        chip->setSelected(chip->property("kind").toString() == m_kind);
        chip->updateGeometry(); // the check mark of the selected chip widens it
    }
    m_iqroPage->setVisible(m_kind == QStringLiteral("iqro"));
    m_ammaPage->setVisible(m_kind == QStringLiteral("juz_amma"));
    m_quranPage->setVisible(m_kind == QStringLiteral("alquran"));

    QList<QuranChoice> volumes;
    for (int volume = 1; volume <= 6; ++volume)
        volumes.append({QStringLiteral("Iqro ") + QString::number(volume), volume});
    // The page, juz and surah fields are refilled even while their page is hidden, so they are up
    // to date as soon as its chip is chosen.
    fillChoices(m_volumeField, volumes, m_iqroVolume);
    fillChoices(m_firstPageField, numberChoices(1, m_iqroPageCount), m_iqroFrom);
    fillChoices(m_lastPageField, numberChoices(1, m_iqroPageCount), m_iqroTo);
    m_pageNote->setText(QStringLiteral("Iqro %1 terdiri dari %2 halaman.").arg(m_iqroVolume).arg(m_iqroPageCount));

    const std::optional<SurahInfo> segment = currentSurahInfo();
    const bool amma = m_kind == QStringLiteral("juz_amma");
    // Uses the segment of the current kind, so it may only be called with that kind's fields. The
    // end field begins at `from`: in a segment of 1 to 20 with `from` at 8, it offers 8 to 20.
    const auto ayatFields = [&](toolkit::DropDown* fromField, toolkit::DropDown* toField, int from, int to) {
        fillChoices(fromField, segment ? numberChoices(segment->startAyat, segment->endAyat) : QList<QuranChoice>(),
                    from, QStringLiteral("Pilih surah"));
        fillChoices(toField, segment ? numberChoices(from, segment->endAyat) : QList<QuranChoice>(), to,
                    QStringLiteral("Pilih ayat awal"));
    };
    QList<QuranChoice> ammaSurahs;
    for (const QString& name : JuzSurahData::getSurahNamesForJuz(30))
        ammaSurahs.append({name, name});
    fillChoices(m_ammaSurahField, ammaSurahs, m_ammaSurah ? QVariant(*m_ammaSurah) : QVariant());
    QList<QuranChoice> juzChoices;
    for (int juz : JuzSurahData::juzList())
        juzChoices.append({QStringLiteral("Juz ") + QString::number(juz), juz});
    fillChoices(m_juzField, juzChoices, m_quranJuz);
    QList<QuranChoice> surahs;
    for (const QString& name : JuzSurahData::getSurahNamesForJuz(m_quranJuz))
        surahs.append({name, name});
    // An empty name is passed on as an invalid QVariant, so that no entry is shown as chosen.
    fillChoices(m_quranSurahField, surahs, m_quranSurah.isEmpty() ? QVariant() : QVariant(m_quranSurah),
                QStringLiteral("Pilih juz"));
    // The ayat fields follow the current kind's segment; the hidden kind's wait for its turn.
    if (amma)
        ayatFields(m_ammaFromField, m_ammaToField, m_ammaFrom, m_ammaTo);
    else if (m_kind == QStringLiteral("alquran"))
        ayatFields(m_quranFromField, m_quranToField, m_quranFrom, m_quranTo);
    // The pages differ in height, so the dialog is fitted to the one now visible.
    adjustSize();
}

// Only the surah can be missing besides the date: the volume, pages and ayat are numbers with a
// value from the start. The iqro kind therefore has no check of its own.
QCoro::Task<> AddReadingDialog::save()
{
    if (isSaving())
        co_return;
    bool valid = m_dateField->validate();
    if (m_kind == QStringLiteral("juz_amma") && (!m_ammaSurah || m_ammaSurah->isEmpty())) {
        m_ammaSurahField->setErrorText(QStringLiteral("Pilih surah"));
        valid = false;
    }
    if (m_kind == QStringLiteral("alquran") && m_quranSurah.isEmpty()) {
        m_quranSurahField->setErrorText(QStringLiteral("Pilih surah"));
        valid = false;
    }
    if (!valid)
        co_return;
    QuranReadingModel row = reading();
    // Filled in here because reading() returns only what the form holds.
    row.createdBy = signedInUserId();

    co_await runSave([write = m_save, row]() -> QCoro::Task<> { co_await write(row); });
}

void showAddMemorizationDialog(QWidget* context, AddMemorizationDialog* dialog)
{
    // The lambda captures nothing and takes both pointers as parameters, which are copied into the
    // coroutine. Captures would live in the lambda object, and that is gone at the end of this
    // statement while the coroutine is still waiting for the dialog.
    toolkit::fireAndForget([](QPointer<QWidget> where, AddMemorizationDialog* d) -> QCoro::Task<> {
        co_await toolkit::showDialog(where, d);
    }(context, dialog));
}

// Waits until the dialog is closed. The result is true only if it ended as accepted; a rejected
// dialog gives false.
QCoro::Task<bool> showAddReadingDialog(QWidget* context, AddReadingDialog* dialog)
{
    const int result = co_await toolkit::showDialog(context, dialog);
    co_return result == QDialog::Accepted;
}
