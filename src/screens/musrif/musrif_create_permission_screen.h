#pragma once
// "/musrif/create-permission": the form on which the boarding supervisor records that a student
// of his rooms leaves the boarding house: who, why, with whom, when, and when the student is
// expected back. The save button is off from the first press; a failed check of open permissions
// stops the save ("Gagal memeriksa izin aktif: …"); an expected return before the departure is a
// field message. The permission and its attendance days are stored in one call. The students
// reload on the master-data notifier while the form is not saving.
#include "screens/wali_kelas/permission_widgets.h"
#include "services/musrif_service.h"
#include "toolkit/widgets/scaffold.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

class QStackedLayout;
class TripTimeField;

namespace toolkit {
class Button;
class DropDown;
class TextField;
} // namespace toolkit

class MusrifCreatePermissionScreen : public toolkit::Scaffold {
    Q_OBJECT
public:
    explicit MusrifCreatePermissionScreen(QWidget* parent = nullptr);
    ~MusrifCreatePermissionScreen() override;

    const QDateTime& departureTime() const { return m_departure; }
    const QDateTime& expectedReturnTime() const { return m_expected; }
    bool isLoading() const { return m_loading; }
    bool isSaving() const { return m_saving; }
    const QList<StudentModel>& students() const { return m_students; }

    QCoro::Task<> _save();

private:
    QCoro::Task<> _loadStudents();
    QCoro::Task<> _pickDateTime(bool departure);
    permission_ui::NewPermissionFields formFields() const;
    permission_ui::NewPermissionChoices formChoices() const;
    // Every field's check with its messages, when saving; true when all pass.
    bool validateForm();
    // After a change: the messages on screen follow their field's check.
    void followMessages();
    void fillStudents();
    void showTimes();
    void setSaving(bool saving);

    MusrifService m_service;
    QList<StudentModel> m_students;
    bool m_loading = true;
    bool m_saving = false;
    std::optional<QString> m_studentId;
    std::optional<QString> m_reason;
    std::optional<QString> m_companionType;
    std::optional<QString> m_companionDetail;
    QDateTime m_departure;
    QDateTime m_expected;

    QStackedLayout* m_pages = nullptr;
    toolkit::DropDown* m_student = nullptr;
    toolkit::DropDown* m_reasonField = nullptr;
    toolkit::DropDown* m_companionTypeField = nullptr;
    toolkit::DropDown* m_companionDetailField = nullptr;
    toolkit::TextField* m_companionName = nullptr;
    toolkit::TextField* m_description = nullptr;
    TripTimeField* m_departureField = nullptr;
    TripTimeField* m_expectedField = nullptr;
    toolkit::Button* m_saveButton = nullptr;
};
