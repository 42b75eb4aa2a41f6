#pragma once
// The "Buat Izin" form on which the homeroom teacher (a student of his class leaves school) and the
// boarding supervisor (a student of his rooms leaves the boarding house) record a leave: who, why,
// with whom, when, and when the student is expected back (departure now, expected return two
// hours later by default). The save button is off from the first press until the store has
// answered; saving checks every field, refuses a student who still has an open permission, stores
// the permission and closes the form with "Izin berhasil dibuat". The form's load (the role's
// screen's `_load`, through loads()) runs after the first frame, the loading view showing until
// the form is shown; a reload keeps the fields as they are. Where the students come from, how a
// failed load shows and how the permission is stored is the role's screen's.
#include "models/permission_request_model.h"
#include "models/student_model.h"
#include "screens/shared/widgets/permission_widgets.h"
#include "widgets/write_flow.h"

#include "toolkit/widgets/scaffold.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <exception>
#include <memory>
#include <optional>

class LoadCycle;
class PageStates;
class ScreenFrame;
class TripTimeField;

namespace toolkit {
class Button;
class DropDown;
class TextArea;
class TextField;
} // namespace toolkit

class PermissionFormScreen : public toolkit::Scaffold {
    Q_OBJECT
public:
    ~PermissionFormScreen() override;

    const QDateTime& departureTime() const { return m_choices.departure; }
    const QDateTime& expectedReturnTime() const { return m_choices.expectedReturn; }
    bool isLoading() const;
    bool isSaving() const { return m_saving; }

    QCoro::Task<> _save();

protected:
    PermissionFormScreen(const QString& objectName, QWidget* parent);

    // The students offered, "<name> (<NISN or NIS>)"; a student chosen before stays chosen while
    // offered.
    void fillStudents(const QList<StudentModel>& students);
    // The form, once the students are known.
    void showForm();
    bool showsForm() const;
    LoadCycle* loads() const { return m_loads; }
    // The role's load, run by loads().
    virtual QCoro::Task<> _load() = 0;

    // Whether the student has a permission that is still open.
    virtual QCoro::Task<bool> hasActivePermission(QString studentId) = 0;
    // Stores the new permission: none when stored, the refusal's text when refused; a failure
    // throws, read as saveFailure has it (the flow's failurePrefix and plainFailure).
    virtual QCoro::Task<std::optional<QString>> storePermission(PermissionRequestModel permission) = 0;
    virtual WriteFlow saveFailure() const = 0;

    bool m_saving = false;

private:
    QCoro::Task<> _pickDateTime(bool departure);
    permission_ui::NewPermissionFields formFields() const;
    // Runs every field's check and shows the messages; true when all pass.
    bool validateForm();
    // After a change: each message on screen shows the field's check again (a valid choice clears
    // it); a field just shown starts without one.
    void followMessages();
    void showTimes();
    void setSaving(bool saving);

    permission_ui::NewPermissionChoices m_choices;

    std::unique_ptr<ScreenFrame> m_frame; // the bar and the form's load cycle
    PageStates* m_page = nullptr;
    LoadCycle* m_loads = nullptr;
    toolkit::DropDown* m_student = nullptr;
    toolkit::DropDown* m_reasonField = nullptr;
    toolkit::DropDown* m_companionTypeField = nullptr;
    toolkit::DropDown* m_companionDetailField = nullptr;
    toolkit::TextField* m_companionName = nullptr;
    toolkit::TextArea* m_description = nullptr;
    TripTimeField* m_departureField = nullptr;
    TripTimeField* m_expectedField = nullptr;
    toolkit::Button* m_saveButton = nullptr;
};
