/*
 * Builds the dialog for adding or editing one student and runs its save as a coroutine. The form
 * collects and checks the text; showStudentForm() reads it once, asks the admin service whether
 * the NISN is taken, then has the student state create a record or update its columns. A problem
 * on the way leaves the write step as an exception, so the success notice at the end depends on
 * the dialog reporting a completed save. Both modes share this path and differ in whether
 * `student` holds a value.
 */
#include "screens/admin/student_form.h"

#include "helpers/app_exception.h"
#include "models/student_model.h"
#include "providers/student_provider.h"
#include "services/admin_service.h"
#include "widgets/snackbar_helper.h"

#include "toolkit/dialogs.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/text_field.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QPointer>
#include <QPushButton>
#include <stdexcept>

StudentForm::StudentForm(const StudentModel* student, QWidget* parent)
    : FormDialog(student ? QStringLiteral("Edit Siswa") : QStringLiteral("Tambah Siswa"), QStringLiteral("Simpan"),
                 QStringLiteral("studentForm"), parent)
{
    confirmButton()->setObjectName(QStringLiteral("saveButton"));
    m_nisn = addRequiredField(QStringLiteral("NISN (No. Identitas)"), QStringLiteral("NISN wajib diisi"),
                              QStringLiteral("nisnField"));
    m_nis = addRequiredField(QStringLiteral("NIS (Nomor Intern)"), QStringLiteral("NIS wajib diisi"),
                             QStringLiteral("nisField"));
    m_name = addRequiredField(QStringLiteral("Nama Lengkap"), QStringLiteral("Nama wajib diisi"),
                              QStringLiteral("nameField"));
    m_gender = addField(new toolkit::DropDown(QStringLiteral("Jenis Kelamin")), QStringLiteral("genderField"));
    m_gender->addItem(QStringLiteral("Laki-laki (L)"), QStringLiteral("L"));
    m_gender->addItem(QStringLiteral("Perempuan (P)"), QStringLiteral("P"));
    // Index -1 stands for "nothing chosen", which gender() turns into an empty optional; a
    // preselected entry would be saved as if the user had picked it.
    m_gender->setCurrentIndex(-1);
    m_birth = addField(new toolkit::TextField(QStringLiteral("Tempat, Tanggal Lahir")), QStringLiteral("birthField"));
    m_birth->setHint(QStringLiteral("Cth: Jakarta, 2005-01-15"));

    if (student) {
        m_nisn->setText(student->nisn.value_or(QString()));
        m_nis->setText(student->nis);
        m_name->setText(student->fullName);
        m_birth->setText(student->tempatTanggalLahir);
        // A student without a gender keeps the -1 set above.
        if (student->gender)
            m_gender->setCurrentIndex(m_gender->findData(*student->gender));
    }
    setMinimumWidth(400);
}

bool StudentForm::validate()
{
    // Every field shows its own message, so all are checked even after the first failure.
    const bool nisn = m_nisn->validate();
    const bool nis = m_nis->validate();
    const bool name = m_name->validate();
    return nisn && nis && name;
}

// Trimmed here, so the NISN check and the save see the same value: " 123 " is looked up and stored
// as 123.
QString StudentForm::nis() const { return m_nis->text().trimmed(); }
QString StudentForm::nisn() const { return m_nisn->text().trimmed(); }
QString StudentForm::fullName() const { return m_name->text().trimmed(); }
QString StudentForm::tempatTanggalLahir() const { return m_birth->text(); }

// Gives the code stored with the entry, "L" or "P", not the label on display.
std::optional<QString> StudentForm::gender() const
{
    if (m_gender->currentIndex() < 0)
        return std::nullopt;
    return m_gender->currentData().toString();
}

QCoro::Task<> showStudentForm(QWidget* screen, StudentProvider& students, AdminService& service, QString classId,
                              std::optional<StudentModel> student)
{
    // The screen can be destroyed while the dialog is open; this pointer tells before the closing
    // notice is shown.
    QPointer<QWidget> alive(screen);
    // `student` is a by-value parameter kept in the coroutine frame, so its address holds while
    // the constructor copies the texts out.
    auto* form = new StudentForm(student ? &*student : nullptr);
    // The NISN check and the save run with the form open: a taken NISN or a refused write is the
    // notice over the form, which keeps every value for another try.
    AdminService checker = service;
    StudentProvider* state = &students;
    const bool saved = co_await showWritingDialog(
        screen, form,
        [form, checker, state, classId, student]() mutable -> QCoro::Task<> {
            // Read once, before the first suspension: the NISN that is checked is then the one
            // that is saved, and the form is not touched after the awaits.
            const QString nis = form->nis();
            const QString nisn = form->nisn();
            const QString fullName = form->fullName();
            const QString birth = form->tempatTanggalLahir();
            const std::optional<QString> gender = form->gender();
            // An edit passes the student's own id, so that an unchanged NISN does not count
            // against its owner; an add has no id to pass.
            const bool taken =
                co_await checker.isNisnExists(nisn, student ? std::optional<QString>(student->id) : std::nullopt);
            if (taken)
                throw std::runtime_error(
                    QStringLiteral("NISN \"%1\" sudah digunakan siswa lain").arg(nisn).toStdString());
            bool ok = false;
            if (!student) {
                StudentModel created;
                created.nis = nis;
                created.nisn = nisn;
                created.fullName = fullName;
                created.gender = gender;
                created.tempatTanggalLahir = birth;
                created.classId = classId;
                ok = co_await state->createStudent(created);
            } else {
                // A gender that was not chosen goes out as an explicit null, so the object has the
                // same six keys whichever fields are filled in.
                QJsonObject columns{
                    {QStringLiteral("nis"), nis},
                    {QStringLiteral("nisn"), nisn},
                    {QStringLiteral("full_name"), fullName},
                    {QStringLiteral("gender"), gender ? QJsonValue(*gender) : QJsonValue(QJsonValue::Null)},
                    {QStringLiteral("tempat_tanggal_lahir"), birth},
                    {QStringLiteral("class_id"), classId},
                };
                ok = co_await state->updateStudent(student->id, columns);
            }
            // The state reports a refused write as false; throwing turns that into a failure of
            // the dialog's write step. The state's own failure comes first, the general text when
            // it has none.
            if (!ok)
                throw state->failure().value_or(AppException(student ? QStringLiteral("Gagal memperbarui siswa")
                                                                     : QStringLiteral("Gagal menambah siswa")));
        },
        QString());
    if (saved && alive)
        SnackBarHelper::success(screen, student ? QStringLiteral("Siswa berhasil diperbarui")
                                                : QStringLiteral("Siswa berhasil ditambahkan"));
}
