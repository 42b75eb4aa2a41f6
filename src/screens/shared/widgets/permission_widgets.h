#pragma once
// Parts of the permission screens of the homeroom teacher and the boarding supervisor, and of the
// homeroom screens that look up the teacher's class: the outlined box that shows a trip time and
// opens the pickers, the question before a permission is deleted, the busy state of a save button,
// and the check that the expected return does not lie before the departure.
#include "models/class_model.h"
#include "models/permission_request_model.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QVBoxLayout;
class WaliKelasService;

class QScrollArea;

namespace toolkit {
class Button;
class DropDown;
class TextField;
} // namespace toolkit

// "dd/MM/yyyy HH:mm" in an outlined box with a calendar icon; a press emits clicked().
class DateTimeBox : public QWidget {
    Q_OBJECT
public:
    explicit DateTimeBox(QWidget* parent = nullptr);
    void setDateTime(const QDateTime& time);
    QString text() const;
    // Red outline while the field's message is shown.
    void setError(bool error);

    QSize sizeHint() const override;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString m_text;
    bool m_error = false;
};

// A titled trip time: the heading (small title style), 4 below it the box, and under the box a
// red message line that stays hidden until setError gives it a text.
class TripTimeField : public QWidget {
    Q_OBJECT
public:
    TripTimeField(const QString& heading, const QString& name, QWidget* parent = nullptr);
    DateTimeBox* box() const { return m_box; }
    void setDateTime(const QDateTime& time) { m_box->setDateTime(time); }
    // An empty text hides the message.
    void setError(const QString& message);
    QString errorText() const;

signals:
    void clicked();

private:
    DateTimeBox* m_box;
    QLabel* m_error;
};

namespace permission_ui {

// The field message when the expected return lies before the departure.
QString expectedBeforeDepartureText();
// The message for a pair of planned times, "" when the expected return is not before the departure.
QString checkTripTimes(const QDateTime& departure, const QDateTime& expectedReturn);

// The form's scrolling column, 16 from every edge and 16 between fields; `column` receives its
// layout.
QScrollArea* formScroller(QVBoxLayout*& column);
// The drop-downs of the reason ("Alasan"), the companion ("Pergi Dengan Siapa") and the parent
// ("Ayah / Ibu"), with the entries in the order the forms offer them and nothing chosen.
toolkit::DropDown* reasonField();
toolkit::DropDown* companionTypeField();
toolkit::DropDown* companionDetailField();
// A companion type was chosen: a type other than "orang_tua" clears the parent, "sendiri" empties
// the name; then the fields follow the type (showCompanionFields).
void companionTypeChosen(const std::optional<QString>& type, std::optional<QString>& detail,
                         toolkit::DropDown* detailField, toolkit::TextField* nameField);
// The parent's field only for "orang_tua", the name's for a chosen type other than "sendiri".
void showCompanionFields(const std::optional<QString>& type, toolkit::DropDown* detailField,
                         toolkit::TextField* nameField);
// The key of the entry chosen, none without a choice.
std::optional<QString> chosenKey(const toolkit::DropDown* field);

// The one rule of the companion's three fields, "" when they hold: a type is chosen, "orang_tua"
// has its parent, and every type but "sendiri" has a name that is not blank.
QString companionProblem(const std::optional<QString>& type, const std::optional<QString>& detail, const QString& name);

// A new departure: stored, and an expected return before it moves to two hours after it.
void setDeparture(QDateTime& departure, QDateTime& expectedReturn, const QDateTime& picked);
// A lateness as the return screens word it: "<d> hari <h> jam <m> menit" from a day on,
// "<h> jam <m> menit" from an hour on, else "<m> menit".
QString lateDurationOf(qint64 msecs);
// The notice of a "Kembali" that found the return recorded already: when (the school's time)
// and its verdict, "Kembali sudah dicatat sebelumnya pada 17/12/2026 10:05 (Tepat Waktu)." or
// "… (Terlambat 15 menit).".
QString alreadyReturnedText(const PermissionReturn& stored);
// The trip's two times shown in their fields; a message already under the expected return
// follows them.
void showTripTimes(TripTimeField* departureField, TripTimeField* expectedField, const QDateTime& departure,
                   const QDateTime& expectedReturn);
// Picks a day and time from now (pickDateTime) for the departure or the expected return, members
// of `context`, and stores it as setDeparture does; false, and nothing touched, when cancelled or
// when `context` has closed meanwhile.
QCoro::Task<bool> pickTripTime(QWidget* context, bool departure, QDateTime& departureTime, QDateTime& expectedReturn);
// The companion's three fields added to `column` (type, parent, name) showing the stored values;
// a choice goes to `type` or `detail` (members of `context`), a chosen type runs
// companionTypeChosen, and `changed`, when given, runs after either choice.
struct CompanionFields {
    toolkit::DropDown* type;
    toolkit::DropDown* detail;
    toolkit::TextField* name;
};
CompanionFields addCompanionFields(QVBoxLayout* column, QObject* context, std::optional<QString>& type,
                                   std::optional<QString>& detail, const std::optional<QString>& storedName,
                                   std::function<void()> changed = {});
// The new-permission form's fields that carry a message, and what the form holds when they are
// checked; the homeroom teacher's and the boarding supervisor's forms both check through these.
struct NewPermissionFields {
    toolkit::DropDown* student = nullptr;
    toolkit::DropDown* reason = nullptr;
    CompanionFields companion{};
    TripTimeField* expectedReturn = nullptr;
};
struct NewPermissionChoices {
    std::optional<QString> student;
    std::optional<QString> reason;
    std::optional<QString> companionType;
    std::optional<QString> companionDetail;
    QDateTime departure;
    QDateTime expectedReturn;
};
// Saving: every field's check with its message under it ("Pilih siswa", "Pilih alasan", the
// companion's one message under each of its fields on screen, the trip times); true when all pass.
bool validateNewPermission(const NewPermissionFields& fields, const NewPermissionChoices& choices);
// After a change: only the messages on screen follow their field's check, so a valid choice takes
// its message away and nothing turns red before a save; a companion field just shown starts
// without a message.
void followNewPermission(const NewPermissionFields& fields, const NewPermissionChoices& choices);
// Shows a stored value in a drop-down; a value outside the entries gets an entry of its own, so it
// is shown and sent back unchanged; none chooses nothing.
void showStored(toolkit::DropDown* field, const std::optional<QString>& value);

// The signed-in teacher's class, as the screens look it up when they open.
struct ClassLookup {
    bool signedIn = false;
    std::optional<ClassModel> klass; // none: the teacher leads no class
    QString failure;                 // the lookup's failure as the screen shows it, "" when it answered
};
QCoro::Task<ClassLookup> lookUpTeacherClass(WaliKelasService& service);

// The date picker (1 January 2020 to 1 January 2030, starting on `start`'s day) and then the time
// picker (starting at `start`'s hour and minute): the chosen day at the chosen time, seconds 0,
// local time; none when either is cancelled.
QCoro::Task<std::optional<QDateTime>> pickDateTime(QWidget* context, QDateTime start);

// "Hapus Izin" / "Hapus izin untuk <name>?" with "Batal" and "Hapus"; true only for "Hapus".
QCoro::Task<bool> confirmDelete(QWidget* context, PermissionRequestModel permission);

// A save button at work: disabled, a progress circle of `diameter` (stroke 2) in place of its icon
// and, when `busyText` is not empty, that text in place of its label; false brings back both.
void setBusy(toolkit::Button* button, bool busy, int diameter, const QString& busyText = {});

// The student's name, or "Siswa" without one.
QString studentNameOf(const PermissionRequestModel& permission);
// The colour of a permission status, grey for a status without one.
QColor statusColor(const QString& status);

} // namespace permission_ui
