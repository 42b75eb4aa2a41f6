/*
 * Shows one permission as an editable form and writes the changes back. _load() copies the stored
 * record into m_permission and its editable values into members such as m_departure and m_reason;
 * buildView() then makes the form for a waiting or a returned permission, and render() refreshes
 * what depends on those members. Pickers and fields change the members, and edited() joins them
 * with the text fields into a new model. Writes go through runWrite(), whose busy callback sets
 * m_saving; success closes the screen, while a return that was already recorded reloads it.
 */
#include "screens/shared/permission_detail_screen.h"

#include "config/constants.h"
#include "config/theme.h"
#include "screens/shared/widgets/flow_step_card.h"
#include "screens/shared/widgets/permission_widgets.h"
#include "widgets/load_cycle.h"
#include "widgets/page_states.h"
#include "widgets/screen_frame.h"
#include "widgets/snackbar_helper.h"
#include "widgets/styled_label.h"

#include "platform/clock.h"
#include "platform/services.h"
#include "toolkit/async.h"
#include "toolkit/material_colors.h"
#include "toolkit/navigator.h"
#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/card.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/icons.h"
#include "toolkit/widgets/text_area.h"
#include "toolkit/widgets/text_field.h"
#include "toolkit/widgets/text_style.h"
#include "toolkit/widgets/tone.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

// The verdict under the actual return: light red with a warning sign and the lateness, or light
// green with a check mark and "Tepat waktu".
class VerdictCard : public QWidget {
public:
    // The text label starts empty: it holds the place in the row that setVerdict() later hands to
    // a new label.
    VerdictCard()
    {
        setObjectName(QStringLiteral("verdictCard"));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(12, 12, 12, 12);
        row->setSpacing(8);
        m_icon = new QLabel;
        m_icon->setObjectName(QStringLiteral("verdictIcon"));
        row->addWidget(m_icon, 0, Qt::AlignVCenter);
        m_text = styledLabel({}, toolkit::TextStyle::LabelLarge, QStringLiteral("verdictText"));
        m_text->setWordWrap(true);
        row->addWidget(m_text, 1);
    }
    // Can be called again and again, as render() does: the icon label is kept and gets a new
    // pixmap, while the text label is replaced each time.
    void setVerdict(bool late, const QString& text)
    {
        m_late = late;
        setProperty("late", late);
        const QColor colour = late ? material::kRed500 : material::kGreen500;
        m_icon->setPixmap(
            toolkit::iconPixmap(late ? toolkit::Icon("warning_amber") : toolkit::Icon("check_circle"), colour, 22));
        // The text's colour sits on the label from its making, so each verdict gets a label of its own.
        QLabel* shown = styledLabel(text, toolkit::TextStyle::LabelLarge, QStringLiteral("verdictText"), colour);
        shown->setWordWrap(true);
        // replaceWidget() takes the old label out of the layout and returns its layout item, which
        // now belongs to the caller. The label itself is not deleted by that, so the item and the
        // widget each need their own delete.
        delete layout()->replaceWidget(m_text, shown);
        delete m_text;
        m_text = shown;
        // The background is painted from m_late, so a changed verdict needs a repaint.
        update();
    }
    QString text() const { return m_text->text(); }

protected:
    // Draws just the rounded background; the icon and the text are child widgets and appear on top
    // of it.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(m_late ? material::kRed50 : material::kGreen50);
        p.drawRoundedRect(rect(), 12, 12);
    }

private:
    QLabel* m_icon;
    QLabel* m_text;
    bool m_late = false;
};

namespace {

// Turns an empty text field into "no value" for the optional columns of the model. "" gives
// nullopt, while "sakit" or a single space is kept as it is, since nothing is trimmed here.
std::optional<QString> unlessEmpty(const QString& text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

} // namespace

PermissionDetailScreen::PermissionDetailScreen(Kind kind, std::optional<QString> permissionId, QWidget* parent)
    : toolkit::Scaffold(parent)
    , m_kind(std::move(kind))
    , m_id(std::move(permissionId))
{
    // The parameter `kind` has been moved from by now, so everything from here on reads m_kind.
    setObjectName(m_kind.objectName);
    m_frame = std::make_unique<ScreenFrame>(
        this, ScreenFrameSetup{.title = QStringLiteral("Detail Izin"), .refreshName = QString()});
    m_deleteAction = m_frame->addAction(m_kind.deleteIcon, QStringLiteral("Hapus Izin"), m_kind.deleteActionName,
                                        [this] { toolkit::fireAndForget(_deletePermission()); });
    toolkit::setTone(m_deleteAction, toolkit::Tone::Danger);
    // Stays hidden until buildView() has a permission to show; before that there is nothing to
    // delete.
    m_deleteAction->hide();

    auto* host = new QWidget;
    // An empty, lasting host for the form: buildView() can delete and remake m_view inside it
    // without touching m_page or the load cycle, which hold on to the host.
    m_viewHost = new QVBoxLayout(host);
    m_viewHost->setContentsMargins(0, 0, 0, 0);
    auto* missing = new QLabel(QStringLiteral("Izin tidak ditemukan"));
    missing->setObjectName(QStringLiteral("notFoundText"));
    missing->setAlignment(Qt::AlignCenter);
    m_page = new PageStates(host, missing);
    m_frame->setBody(m_page);
    // Opened without an id there is nothing to load.
    m_loads = m_frame->setLoads(
        m_page, [this] { return _load(); }, {}, m_id.has_value());
    m_loads->setOnFailure(LoadCycle::OnFailure::Notice, QStringLiteral("Gagal memuat: "));
    m_loads->setRetryWhenNothingShown(true);
    // With no load to choose a page, the "Izin tidak ditemukan" page has to be put up by hand.
    if (!m_id)
        m_page->showEmpty();
}

PermissionDetailScreen::~PermissionDetailScreen() = default;

// Without an id no load is started, so the id is tested first and the answer is false whatever the
// load cycle says.
bool PermissionDetailScreen::isLoading() const { return m_id && m_loads->isPending(); }

// Judges the record as last read, not the times being edited, so the kind of form cannot change
// between two loads. False as well when there is no permission.
bool PermissionDetailScreen::_isReturned() const { return m_permission && !m_permission->isWaiting(); }

// Compares the members being edited, so the verdict follows a newly picked time before it is
// saved. A lateMinutes of 0 counts as on time, 1 is already late.
bool PermissionDetailScreen::isLate() const
{
    return PermissionRequestModel::verdictFor(m_actual, m_expected).lateMinutes >= 1;
}

QString PermissionDetailScreen::_formatDuration(qint64 msecs) { return permission_ui::lateDurationOf(msecs); }

// Also runs on a reload, where it overwrites the edited members with the stored values and has the
// form built anew.
QCoro::Task<> PermissionDetailScreen::_load()
{
    QPointer<PermissionDetailScreen> self(this);
    // Two optionals are nested here. The outer one is empty when the read gave no result to use,
    // and the page is then left alone; the inner one is empty when the read worked but there is no
    // such permission.
    auto found = co_await m_loads->read(readPermission(*m_id));
    if (!self || !found)
        co_return;
    m_permission = std::move(*found);
    if (!m_permission) {
        m_page->showEmpty();
        co_return;
    }
    const PermissionRequestModel& p = *m_permission;
    // From here the members are the working copy that the form edits; m_permission keeps the
    // stored values until the next load.
    m_departure = p.departureTime;
    m_expected = p.expectedReturnTime;
    // Shown only once the student is back; "Kembali" reads the clock when it is pressed.
    m_actual = p.actualReturnTime.value_or(platform::Services::clock().now());
    m_reason = p.reason;
    m_companionType = p.companionType;
    m_companionDetail = p.companionDetail;
    buildView();
}

// Needs m_permission to be set. Makes the whole form from scratch, because a waiting and a
// returned permission have different fields and buttons, and ends in render() to fill in the times
// and the verdict.
void PermissionDetailScreen::buildView()
{
    const PermissionRequestModel& p = *m_permission;
    m_frame->bar()->setTitle(_isReturned() ? QStringLiteral("Edit Izin") : QStringLiteral("Detail Izin"));
    m_deleteAction->show();

    // Read again (a return another user recorded meanwhile): the view of the state before goes,
    // from a load, never from inside one of its own controls.
    delete m_view;
    // These pointed into the view just deleted. They are cleared because the code below makes only
    // those that fit the state, and setSaving() and _saveReturn() tell from null that a control is
    // absent. The other field pointers are assigned on each build.
    m_actualField = nullptr;
    m_verdictCard = nullptr;
    m_lateNotes = nullptr;
    m_editButton = nullptr;
    m_returnButton = nullptr;
    m_saveButton = nullptr;
    m_view = new QWidget;
    m_view->setObjectName(QStringLiteral("permissionView"));
    auto* outer = new QVBoxLayout(m_view);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    QVBoxLayout* column = nullptr;
    // formScroller() sets `column` to the layout that takes the fields, so nothing can be added
    // before this call.
    QScrollArea* scroll = permission_ui::formScroller(column);

    // Who, and the state.
    auto* head = new toolkit::Card;
    head->setObjectName(QStringLiteral("studentCard"));
    head->setProperty("flush", true);
    auto* headColumn = new QVBoxLayout(head);
    headColumn->setContentsMargins(16, 16, 16, 16);
    headColumn->setSpacing(8);
    headColumn->addWidget(
        styledLabel(permission_ui::studentNameOf(p), toolkit::TextStyle::TitleLarge, QStringLiteral("studentName")));
    headColumn->addWidget(styledLabel(QStringLiteral("Status: ") + PermissionRequestModel::statusLabel(p.status),
                                      toolkit::TextStyle::BodyMedium, QStringLiteral("statusText"),
                                      AppConstants::permissionStatusColors().value(p.status)));
    column->addWidget(head);

    // Reason, description, companion.
    m_reasonField = permission_ui::reasonField();
    // Done before the signal is connected, so showing the stored reason does not run the handler
    // as if the user had chosen it.
    permission_ui::showStored(m_reasonField, m_reason);
    connect(m_reasonField, &toolkit::DropDown::currentIndexChanged, this, [this] {
        // When the field has no chosen key, m_reason keeps its value instead of becoming empty.
        if (const auto value = permission_ui::chosenKey(m_reasonField))
            m_reason = *value;
    });
    column->addWidget(m_reasonField);

    m_description = new toolkit::TextArea(QStringLiteral("Keterangan"), 2);
    m_description->setObjectName(QStringLiteral("descriptionField"));
    // Typed text has no member that follows it: edited() reads this field when saving, and the
    // same goes for the companion's name.
    m_description->setText(p.description.value_or(QString()));
    column->addWidget(m_description);

    // render() is passed as the callback because the companion fields to show depend on the chosen
    // type.
    const permission_ui::CompanionFields companion = permission_ui::addCompanionFields(
        column, this, m_companionType, m_companionDetail, p.companionName, [this] { render(); });
    m_companionTypeField = companion.type;
    m_companionDetailField = companion.detail;
    m_companionName = companion.name;

    // The trip's times.
    m_departureField = new TripTimeField(QStringLiteral("Waktu Pergi"), QStringLiteral("departureTime"));
    connect(m_departureField, &TripTimeField::clicked, this, [this] { toolkit::fireAndForget(_pickDateTime(true)); });
    column->addWidget(m_departureField);
    m_expectedField =
        new TripTimeField(QStringLiteral("Waktu Kembali Diharapkan"), QStringLiteral("expectedReturnTime"));
    connect(m_expectedField, &TripTimeField::clicked, this,
            [this] { toolkit::fireAndForget(_pickExpectedReturnTime()); });
    column->addWidget(m_expectedField);

    // Must be the same condition as in render(), which uses m_actualField and m_verdictCard
    // without a null check once _isReturned() holds.
    if (_isReturned()) {
        auto* returned = new QWidget;
        auto* returnedColumn = new QVBoxLayout(returned);
        returnedColumn->setContentsMargins(0, 0, 0, 0);
        returnedColumn->setSpacing(8);
        m_actualField = new TripTimeField(QStringLiteral("Waktu Kembali Aktual"), QStringLiteral("actualReturnTime"));
        connect(m_actualField, &TripTimeField::clicked, this, [this] { toolkit::fireAndForget(_pickDateTime(false)); });
        returnedColumn->addWidget(m_actualField);
        m_verdictCard = new VerdictCard;
        returnedColumn->addWidget(m_verdictCard);
        column->addWidget(returned);
        m_lateNotes = new toolkit::TextArea(QStringLiteral("Catatan keterlambatan (opsional)"), 2);
        m_lateNotes->setObjectName(QStringLiteral("lateNotesField"));
        m_lateNotes->setText(p.lateNotes.value_or(QString()));
        column->addWidget(m_lateNotes);
    }
    column->addStretch(1);
    // The scroller takes all spare height and the bar is added below it, outside the scrolled
    // part, so the buttons stay in view however long the form is.
    outer->addWidget(scroll, 1);

    // The bottom bar.
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("bottomBar"));
    auto* buttons = new QHBoxLayout(bar);
    buttons->setContentsMargins(16, 8, 16, 16);
    buttons->setSpacing(8);
    // A returned permission has one button that stores trip and return together. A waiting one has
    // two separate writes: "Edit" stores the trip, "Kembali" records the return.
    if (_isReturned()) {
        m_saveButton = new toolkit::Button(toolkit::Button::Kind::Filled, toolkit::Icon("save"),
                                           QStringLiteral("Simpan Perubahan"));
        m_saveButton->setObjectName(QStringLiteral("saveFullButton"));
        connect(m_saveButton, &QPushButton::clicked, this, [this] { toolkit::fireAndForget(_saveFull()); });
        buttons->addWidget(m_saveButton, 1);
    } else {
        m_editButton = new toolkit::Button(toolkit::Button::Kind::Outlined, toolkit::Icon("mode_edit_outline"),
                                           QStringLiteral("Edit"));
        m_editButton->setObjectName(QStringLiteral("editButton"));
        connect(m_editButton, &QPushButton::clicked, this, [this] { toolkit::fireAndForget(_saveEdit()); });
        buttons->addWidget(m_editButton, 1);
        m_returnButton =
            new toolkit::Button(toolkit::Button::Kind::Filled, toolkit::Icon("task_alt"), QStringLiteral("Kembali"));
        m_returnButton->setObjectName(QStringLiteral("returnButton"));
        connect(m_returnButton, &QPushButton::clicked, this, [this] { toolkit::fireAndForget(_saveReturn()); });
        buttons->addWidget(m_returnButton, 1);
        // Side by side at one height, whatever their kinds' paddings.
        for (toolkit::Button* button : {m_editButton, m_returnButton})
            button->setMinimumHeight(48);
    }
    outer->addWidget(bar);
    m_viewHost->addWidget(m_view);
    m_page->showContent();
    // Comes last because it uses the fields made above.
    render();
}

// Brings the controls in line with the members; called after each build, each picked time and a
// change of the companion. It reads no typed text, so calling it loses no input.
void PermissionDetailScreen::render()
{
    permission_ui::showCompanionFields(m_companionType, m_companionDetailField, m_companionName);
    permission_ui::showTripTimes(m_departureField, m_expectedField, m_departure, m_expected);
    // A waiting permission has no actual return and no verdict, and the controls used below do not
    // exist for it.
    if (!_isReturned())
        return;
    m_actualField->setDateTime(m_actual);
    const bool late = isLate();
    // The duration runs from the expected to the actual return: expected 17:00 and back at 18:30
    // passes 5,400,000 ms to _formatDuration(). It is positive here because this branch is taken
    // for a late return.
    m_verdictCard->setVerdict(late, late ? QStringLiteral("Terlambat ") + _formatDuration(m_expected.msecsTo(m_actual))
                                               + QStringLiteral(" dari waktu yang diharapkan")
                                         : QStringLiteral("Tepat waktu"));
    // With verdictNeedsTrip set, an on-time verdict is hidden while the actual return equals the
    // departure: both at 08:00 with 17:00 expected shows no card. A late verdict shows in any
    // case, and without the flag the card is always visible.
    m_verdictCard->setVisible(!m_kind.verdictNeedsTrip || late || m_actual != m_departure);
    setRoleButtonColor(m_saveButton, late ? material::kRed500 : material::kGreen500);
}

// Replaces all three times at once and redraws, without checking their order; checkTimes() does
// that when saving. Needs a built form, as render() uses its fields.
void PermissionDetailScreen::setTimes(const QDateTime& departure, const QDateTime& expected, const QDateTime& actual)
{
    m_departure = departure;
    m_expected = expected;
    m_actual = actual;
    render();
}

// Starts from a copy of the stored record, so whatever the form does not edit, such as the id and
// the status, is carried over. m_permission itself stays unchanged, so a failed save leaves the
// stored values at hand.
PermissionRequestModel PermissionDetailScreen::edited() const
{
    PermissionRequestModel p = *m_permission;
    p.reason = m_reason;
    p.description = unlessEmpty(m_description->text());
    p.departureTime = m_departure;
    p.expectedReturnTime = m_expected;
    p.companionType = m_companionType;
    // Companion values that do not fit the chosen type are dropped, even if they were filled in
    // before the type changed. "orang_tua" keeps detail and name, "sendiri" keeps neither, another
    // type keeps just the name, and no type at all clears both.
    p.companionDetail = m_companionType == QStringLiteral("orang_tua") ? m_companionDetail : std::nullopt;
    p.companionName = m_companionType && *m_companionType != QStringLiteral("sendiri")
                          ? std::optional<QString>(m_companionName->text().trimmed())
                          : std::nullopt;
    return p;
}

// Marks the expected return field and gives the answer in one step. The message is passed on even
// when empty, so the field always gets the result of the latest check.
bool PermissionDetailScreen::checkTimes()
{
    const QString message = permission_ui::checkTripTimes(m_departure, m_expected);
    m_expectedField->setError(message);
    return message.isEmpty();
}

// The flag blocks a second write, the buttons show that one is running. Which buttons exist
// depends on the form last built, hence the null checks; with no form at all just the flag
// changes.
void PermissionDetailScreen::setSaving(bool saving)
{
    m_saving = saving;
    if (m_saveButton)
        permission_ui::setBusy(m_saveButton, saving, 18, QStringLiteral("Menyimpan..."));
    if (m_editButton)
        permission_ui::setBusy(m_editButton, saving, 14);
    if (m_returnButton)
        permission_ui::setBusy(m_returnButton, saving, 14);
}

// True picks the departure, false the actual return; the dialog opens at the present value of the
// one chosen.
QCoro::Task<> PermissionDetailScreen::_pickDateTime(bool departure)
{
    QPointer<PermissionDetailScreen> self(this);
    const std::optional<QDateTime> picked =
        co_await permission_ui::pickDateTime(this, departure ? m_departure : m_actual);
    // A cancelled dialog leaves the times as they were, and the screen may have gone while the
    // dialog was open.
    if (!picked || !self)
        co_return;
    // A new departure goes to the helper together with the expected return, as the two belong to
    // one trip; an actual return replaces m_actual alone.
    if (departure)
        permission_ui::setDeparture(m_departure, m_expected, *picked);
    else
        m_actual = *picked;
    render();
}

QCoro::Task<> PermissionDetailScreen::_pickExpectedReturnTime()
{
    QPointer<PermissionDetailScreen> self(this);
    const std::optional<QDateTime> picked = co_await permission_ui::pickDateTime(this, m_expected);
    if (!picked || !self)
        co_return;
    m_expected = *picked;
    render();
}

// Common path of all writes. It ties the busy state of the flow to setSaving(), so callers never
// set m_saving themselves; they go on only when the result is true.
QCoro::Task<bool> PermissionDetailScreen::runWrite(std::function<QCoro::Task<>()> store, const QString& failed,
                                                   const QString& failurePrefix)
{
    WriteFlow flow = writeFailure(failed, failurePrefix);
    flow.busy = [this](bool on) { setSaving(on); };
    co_return co_await writeFlow(this, std::move(flow), std::move(store));
}

void PermissionDetailScreen::closeWith(const QString& stored)
{
    // The message is shown before the pop, while this screen is still the one on display.
    SnackBarHelper::success(this, stored);
    if (toolkit::Navigator* navigator = toolkit::Navigator::of(this))
        navigator->pop();
}

// `store` returns the reason for a refusal, or nothing when the write was accepted. So there are
// two ways to fail: runWrite() gives false and this ends at once, or the write ran and was
// refused, which is reported below and leaves the form open.
QCoro::Task<> PermissionDetailScreen::save(std::function<QCoro::Task<std::optional<QString>>()> store, QString stored,
                                           QString failed, QString failurePrefix)
{
    // Tested here as well as in the callers: _deletePermission() has no test of its own, and
    // another write may have begun while its confirmation was open.
    if (m_saving)
        co_return;
    std::optional<QString> refused;
    // The lambda may refer to `refused` and `store` because both live in this coroutine's frame,
    // which lasts while runWrite() is awaited.
    if (!co_await runWrite([&]() -> QCoro::Task<> { refused = co_await store(); }, failed, failurePrefix))
        co_return;
    if (refused) {
        // With the reason: a request changed or removed meanwhile, or refused, says which.
        SnackBarHelper::error(this, failed + QStringLiteral(": ") + *refused);
        co_return;
    }
    closeWith(stored);
}

// Records the return of a waiting permission. It works on the stored record, not on edited(), so
// changes in the form that were not saved with "Edit" are not part of this write. It does not use
// save(), because its outcome has a third case besides success and refusal.
QCoro::Task<> PermissionDetailScreen::_saveReturn()
{
    if (m_saving || !m_permission)
        co_return;
    QPointer<PermissionDetailScreen> self(this);
    // The student is back now, at the press; the verdict is against the stored expected return.
    const QDateTime now = platform::Services::clock().now();
    // The notes field exists just in the form of a returned permission, so from the "Kembali"
    // button the notes already stored are passed on and not lost.
    const QString notes = m_lateNotes ? m_lateNotes->text() : m_permission->lateNotes.value_or(QString());
    const QString failed = QStringLiteral("Gagal menyimpan");
    // A copy, so the write keeps working on the record as it was at the press, even if a load
    // replaces m_permission meanwhile.
    const PermissionRequestModel permission = *m_permission;
    ReturnOutcome outcome;
    if (!co_await runWrite(
            [&]() -> QCoro::Task<> { outcome = co_await storeReturn(permission, now, unlessEmpty(notes)); }, failed,
            QStringLiteral("Gagal menyimpan pengembalian: ")))
        co_return;
    // The outcome holds either a refusal text or a PermissionReturn; the text has to be ruled out
    // first, as the std::get below throws if the variant holds the other type.
    if (const QString* refused = std::get_if<QString>(&outcome)) {
        SnackBarHelper::error(this, failed + QStringLiteral(": ") + *refused);
        co_return;
    }
    const PermissionReturn& back = std::get<PermissionReturn>(outcome);
    if (back.recorded) {
        closeWith(QStringLiteral("Kembali berhasil dicatat"));
        co_return;
    }
    // Another user recorded the return first: it stays as stored, and the permission is read
    // again to show it (its time and verdict, "Edit Izin").
    SnackBarHelper::info(this, permission_ui::alreadyReturnedText(back));
    // The reload ends in buildView(), which finds the permission returned and swaps the two
    // buttons for "Simpan Perubahan".
    m_loads->reload();
}

// Stores the trip of a waiting permission. The time check comes last in the condition, so the
// field is not marked while a write is running.
QCoro::Task<> PermissionDetailScreen::_saveEdit()
{
    if (m_saving || !m_permission || !checkTimes())
        co_return;
    const PermissionRequestModel trip = edited();
    // The lambda holds its own copy of the trip, as the form can still change while the write
    // runs.
    co_await save([this, trip] { return storeTrip(trip); }, QStringLiteral("Izin berhasil diperbarui"),
                  QStringLiteral("Gagal menyimpan perubahan"), QStringLiteral("Gagal mengubah izin: "));
}

// Stores trip and return of a returned permission as one set of values, so the two cannot end up
// half saved by separate writes.
QCoro::Task<> PermissionDetailScreen::_saveFull()
{
    if (m_saving || !m_permission || !checkTimes())
        co_return;
    const PermissionRequestModel trip = edited();
    // The verdict against the edited expected return, which the same update stores.
    QJsonObject values = trip.tripValues();
    const QJsonObject back = trip.returnValues(m_actual, unlessEmpty(m_lateNotes->text()));
    // insert() replaces a key that is already there, so where both sets name the same key the
    // value of the return wins.
    for (auto it = back.begin(); it != back.end(); ++it)
        values.insert(it.key(), it.value());
    const QString id = trip.id;
    co_await save([this, id, values] { return storeValues(id, values); }, QStringLiteral("Perubahan berhasil disimpan"),
                  QStringLiteral("Gagal menyimpan"), QStringLiteral("Gagal mengubah izin: "));
}

// Asks first, then goes through save() like the other writes, so a deletion also closes the screen
// or reports its refusal.
QCoro::Task<> PermissionDetailScreen::_deletePermission()
{
    // The permission can be missing at a press, because a reload that finds nothing empties
    // m_permission.
    if (!m_permission)
        co_return;
    QPointer<PermissionDetailScreen> self(this);
    if (!co_await permission_ui::confirmDelete(this, *m_permission) || !self)
        co_return;
    // Copied before the write, so the deletion keeps its id even if a load replaces m_permission.
    const QString id = m_permission->id;
    co_await save([this, id] { return removePermission(id); }, QStringLiteral("Izin berhasil dihapus"),
                  QStringLiteral("Gagal menghapus izin"), QStringLiteral("Gagal menghapus izin: "));
}
