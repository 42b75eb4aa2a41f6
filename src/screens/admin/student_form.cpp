#include "screens/admin/student_form.h"

#include "helpers/snackbar_helper.h"
#include "models/student_model.h"
#include "providers/student_provider.h"
#include "services/admin_service.h"

#include "toolkit/dialogs.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/text_field.h"
#include "widgets/styled_label.h"

#include <QFont>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QJsonValue>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {

toolkit::TextField* requiredField(const QString& label, const QString& message, const char* name)
{
    auto* field = new toolkit::TextField(label);
    field->setObjectName(QString::fromLatin1(name));
    field->setValidator([message](const QString& text) { return text.trimmed().isEmpty() ? message : QString(); });
    return field;
}

} // namespace

StudentForm::StudentForm(const StudentModel* student, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("studentForm"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(14);

    auto* title = styledLabel(student ? QStringLiteral("Edit Siswa") : QStringLiteral("Tambah Siswa"),
                              toolkit::TextStyle::TitleLarge, QStringLiteral("dialogTitle"));
    title->setStyleSheet(QStringLiteral("font-weight: 600;")); // semi-bold over the theme's style
    layout->addWidget(title);

    m_nisn = requiredField(QStringLiteral("NISN (No. Identitas)"), QStringLiteral("NISN wajib diisi"), "nisnField");
    m_nis = requiredField(QStringLiteral("NIS (Nomor Intern)"), QStringLiteral("NIS wajib diisi"), "nisField");
    m_name = requiredField(QStringLiteral("Nama Lengkap"), QStringLiteral("Nama wajib diisi"), "nameField");
    m_gender = new toolkit::DropDown(QStringLiteral("Jenis Kelamin"));
    m_gender->setObjectName(QStringLiteral("genderField"));
    m_gender->addItem(QStringLiteral("Laki-laki (L)"), QStringLiteral("L"));
    m_gender->addItem(QStringLiteral("Perempuan (P)"), QStringLiteral("P"));
    m_gender->setCurrentIndex(-1);
    m_birth = new toolkit::TextField(QStringLiteral("Tempat, Tanggal Lahir"));
    m_birth->setObjectName(QStringLiteral("birthField"));
    m_birth->setHint(QStringLiteral("Cth: Jakarta, 2005-01-15"));
    for (QWidget* field : {static_cast<QWidget*>(m_nisn), static_cast<QWidget*>(m_nis), static_cast<QWidget*>(m_name),
                           static_cast<QWidget*>(m_gender), static_cast<QWidget*>(m_birth)})
        layout->addWidget(field);

    if (student) {
        m_nisn->setText(student->nisn.value_or(QString()));
        m_nis->setText(student->nis);
        m_name->setText(student->fullName);
        m_birth->setText(student->tempatTanggalLahir);
        if (student->gender)
            m_gender->setCurrentIndex(m_gender->findData(*student->gender));
    }

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new toolkit::TextButton(QStringLiteral("Batal"));
    cancel->setObjectName(QStringLiteral("cancelButton"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel);
    auto* save = new toolkit::FilledButton(QStringLiteral("Simpan"));
    save->setObjectName(QStringLiteral("saveButton"));
    connect(save, &QPushButton::clicked, this, [this] {
        if (validate())
            accept();
    });
    buttons->addWidget(save);
    layout->addLayout(buttons);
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

QString StudentForm::nis() const { return m_nis->text().trimmed(); }
QString StudentForm::nisn() const { return m_nisn->text().trimmed(); }
QString StudentForm::fullName() const { return m_name->text().trimmed(); }
QString StudentForm::tempatTanggalLahir() const { return m_birth->text(); }

std::optional<QString> StudentForm::gender() const
{
    if (m_gender->currentIndex() < 0)
        return std::nullopt;
    return m_gender->currentData().toString();
}

QCoro::Task<> showStudentForm(QWidget* screen, StudentProvider& students, AdminService& service, QString classId,
                              std::optional<StudentModel> student)
{
    QPointer<QWidget> alive(screen);
    auto* form = new StudentForm(student ? &*student : nullptr);
    const int answer = co_await toolkit::showDialog(screen, form);
    if (answer != QDialog::Accepted || !alive)
        co_return;
    // The dialog stays readable until the next wait.
    const QString nis = form->nis();
    const QString nisn = form->nisn();
    const QString fullName = form->fullName();
    const QString birth = form->tempatTanggalLahir();
    const std::optional<QString> gender = form->gender();

    const bool taken =
        co_await service.isNisnExists(nisn, student ? std::optional<QString>(student->id) : std::nullopt);
    if (!alive)
        co_return;
    if (taken) {
        SnackBarHelper::error(screen, QStringLiteral("NISN \"%1\" sudah digunakan siswa lain").arg(nisn));
        co_return;
    }

    if (!student) {
        StudentModel created;
        created.nis = nis;
        created.nisn = nisn;
        created.fullName = fullName;
        created.gender = gender;
        created.tempatTanggalLahir = birth;
        created.classId = classId;
        const bool ok = co_await students.createStudent(created);
        if (!alive)
            co_return;
        if (ok)
            SnackBarHelper::success(screen, QStringLiteral("Siswa berhasil ditambahkan"));
        else
            SnackBarHelper::error(screen, students.error().value_or(QStringLiteral("Gagal menambah siswa")));
        co_return;
    }

    QJsonObject columns{
        {QStringLiteral("nis"), nis},
        {QStringLiteral("nisn"), nisn},
        {QStringLiteral("full_name"), fullName},
        {QStringLiteral("gender"), gender ? QJsonValue(*gender) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("tempat_tanggal_lahir"), birth},
        {QStringLiteral("class_id"), classId},
    };
    const bool ok = co_await students.updateStudent(student->id, columns);
    if (!alive)
        co_return;
    if (ok)
        SnackBarHelper::success(screen, QStringLiteral("Siswa berhasil diperbarui"));
    else
        SnackBarHelper::error(screen, students.error().value_or(QStringLiteral("Gagal memperbarui siswa")));
}
