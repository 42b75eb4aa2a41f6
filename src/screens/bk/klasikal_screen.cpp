/*
 * Draws the guidance meetings of a chosen class and lets the user add, delete and open them, with
 * a form dialog for new ones. Full loads run through m_loads and readAll(), which fetch the
 * classes and then the chosen class's data; after a change by the user, _loadKlasikal() runs on
 * its own. Results go into the fields first, and render() then rebuilds the picker and the cards
 * from those fields. Where a coroutine holds a QPointer, the widget can be destroyed during a
 * wait, so the pointer is tested before a member is touched again.
 */
#include "screens/bk/klasikal_screen.h"
#include "widgets/page_swap.h"
#include "widgets/write_flow.h"

#include "config/theme.h"
#include "helpers/format_helpers.h"
#include "helpers/timezone_helper.h"
#include "screens/bk/klasikal_absensi_screen.h"
#include "screens/bk/klasikal_rekap_screen.h"
#include "screens/bk/layanan_state.h"
#include "services/realtime_service.h"
#include "widgets/dashboard_widgets.h"
#include "widgets/icon_view.h"
#include "widgets/load_cycle.h"
#include "widgets/page_states.h"
#include "widgets/record_card.h"
#include "widgets/screen_frame.h"
#include "widgets/snackbar_helper.h"
#include "widgets/styled_label.h"

#include "platform/clock.h"
#include "platform/services.h"
#include "toolkit/dialogs.h"
#include "toolkit/material_colors.h"
#include "toolkit/navigator.h"
#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/card.h"
#include "toolkit/widgets/divider.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/floating_action_button.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/pickers.h"
#include "toolkit/widgets/text_field.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <exception>
#include <utility>

QString bkKlasikalDate(const QDate& date) { return formatDate(date, QStringLiteral("dddd, dd MMMM yyyy")); }

// Pads both parts to two digits and drops the seconds: 7:05:40 gives "07:05". The dialog shows
// this text on its buttons and sends the same form to the service.
QString bkFmtTime(const QTime& time)
{
    return QStringLiteral("%1:%2")
        .arg(time.hour(), 2, 10, QLatin1Char('0'))
        .arg(time.minute(), 2, 10, QLatin1Char('0'));
}

// ---- The meeting dialog -------------------------------------------------------------------------

namespace {

// The button is created without a parent; it gets one when labelled() puts it into the layout of
// its box.
QPushButton* pickerButton(const QString& name)
{
    auto* button = new QPushButton;
    button->setObjectName(name);
    button->setFlat(true);
    button->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 10px 12px; border: 1px solid "
                                         "%1; border-radius: 8px; }")
                              .arg(material::kGrey400.name()));
    return button;
}

// A labelled picker: the caption over its button.
QWidget* labelled(const QString& caption, QPushButton* button)
{
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(styledLabel(caption, toolkit::TextStyle::LabelMedium));
    column->addWidget(button);
    return box;
}

} // namespace

// The date starts as today by the platform clock, so it has a value from the start. The two times
// start empty and have to be picked before the form can be saved.
KlasikalMateriDialog::KlasikalMateriDialog(QString classId, QWidget* parent)
    : FormDialog(QStringLiteral("Tambah Materi Bimbingan"), QStringLiteral("Simpan"), QStringLiteral("materiDialog"),
                 parent)
    , m_classId(std::move(classId))
    , m_date(platform::Services::clock().currentDate())
    , m_dateButton(pickerButton(QStringLiteral("dateButton")))
    , m_startButton(pickerButton(QStringLiteral("startButton")))
    , m_endButton(pickerButton(QStringLiteral("endButton")))
{
    addField(labelled(QStringLiteral("Hari / Tanggal"), m_dateButton), QStringLiteral("dateField"));
    m_topic = addRequiredField(QStringLiteral("Materi Bimbingan"), QStringLiteral("Wajib diisi"),
                               QStringLiteral("topicField"));
    m_topic->setPrefixIcon(toolkit::Icon("menu_book"));
    auto* times = new QWidget;
    auto* row = new QHBoxLayout(times);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(labelled(QStringLiteral("Jam Mulai"), m_startButton), 1);
    row->addWidget(labelled(QStringLiteral("Jam Selesai"), m_endButton), 1);
    addField(times, QStringLiteral("timeFields"));
    addField(styledLabel(QStringLiteral("Materi berlaku untuk seluruh siswa di kelas terpilih."),
                         toolkit::TextStyle::BodySmall, QStringLiteral("materiHint"), material::kGrey600),
             QStringLiteral("materiHint"));
    QPointer<KlasikalMateriDialog> self(this);
    connect(m_dateButton, &QPushButton::clicked, this, [this] { toolkit::fireAndForget(pickDate()); });
    connect(m_startButton, &QPushButton::clicked, this, [this] { toolkit::fireAndForget(pickTime(true)); });
    connect(m_endButton, &QPushButton::clicked, this, [this] { toolkit::fireAndForget(pickTime(false)); });
    // The submit step dereferences m_start and m_end without testing them, so it depends on this
    // check. Removing it would let an unset optional be read.
    setCheck([this] {
        if (m_start && m_end)
            return true;
        SnackBarHelper::info(this, QStringLiteral("Isi jam mulai dan jam selesai."));
        return false;
    });
    setSubmit(
        [this]() -> QCoro::Task<> {
            // The day is sent as a timestamp at noon. A time zone shift of less than twelve hours
            // either way then keeps the same calendar date, whereas midnight shifted back by one
            // hour would fall on the day before.
            BkService service;
            co_await service.addKlasikalMateri(m_classId, QDateTime(m_date, QTime(12, 0)), m_topic->text().trimmed(),
                                               bkFmtTime(*m_start), bkFmtTime(*m_end));
        },
        QStringLiteral("Gagal menyimpan: "));
    // The buttons have no text until this call fills them from the starting values.
    showValues();
}

// The pickers store their result through these setters too, so a field and its button text change
// together.
void KlasikalMateriDialog::setDate(const QDate& date)
{
    m_date = date;
    showValues();
}

void KlasikalMateriDialog::setStart(const QTime& time)
{
    m_start = time;
    showValues();
}

void KlasikalMateriDialog::setEnd(const QTime& time)
{
    m_end = time;
    showValues();
}

// Redraws all three buttons from the fields. With a start of 07:30 and no end, the time buttons
// read "07:30" and "Pilih".
void KlasikalMateriDialog::showValues()
{
    m_dateButton->setText(bkKlasikalDate(m_date));
    m_startButton->setText(m_start ? bkFmtTime(*m_start) : QStringLiteral("Pilih"));
    m_endButton->setText(m_end ? bkFmtTime(*m_end) : QStringLiteral("Pilih"));
}

QCoro::Task<> KlasikalMateriDialog::pickDate()
{
    QPointer<KlasikalMateriDialog> self(this);
    const std::optional<QDate> picked = co_await toolkit::showDatePicker(
        this, {.initialDate = m_date, .firstDate = QDate(2020, 1, 1), .lastDate = QDate(2030, 1, 1)});
    // A picker closed without a choice gives no value, and the date stays as it was.
    if (self && picked)
        setDate(*picked);
}

QCoro::Task<> KlasikalMateriDialog::pickTime(bool start)
{
    QPointer<KlasikalMateriDialog> self(this);
    // This refers to a field of the dialog, so it is read only before the wait. The picker gets
    // the copy in `initial`.
    const std::optional<QTime>& current = start ? m_start : m_end;
    // A time already chosen is offered again. Otherwise the start opens at the time of wibNow()
    // and the end at 12:00; the offer is not stored unless the user confirms it.
    const QTime initial = current ? *current : (start ? wibNow().time() : QTime(12, 0));
    const std::optional<QTime> picked = co_await toolkit::showTimePicker(this, initial);
    if (!self || !picked)
        co_return;
    if (start)
        setStart(*picked);
    else
        setEnd(*picked);
}

// ---- The screen: building ------------------------------------------------------------------------

BkBimbinganKlasikalScreen::BkBimbinganKlasikalScreen(QWidget* parent) : toolkit::Scaffold(parent)
{
    setObjectName(QStringLiteral("bkKlasikalScreen"));
    m_frame = std::make_unique<ScreenFrame>(this, ScreenFrameSetup{.title = QStringLiteral("Bimbingan Klasikal"),
                                                                   .refreshName = QStringLiteral("refreshAction")});
    m_recapAction = m_frame->addAction(
        toolkit::Icon("summarize"), QStringLiteral("Rekap Kehadiran"), QStringLiteral("recapAction"), [this] {
            // Without a class there is nothing to recap, so the action does nothing even if it is
            // triggered while hidden.
            if (m_classId)
                toolkit::Navigator::of(this)->push(new BkKlasikalRekapScreen(m_classId), {});
        });
    m_addButton =
        m_frame->addFloatingAction(toolkit::Icon("add"), QStringLiteral("Tambah Materi"),
                                   QStringLiteral("addMateriButton"), [this] { toolkit::fireAndForget(_openForm()); });

    m_page = new QWidget;
    auto* column = new QVBoxLayout(m_page);
    column->setContentsMargins(0, 12, 0, 0);
    column->setSpacing(8);
    m_classPicker = new toolkit::DropDown(QStringLiteral("Pilih Kelas"));
    m_classPicker->setObjectName(QStringLiteral("classPicker"));
    m_classPicker->setPrefixIcon(toolkit::Icon("class"));
    m_classPicker->setHint(QStringLiteral("Pilih kelas terlebih dahulu"));
    connect(m_classPicker, &toolkit::DropDown::activated, this, [this](int index) {
        // The id is read now, not in the queued call: render() clears and refills the picker, so
        // the same index could stand for another class by then.
        const QString classId = m_classPicker->comboBox()->itemData(index).toString();
        // The picker is redrawn by the load: not inside its own signal.
        QMetaObject::invokeMethod(
            this, [this, classId] { _onSelectClass(classId); }, Qt::QueuedConnection);
    });
    column->addWidget(dashboardPadded(m_classPicker));
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("materiScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* inner = new QWidget;
    // As wide as the view: the cards fit their texts to it.
    inner->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_content = new QVBoxLayout(inner);
    m_content->setContentsMargins(0, 0, 0, 88);
    m_content->setSpacing(8);
    scroll->setWidget(inner);
    column->addWidget(scroll, 1);
    m_states = new PageStates(m_page);
    m_frame->setBody(m_states);
    m_loads = m_frame->setLoads(
        m_states, [this] { return _load(); }, [this] { render(); });
    m_loads->setErrorPrefix(QStringLiteral("Gagal memuat: "));
    // The visibility of the actions depends on both the page state and the running load, so both
    // signals are needed. The two actions are created above, before a signal can reach
    // showActions().
    connect(m_states, &PageStates::stateChanged, this, [this] { showActions(); });
    connect(m_loads, &LoadCycle::loadingChanged, this, [this] { showActions(); });

    // A change notice goes through the load cycle like the other full loads, so the class list is
    // read again along with the chosen class.
    RealtimeService::current().addListener(this, [this] { m_loads->reload(); });
    // No load has ended yet, so this call only hides the two actions and leaves the body to the
    // load cycle.
    render();
}

// Defined here because the header only forward-declares ScreenFrame, and the unique_ptr needs the
// complete type to delete it.
BkBimbinganKlasikalScreen::~BkBimbinganKlasikalScreen() = default;

bool BkBimbinganKlasikalScreen::isLoading() const { return m_loads->isPending(); }

// ---- Loading ---------------------------------------------------------------------------------------

QCoro::Task<> BkBimbinganKlasikalScreen::_load()
{
    // Exceptions from readAll() are caught neither there nor here; they pass to the load cycle.
    if (co_await m_loads->read(readAll()))
        render();
}

QCoro::Task<> BkBimbinganKlasikalScreen::readAll()
{
    QPointer<BkBimbinganKlasikalScreen> self(this);
    // The copy lives in the coroutine's own frame, so the call does not depend on m_service, which
    // goes away with the screen.
    BkService service = m_service;
    QList<ClassModel> classes = co_await service.getClasses();
    if (!self)
        co_return;
    m_classes = std::move(classes);
    // The result is not needed: an overtaken read has left the fields to the newer one, and
    // _load() draws from whatever they hold.
    if (m_classId)
        co_await _loadKlasikal();
}

// Reads the students, then the record, and checks after each wait that the answer is still wanted.
// If two reads of one class overlap, the later begin() makes the earlier ticket stale, so the
// older answer cannot overwrite the newer. The result is true only when both parts were stored.
QCoro::Task<bool> BkBimbinganKlasikalScreen::_loadKlasikal()
{
    QPointer<BkBimbinganKlasikalScreen> self(this);
    if (!m_classId)
        co_return false;
    const int ticket = m_classReads.begin();
    const QString classId = *m_classId;
    // The screen pointer is tested first because the other two conditions read its members.
    BkService service = m_service;
    // A read of a class no longer chosen is dropped as an overtaken one.
    const auto current = [&] { return self && m_classReads.isCurrent(ticket) && m_classId == classId; };
    QList<StudentModel> students = co_await service.getStudentsByClass(classId);
    if (!current())
        co_return false;
    m_students = std::move(students);
    std::optional<BkKlasikalModel> record = co_await service.getKlasikal(classId);
    if (!current())
        co_return false;
    m_record = std::move(record);
    co_return true;
}

// ---- Changes by the user ---------------------------------------------------------------------------

void BkBimbinganKlasikalScreen::_onSelectClass(QString classId)
{
    // Compared before m_classId is overwritten. Moving from a class of 32 students to another
    // drops the count to 0 until the new list arrives; choosing the same class again keeps its 32.
    if (m_classId != classId)
        m_students.clear();
    m_classId = classId;
    // The old meetings must not appear under the new class's name while its record is being read.
    m_record.reset();
    m_loads->reload();
    render();
}

QCoro::Task<> BkBimbinganKlasikalScreen::_openForm()
{
    if (!m_classId)
        co_return;
    QPointer<BkBimbinganKlasikalScreen> self(this);
    const int result = co_await toolkit::showDialog(this, new KlasikalMateriDialog(*m_classId));
    if (!self || result != QDialog::Accepted)
        co_return;
    // This read bypasses m_loads, so the list stays visible meanwhile. If a newer read overtakes
    // it, the result is false and the drawing is left to that one.
    try {
        if (co_await _loadKlasikal() && self)
            render();
    } catch (const std::exception&) {
        // Not reported: the list keeps what it showed.
    }
}

// The id is taken by value because a redraw during the flow replaces the card whose click handler
// held it.
QCoro::Task<> BkBimbinganKlasikalScreen::_deleteMateri(QString materiId)
{
    if (m_deleting)
        co_return;
    QPointer<BkBimbinganKlasikalScreen> self(this);
    BkService service = m_service;
    // The flag blocks a second delete while one runs, and its callback is the only render() in
    // this flow. The lambda may capture by reference since this coroutine's frame waits for it to
    // finish.
    co_await writeFlow(
        this, {.busy = busyFlag(m_deleting, [this] { render(); }), .success = QStringLiteral("Materi dihapus")},
        [&]() -> QCoro::Task<> {
            co_await service.deleteKlasikalMateri(materiId);
            if (self)
                co_await _loadKlasikal();
        });
}

// `materi` is used only before this method returns, so a later reload may replace the record it
// belongs to.
void BkBimbinganKlasikalScreen::openAbsensi(const BkKlasikalMateri& materi)
{
    QPointer<BkBimbinganKlasikalScreen> self(this);
    auto closed =
        toolkit::Navigator::of(this)->push(new BkKlasikalAbsensiScreen(materi.id, materi.materi, m_students), {});
    // The lambda captures nothing and takes its values as parameters, which are copied into the
    // coroutine frame. Captures would live in the temporary closure, which is gone once this
    // statement ends, long before the attendance screen closes.
    toolkit::fireAndForget(
        [](QPointer<BkBimbinganKlasikalScreen> screen, toolkit::Future<QVariant> done) -> QCoro::Task<> {
            co_await done;
            if (!screen)
                co_return;
            try {
                if (co_await screen->_loadKlasikal() && screen)
                    screen->render();
            } catch (const std::exception&) {
                // Not reported: the list keeps what it showed.
            }
        }(self, std::move(closed)));
}

// ---- Drawing -----------------------------------------------------------------------------------------

// The recap and the add button belong to a chosen class's page, not to the loading view or a
// failure; adding waits for the load too.
void BkBimbinganKlasikalScreen::showActions()
{
    // During a reload over a shown page the recap action stays and only the add button is hidden.
    const bool page = m_classId.has_value() && m_states->state() == PageStates::State::Content;
    m_recapAction->setVisible(page);
    m_addButton->setVisible(page && !m_loads->isLoading());
}

void BkBimbinganKlasikalScreen::render()
{
    const bool loading = m_loads->isLoading();
    // Before the classes have arrived the loading view or the failure stays.
    if (m_loads->loadsEnded() == 0) {
        showActions();
        return;
    }
    // While a load runs, the choice between loading view, failure and page stays with the load
    // cycle.
    if (!loading)
        m_states->showContent();
    showActions();
    {
        // Refilling changes the selection. Signals are blocked so that this cannot pass for a
        // choice by the user, which would start another load and another redraw.
        const QSignalBlocker quiet(m_classPicker);
        m_classPicker->clear();
        for (const ClassModel& c : m_classes)
            m_classPicker->addItem(bkClassLabel(c), c.id);
        // Without a chosen class the index is -1, which stands for no selection.
        m_classPicker->setCurrentIndex(m_classId ? m_classPicker->findData(*m_classId) : -1);
    }
    clearLayoutLater(m_content);
    if (!m_classId) {
        m_content->addSpacing(48);
        m_content->addWidget(new IconView(toolkit::Icon("class"), 56, material::kGrey400), 0, Qt::AlignHCenter);
        m_content->addWidget(styledLabel(QStringLiteral("Pilih kelas untuk mengisi bimbingan klasikal."),
                                         toolkit::TextStyle::BodyMedium, QStringLiteral("pickClassText"),
                                         material::kGrey600),
                             0, Qt::AlignHCenter);
        m_content->addStretch(1);
        return;
    }
    // If the chosen class is no longer in the list, the label stays empty and the header shows
    // only its fixed text.
    QString label;
    for (const ClassModel& c : m_classes)
        if (c.id == *m_classId)
            label = bkClassLabel(c);
    auto* header = new QWidget;
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(16, 4, 16, 4);
    headerRow->addWidget(new IconView(toolkit::Icon("groups"), 20, AppTheme::primary()));
    headerRow->addWidget(styledLabel(QStringLiteral("Bimbingan klasikal ") + label, toolkit::TextStyle::TitleSmall,
                                     QStringLiteral("klasikalHeader")),
                         1);
    QLabel* count =
        badgeLabel(QString::number(m_students.size()) + QStringLiteral(" siswa"), QStringLiteral("studentCount"),
                   QColor(), {.ground = material::kDeepPurple50, .radius = 8});
    headerRow->addWidget(count);
    m_content->addWidget(header);
    m_content->addWidget(new toolkit::Divider);
    // The list stays blank during a load, since the text for an empty class would claim something
    // not yet known.
    if (loading) {
        m_content->addStretch(1);
        return;
    }
    // A class without a record and a record without meetings look the same to the user.
    if (!m_record || m_record->materi.isEmpty()) {
        m_content->addSpacing(32);
        m_content->addWidget(styledLabel(QStringLiteral("Belum ada materi bimbingan. Tap + untuk menambah."),
                                         toolkit::TextStyle::BodyMedium, QStringLiteral("emptyText"),
                                         material::kGrey600),
                             0, Qt::AlignHCenter);
    } else {
        for (const BkKlasikalMateri& materi : m_record->materi)
            m_content->addWidget(materiCard(materi));
    }
    m_content->addStretch(1);
}

QWidget* BkBimbinganKlasikalScreen::materiCard(const BkKlasikalMateri& materi)
{
    // Builds the date line and, if a time is known, a second line: 07:30 and 08:15 give "Jam:
    // 07:30 - 08:15", a single time stands alone without the dash, and with neither only the date
    // is shown.
    QString subtitle = bkKlasikalDate(materi.tanggal);
    QStringList times;
    if (materi.jamMulai)
        times << *materi.jamMulai;
    if (materi.jamSelesai)
        times << *materi.jamSelesai;
    if (!times.isEmpty())
        subtitle += QStringLiteral("\nJam: ") + times.join(QStringLiteral(" - "));
    // The handlers keep copies of the id and the meeting, because `materi` refers into m_record,
    // which a reload replaces while the card may still exist.
    const QString id = materi.id;
    RecordAction absensi{.kind = RecordAction::Kind::Other,
                         .name = QStringLiteral("absensiButton"),
                         .toolTip = QStringLiteral("Absensi"),
                         .icon = toolkit::Icon("checklist"),
                         .onClick = [this, materi] { openAbsensi(materi); }};
    QWidget* card = makeRecordCard({
        .name = QStringLiteral("materiCard"),
        .properties = {{"materiId", materi.id}, {"materi", materi.materi}, {"subtitle", subtitle}},
        .icon = toolkit::Icon("menu_book"),
        .iconColor = AppTheme::primary(),
        .iconTile = material::withAlpha(AppTheme::primary(), 28),
        .title = materi.materi,
        .titleName = QStringLiteral("materiTitle"),
        .subtitle = subtitle,
        .subtitleName = QStringLiteral("materiSubtitle"),
        .wrapSubtitle = true,
        .actions = {absensi, RecordAction::remove(QStringLiteral("deleteMateriButton"),
                                                  [this, id] { toolkit::fireAndForget(_deleteMateri(id)); })},
        .onTap = [this, materi] { openAbsensi(materi); },
    });
    // The button is found by the name given to RecordAction::remove() above, so the two must
    // match. Cards drawn while a delete runs get a disabled button, and a redraw after it enables
    // them again.
    if (auto* remove = card->findChild<QWidget*>(QStringLiteral("deleteMateriButton")))
        remove->setEnabled(!m_deleting);
    return card;
}
