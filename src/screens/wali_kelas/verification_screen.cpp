/*
 * Lets a homeroom teacher mark each student of the class as verified, complete or holding wrong
 * data. _load() gathers a Page and moves it into m_class, m_students and m_checks; render() sorts
 * the students into m_shown and numbers the cards by their position there. A switch or the dialog
 * changes m_checks first and then calls _saveVerification(), whose coroutine saveRuns() takes the
 * state from m_checks when it sends. m_saving ties both sides together: a load leaves the checks
 * of those students alone. The coroutines hold a QPointer to the screen and test it after a wait.
 */
#include "screens/wali_kelas/verification_screen.h"

#include "config/theme.h"
#include "helpers/failure_text.h"
#include "providers/auth_provider.h"
#include "screens/shared/widgets/permission_cards.h"
#include "widgets/beside_or_under.h"
#include "widgets/card_list.h"
#include "widgets/elided_label.h"
#include "widgets/icon_view.h"
#include "widgets/load_cycle.h"
#include "widgets/search_field.h"
#include "widgets/snackbar_helper.h"
#include "widgets/styled_label.h"
#include "widgets/write_flow.h"

#include "supabase/supabase_client.h"
#include "toolkit/async.h"
#include "toolkit/dialogs.h"
#include "toolkit/material_colors.h"
#include "toolkit/providers.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/card.h"
#include "toolkit/widgets/check_box.h"
#include "toolkit/widgets/flow_layout.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/switch.h"

#include <QDateTime>
#include <QDialog>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace {

bool flag(const QJsonObject& row, const char* key) { return row.value(QLatin1String(key)).toBool(false); }

// A stored row as the screen holds it: null flags are false, a non-list `error_fields` is empty.
VerificationScreen::Check checkFromRow(const std::optional<QJsonObject>& row)
{
    // A student with no stored row still counts as read, with every flag off, so the switches work
    // and the first save creates the row. A default Check is different: its `read` is false, which
    // locks the switches.
    VerificationScreen::Check check;
    check.read = true;
    if (!row)
        return check;
    check.verified = flag(*row, "is_verified");
    check.complete = flag(*row, "is_complete");
    check.hasErrors = flag(*row, "has_errors");
    // An entry that is not a string is turned into text instead of being dropped, so a stored
    // number 3 is held as the label "3".
    const QJsonValue fields = row->value(QStringLiteral("error_fields"));
    if (fields.isArray())
        for (const QJsonValue& v : fields.toArray())
            check.errorFields << (v.isString() ? v.toString() : v.toVariant().toString());
    return check;
}

// One switch under its 10-point label.
toolkit::Switch* labelledSwitch(QHBoxLayout* row, const QString& label, const QString& name, bool on, bool enabled)
{
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(2, 0, 2, 0);
    column->setSpacing(0);
    QLabel* text = styledLabel(label, toolkit::TextStyle::LabelSmall);
    QFont font = text->font();
    font.setPixelSize(10);
    text->setFont(font);
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
    auto* toggle = new toolkit::Switch;
    toggle->setObjectName(name);
    toggle->setChecked(on);
    toggle->setEnabled(enabled);
    column->addWidget(toggle, 0, Qt::AlignHCenter);
    row->addWidget(box);
    return toggle;
}

} // namespace

// The class, its students and each student's row, as far as the reads got.
struct VerificationScreen::Page {
    // Also set when the class was known before the read, since that path does not ask for the
    // user. While it is false _load() leaves the screen as it was.
    bool signedIn = false;
    std::optional<ClassModel> klass;
    QList<StudentModel> students;
    QHash<QString, Check> checks;
    QString partialFailure; // the read that stopped the rows, "" when all arrived
};

// These strings are compared as they stand with the stored `error_fields`, and a ticked box stores
// its own text. After a rewording, rows that hold the old text would open with that box unticked,
// while the old text stays in their list.
const QStringList& VerificationScreen::errorFieldLabels()
{
    static const QStringList labels = {QStringLiteral("Nama Lengkap"), QStringLiteral("NISN"),
                                       QStringLiteral("Tempat Tanggal Lahir"), QStringLiteral("Kontak Orang Tua"),
                                       QStringLiteral("Alamat")};
    return labels;
}

// ---- Building -----------------------------------------------------------------------------------

VerificationScreen::VerificationScreen(QWidget* parent)
    : ListScreen({.objectName = QStringLiteral("verificationScreen"),
                  .title = QStringLiteral("Verifikasi Data Siswa"),
                  .listName = QStringLiteral("verificationList"),
                  .emptyView = centredListText(QStringLiteral("emptyText"), true),
                  .refreshKey = true},
                 parent)
    , m_service(supabase::SupabaseClient::instance())
{
    loads()->setErrorPrefix(QStringLiteral("Gagal memuat: "));
    // The empty view is handed to ListScreen as a temporary in the initialiser, so the label is
    // fetched back by its object name. Both names must match, or m_emptyText is null when render()
    // sets its text.
    m_emptyText = findChild<QLabel*>(QStringLiteral("emptyText"));
    m_noMatchText = centredListText(QStringLiteral("noMatchText"), true);
    cards()->setNoMatchView(m_noMatchText);

    m_header = new QWidget;
    auto* column = new QVBoxLayout(m_header);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_classLine = styledLabel({}, toolkit::TextStyle::TitleSmall, QStringLiteral("classLine"));
    m_classLine->setContentsMargins(16, 12, 16, 0);
    column->addWidget(m_classLine);
    m_counter = styledLabel({}, toolkit::TextStyle::BodyMedium, QStringLiteral("verifiedCounter"));
    m_counter->setContentsMargins(16, 4, 16, 0);
    column->addWidget(m_counter);
    m_searchRow = new QWidget;
    const permission_ui::SearchRow bar =
        permission_ui::studentSearchRow(this, m_search, m_ascending, [this] { render(); });
    m_searchRow->setLayout(bar.layout);
    m_searchField = bar.field;
    m_searchField->setHint(QStringLiteral("Ketik nama/NISN..."));
    m_sortButton = bar.sort;
    column->addWidget(m_searchRow);
    // Hidden until render() has a class, so that no blank class line or counter stands over the
    // loading view.
    m_header->hide();
    setListHeader(m_header);
}

VerificationScreen::~VerificationScreen() = default;

// ---- Loading ------------------------------------------------------------------------------------

QCoro::Task<> VerificationScreen::_load()
{
    QPointer<VerificationScreen> self(this);
    // The read captures nothing and takes the service and the known class by value, so it does not
    // depend on the screen while it runs. On a refresh `known` is set and the class lookup is
    // skipped; the students and their rows are read again.
    auto read = [](WaliKelasService service, std::optional<ClassModel> known) -> QCoro::Task<Page> {
        Page page;
        page.klass = known;
        if (!known) {
            const std::optional<UserModel> user = toolkit::read<AuthProvider>().user();
            if (!user)
                co_return page;
            page.klass = co_await service.getMyClass(user->id);
        }
        page.signedIn = true;
        if (!page.klass)
            co_return page;
        page.students = co_await service.getStudentsByClass(page.klass->id);
        // The first failure ends the loop and keeps what came before it. With 30 students and a
        // failure at the twelfth, the page holds 11 checks and the other 19 students have none. A
        // failure in the class or student read is not caught here and leaves through
        // loads()->read().
        for (const StudentModel& s : page.students) {
            try {
                page.checks.insert(s.id, checkFromRow(co_await service.getVerification(s.id)));
            } catch (const std::exception& e) {
                page.partialFailure = failureText(e);
                break;
            }
        }
        co_return page;
    };
    auto page = co_await loads()->read(read(m_service, m_class));
    if (!self || !page || !page->signedIn)
        co_return; // nobody signed in: the loading view stays
    m_class = page->klass;
    // An empty m_class can mean "not loaded yet" or "loaded, and none assigned". This flag tells
    // render() which of the two it is.
    m_noClass = !m_class;
    m_students = std::move(page->students);
    // A student whose save is under way keeps what the screen shows: that save sends it.
    for (auto it = page->checks.cbegin(); it != page->checks.cend(); ++it)
        if (!m_saving.contains(it.key()))
            m_checks.insert(it.key(), it.value());
    // Students without a row in this page fall back to an unread Check, even if an earlier load
    // had read them, so their switches lock until a load gets through. Checks of students who have
    // left the class stay in the hash, but the cards and the counter go by m_students and do not
    // look them up.
    for (const StudentModel& s : m_students)
        if (!page->checks.contains(s.id) && !m_saving.contains(s.id))
            m_checks.insert(s.id, Check{});
    render();
    if (!page->partialFailure.isEmpty())
        SnackBarHelper::error(this, QStringLiteral("Gagal memuat: ") + page->partialFailure);
}

// ---- Drawing ------------------------------------------------------------------------------------

QList<StudentModel> VerificationScreen::_filteredStudents() const
{
    // render() has the same match and the same sort for the cards, so a change to one belongs in
    // the other too. A match is any part of the text, whatever its case: "12" finds the NISN
    // "0012345". An empty search keeps everyone, and a missing NISN is passed over.
    const QString q = m_search.toLower();
    QList<StudentModel> kept;
    for (const StudentModel& s : m_students)
        if (q.isEmpty() || s.fullName.toLower().contains(q) || (s.nisn && s.nisn->toLower().contains(q))
            || s.nis.toLower().contains(q))
            kept << s;
    // The direction is turned by swapping the comparison, not by reversing the list, so students
    // with equal names keep their order from m_students both ways. Both tests are strict because
    // std::stable_sort needs equal names to give false.
    std::stable_sort(kept.begin(), kept.end(), [this](const StudentModel& a, const StudentModel& b) {
        const int order = QString::compare(a.fullName.toLower(), b.fullName.toLower());
        return m_ascending ? order < 0 : order > 0;
    });
    return kept;
}

// Counts over m_students and not over the search result, so typing a search leaves the figure
// alone. value() answers an unknown id with a default Check, which counts as not verified and adds
// nothing to the hash.
void VerificationScreen::renderCounter()
{
    int verified = 0;
    for (const StudentModel& s : m_students)
        verified += m_checks.value(s.id).verified ? 1 : 0;
    m_counter->setText(QStringLiteral("Terverifikasi: ") + QString::number(verified) + QStringLiteral(" / ")
                       + QString::number(m_students.size()));
}

void VerificationScreen::render()
{
    permission_ui::showSortOrder(m_sortButton, m_ascending);
    if (m_noClass) {
        m_header->hide();
        m_emptyText->setText(QStringLiteral("Anda belum ditugaskan ke kelas manapun."));
        cards()->setRecords(0, nullptr);
        return;
    }
    // No class while m_noClass is still false: nothing has been loaded, so the view is left as it
    // is. The test has to follow the one for m_noClass, where m_class is empty as well.
    if (!m_class)
        return;
    m_header->show();
    m_classLine->setText(QStringLiteral("Kelas: ") + m_class->name + QStringLiteral(" (") + m_class->code
                         + QLatin1Char(')'));
    const bool any = !m_students.isEmpty();
    m_counter->setVisible(any);
    m_searchRow->setVisible(any);
    renderCounter();
    m_emptyText->setText(QStringLiteral("Belum ada siswa di kelas ini"));
    m_noMatchText->setText(QStringLiteral("Tidak ada siswa dengan nama \"") + m_search + QLatin1Char('"'));
    // Every student is a card in the chosen order; the search only filters.
    m_shown = m_students;
    std::stable_sort(m_shown.begin(), m_shown.end(), [this](const StudentModel& a, const StudentModel& b) {
        const int order = QString::compare(a.fullName.toLower(), b.fullName.toLower());
        return m_ascending ? order < 0 : order > 0;
    });
    // Card numbers are positions in m_shown, here and in the filter below. Reordering m_shown
    // without calling setRecords() again would make the filter and the cards speak of different
    // students.
    cards()->setRecords(int(m_shown.size()), [this](int i) { return studentCard(m_shown.at(i)); });
    const QString q = m_search.toLower();
    // The filter holds its own lower-cased copy of the search, so a change of m_search takes
    // effect through the next render().
    cards()->setFilter([this, q](int i) {
        const StudentModel& s = m_shown.at(i);
        return q.isEmpty() || s.fullName.toLower().contains(q) || (s.nisn && s.nisn->toLower().contains(q))
               || s.nis.toLower().contains(q);
    });
}

// Builds the card from the check as it stands now. The card does not follow later changes but is
// made again, by refreshCard() for one student or by render() for all of them, so its handlers go
// back to m_checks by id instead of using the copy taken here.
QWidget* VerificationScreen::studentCard(const StudentModel& student)
{
    const Check check = m_checks.value(student.id);
    auto* card = new toolkit::Card;
    card->setObjectName(QStringLiteral("studentCard"));
    card->setProperty("studentId", student.id);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);

    // `verified` is tested first, so `complete` alone does not show: with verified off and
    // complete on, the badge is the grey empty circle with status "none". Both on gives green,
    // verified alone gives orange.
    const QColor colour = !check.verified  ? material::kGrey500
                          : check.complete ? material::kGreen700
                                           : material::kOrange700;
    const toolkit::Icon icon = !check.verified  ? toolkit::Icon("radio_button_unchecked")
                               : check.complete ? toolkit::Icon("check_circle")
                                                : toolkit::Icon("check_circle_outline");
    auto* badge = new IconView(icon, 26, colour);
    badge->setObjectName(QStringLiteral("statusBadge"));
    badge->setProperty("status", !check.verified ? "none" : check.complete ? "complete" : "verified");
    // The ground is the same colour at alpha 26 of 255, about a tenth. HexArgb keeps that alpha in
    // the text; a plain name() would drop it and give a solid disc. Radius 20 on a 40 by 40 badge
    // makes a circle.
    QColor ground = colour;
    ground.setAlpha(26);
    badge->setFixedSize(40, 40);
    badge->setStyleSheet(QStringLiteral("background: %1; border-radius: 20px;").arg(ground.name(QColor::HexArgb)));
    row->addWidget(badge, 0, Qt::AlignVCenter);

    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    // The name as wide as its text with the tags right after it; where the row is too narrow for
    // both, the tags go under the name, and a name wider than the row wraps.
    auto* nameRow = new toolkit::FlowLayout(nullptr, 6, 2);
    nameRow->setContentsMargins(0, 0, 0, 0);
    ElidedLabel* name =
        styledElidedLabel(student.fullName, toolkit::TextStyle::TitleSmall, QStringLiteral("studentName"), 3);
    nameRow->addWidget(name);
    if (check.hasErrors) {
        QLabel* tag =
            badgeLabel(QString::number(check.errorFields.size()) + QStringLiteral(" salah"), QStringLiteral("errorTag"),
                       material::kRed800, {.ground = material::kRed50, .radius = 4, .padX = 4, .padY = 1});
        QFont font = tag->font();
        font.setPixelSize(10);
        tag->setFont(font);
        nameRow->addWidget(tag);
    }
    if (!check.read) {
        QLabel* unread = styledLabel(QStringLiteral("Belum terbaca"), toolkit::TextStyle::LabelSmall,
                                     QStringLiteral("unreadTag"), material::kOrange800);
        nameRow->addWidget(unread);
    }
    text->addLayout(nameRow);
    // A student whose NISN is missing or empty is shown by the NIS instead, so the line still
    // carries a number to tell pupils apart.
    const QString number = student.nisn && !student.nisn->isEmpty() ? *student.nisn : student.nis;
    QLabel* nisn = styledLabel(QStringLiteral("NISN: ") + number, toolkit::TextStyle::BodySmall,
                               QStringLiteral("studentNumber"), AppTheme::secondaryText());
    nisn->setWordWrap(true);
    text->addWidget(nisn);
    if (!student.tempatTanggalLahir.isEmpty()) {
        QLabel* birth = styledLabel(QStringLiteral("TTL: ") + student.tempatTanggalLahir, toolkit::TextStyle::BodySmall,
                                    QStringLiteral("studentBirth"), AppTheme::secondaryText());
        birth->setWordWrap(true);
        text->addWidget(birth);
    }
    row->addLayout(text, 1);

    // A student whose row was not read cannot be changed: a save would overwrite the stored row
    // with switches that only look off.
    const bool enabled = check.read;
    auto* switchBox = new QWidget;
    switchBox->setObjectName(QStringLiteral("checkSwitches"));
    auto* switches = new QHBoxLayout(switchBox);
    switches->setContentsMargins(0, 0, 0, 0);
    switches->setSpacing(10);
    toolkit::Switch* wrong =
        labelledSwitch(switches, QStringLiteral("Salah"), QStringLiteral("errorSwitch"), check.hasErrors, enabled);
    toolkit::Switch* verified =
        labelledSwitch(switches, QStringLiteral("Verif"), QStringLiteral("verifiedSwitch"), check.verified, enabled);
    toolkit::Switch* complete =
        labelledSwitch(switches, QStringLiteral("Lengkap"), QStringLiteral("completeSwitch"), check.complete, enabled);
    // The switches beside the texts, or under them where the name would be cut beside them.
    auto* layout = new BesideOrUnder(
        row, switchBox,
        [name, text, room = badge->width() + row->spacing()](int width) {
            return !name->isElidedAt(width - room) && text->minimumSize().width() <= width - room;
        },
        10);
    layout->setContentsMargins(12, 10, 8, 10);
    card->setLayout(layout);
    const QString id = student.id;
    connect(wrong, &QAbstractButton::clicked, this, [this, wrong, student] {
        // The switch moves only through the dialog's "Simpan".
        wrong->setChecked(m_checks.value(student.id).hasErrors);
        // The dialog runs on after this click and the card may be remade meanwhile, so the student
        // goes in by value.
        toolkit::fireAndForget(_showErrorFieldsDialog(student));
    });
    // A switch's change shows at once (the badge, the counter) and is written.
    auto changed = [this, id](bool Check::*field, bool on) {
        m_checks[id].*field = on;
        _saveVerification(id);
        renderCounter();
        // The card is remade once the switch that changed has finished its signal.
        QTimer::singleShot(0, this, [this, id] {
            const auto at =
                std::find_if(m_shown.cbegin(), m_shown.cend(), [&id](const StudentModel& s) { return s.id == id; });
            if (at != m_shown.cend())
                cards()->refreshCard(int(at - m_shown.cbegin()));
        });
    };
    connect(verified, &QAbstractButton::clicked, this, [changed](bool on) { changed(&Check::verified, on); });
    connect(complete, &QAbstractButton::clicked, this, [changed](bool on) { changed(&Check::complete, on); });
    return card;
}

// ---- Changes by the user ------------------------------------------------------------------------

QCoro::Task<> VerificationScreen::_showErrorFieldsDialog(StudentModel student)
{
    QPointer<VerificationScreen> self(this);
    // The dialog starts from this copy, and m_checks stays untouched until "Simpan". An unread
    // student gets no dialog, since the stored labels are not known.
    const Check held = m_checks.value(student.id);
    if (!held.read)
        co_return;
    auto* dialog = new QDialog;
    dialog->setObjectName(QStringLiteral("errorFieldsDialog"));
    dialog->setMinimumWidth(320);
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(24, 20, 24, 12);
    column->addWidget(
        styledLabel(QStringLiteral("Data yang Salah"), toolkit::TextStyle::TitleLarge, QStringLiteral("dialogTitle")));
    auto* switchRow = new QHBoxLayout;
    switchRow->addWidget(styledLabel(QStringLiteral("Ada data salah"), toolkit::TextStyle::BodyLarge), 1);
    auto* any = new toolkit::Switch;
    any->setObjectName(QStringLiteral("hasErrorsSwitch"));
    any->setChecked(held.hasErrors);
    switchRow->addWidget(any);
    column->addLayout(switchRow);
    auto* boxes = new QWidget;
    auto* boxColumn = new QVBoxLayout(boxes);
    boxColumn->setContentsMargins(0, 0, 0, 0);
    QList<toolkit::CheckBox*> ticks;
    for (const QString& label : errorFieldLabels()) {
        auto* tick = new toolkit::CheckBox(label);
        // "Nama Lengkap" becomes "errorField_Nama_Lengkap". The label is copied first because
        // replace() edits the string it is called on.
        tick->setObjectName(QStringLiteral("errorField_") + QString(label).replace(QLatin1Char(' '), QLatin1Char('_')));
        tick->setChecked(held.errorFields.contains(label));
        boxColumn->addWidget(tick);
        ticks << tick;
    }
    boxes->setVisible(held.hasErrors);
    column->addWidget(boxes);
    // The copy the dialog edits; labels stored outside the five stay in it unless the switch goes off.
    auto fields = std::make_shared<QStringList>(held.errorFields);
    // Connected after the boxes got their first state, so filling them does not touch the list.
    // Removing the label before adding it keeps it from standing twice: from "NISN", "Alamat",
    // unticking and reticking "NISN" gives "Alamat", "NISN".
    for (toolkit::CheckBox* tick : ticks)
        connect(tick, &QAbstractButton::toggled, dialog, [fields, label = tick->text()](bool on) {
            fields->removeAll(label);
            if (on)
                fields->append(label);
        });
    connect(any, &QAbstractButton::toggled, dialog, [boxes, ticks, fields](bool on) {
        boxes->setVisible(on);
        // Unticking the boxes removes the five known labels through their own handlers, and
        // clear() then takes any other stored label. Switching on again therefore starts from an
        // empty list.
        if (!on) {
            for (toolkit::CheckBox* tick : ticks)
                tick->setChecked(false);
            fields->clear();
        }
    });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new toolkit::TextButton(QStringLiteral("Batal"));
    cancel->setObjectName(QStringLiteral("cancelButton"));
    auto* save = new toolkit::FilledButton(QStringLiteral("Simpan"));
    save->setObjectName(QStringLiteral("confirmButton"));
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    column->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    connect(save, &QPushButton::clicked, dialog, &QDialog::accept);
    const bool hasErrors = held.hasErrors;
    // Follows the switch, so the answer can be taken after the wait without asking a widget of the
    // dialog.
    bool chosenErrors = hasErrors;
    connect(any, &QAbstractButton::toggled, dialog, [&chosenErrors](bool on) { chosenErrors = on; });

    const int result = co_await toolkit::showDialog(this, dialog);
    if (result != QDialog::Accepted || !self)
        co_return;
    // Fetched again rather than taken from `held`, as a load may have replaced the check while the
    // dialog was open; just the two error fields are overwritten. With the switch off the list is
    // stored empty, even if the row had labels beside a false `has_errors`.
    Check& check = m_checks[student.id];
    check.hasErrors = chosenErrors;
    check.errorFields = chosenErrors ? *fields : QStringList();
    render();
    _saveVerification(student.id, true);
}

void VerificationScreen::_saveVerification(const QString& studentId, bool showSuccess)
{
    // Noted before the early return, so a dialog save that falls into a running one still gets its
    // notice when the last write is stored.
    if (showSuccess)
        m_successWanted.insert(studentId);
    if (m_saving.contains(studentId)) {
        // The save under way sends an older state: one more follows it with the state then shown.
        m_pending.insert(studentId);
        return;
    }
    // Marked before the task starts, because the task runs at once up to its first wait. With
    // nobody signed in it ends there and takes the mark away; a mark set afterwards would stay,
    // and later changes would be queued behind a save that does not exist.
    m_saving.insert(studentId);
    toolkit::fireAndForget(saveRuns(studentId));
}

QCoro::Task<> VerificationScreen::saveRuns(QString studentId)
{
    QPointer<VerificationScreen> self(this);
    // A copy, so that a write already begun does not depend on the screen. The write below refers
    // to this copy and to `row`, which both live in the coroutine until the wait ends.
    WaliKelasService service = m_service;
    while (self) {
        // Cleared before the state is read and sent, so a change made during the write sets it
        // again. Example: "Verif" starts a write, then "Lengkap" is switched twice during it; the
        // student is pending once, and a single further pass sends the final state.
        m_pending.remove(studentId);
        const std::optional<UserModel> user = toolkit::read<AuthProvider>().user();
        if (!user)
            break;
        const Check check = m_checks.value(studentId);
        QJsonArray fields;
        for (const QString& f : check.errorFields)
            fields.append(f);
        // `verified_at` is the time of this write, so saving another change of a verified student
        // moves it forward. Taking the verification back writes null.
        const QJsonObject row{
            {QStringLiteral("student_id"), studentId},
            {QStringLiteral("wali_kelas_id"), user->id},
            {QStringLiteral("is_verified"), check.verified},
            {QStringLiteral("is_complete"), check.complete},
            {QStringLiteral("has_errors"), check.hasErrors},
            {QStringLiteral("error_fields"), fields},
            {QStringLiteral("verified_at"),
             check.verified ? QJsonValue(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs))
                            : QJsonValue(QJsonValue::Null)},
        };
        const bool stored = co_await writeFlow(this, {.failurePrefix = QStringLiteral("Gagal simpan: ")},
                                               [&]() -> QCoro::Task<> { co_await service.upsertVerification(row); });
        if (!self)
            co_return;
        // Asked before the result counts: when a newer state waits, the next pass sends it whether
        // this write was stored or not, and the success notice is left to the last pass.
        if (m_pending.contains(studentId))
            continue;
        if (stored && m_successWanted.contains(studentId))
            SnackBarHelper::success(this, QStringLiteral("Verifikasi berhasil disimpan"));
        break;
    }
    if (self) {
        // Both marks go together at the end of the run. A success mark left behind would make the
        // next plain switch change show the dialog's notice.
        m_saving.remove(studentId);
        m_successWanted.remove(studentId);
    }
}
