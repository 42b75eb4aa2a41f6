/*
 * Draws the date-time box and the trip-time field of the permission forms and holds the rules
 * those forms share. The form owns the chosen values; the functions here take them by reference,
 * write a choice into them and bring the fields into line. A choice passes through chosenKey and
 * companionTypeChosen, or through pickTripTime and setDeparture, and is then shown by
 * showCompanionFields or showTripTimes. validateNewPermission puts up the messages when saving,
 * and followNewPermission afterwards only updates the ones already there. Coroutines that touch a
 * widget's state after a picker check a QPointer first, because the widget may be gone by then.
 */
#include "screens/shared/widgets/permission_widgets.h"

#include "config/constants.h"
#include "config/theme.h"
#include "helpers/failure_text.h"
#include "helpers/format_helpers.h"
#include "helpers/timezone_helper.h"
#include "providers/auth_provider.h"
#include "services/wali_kelas_service.h"
#include "widgets/page_swap.h"
#include "widgets/styled_label.h"

#include "platform/clock.h"
#include "platform/services.h"
#include "toolkit/material_colors.h"
#include "toolkit/providers.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/circular_progress.h"
#include "toolkit/widgets/confirm_dialog.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/icons.h"
#include "toolkit/widgets/pickers.h"
#include "toolkit/widgets/text_field.h"
#include "toolkit/widgets/text_style.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLayoutItem>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The box has a Fixed vertical size policy, so this hint is the height a layout gives it.
constexpr int kBoxHeight = 52;
// The theme's fill of text fields, so that the box reads as one of the form's fields.
const QColor kTextFieldFill(0xF7, 0xF8, 0xFA);

} // namespace

// ---- DateTimeBox ----

DateTimeBox::DateTimeBox(QWidget* parent) : QWidget(parent)
{
    // Focus by Tab as well as by click; without it keyPressEvent would not be reached and the
    // focused outline never drawn.
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Keeps only the formatted text, in the school's time. The QDateTime itself is not stored, so
// whoever sets it must hold the value.
void DateTimeBox::setDateTime(const QDateTime& time)
{
    m_text = formatDateTime(toWib(time), QStringLiteral("dd/MM/yyyy HH:mm"));
    update();
}

QString DateTimeBox::text() const { return m_text; }

void DateTimeBox::setError(bool error)
{
    m_error = error;
    update();
}

QSize DateTimeBox::sizeHint() const { return {240, kBoxHeight}; }

// An error outranks focus: the outline is red and 2 wide whether or not the box has the focus. The
// two insets of 0.5 put the path 1 pixel inside the widget, so that the outer half of a 2 pixel
// pen is not clipped at the edge.
void DateTimeBox::paintEvent(QPaintEvent*)
{
    const toolkit::ColorScheme& scheme = AppTheme::scheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const bool focused = hasFocus();
    QPen pen(m_error ? AppTheme::error() : (focused ? scheme.primary : scheme.outline));
    pen.setWidthF(m_error || focused ? 2 : 1);
    p.setPen(pen);
    p.setBrush(kTextFieldFill);
    p.drawRoundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    QFont f = font();
    f.setPixelSize(16);
    p.setFont(f);
    p.setPen(scheme.onSurface);
    // The text ends 8 before the icon: at a width of 240 it spans 16 to 192 and the icon 200 to
    // 224, which leaves 16 on the right as on the left.
    p.drawText(QRectF(16, 0, width() - 64, height()), Qt::AlignLeft | Qt::AlignVCenter, m_text);
    toolkit::paintIcon(&p, QRectF(width() - 40, (height() - 24) / 2.0, 24, 24), toolkit::Icon("calendar_today"),
                       scheme.onSurfaceVariant);
}

// Acts on the release, so dragging the pointer off the box before letting go cancels the press.
void DateTimeBox::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

// The keys handled here stay accepted, so Return does not also reach the default button of a
// surrounding dialog. Other keys go to the base class, which lets them travel on to the parent.
void DateTimeBox::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        emit clicked();
        return;
    }
    QWidget::keyPressEvent(event);
}

// ---- TripTimeField ----

TripTimeField::TripTimeField(const QString& heading, const QString& name, QWidget* parent) : QWidget(parent)
{
    // The name is also the stem of the children's names: "departure" gives "departureBox" and
    // "departureError".
    setObjectName(name);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(styledLabel(heading, toolkit::TextStyle::TitleSmall, QStringLiteral("tripTimeHeading")));
    m_box = new DateTimeBox;
    m_box->setObjectName(name + QStringLiteral("Box"));
    column->addWidget(m_box);
    m_error = styledLabel({}, toolkit::TextStyle::BodySmall, name + QStringLiteral("Error"), AppTheme::error());
    m_error->setWordWrap(true);
    m_error->setContentsMargins(16, 0, 0, 0);
    m_error->hide();
    column->addWidget(m_error);
    connect(m_box, &DateTimeBox::clicked, this, &TripTimeField::clicked);
}

// The message line and the box's red outline change together here; setting the box's error
// directly would leave them out of step.
void TripTimeField::setError(const QString& message)
{
    m_error->setText(message);
    m_error->setVisible(!message.isEmpty());
    m_box->setError(!message.isEmpty());
}

// isHidden asks only whether the line itself was hidden. isVisible would also be false while the
// form is not yet on screen, and a message that is set would then read as none.
QString TripTimeField::errorText() const { return m_error->isHidden() ? QString() : m_error->text(); }

namespace permission_ui {

QString expectedBeforeDepartureText()
{
    return QStringLiteral("Waktu kembali diharapkan tidak boleh sebelum waktu pergi");
}

// Equal times pass: with a departure at 10:00 a return at 10:00 gives "", one at 09:59 gives the
// message.
QString checkTripTimes(const QDateTime& departure, const QDateTime& expectedReturn)
{
    return expectedReturn < departure ? expectedBeforeDepartureText() : QString();
}

// The scroll area owns the form and the form owns `column`, so the caller only has to place the
// returned widget. The layout is installed before setWidget, as QScrollArea requires for the
// content to show.
QScrollArea* formScroller(QVBoxLayout*& column)
{
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("permissionForm"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* form = new QWidget;
    column = new QVBoxLayout(form);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(16);
    scroll->setWidget(form);
    return scroll;
}

namespace {

// Each entry shows its label and carries its key as data. Code reads and stores the key through
// chosenKey and showStored, so a label can be reworded without touching stored values.
toolkit::DropDown* keyField(const QString& label, const QString& name, const QList<QString>& keys,
                            QString (*labelOf)(const QString&))
{
    auto* field = new toolkit::DropDown(label);
    field->setObjectName(name);
    for (const QString& key : keys)
        field->addItem(labelOf(key), key);
    // Index -1 is the state without a choice, which chosenKey answers with none.
    field->setCurrentIndex(-1);
    return field;
}

} // namespace

toolkit::DropDown* reasonField()
{
    return keyField(QStringLiteral("Alasan"), QStringLiteral("reasonField"), PermissionRequestModel::reasonKeys(),
                    &PermissionRequestModel::reasonLabel);
}

toolkit::DropDown* companionTypeField()
{
    return keyField(QStringLiteral("Pergi Dengan Siapa"), QStringLiteral("companionTypeField"),
                    PermissionRequestModel::companionTypeKeys(), &PermissionRequestModel::companionTypeLabel);
}

toolkit::DropDown* companionDetailField()
{
    return keyField(QStringLiteral("Ayah / Ibu"), QStringLiteral("companionDetailField"),
                    {QStringLiteral("ayah"), QStringLiteral("ibu")}, &PermissionRequestModel::companionDetailLabel);
}

void companionTypeChosen(const std::optional<QString>& type, std::optional<QString>& detail,
                         toolkit::DropDown* detailField, toolkit::TextField* nameField)
{
    // An empty optional is unequal to any text, so having no type clears the parent too.
    if (type != QStringLiteral("orang_tua")) {
        detail.reset();
        // The field's change signal is connected in addCompanionFields. Unblocked, this reset
        // would run that handler in the middle of the type's own, and `changed` once too often.
        // `detail` is therefore reset by hand above.
        const QSignalBlocker quiet(detailField);
        detailField->setCurrentIndex(-1);
    }
    // Only "sendiri" drops the name; a change between other types keeps what was typed.
    if (type == QStringLiteral("sendiri"))
        nameField->setText(QString());
    showCompanionFields(type, detailField, nameField);
}

void showCompanionFields(const std::optional<QString>& type, toolkit::DropDown* detailField,
                         toolkit::TextField* nameField)
{
    detailField->setVisible(type == QStringLiteral("orang_tua"));
    nameField->setVisible(type && *type != QStringLiteral("sendiri"));
}

std::optional<QString> chosenKey(const toolkit::DropDown* field)
{
    const QVariant data = field->currentData();
    if (field->currentIndex() < 0 || !data.isValid())
        return std::nullopt;
    return data.toString();
}

// The departure is stored first because the comparison needs the new one. With an expected return
// of 13:00, picking 14:00 moves it to 16:00, while picking 12:30 leaves it at 13:00.
void setDeparture(QDateTime& departure, QDateTime& expectedReturn, const QDateTime& picked)
{
    departure = picked;
    if (expectedReturn < departure)
        expectedReturn = departure.addSecs(2 * 3600);
}

// There are three outcomes to tell apart: nobody signed in (`signedIn` false), a failed lookup
// (`failure` set), and an answer, in which `klass` may still be empty. `service` is held by
// reference across the await, so it must outlive the task.
QCoro::Task<ClassLookup> lookUpTeacherClass(WaliKelasService& service)
{
    ClassLookup found;
    // A copy of its own, so the id stays valid while the request is under way.
    const std::optional<UserModel> user = toolkit::read<AuthProvider>().user();
    if (!user)
        co_return found;
    found.signedIn = true;
    try {
        found.klass = co_await service.getMyClass(user->id);
    } catch (const std::exception& e) {
        found.failure = QStringLiteral("Gagal memuat: ") + failureText(e);
    }
    co_return found;
}

// `hours` counts all hours, days included, and `minutes` is what remains beyond them; the days are
// taken off only in the first wording. 93,900,000 ms gives 1 day, 26 hours and 5 minutes, worded
// "1 hari 2 jam 5 menit". Seconds are cut off, so 59 seconds read "0 menit".
QString lateDurationOf(qint64 msecs)
{
    const qint64 days = msecs / (24 * 3600 * 1000LL);
    const qint64 hours = msecs / (3600 * 1000LL);
    const qint64 minutes = msecs / (60 * 1000LL) - 60 * hours;
    if (days >= 1)
        return QStringLiteral("%1 hari %2 jam %3 menit").arg(days).arg(hours - 24 * days).arg(minutes);
    if (hours >= 1)
        return QStringLiteral("%1 jam %2 menit").arg(hours).arg(minutes);
    return QStringLiteral("%1 menit").arg(minutes);
}

QString alreadyReturnedText(const PermissionReturn& stored)
{
    QString verdict = PermissionRequestModel::statusLabel(stored.status);
    // Widened before multiplying, since a 32-bit product would overflow from 35,792 minutes, about
    // 25 days. Below one minute the verdict stands alone.
    if (stored.lateMinutes >= 1)
        verdict += QLatin1Char(' ') + lateDurationOf(qint64(stored.lateMinutes) * 60 * 1000);
    return QStringLiteral("Kembali sudah dicatat sebelumnya pada ")
           + formatDateTime(toWib(stored.actualReturnTime), QStringLiteral("dd/MM/yyyy HH:mm")) + QStringLiteral(" (")
           + verdict + QStringLiteral(").");
}

// Both fields are refreshed whichever time was picked, because setDeparture may have moved the
// expected return as well.
void showTripTimes(TripTimeField* departureField, TripTimeField* expectedField, const QDateTime& departure,
                   const QDateTime& expectedReturn)
{
    departureField->setDateTime(departure);
    expectedField->setDateTime(expectedReturn);
    if (!expectedField->errorText().isEmpty())
        expectedField->setError(checkTripTimes(departure, expectedReturn));
}

// The picker starts from the present time, not from the value in the field. An expected return is
// stored even when it lies before the departure; checkTripTimes is what reports that.
QCoro::Task<bool> pickTripTime(QWidget* context, bool departure, QDateTime& departureTime, QDateTime& expectedReturn)
{
    QPointer<QWidget> guard(context);
    const std::optional<QDateTime> picked = co_await pickDateTime(context, wibCurrentDateTime());
    // The two time references point into `context`, so this check must come before either is
    // written.
    if (!picked || !guard)
        co_return false;
    if (departure)
        setDeparture(departureTime, expectedReturn, *picked);
    else
        expectedReturn = *picked;
    co_return true;
}

// `type` and `detail` are captured by reference and must live as long as `context`, whose
// destruction ends the connections. Which fields are visible for the stored type is not set here
// but by showCompanionFields. Edits of the name do not run `changed`; a form that wants to follow
// them connects the name field itself.
CompanionFields addCompanionFields(QVBoxLayout* column, QObject* context, std::optional<QString>& type,
                                   std::optional<QString>& detail, const std::optional<QString>& storedName,
                                   std::function<void()> changed)
{
    CompanionFields fields{companionTypeField(), companionDetailField(),
                           new toolkit::TextField(QStringLiteral("Nama Pendamping"))};
    // Stored values go in before the signals are connected, so showing them neither writes back
    // nor runs `changed`.
    showStored(fields.type, type);
    column->addWidget(fields.type);
    showStored(fields.detail, detail);
    QObject::connect(fields.detail, &toolkit::DropDown::currentIndexChanged, context, [fields, &detail, changed] {
        detail = chosenKey(fields.detail);
        if (changed)
            changed();
    });
    column->addWidget(fields.detail);
    fields.name->setObjectName(QStringLiteral("companionNameField"));
    fields.name->setText(storedName.value_or(QString()));
    column->addWidget(fields.name);
    // The order matters: the key is stored, then the dependent fields are cleared and shown or
    // hidden, and `changed` comes last, so that a followNewPermission called from it sees the new
    // visibility.
    QObject::connect(fields.type, &toolkit::DropDown::currentIndexChanged, context, [fields, &type, &detail, changed] {
        type = chosenKey(fields.type);
        companionTypeChosen(type, detail, fields.detail, fields.name);
        if (changed)
            changed();
    });
    return fields;
}

void showStored(toolkit::DropDown* field, const std::optional<QString>& value)
{
    if (!value) {
        field->setCurrentIndex(-1);
        return;
    }
    // An unknown value is appended and chosen: with five entries it lands at index 5, and
    // chosenKey then returns it as it was stored.
    int index = field->findData(*value);
    if (index < 0) {
        field->addItem(*value, *value);
        index = field->count() - 1;
    }
    field->setCurrentIndex(index);
}

// Cancelling the time discards the day as well. The guard is checked after each picker, since
// `context` could be destroyed while either is open, and the second picker needs it as its parent.
QCoro::Task<std::optional<QDateTime>> pickDateTime(QWidget* context, QDateTime start)
{
    QPointer<QWidget> guard(context);
    // The pickers show and take the school's clock.
    start = toWib(start);
    toolkit::DatePickerOptions options;
    options.initialDate = start.date();
    options.firstDate = QDate(2020, 1, 1);
    options.lastDate = QDate(2030, 1, 1);
    const std::optional<QDate> day = co_await toolkit::showDatePicker(context, options);
    if (!day || !guard)
        co_return std::nullopt;
    const std::optional<QTime> time = co_await toolkit::showTimePicker(context, start.time());
    if (!time || !guard)
        co_return std::nullopt;
    // Only hour and minute are kept, so two picks of the same minute are equal and checkTripTimes
    // accepts them.
    co_return wibDateTime(*day, QTime(time->hour(), time->minute()));
}

// Only asks; the deleting is left to the caller once this answers true.
QCoro::Task<bool> confirmDelete(QWidget* context, PermissionRequestModel permission)
{
    toolkit::ConfirmOptions options;
    options.title = QStringLiteral("Hapus Izin");
    options.message = QStringLiteral("Hapus izin untuk ") + studentNameOf(permission) + QStringLiteral("?");
    options.cancelText = QStringLiteral("Batal");
    options.confirmText = QStringLiteral("Hapus");
    options.destructive = true;
    co_return co_await toolkit::confirm(context, options);
}

// The state lives in the button's dynamic properties, so no caller has to keep it. The button must
// have no layout of its own, because the busy row is installed as its layout and deleted again at
// the end.
void setBusy(toolkit::Button* button, bool busy, int diameter, const QString& busyText)
{
    // A repeated call must do nothing: a second `true` would save the emptied label as "idleText"
    // and lose the real one. An unset property reads as false, so `false` on a fresh button is
    // harmless.
    if (busy == button->property("busy").toBool())
        return;
    button->setProperty("busy", busy);
    if (busy) {
        button->setProperty("idleText", button->text());
        button->setProperty("idleIcon", button->materialIcon().name());
        button->setEnabled(false);
        // The button's own label and icon give way to a row of a progress circle and the text.
        const QString text = busyText.isEmpty() ? button->text() : busyText;
        button->setText(QString());
        button->setMaterialIcon(toolkit::Icon());
        const QColor colour = button->palette().color(QPalette::Disabled, QPalette::ButtonText);
        auto* row = new QHBoxLayout(button);
        row->setContentsMargins(8, 0, 8, 0);
        row->setSpacing(8);
        row->addStretch(1);
        auto* progress = new toolkit::CircularProgress;
        progress->setObjectName(QStringLiteral("busyProgress"));
        progress->setDiameter(diameter);
        progress->setStrokeWidth(2);
        progress->setColor(colour);
        progress->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(progress, 0, Qt::AlignVCenter);
        auto* label = styledLabel(text, toolkit::TextStyle::LabelLarge, QStringLiteral("busyText"), colour);
        // As heavy as the buttons' own labels.
        label->setStyleSheet(label->styleSheet() + QStringLiteral(" font-weight: 600;"));
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(label, 0, Qt::AlignVCenter);
        row->addStretch(1);
        return;
    }
    // Deleting a layout leaves its widgets behind as children of the button, so the row is cleared
    // first. The button must be without a layout again before the next busy row can be installed.
    if (QLayout* row = button->layout()) {
        clearLayoutAtOnce(row);
        delete row;
    }
    button->setText(button->property("idleText").toString());
    // When the saved name yields no icon, the button keeps the empty one it was given while busy.
    if (const auto icon = toolkit::Icon::fromName(button->property("idleIcon").toString()))
        button->setMaterialIcon(*icon);
    // Enabled whatever it was before; a caller that wants it disabled does so after this call.
    button->setEnabled(true);
}

QString studentNameOf(const PermissionRequestModel& permission)
{
    return permission.studentName ? *permission.studentName : QStringLiteral("Siswa");
}

QColor statusColor(const QString& status)
{
    return AppConstants::permissionStatusColors().value(status, material::kGrey500);
}

// Reports the first problem only, and the type comes first because the later checks dereference
// it. "orang_tua" with neither parent nor name gives "Pilih ayah/ibu"; once the parent is chosen
// it gives "Isi nama pendamping".
QString companionProblem(const std::optional<QString>& type, const std::optional<QString>& detail, const QString& name)
{
    if (!type)
        return QStringLiteral("Pilih pendamping");
    if (*type == QStringLiteral("orang_tua") && !detail)
        return QStringLiteral("Pilih ayah/ibu");
    if (*type != QStringLiteral("sendiri") && name.trimmed().isEmpty())
        return QStringLiteral("Isi nama pendamping");
    return QString();
}

namespace {

QString studentProblem(const NewPermissionChoices& c) { return c.student ? QString() : QStringLiteral("Pilih siswa"); }
QString reasonProblem(const NewPermissionChoices& c) { return c.reason ? QString() : QStringLiteral("Pilih alasan"); }
// The name is read from its field at the moment of the check, while type and parent come from
// `choices`.
QString companionProblemOf(const NewPermissionFields& fields, const NewPermissionChoices& c)
{
    return companionProblem(c.companionType, c.companionDetail, fields.companion.name->text());
}
QList<toolkit::InputDecorator*> companionDecorators(const NewPermissionFields& fields)
{
    return {fields.companion.type, fields.companion.detail, fields.companion.name};
}
// Asks about the field's own visibility within its parent, so the answer also holds while the
// whole form is not shown.
bool onScreen(const QWidget* field) { return field->isVisibleTo(field->parentWidget()); }

} // namespace

// Every check runs before any message is set, so one save shows all problems together rather than
// the first. All pointers in `fields` must be set, although the struct starts them at null.
bool validateNewPermission(const NewPermissionFields& fields, const NewPermissionChoices& choices)
{
    const QString student = studentProblem(choices);
    const QString reason = reasonProblem(choices);
    const QString companion = companionProblemOf(fields, choices);
    const QString times = checkTripTimes(choices.departure, choices.expectedReturn);
    fields.student->setErrorText(student);
    fields.reason->setErrorText(reason);
    // The companion's one message under each of its fields on screen.
    for (toolkit::InputDecorator* field : companionDecorators(fields))
        field->setErrorText(onScreen(field) ? companion : QString());
    fields.expectedReturn->setError(times);
    return student.isEmpty() && reason.isEmpty() && companion.isEmpty() && times.isEmpty();
}

// The expected return is not handled here; showTripTimes keeps its message up to date. A companion
// message may change instead of vanishing, as when choosing a parent turns "Pilih ayah/ibu" into
// "Isi nama pendamping" under each visible field that had it.
void followNewPermission(const NewPermissionFields& fields, const NewPermissionChoices& choices)
{
    // Only messages already shown follow: the fields are checked when saving.
    if (fields.student->hasError())
        fields.student->setErrorText(studentProblem(choices));
    if (fields.reason->hasError())
        fields.reason->setErrorText(reasonProblem(choices));
    const QString companion = companionProblemOf(fields, choices);
    for (toolkit::InputDecorator* field : companionDecorators(fields))
        if (!onScreen(field))
            field->setErrorText(QString()); // a field shown again starts without a message
        else if (field->hasError())
            field->setErrorText(companion);
}

} // namespace permission_ui
