#pragma once
// "/wali-kelas/create-permission": the form on which the homeroom teacher records that a student
// of the class leaves school: who, why, with whom, when, and when the student is expected back.
// Saving refuses a student who still has an open permission, inserts the permission through the
// shared permission state and writes the student's attendance from the departure to today.
#include "screens/wali_kelas/permission_widgets.h"
#include "services/wali_kelas_service.h"
#include "toolkit/widgets/scaffold.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

class PermissionProvider;
class QLabel;
class QStackedLayout;
class TripTimeField;

namespace toolkit {
class Button;
class DropDown;
class InputDecorator;
class TextArea;
class TextField;
} // namespace toolkit

class CreatePermissionScreen : public toolkit::Scaffold {
    Q_OBJECT
public:
    explicit CreatePermissionScreen(QWidget* parent = nullptr);
    ~CreatePermissionScreen() override;

    const QDateTime& departureTime() const { return m_departure; }
    const QDateTime& expectedReturnTime() const { return m_expected; }
    bool isLoading() const { return m_loading; }
    bool isSaving() const { return m_saving; }
    const std::optional<QString>& classId() const { return m_classId; }

private:
    QCoro::Task<> _loadClass();
    QCoro::Task<> _pickDateTime(bool departure);
    permission_ui::NewPermissionFields formFields() const;
    permission_ui::NewPermissionChoices formChoices() const;
    // Runs every field's check and shows the messages; true when all pass.
    bool validateForm();
    // After a change: each message on screen shows the field's check again (a valid choice clears
    // it); a field just shown starts without one.
    void followMessages();
    QCoro::Task<> _save();

    void fillStudents();
    void companionChanged();
    void showTimes();
    void setSaving(bool saving);

    WaliKelasService m_service;
    PermissionProvider& m_permissions;
    bool m_loading = true;
    bool m_saving = false;
    std::optional<QString> m_classId;
    std::optional<QString> m_studentId;
    std::optional<QString> m_reason;
    std::optional<QString> m_companionType;
    std::optional<QString> m_companionDetail;
    QDateTime m_departure;
    QDateTime m_expected;

    QStackedLayout* m_pages = nullptr;
    QLabel* m_failure = nullptr;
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
