/*
 * Lists students with their economic status and fee reduction, and lets the user edit both in
 * dialogs. _load fetches students, scholarships and prices together, refills the class filter and
 * calls render, which hands the CardList a count and a card builder. A card's index is its
 * position in m_students, and the filter and updateLocalStudent depend on that. A status change is
 * written while its dialog is open and then patched into the one card, while a scholarship change
 * ends in a full reload. Both edit coroutines guard the screen with a QPointer, because it may be
 * gone when the dialog closes.
 */
#include "screens/bendahara/scholarship_screen.h"

#include "screens/shared/widgets/fee_sheet_common.h"
#include "widgets/write_flow.h"

#include "config/theme.h"
#include "helpers/decimal_text.h"
#include "helpers/format_helpers.h"
#include "helpers/thousand_separator.h"
#include "providers/auth_provider.h"
#include "screens/bendahara/fee_class_filter.h"
#include "screens/bendahara/fee_register_loads.h"
#include "services/admin_service.h"
#include "services/bendahara_service.h"
#include "widgets/card_list.h"
#include "widgets/form_submit.h"
#include "widgets/load_cycle.h"
#include "widgets/record_card.h"
#include "widgets/screen_frame.h"
#include "widgets/search_field.h"
#include "widgets/snackbar_helper.h"
#include "widgets/styled_label.h"

#include "supabase/supabase_client.h"
#include "toolkit/async.h"
#include "toolkit/dialogs.h"
#include "toolkit/material_colors.h"
#include "toolkit/providers.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/text_field.h"
#include "toolkit/widgets/tone.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include <cmath>
#include <memory>
#include <tuple>
#include <utility>

namespace {

// An amount is cut to whole rupiah, not rounded, and shown without grouping: 50000.9 reads
// "Potongan Rp 50000".
QString scholarshipLabel(const SppScholarshipModel& s)
{
    // A percentage keeps its decimals ("Potongan 2,5%").
    return s.isPercent() ? QString(QStringLiteral("Potongan ") + decimalText(s.value, 2) + QLatin1Char('%'))
                         : QString(QStringLiteral("Potongan Rp ") + QString::number(qint64(std::trunc(s.value))));
}

// The typed value: a percentage with "," before its decimals, an amount as grouped digits; 0 when
// it is no number.
double scholarshipValue(const QString& type, const QString& text)
{
    // Text that is no percentage becomes 0 instead of an error, and refusalOf then turns it down
    // as not greater than 0. "2,5" gives 2.5 for a percentage.
    return type == QStringLiteral("persen") ? parseDecimalText(text).value_or(0) : parseFormattedNumber(text);
}

// A dialog frame: the title, the fields, then the answers (each a button named and labelled).
QDialog* scholarshipDialog(const QString& title, QVBoxLayout*& fields)
{
    // The dialog has no parent yet; it is handed to showDialog together with the screen. Its
    // layout must stay a QVBoxLayout, because both callers cast it back to one to add the row of
    // buttons below the fields.
    auto* dialog = new QDialog;
    dialog->setMinimumWidth(320);
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(24, 20, 24, 16);
    auto* heading = styledLabel(title, toolkit::TextStyle::TitleMedium, QStringLiteral("dialogTitle"));
    // The title ends in the student's full name, so it may need more than one line.
    heading->setWordWrap(true);
    column->addWidget(heading);
    // The inner column is handed back through the reference parameter, so fields added later still
    // stand between the title and the buttons.
    fields = new QVBoxLayout;
    column->addLayout(fields);
    return dialog;
}

// The button gets no parent here. It comes under the dialog when the caller adds the finished row
// to the dialog's column, so a row that is never added would leave its buttons without an owner.
// The caller connects the click.
toolkit::Button* scholarshipAnswer(QHBoxLayout* row, toolkit::Button::Kind kind, const char* text, const char* name)
{
    auto* button = new toolkit::Button(kind, QString::fromUtf8(text));
    button->setObjectName(QString::fromLatin1(name));
    row->addWidget(button);
    return button;
}

} // namespace

BendaharaScholarshipScreen::BendaharaScholarshipScreen(QWidget* parent)
    : toolkit::Scaffold(parent)
    , m_service(std::make_unique<BendaharaService>(supabase::SupabaseClient::instance()))
    , m_admin(std::make_unique<AdminService>(supabase::SupabaseClient::instance()))
{
    setObjectName(QStringLiteral("bendaharaScholarshipScreen"));
    // The frame supplies the title bar and the refresh action, and further down it takes the body
    // and creates the load cycle.
    m_frame = std::make_unique<ScreenFrame>(this, ScreenFrameSetup{.title = QStringLiteral("Kurang Mampu & Beasiswa"),
                                                                   .refreshName = QStringLiteral("refreshAction")});
    m_refresh = m_frame->refreshAction();

    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(16, 12, 16, 0);
    m_classFilter = new toolkit::DropDown(QStringLiteral("Filter Kelas"));
    m_classFilter->setObjectName(QStringLiteral("classFilter"));
    column->addWidget(m_classFilter);
    m_search = new SearchField(QStringLiteral("Cari nama / NIS"));
    m_search->setObjectName(QStringLiteral("searchField"));
    column->addWidget(m_search);
    // Two different texts are needed: this one for a list without students, the next for a filter
    // that leaves none of them.
    auto* empty = styledLabel(QStringLiteral("Belum ada siswa"), toolkit::TextStyle::BodyMedium);
    m_list = new CardList(empty, QStringLiteral("studentList"));
    m_list->setNoMatchView(styledLabel(QStringLiteral("Tidak ada siswa yang cocok"), toolkit::TextStyle::BodyMedium));
    column->addWidget(m_list, 1);
    m_frame->setBody(body);
    // The cycle exists from here on. Handlers that reload through m_loads are set up after this
    // point.
    m_loads = m_frame->setLoads(
        m_list, [this] { return _load(); }, [this] { render(); });
    followFeeRegisterLoads(m_loads);
    m_list->setRefreshKey([this] { m_loads->reload(); });
    // The class and the search text only filter students already loaded, so changing either one
    // causes no new read.
    connect(m_classFilter, &toolkit::DropDown::currentIndexChanged, this, [this] { applyFilter(); });
    connect(m_search, &toolkit::TextField::textChanged, this, [this] { applyFilter(); });
}

BendaharaScholarshipScreen::~BendaharaScholarshipScreen() = default;

bool BendaharaScholarshipScreen::isLoading() const { return m_loads->isPending(); }

// Returns a copy of the first active scholarship of the student, so the result stays valid when a
// reload replaces the list. Inactive ones are skipped, and a student who has only those counts as
// having none.
std::optional<SppScholarshipModel> BendaharaScholarshipScreen::scholarshipFor(const QString& studentId) const
{
    for (const SppScholarshipModel& s : m_scholarships)
        if (s.studentId == studentId && s.active)
            return s;
    return std::nullopt;
}

// The fee follows from the student's class and the loaded prices. refusalOf reads a result of 0 or
// less as a price that has not been set.
double BendaharaScholarshipScreen::effectiveSpp(const StudentModel& student) const
{
    return BendaharaService::effectiveSpp(BendaharaService::classOf(student), m_prices);
}

// Returns the message to show, or nothing when the value may be stored. It only reads what is
// loaded, so the fee it compares with is the one from the last successful load.
std::optional<QString> BendaharaScholarshipScreen::refusalOf(const StudentModel& student, const QString& type,
                                                             double value) const
{
    // Comes first because it holds for both types, and because unreadable input arrives here as 0.
    if (value <= 0)
        return QStringLiteral("Nilai potongan harus lebih dari 0");
    // A percentage is judged without looking at the fee, so it can be set before the price is.
    // Exactly 100 is allowed, 100.01 is refused.
    if (type == QStringLiteral("persen"))
        return value > 100 ? std::optional<QString>(QStringLiteral("Persen potongan tidak boleh lebih dari 100%"))
                           : std::nullopt;
    // The missing price has to be caught before the comparison: against a fee of 0 any amount
    // would be too large, and the message would point to the wrong cause.
    const double fee = effectiveSpp(student);
    if (fee <= 0)
        return QStringLiteral("Atur dulu harga SPP jenjang siswa ini");
    // The reduction may equal the fee: with a fee of 150000, 150000 passes and 150001 is refused.
    // Rounding affects only the figures in the message, not the comparison.
    if (value > fee)
        return QStringLiteral("Nominal potongan (%1) tidak boleh melebihi SPP (%2)")
            .arg(groupThousandsDot(qint64(std::round(value))), groupThousandsDot(qint64(std::round(fee))));
    return std::nullopt;
}

// ---- Loading ------------------------------------------------------------------------------

QCoro::Task<> BendaharaScholarshipScreen::_load()
{
    // The reads run on a copy kept in the coroutine frame, which lasts until all three have ended.
    BendaharaService service = *m_service;
    // The three reads are awaited as one, so the lists are replaced together or not at all.
    auto read = co_await m_loads->read(
        toolkit::whenAll(service.getStudentsWithClass(), service.getScholarships(), service.getSppSettingsMap()));
    // Without a result the previous students, scholarships and prices stay in place.
    if (!read)
        co_return;
    // The order in the tie has to match the order of the calls in whenAll, since the results are
    // assigned by position.
    std::tie(m_students, m_scholarships, m_prices) = std::move(*read);
    // The filter is filled before the redraw, because render ends in applyFilter, which reads the
    // class selected there.
    fillFeeClassFilter(m_classFilter, m_students);
    render();
}

// The lambda holds copies of the class and the search text as they are now, so each change has to
// call this again to take effect.
void BendaharaScholarshipScreen::applyFilter()
{
    const QString classId = m_classFilter->currentData().toString();
    const QString search = m_search->text().toLower();
    // The list passes a card index, which is used directly in m_students; the two must have the
    // same length and order.
    m_list->setFilter([this, classId, search](int index) {
        const StudentModel& s = m_students.at(index);
        // kAllClasses is the entry that lets every class through. Any other choice has to equal
        // the student's class id, and the search then applies within that class.
        if (classId != kAllClasses && s.classId != classId)
            return false;
        // The search text is already in lower case, so names and class names are lowered to match
        // it: "7a" finds class "7A". A student without a class is compared as if the class name
        // were blank.
        return search.isEmpty() || s.fullName.toLower().contains(search)
               || s.className.value_or(QString()).toLower().contains(search) || s.nis.contains(search);
    });
}

// ---- Changes by the user ------------------------------------------------------------------

void BendaharaScholarshipScreen::updateLocalStudent(const QString& id, const QString& status, const QString& note)
{
    // Searches by id rather than by a remembered index, because a reload during the dialog may
    // have reordered the list. An id no longer in it changes nothing. Only the one card is
    // redrawn, and the filter need not run again since it does not look at status or note.
    for (int i = 0; i < m_students.size(); ++i)
        if (m_students[i].id == id) {
            m_students[i].economicStatus = status;
            m_students[i].economicNote = note;
            m_list->refreshCard(i);
            return;
        }
}

QCoro::Task<> BendaharaScholarshipScreen::_editEconomic(StudentModel student)
{
    // The student is a parameter by value for the same reason as this guard: both must last while
    // the dialog is open, even if the list or the screen changes.
    QPointer<BendaharaScholarshipScreen> self(this);
    QVBoxLayout* fields = nullptr;
    QDialog* dialog = scholarshipDialog(QStringLiteral("Status Ekonomi: ") + student.fullName, fields);
    dialog->setObjectName(QStringLiteral("economicDialog"));
    auto* status = new toolkit::DropDown(QStringLiteral("Status"));
    status->setObjectName(QStringLiteral("statusPicker"));
    status->addItem(QStringLiteral("Mampu"), QStringLiteral("mampu"));
    status->addItem(QStringLiteral("Kurang Mampu"), QStringLiteral("kurang_mampu"));
    // The index follows the order of the two items above. Any status other than kurang_mampu, a
    // missing one included, opens as "Mampu".
    status->setCurrentIndex(student.isKurangMampu() ? 1 : 0);
    fields->addWidget(status);
    auto* note = new toolkit::TextField(QStringLiteral("Catatan (opsional)"));
    note->setObjectName(QStringLiteral("noteField"));
    note->setText(student.economicNote.value_or(QString()));
    fields->addWidget(note);
    auto* answers = new QHBoxLayout;
    answers->addStretch(1);
    auto* cancel = scholarshipAnswer(answers, toolkit::Button::Kind::Text, "Batal", "cancelButton");
    QObject::connect(cancel, &QAbstractButton::clicked, dialog, &QDialog::reject);
    auto* save = scholarshipAnswer(answers, toolkit::Button::Kind::Filled, "Simpan", "confirmButton");
    static_cast<QVBoxLayout*>(dialog->layout())->addLayout(answers);
    // The status is written with the dialog open: one write at a time, and a refusal is the
    // notice "Gagal: " over the choice and the note still there. `written` keeps what the last
    // write sent, for the list once it is stored (the fields stay editable meanwhile).
    auto written = std::make_shared<std::pair<QString, QString>>();
    // The form gets the save and cancel buttons, since it runs the write while the dialog is still
    // open.
    auto* submit = new FormSubmit(dialog, save, {cancel});
    // The failure notice is attached to the screen, while the dialog with its inputs stays where
    // it is.
    submit->setFailureNotice(this);
    // The lambda owns a copy of the service and is mutable so that it can call it. The fields are
    // read when the write runs, not when the dialog is built, so a second try after a failure
    // sends what stands there then. The note is trimmed first.
    submit->setWrite([admin = *m_admin, id = student.id, status, note, written]() mutable {
        *written = {status->currentData().toString(), note->text().trimmed()};
        return admin.updateStudent(id, {{QStringLiteral("economic_status"), written->first},
                                        {QStringLiteral("economic_note"), written->second}});
    });
    QObject::connect(save, &QAbstractButton::clicked, submit, &FormSubmit::run);
    // After this await the dialog's fields are not read again; the values come from `written`,
    // which is shared and does not depend on the dialog.
    const int answer = co_await toolkit::showDialog(this, dialog);
    if (!self || answer != QDialog::Accepted)
        co_return;
    // The stored values are patched into the list without a reload, and the success notice
    // follows.
    updateLocalStudent(student.id, written->first, written->second);
    SnackBarHelper::success(this, QStringLiteral("Status ekonomi tersimpan"));
}

QCoro::Task<> BendaharaScholarshipScreen::_editScholarship(StudentModel student)
{
    QPointer<BendaharaScholarshipScreen> self(this);
    // A copy from before the dialog opens. It decides whether the form edits or creates, and it
    // supplies the id for saving and removing even if the list is reloaded meanwhile.
    const std::optional<SppScholarshipModel> current = scholarshipFor(student.id);
    QVBoxLayout* fields = nullptr;
    QDialog* dialog = scholarshipDialog(QStringLiteral("Beasiswa / Potongan SPP: ") + student.fullName, fields);
    dialog->setObjectName(QStringLiteral("scholarshipDialog"));
    auto* type = new toolkit::DropDown(QStringLiteral("Jenis Potongan"));
    type->setObjectName(QStringLiteral("typePicker"));
    type->addItem(QStringLiteral("Persen (%)"), QStringLiteral("persen"));
    type->addItem(QStringLiteral("Nominal (Rp)"), QStringLiteral("nominal"));
    // Index 1 is "Nominal"; a student without a scholarship starts with a percentage.
    type->setCurrentIndex(current && !current->isPercent() ? 1 : 0);
    fields->addWidget(type);
    auto* value = new toolkit::TextField(QStringLiteral("Persen (%)"));
    value->setObjectName(QStringLiteral("valueField"));
    value->lineEdit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // A percentage takes up to two decimals after a comma ("2,5" is 2.5 percent).
    auto* percentForm =
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,3}(,\\d{0,2})?")), value);
    // An amount is typed after "Rp ", inside the field; a percentage has no prefix.
    const auto showType = [type, value, percentForm] {
        // Sets all that depends on the type in one place. It is called once by hand for the first
        // display and then on each change of the type.
        const bool percent = type->currentData().toString() == QStringLiteral("persen");
        value->setPrefixText(percent ? QString() : QStringLiteral("Rp "));
        value->setLabel(percent ? QStringLiteral("Persen (%)") : QStringLiteral("Nominal (Rp)"));
        // The percentage form limits only the shape of the text: "12,75" fits and "1000" does not,
        // but "999" does and is left for refusalOf to turn down. An amount gets no validator,
        // since its grouping marks would not fit this pattern.
        value->lineEdit()->setValidator(percent ? percentForm : nullptr);
        // The flag is read by the textEdited handler below, which has to know the current type at
        // each keystroke.
        value->setProperty("grouped", !percent);
    };
    // An amount is grouped by three as it is typed; a percentage keeps its comma.
    QObject::connect(value->lineEdit(), &QLineEdit::textEdited, value, [value](const QString& text) {
        // A percentage is left as typed, because grouping would disturb its comma.
        if (!value->property("grouped").toBool())
            return;
        QLineEdit* field = value->lineEdit();
        // The formatter gets no previous text, only the new one with the cursor as a selection of
        // zero length.
        const TextEditingValue next = ThousandSeparatorInputFormatter().formatEditUpdate(
            {}, {text, field->cursorPosition(), field->cursorPosition()});
        // QLineEdit reports textEdited only for edits by the user, so this setText does not call
        // the handler again. It does move the cursor to the end, which is why the position is set
        // afterwards.
        if (next.text != text)
            field->setText(next.text);
        field->setCursorPosition(next.selectionEnd);
    });
    // The first call precedes the connection and the filling of the field, so the prefix, label
    // and validator already fit the type.
    showType();
    QObject::connect(type, &toolkit::DropDown::currentIndexChanged, value, showType);
    // Text set from code does not pass through the textEdited handler, so a stored amount is
    // grouped here. A stored 2.5 percent is shown as "2,5", the form in which it is typed.
    if (current)
        value->setText(current->isPercent() ? decimalText(current->value, 2)
                                            : groupThousandsDot(qint64(std::round(current->value))));
    fields->addWidget(value);
    auto* source = new toolkit::TextField(QStringLiteral("Sumber dana (opsional)"));
    source->setObjectName(QStringLiteral("sourceField"));
    source->setText(current ? current->source.value_or(QString()) : QString());
    fields->addWidget(source);
    auto* note = new toolkit::TextField(QStringLiteral("Catatan (opsional)"));
    note->setObjectName(QStringLiteral("noteField"));
    note->setText(current ? current->note.value_or(QString()) : QString());
    fields->addWidget(note);
    auto* answers = new QHBoxLayout;
    // kClosed has the value of QDialog::Rejected, so closing the dialog with Escape is treated
    // like the cancel button.
    enum { kClosed = 0, kSave = 1, kRemove = 2 };
    // Removal is offered only when there is an active scholarship. kRemove can therefore not come
    // back without `current`, and the id can be read from it after the dialog.
    if (current) {
        auto* remove = scholarshipAnswer(answers, toolkit::Button::Kind::Text, "Hapus", "removeButton");
        toolkit::setTone(remove, toolkit::Tone::Danger);
        QObject::connect(remove, &QAbstractButton::clicked, dialog, [dialog] { dialog->done(kRemove); });
    }
    // The stretch stands between the two groups, so the remove button is on the left, away from
    // cancel and save.
    answers->addStretch(1);
    auto* cancel = scholarshipAnswer(answers, toolkit::Button::Kind::Text, "Batal", "cancelButton");
    QObject::connect(cancel, &QAbstractButton::clicked, dialog, [dialog] { dialog->done(kClosed); });
    auto* save = scholarshipAnswer(answers, toolkit::Button::Kind::Filled, "Simpan", "confirmButton");
    // The handler reads the fields at the moment of the click. It does not close the dialog
    // itself; that is left to storeFromForm.
    QObject::connect(
        save, &QAbstractButton::clicked, dialog, [this, dialog, save, type, value, source, note, student, current] {
            // Without a signed-in user the click does nothing, since the write is recorded with
            // the user's id.
            if (!toolkit::read<AuthProvider>().user())
                return;
            const double typed = scholarshipValue(type->currentData().toString(), value->lineEdit()->text());
            const auto refusal = refusalOf(student, type->currentData().toString(), typed);
            // The message appears on the screen and the form stays open with its inputs, so the
            // value can be corrected.
            if (refusal) {
                SnackBarHelper::error(this, *refusal);
                return;
            }
            SppScholarshipModel record;
            // Editing keeps the id of the scholarship shown, so the same record is written again;
            // a new one has no id yet.
            record.id = current ? current->id : QString();
            record.studentId = student.id;
            record.type = type->currentData().toString();
            record.value = typed;
            record.source = source->text().trimmed();
            // Must be set, because scholarshipFor passes over records that are not active.
            record.active = true;
            record.note = note->text().trimmed();
            // kSave goes along as the code the dialog is to close with, which is how the waiting
            // coroutine learns that the write was made.
            toolkit::fireAndForget(storeFromForm(dialog, save, record, kSave));
        });
    static_cast<QVBoxLayout*>(dialog->layout())->addLayout(answers);
    const int answer = co_await toolkit::showDialog(this, dialog);
    // The guard is tested before the answer, and a form closed without a choice leaves without a
    // notice or a reload.
    if (!self || answer == kClosed)
        co_return;
    BendaharaService service = *m_service;
    // Saving and removing share this step. After kRemove it deletes the record; after kSave it
    // writes nothing and serves only for the notice and the reload. The reload is needed because
    // card labels and chips are drawn from m_scholarships.
    co_await writeFlow(
        this,
        {.success = answer == kRemove ? QStringLiteral("Beasiswa dihapus") : QStringLiteral("Beasiswa tersimpan"),
         .then = [this] { m_loads->reload(); }},
        [&]() -> QCoro::Task<> {
            // A saved scholarship is stored by its form before it closes.
            if (answer == kRemove)
                co_await service.deleteScholarship(current->id);
        });
}

QCoro::Task<> BendaharaScholarshipScreen::storeFromForm(QDialog* form, QWidget* saveButton, SppScholarshipModel record,
                                                        int doneCode)
{
    // The user can close the form while the write is under way. The guarded pointers let the write
    // go on and skip the button and the dialog once they are gone.
    QPointer<QDialog> dialog(form);
    QPointer<QWidget> button(saveButton);
    const auto& user = toolkit::read<AuthProvider>().user();
    BendaharaService service = *m_service;
    // The save button is disabled while the write is busy, so a second click cannot send the
    // record again. The follow-up step then closes the form with the code of the caller.
    co_await writeFlow(
        this,
        {.busy =
             [button](bool on) {
                 if (button)
                     button->setEnabled(!on);
             },
         .then =
             [dialog, doneCode] {
                 // done ends the dialog that _editScholarship is waiting for, and the flow
                 // continues there.
                 if (dialog)
                     dialog->done(doneCode);
             }},
        [&]() -> QCoro::Task<> { co_await service.upsertScholarship(std::move(record), user ? user->id : QString()); });
}

// ---- Drawing ------------------------------------------------------------------------------

void BendaharaScholarshipScreen::render()
{
    // While the cycle is loading the list keeps its present cards; a later call draws the new
    // records.
    if (m_loads->isLoading())
        return;
    // The cards are built from an index, so m_students must already hold the new data. The filter
    // is applied again afterwards, so that the class and the search text also cover the new
    // records.
    m_list->setRecords(int(m_students.size()), [this](int index) { return studentCard(index); });
    applyFilter();
}

QWidget* BendaharaScholarshipScreen::studentCard(int index)
{
    // A copy, because the click handlers of the card keep the student beyond this call.
    const StudentModel s = m_students.at(index);
    const bool poor = s.isKurangMampu();
    // A missing status counts as "mampu". A value that is neither of the two known ones makes both
    // flags false, which selects the person icon and the theme colours further down.
    const bool able = s.economicStatus.value_or(QStringLiteral("mampu")) == QStringLiteral("mampu");
    const std::optional<SppScholarshipModel> scholarship = scholarshipFor(s.id);
    // Joins the texts of the chips into one property of the card, for example "Kurang Mampu ·
    // Potongan 2,5%". The chips below are built from the same conditions, so a change to one
    // belongs in the other.
    QString labels = poor ? QStringLiteral("Kurang Mampu") : QStringLiteral("Mampu");
    if (scholarship)
        labels += QStringLiteral(" · ") + scholarshipLabel(*scholarship);
    QList<QWidget*> chips{badgeLabel(poor ? QStringLiteral("Kurang Mampu") : QStringLiteral("Mampu"),
                                     QStringLiteral("statusChip"), poor ? material::kOrange700 : material::kGreen700,
                                     kFeeChip)};
    // The second chip appears only with an active scholarship, as scholarshipFor finds no other.
    if (scholarship)
        chips << badgeLabel(scholarshipLabel(*scholarship), QStringLiteral("discountChip"), material::kGreen700,
                            kFeeChip);
    // The click handlers hold this guarded pointer in place of `this`, so a click that arrives
    // after the screen is gone does nothing.
    QPointer<BendaharaScholarshipScreen> self(this);
    return makeRecordCard({
        .name = QStringLiteral("studentCard"),
        .properties = {{"studentId", s.id}, {"labels", labels}},
        .icon = poor   ? toolkit::Icon("favorite")
                : able ? toolkit::Icon("check")
                       : toolkit::Icon("person"),
        // A status other than the two known ones is drawn in the theme's own container colours.
        .iconColor = poor || able ? AppTheme::scheme().onPrimary : AppTheme::scheme().onPrimaryContainer,
        .iconTile = poor   ? material::kOrange500
                    : able ? material::kGreen500
                           : AppTheme::scheme().primaryContainer,
        .title = s.fullName,
        .titleName = QStringLiteral("studentName"),
        .wrapTitle = true,
        .subtitle = s.className.value_or(QStringLiteral("-")) + QStringLiteral(" · NIS ") + s.nis,
        .subtitleName = QStringLiteral("studentLine"),
        .wrapSubtitle = true,
        .chips = chips,
        .actions = {RecordAction{.name = QStringLiteral("economicButton"),
                                 .toolTip = QStringLiteral("Status ekonomi"),
                                 .icon = toolkit::Icon("favorite"),
                                 .onClick =
                                     [self, s] {
                                         // Opens the dialog with the student as this card was
                                         // drawn. updateLocalStudent has the card drawn anew after
                                         // a change, so the next click starts from the new status
                                         // and note.
                                         if (self)
                                             toolkit::fireAndForget(self->_editEconomic(s));
                                     },
                                 .tone = toolkit::Tone::Warning},
                    RecordAction{.name = QStringLiteral("scholarshipButton"),
                                 .toolTip = QStringLiteral("Beasiswa / potongan"),
                                 .icon = toolkit::Icon("school"),
                                 .onClick =
                                     [self, s] {
                                         // Only the student is captured; _editScholarship looks
                                         // the scholarship up again when it starts, so it works
                                         // with the list as it is at the click.
                                         if (self)
                                             toolkit::fireAndForget(self->_editScholarship(s));
                                     },
                                 .tone = toolkit::Tone::Success}},
    });
}
