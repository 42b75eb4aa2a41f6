/*
 * Keeps one class's monthly fee marks on screen and carries the user's ticks to the database.
 * _load fills m_students, m_ticked, m_locked and m_storedPaid, a tick goes through setTicked into
 * m_pending, and save asks, hands over to persist and may start a load again. What the screen
 * shows is decided in showState from the flags m_baseLoaded, m_classRead and m_writing, so code
 * that changes a flag has to be followed by render. A derived screen must call addClassCard,
 * addContent and addSaveButton before the first render or load, because their widgets are used
 * without a null check.
 */
#include "screens/bendahara/fee_sheet.h"

#include "helpers/app_exception.h"
#include "providers/class_provider.h"
#include "services/bendahara_service.h"
#include "services/realtime_service.h"
#include "widgets/load_cycle.h"
#include "widgets/page_states.h"
#include "widgets/screen_frame.h"
#include "widgets/snackbar_helper.h"
#include "widgets/styled_label.h"
#include "widgets/write_flow.h"

#include "supabase/supabase_client.h"
#include "toolkit/async.h"
#include "toolkit/dialogs.h"
#include "toolkit/providers.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/card.h"
#include "toolkit/widgets/confirm_dialog.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/floating_action_button.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/icons.h"

#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <tuple>

namespace {

// "<student id>|<month>": the key of one changed cell.
QString feeCellKey(const QString& studentId, int month)
{
    // changes() splits the key at the bar again, so an id must not contain that character: "s1"
    // and month 7 give "s1|7", read back as section 0 and section 1.
    return studentId + QLatin1Char('|') + QString::number(month);
}

} // namespace

// Hands the layout back through `column` so that the caller's text lands between the title and the
// answers; the answers therefore have to be added last.
QDialog* feeSaveDialogFrame(QVBoxLayout*& column)
{
    auto* dialog = new QDialog;
    dialog->setObjectName(QStringLiteral("sppSaveDialog"));
    column = new QVBoxLayout(dialog);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(10);
    column->addWidget(styledLabel(QStringLiteral("Simpan Pembayaran SPP?"), toolkit::TextStyle::TitleLarge,
                                  QStringLiteral("dialogTitle")));
    return dialog;
}

void addFeeSaveAnswers(QDialog* dialog, QVBoxLayout* column)
{
    auto* answers = new QHBoxLayout;
    answers->addStretch(1);
    const struct {
        const char* text;
        const char* name;
        toolkit::Button::Kind kind;
        int code;
    } buttons[] = {
        {"Batal", "cancelButton", toolkit::Button::Kind::Text, kFeeSaveCancelled},
        {"Simpan Saja", "saveOnlyButton", toolkit::Button::Kind::Outlined, kFeeSaveOnly},
        {"Simpan & Catat Kas", "saveAndPostButton", toolkit::Button::Kind::Filled, kFeeSaveAndPost},
    };
    for (const auto& b : buttons) {
        // "&&" shows the ampersand rather than making it a shortcut marker.
        auto* button =
            new toolkit::Button(b.kind, QString::fromUtf8(b.text).replace(QLatin1Char('&'), QStringLiteral("&&")));
        button->setObjectName(QString::fromLatin1(b.name));
        // Copied out of the row, because the click handler runs after this function has returned
        // and its local array is gone.
        const int code = b.code;
        // QDialog::Rejected is 0 like kFeeSaveCancelled, so a dialog rejected with Escape ends
        // with the same code as "Batal".
        QObject::connect(button, &QPushButton::clicked, dialog, [dialog, code] { dialog->done(code); });
        answers->addWidget(button);
    }
    column->addLayout(answers);
}

QCoro::Task<> showFeeSaveError(QWidget* context, QString text)
{
    auto* dialog = new QDialog;
    dialog->setObjectName(QStringLiteral("feeSaveErrorDialog"));
    dialog->setMinimumWidth(340);
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(24, 20, 24, 16);
    column->addWidget(
        styledLabel(QStringLiteral("Error Simpan SPP"), toolkit::TextStyle::TitleLarge, QStringLiteral("dialogTitle")));
    auto* scroll = new QScrollArea;
    // Lets the label take the width of the viewport, which its word wrap needs; a long text then
    // grows downwards and scrolls.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* message = styledLabel(text, toolkit::TextStyle::BodyMedium, QStringLiteral("dialogText"));
    message->setWordWrap(true);
    message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    scroll->setWidget(message);
    // QScrollArea::setWidget turns on the widget's autoFillBackground, so this has to follow it;
    // with both off, the dialog's own background shows through.
    scroll->viewport()->setAutoFillBackground(false);
    message->setAutoFillBackground(false);
    column->addWidget(scroll, 1);
    toolkit::addCloseAnswer(column, dialog);
    co_await toolkit::showDialog(context, dialog);
}

FeeSheet::FeeSheet(QWidget* parent, Texts texts)
    : toolkit::Scaffold(parent)
    , m_service(std::make_unique<BendaharaService>(supabase::SupabaseClient::instance()))
    , m_classes(toolkit::read<ClassProvider>())
    , m_texts(std::move(texts))
{
    // The refresh and the save buttons are off while a read runs, as render draws them.
    m_frame = std::make_unique<ScreenFrame>(this, ScreenFrameSetup{.title = m_texts.title,
                                                                   .refreshName = QStringLiteral("refreshAction"),
                                                                   .refreshOffWhileLoading = false});
    m_refresh = m_frame->refreshAction();
    m_sheetHost = new QWidget;
    auto* host = new QVBoxLayout(m_sheetHost);
    host->setContentsMargins(0, 0, 0, 0);
    m_page = new PageStates(m_sheetHost);
    m_frame->setBody(m_page);
    // Both callbacks end in render(), which is pure virtual here, so neither may run before the
    // derived constructor has finished.
    m_loads = m_frame->setLoads(
        m_page, [this] { return _load(); }, [this] { render(); });
    // Each read hides the sheet behind the loading indicator, as it clears what it reads anew.
    m_loads->setLoadingHidesCards(true);
    // The notice's prefix is the base's here and the class's before its read (see _load).
    m_loads->setOnFailure(LoadCycle::OnFailure::Notice, QStringLiteral("Gagal memuat: "));
    m_loads->setRetryWhenNothingShown(true);
    // isLoading() depends on the cycle's pending state, so each change of it has to redraw the
    // refresh, the save button and the page.
    connect(m_loads, &LoadCycle::loadingChanged, this, [this] { render(); });
    RealtimeService::current().addListener(this, [this] { onMasterDataChanged(); });
}

// Defined here because the unique_ptr members need the complete BendaharaService and ScreenFrame,
// which the header only declares.
FeeSheet::~FeeSheet() = default;

// m_saving is not part of this: it is already set while the save dialog waits for its answer, and
// the sheet stays visible behind that dialog.
bool FeeSheet::isLoading() const { return m_loads->isPending() || m_writing; }

void FeeSheet::setSheetPage(QWidget* page) { m_sheetHost->layout()->addWidget(page); }

void FeeSheet::reload() { m_loads->reload(); }

// An unknown student gives a value-initialised Marks, so every month reads false. The month must
// lie within 0 to 12, since the array's [] does not check it.
bool FeeSheet::isFresh(const QString& studentId, int month) const
{
    return isTicked(studentId, month) && !isLocked(studentId, month) && !m_storedPaid.value(studentId)[month];
}

double FeeSheet::netMonthlyFee(const StudentModel& student) const
{
    const double fee = BendaharaService::effectiveSpp(BendaharaService::classOf(student), m_prices);
    // constFind looks up without inserting, and a student with no entry gets a discount of 0.0.
    // The discount is worked out from the full fee: a fee of 200000 with a discount of 50000 gives
    // 150000.
    const auto scholarship = m_scholarships.constFind(student.id);
    return fee
           - (scholarship == m_scholarships.cend() ? 0.0 : BendaharaService::scholarshipDiscount(*scholarship, fee));
}

// The pointer leads into m_students, so it holds only until a load clears or replaces that list;
// don't keep it across a co_await. An unknown id gives null.
const StudentModel* FeeSheet::studentOf(const QString& id) const
{
    for (const StudentModel& s : m_students)
        if (s.id == id)
            return &s;
    return nullptr;
}

QList<FeeSheet::Change> FeeSheet::changes() const
{
    QList<Change> list;
    // Each entry carries the tick as it is now, not as it was when the key was added. Keys whose
    // student is not in m_students are left out, so the list can be shorter than m_pending, and is
    // empty while a class load has cleared the students.
    for (const QString& key : m_pending) {
        const int month = key.section(QLatin1Char('|'), 1, 1).toInt();
        if (const StudentModel* s = studentOf(key.section(QLatin1Char('|'), 0, 0)))
            list << Change{s, month, isTicked(s->id, month)};
    }
    return list;
}

// ---- Building -----------------------------------------------------------------------------

toolkit::Card* FeeSheet::addClassCard(QVBoxLayout*& box)
{
    auto* card = new toolkit::Card;
    card->setObjectName(QStringLiteral("pickerCard"));
    box = new QVBoxLayout(card);
    box->setContentsMargins(16, 12, 16, 12);
    m_classPicker = new toolkit::DropDown(QStringLiteral("Kelas"));
    m_classPicker->setObjectName(QStringLiteral("classPicker"));
    box->addWidget(m_classPicker);
    // Refilling the list must not count as a choice, so _load blocks this signal while it does so.
    connect(m_classPicker, &toolkit::DropDown::currentIndexChanged, this, [this](int index) { chooseClass(index); });
    return card;
}

// m_message is added first and is thus the page a QStackedLayout shows until showState picks
// another.
QWidget* FeeSheet::addContent(QWidget* body)
{
    auto* host = new QWidget;
    m_content = new QStackedLayout(host);
    m_message = styledLabel(QString(), toolkit::TextStyle::BodyMedium, m_texts.messageName);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    m_content->addWidget(m_message);
    m_body = body;
    m_content->addWidget(body);
    return host;
}

toolkit::FloatingActionButton* FeeSheet::addSaveButton()
{
    // Kept in m_saveButton because showState sets its visibility and text on every render.
    m_saveButton = m_frame->addLabelledFloatingAction(toolkit::Icon("save"), QStringLiteral("Simpan"),
                                                      QStringLiteral("saveButton"));
    return m_saveButton;
}

QString FeeSheet::saveText() const
{
    return isLoading() ? QStringLiteral("Menyimpan...") : QStringLiteral("Simpan (%1)").arg(m_pending.size());
}

bool FeeSheet::showState()
{
    // The refresh and the save button are set before the early returns below, so they are right in
    // the error and loading states too.
    m_refresh->setEnabled(!isLoading());
    m_saveButton->setVisible(!m_pending.isEmpty());
    m_saveButton->setText(saveText());
    // A failed read stays until the next load replaces it.
    if (m_page->state() == PageStates::State::Error)
        return false;
    // The loading indicator while a read or a write runs, and where nothing has been read: the
    // base, or the students of the class chosen (a failed read then shows its reason there).
    if (isLoading() || !m_baseLoaded || (m_classId && !m_classRead)) {
        // m_classRead matters here beside isLoading(): after a class is chosen, the previous
        // class's rows must not appear under the new name before its own read has finished.
        m_page->showLoading();
        return false;
    }
    m_page->showContent();
    // Two cases share the message widget: no class chosen, and a class that was read but has no
    // students. The body is shown only with at least one row to draw.
    if (!m_classId || m_students.isEmpty()) {
        m_message->setText(!m_classId ? m_texts.noClass : QStringLiteral("Belum ada siswa di kelas ini."));
        m_content->setCurrentWidget(m_message);
        return false;
    }
    m_content->setCurrentWidget(m_body);
    return true;
}

// ---- Loading ------------------------------------------------------------------------------

namespace {

// Carries both results of the base read through one co_await, so that _load stores them together
// or not at all.
struct FeeBase {
    QMap<int, double> prices;
    QHash<QString, SppScholarshipModel> scholarships;
};

// The classes when the root has none yet, then the prices and the scholarships side by side.
QCoro::Task<FeeBase> readFeeBase(BendaharaService service, ClassProvider& classes)
{
    // The provider is held by reference across the awaits and must outlive the read, while the
    // service is the coroutine's own copy.
    if (!classes.hasData())
        co_await classes.loadClasses();
    // whenAll returns its results in the order of its arguments, so the tie must name prices first
    // and scholarships second.
    FeeBase base;
    std::tie(base.prices, base.scholarships) =
        co_await toolkit::whenAll(service.getSppSettingsMap(), service.getScholarshipMapByStudent());
    co_return base;
}

} // namespace

// Runs in two stages, each ending the load when its read comes back empty. m_baseLoaded and
// m_classRead are set only after their stage succeeded, so the next load repeats just what is
// still lacking: after a failed class read, the prices are kept and only students and payments are
// read again.
QCoro::Task<> FeeSheet::_load()
{
    if (!m_baseLoaded) {
        m_students.clear();
        m_loads->setOnFailure(LoadCycle::OnFailure::Notice, QStringLiteral("Gagal memuat: "));
        auto base = co_await m_loads->read(readFeeBase(*m_service, m_classes));
        if (!base)
            co_return;
        m_prices = std::move(base->prices);
        m_scholarships = std::move(base->scholarships);
        m_baseLoaded = true;
        // The class list in the provider's order, keeping the chosen class.
        const QSignalBlocker blocker(m_classPicker);
        // The blocker must last until the index is set: adding the first item to an empty
        // QComboBox moves its index from -1 to 0, which chooseClass would take for a choice of the
        // first class.
        m_classPicker->clear();
        m_classPicker->comboBox()->setPlaceholderText(QStringLiteral("Pilih kelas"));
        for (const ClassModel& c : m_classes.classes())
            m_classPicker->addItem(c.name, c.id);
        // Index -1 selects nothing, which lets the placeholder show.
        m_classPicker->setCurrentIndex(m_classId ? m_classPicker->findData(*m_classId) : -1);
    }
    if (!m_classId) {
        m_students.clear();
        render();
        co_return;
    }
    // A copy, since m_classId may change while the read below is suspended; comparing the two
    // afterwards tells whether the result still belongs to the chosen class.
    const QString classId = *m_classId;
    // Cleared before the read, so a failure leaves no marks of an earlier read behind.
    m_classRead = false;
    m_students.clear();
    m_ticked.clear();
    m_locked.clear();
    m_storedPaid.clear();
    if (m_dropPendingOnLoad)
        m_pending.clear();
    render();
    // Set anew for each class load because the base stage, when it ran, left its own prefix in
    // place.
    m_loads->setOnFailure(LoadCycle::OnFailure::Notice, m_texts.loadFailure);
    BendaharaService service = *m_service;
    auto read = co_await m_loads->read(toolkit::whenAll(service.getStudentsWithClass(), service.getPayments(m_year)));
    // Another class chosen meanwhile has its own load queued: these are not its students.
    if (!read || m_classId != classId)
        co_return;
    // These are references into `read`, which stays in the coroutine frame until the load ends.
    const auto& [all, payments] = *read;
    QList<StudentModel> students;
    for (const StudentModel& s : all)
        if (s.classId == classId)
            students << s;
    // Names are compared in lower case, so "ani" comes before "Budi"; by plain character codes the
    // capital B would win. Students with equal names keep the order they were read in.
    std::stable_sort(students.begin(), students.end(), [](const StudentModel& a, const StudentModel& b) {
        return a.fullName.toLower() < b.fullName.toLower();
    });
    // Every student gets an entry, even without payments. The loop below relies on this: the
    // payments cover the whole year for all classes, and contains() is what narrows them to this
    // class.
    for (const StudentModel& s : students)
        m_ticked.insert(s.id, Marks{});
    for (const SppPaymentModel& p : payments) {
        // The month indexes a 13-element array, so a value outside 1 to 12 would write past the
        // months or out of bounds.
        if (!m_ticked.contains(p.studentId) || p.month < 1 || p.month > 12)
            continue;
        m_ticked[p.studentId][p.month] = p.paid;
        m_locked[p.studentId][p.month] = p.locked;
        // Kept apart from m_ticked, which the user changes; isFresh compares the two to find ticks
        // that are not stored yet.
        m_storedPaid[p.studentId][p.month] = p.paid;
    }
    // m_students must be in place before buildRows draws from it, and m_classRead must be true
    // before render, or showState would stay on the loading view.
    m_students = students;
    m_pending.clear();
    m_classRead = true;
    buildRows();
    render();
}

// m_writing is checked besides m_saving because a cancellation runs without m_saving and possibly
// with nothing pending. A notice skipped here is not kept for later.
void FeeSheet::onMasterDataChanged()
{
    // A reload would drop unsaved ticks.
    if (m_saving || m_writing || !m_pending.isEmpty())
        return;
    m_loads->reload();
}

// ---- Changes by the user ------------------------------------------------------------------

void FeeSheet::chooseClass(int index)
{
    // An index of -1, meaning no selection, gives an invalid QVariant and leaves the current class
    // as it is.
    const QVariant id = m_classPicker->comboBox()->itemData(index);
    if (!id.isValid())
        return;
    m_classId = id.toString();
    // Cleared at once rather than in _load, because a load already running delays the new one, and
    // any render in between must not show the old class.
    m_classRead = false;
    m_loads->reload();
}

void FeeSheet::markPending(const QString& studentId, int month)
{
    const QString key = feeCellKey(studentId, month);
    // One entry per cell, however often it is toggled. Ticking and unticking month 7 of "s1"
    // leaves "s1|7" in the list, and the next save writes it with its final state, unpaid.
    if (!m_pending.contains(key))
        m_pending << key;
}

void FeeSheet::setTicked(const QString& studentId, int month, bool value)
{
    // Changes only the data; redrawing is left to the caller.
    m_ticked[studentId][month] = value;
    markPending(studentId, month);
}

// m_saving is set before the dialog opens, so a second call returns at once. Success is read from
// m_pending: persist empties it only after everything was written, so a non-empty list afterwards
// means a failure, and no reload follows that would discard the changes.
QCoro::Task<> FeeSheet::save(std::function<QDialog*()> ask, bool reload, QString cancelledText)
{
    if (m_saving || m_pending.isEmpty())
        co_return;
    // The sheet can be destroyed while the dialog or the write is awaited; after each co_await
    // this pointer is checked before any member is touched.
    QPointer<FeeSheet> self(this);
    m_saving = true;
    render();
    // The answer that stands when `ask` returns no dialog: store without a posting.
    int choice = kFeeSaveOnly;
    if (QDialog* dialog = ask())
        choice = co_await toolkit::showDialog(this, dialog);
    if (!self)
        co_return;
    if (choice == kFeeSaveCancelled && !cancelledText.isEmpty())
        SnackBarHelper::info(this, cancelledText);
    if (choice != kFeeSaveCancelled)
        co_await persist(choice == kFeeSaveAndPost);
    if (!self)
        co_return;
    m_saving = false;
    render();
    // Stored: the sheet shows what the database holds now, payments of other users included.
    if (reload && choice != kFeeSaveCancelled && m_pending.isEmpty())
        m_loads->reload();
}

// Dereferences m_classId, so a class must be chosen when this is called.
QCoro::Task<> FeeSheet::syncMonth(int month, bool onlyIfExists)
{
    BendaharaService service = *m_service;
    co_await service.syncSppTransaction(m_year, *m_classId, month, onlyIfExists);
}

QCoro::Task<> FeeSheet::persist(bool post)
{
    QPointer<FeeSheet> self(this);
    WriteFlow flow{.busy =
                       [this](bool on) {
                           // The flag changes first because render reads it through isLoading().
                           // When it goes off, the rows are updated before render uncovers them,
                           // so outdated marks never show.
                           m_writing = on;
                           if (!on)
                               updateRows();
                           render();
                       },
                   .failurePrefix = QStringLiteral("Gagal menyimpan: ")};
    if (m_failureDialog)
        flow.failureDialog = [this](const AppException& failure) { return showFeeSaveError(this, failure.message()); };
    co_await writeFlow(this, std::move(flow), [&]() -> QCoro::Task<> {
        // Every pending change in one request: stored whole or not at all.
        QList<SppPaymentWrite> writes;
        // Each touched month appears once: changes to "s1|7", "s2|7" and "s1|8" make three writes
        // but only the months 7 and 8 to post.
        QList<int> months;
        for (const Change& c : changes()) {
            // A ticked cell is written with the student's fee, an unticked one with 0.0. The ids
            // are copied here, so `writes` stays usable after the awaits without the pointers into
            // m_students.
            writes << SppPaymentWrite{c.student->id, c.month, c.paid ? feeOf(*c.student) : 0.0, c.paid, c.paid};
            if (!months.contains(c.month))
                months << c.month;
        }
        BendaharaService service = *m_service;
        // Has to come before the postings, which are rebuilt from the stored payments and would
        // otherwise miss these changes.
        co_await service.upsertPayments(m_year, writes);
        if (!self)
            co_return;
        // Done as soon as the payments are stored and before any posting: should a posting fail,
        // the cells already show as locked and stored, though they are still pending.
        for (const SppPaymentWrite& w : writes) {
            m_locked[w.studentId][w.month] = w.paid;
            m_storedPaid[w.studentId][w.month] = w.paid;
        }
        // The changes stay pending until every posting is written too, so a failed posting is
        // posted again by the next save.
        if (post)
            for (int month : months) {
                // Months are posted one after the other; false also creates a posting where the
                // month has none.
                co_await syncMonth(month, false);
                if (!self)
                    co_return;
            }
        m_pending.clear();
        // The count comes from `writes`, since m_pending has just been emptied.
        SnackBarHelper::success(this, savedText(int(writes.size()), post));
    });
}

// The id is taken by value so that it lives in this coroutine's frame, where the inner lambda
// refers to it across its awaits.
QCoro::Task<> FeeSheet::cancelStored(QString studentId, int month)
{
    QPointer<FeeSheet> self(this);
    const auto busy = [this](bool on) {
        m_writing = on;
        if (!on)
            updateRows();
        render();
    };
    BendaharaService service = *m_service;
    co_await writeFlow(this, {.busy = busy, .failurePrefix = m_texts.failedPrefix, .success = m_texts.cancelledText},
                       [&]() -> QCoro::Task<> {
                           // Amount 0 and both flags false: the month is stored as neither paid
                           // nor locked.
                           co_await service.upsertPayment(studentId, m_year, month, 0, false, false);
                           if (!self)
                               co_return;
                           // Only a posting that exists is rebuilt, from the payments stored as paid.
                           co_await syncMonth(month, true);
                           if (!self)
                               co_return;
                           // The three marks change together; a cell left locked or stored-paid
                           // while unticked would contradict the database.
                           m_ticked[studentId][month] = false;
                           m_locked[studentId][month] = false;
                           m_storedPaid[studentId][month] = false;
                           // A pending change of the same cell is dropped, or the next save would
                           // write the month again.
                           m_pending.removeAll(feeCellKey(studentId, month));
                       });
}
