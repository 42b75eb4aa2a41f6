#pragma once
// The dialog in which a student of the selected class is added or edited on the student
// management screen, and the flow around it: the form's own checks, the NISN check against the
// other students and the save through the student state.
#include "models/student_model.h"
#include "widgets/form_dialog.h"

#include <QCoroTask>
#include <QString>
#include <optional>

class AdminService;
class StudentProvider;

namespace toolkit {
class DropDown;
class TextField;
} // namespace toolkit

class StudentForm : public FormDialog {
    Q_OBJECT
public:
    // Empty for adding; the student's values for editing.
    explicit StudentForm(const StudentModel* student, QWidget* parent = nullptr);

    // Checks every field, shows the messages under the failing ones; true when all hold.
    bool validate();

    // The values as the form holds them: NIS, NISN and name trimmed, the birth text as typed.
    QString nis() const;
    QString nisn() const;
    QString fullName() const;
    QString tempatTanggalLahir() const;
    std::optional<QString> gender() const;

    toolkit::TextField* nisnField() const { return m_nisn; }
    toolkit::TextField* nisField() const { return m_nis; }
    toolkit::TextField* nameField() const { return m_name; }
    toolkit::TextField* birthField() const { return m_birth; }
    toolkit::DropDown* genderField() const { return m_gender; }

private:
    toolkit::TextField* m_nisn;
    toolkit::TextField* m_nis;
    toolkit::TextField* m_name;
    toolkit::DropDown* m_gender;
    toolkit::TextField* m_birth;
};

// Opens the form over `screen` (add mode without `student`), then checks the NISN and saves into
// class `classId`, reporting the outcome in a notice. Ends quietly when `screen` closes meanwhile.
QCoro::Task<> showStudentForm(QWidget* screen, StudentProvider& students, AdminService& service, QString classId,
                              std::optional<StudentModel> student = std::nullopt);
