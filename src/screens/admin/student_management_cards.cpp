// The student screen's identity cards: one student's or the selected class's.
#include "screens/admin/student_management_screen.h"

#include "helpers/academic_year.h"
#include "helpers/failure_text.h"
#include "providers/student_provider.h"
#include "screens/shared/card_print_choices.h"
#include "services/student_card_service.h"
#include "widgets/snackbar_helper.h"
#include "widgets/styled_label.h"

#include "platform/clock.h"
#include "platform/services.h"
#include "toolkit/dialogs.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/icons.h"

#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// "Cetak Kartu": five years around the calendar year, starting at the current academic year;
// none when cancelled.
QCoro::Task<std::optional<QString>> chooseCardYear(QWidget* context, QString prompt)
{
    // The clock is read once, so the list and the preselected entry are built from the same day.
    const QDate today = platform::Services::clock().currentDate();
    auto* dialog = new QDialog;
    dialog->setObjectName(QStringLiteral("cardYearDialog"));
    dialog->setMinimumWidth(340);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 24, 24, 20);
    auto* head = new QHBoxLayout;
    auto* icon = new QLabel;
    icon->setPixmap(
        toolkit::iconPixmap(toolkit::Icon("calendar_today"), dialog->palette().color(QPalette::Highlight), 24));
    head->addWidget(icon);
    head->addWidget(
        styledLabel(QStringLiteral("Cetak Kartu"), toolkit::TextStyle::TitleLarge, QStringLiteral("dialogTitle")), 1);
    layout->addLayout(head);
    layout->addWidget(styledLabel(prompt, toolkit::TextStyle::BodyMedium, QStringLiteral("dialogMessage")));
    auto* years = new toolkit::DropDown(QStringLiteral("Tahun Ajaran"));
    years->setObjectName(QStringLiteral("yearField"));
    // With a clock in 2025 the entries run from 2023/2024 to 2027/2028.
    for (int i = -2; i <= 2; ++i)
        years->addItem(QStringLiteral("%1/%2").arg(today.year() + i).arg(today.year() + i + 1));
    // The preselection is found by its text, so academicYearOf() has to write a year in the same
    // "2025/2026" form as the loop above; a text that matches no entry would leave nothing chosen.
    years->setCurrentIndex(years->comboBox()->findText(academicYearOf(today)));
    layout->addWidget(years);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new toolkit::TextButton(QStringLiteral("Batal"));
    cancel->setObjectName(QStringLiteral("cancelButton"));
    auto* next = new toolkit::FilledButton(QStringLiteral("Lanjutkan"));
    next->setObjectName(QStringLiteral("confirmButton"));
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(next, &QPushButton::clicked, dialog, &QDialog::accept);
    buttons->addWidget(cancel);
    buttons->addWidget(next);
    layout->addLayout(buttons);
    // The dialog's widgets may be gone when the wait below ends. The guarded pointer tells, and a
    // vanished field then counts as a cancel.
    QPointer<toolkit::DropDown> field(years);
    const int result = co_await toolkit::showDialog(context, dialog);
    if (result != QDialog::Accepted || !field)
        co_return std::nullopt;
    co_return field->currentText();
}

// The year, the profile, the document and the chosen action; "Gagal cetak kartu: " on a failure.
QCoro::Task<> printStudentCards(QWidget* context, QString prompt, QString className, QList<StudentModel> students,
                                QString message, QString fileName)
{
    // Waiting for the year leaves time for the screen to close; printing goes on only with a
    // chosen year and a living `context`.
    QPointer<QWidget> guard(context);
    const std::optional<QString> year = co_await chooseCardYear(context, prompt);
    if (!year || !guard)
        co_return;
    // The document step receives the institution profile as an argument and holds its own copies
    // of the year, the class name and the students, so it depends on nothing that may change
    // during the dialogs.
    co_await printCardDocument(
        context,
        [year = *year, className, students](InstitutionProfile profile) -> QCoro::Task<QByteArray> {
            // Local to this coroutine, so the service lives until the PDF bytes have been
            // produced.
            StudentCardService service;
            co_return co_await service.generateCardPdf(year, className, profile.headmasterName, profile.headmasterNip,
                                                       profile.address, profile.name, students);
        },
        message, fileName);
}

} // namespace

// One card takes the same path as a whole class, as a list of one. For identifier 123 the file
// name is kartu_123_, then what cardNamePart() makes of the name, then .pdf.
QCoro::Task<> ManageStudentsScreen::_printSingleCard(StudentModel student)
{
    co_await printStudentCards(this, QStringLiteral("Pilih Tahun Ajaran:"), m_selectedClassName, {student},
                               QStringLiteral("Kartu ") + student.fullName + QStringLiteral(" siap."),
                               QStringLiteral("kartu_") + student.identifier() + QLatin1Char('_')
                                   + cardNamePart(student.fullName) + QStringLiteral(".pdf"));
}

// Prints the state's full list for the class, so an active search does not narrow the cards.
QCoro::Task<> ManageStudentsScreen::_printCards()
{
    if (!m_selectedClassId)
        co_return;
    // A list of its own: the count in the message and the cards in the document agree even if the
    // state reloads while the dialogs are open.
    const QList<StudentModel> students = m_students.students();
    // Checked ahead of the year question, so an empty class ends with a notice instead of a
    // dialog.
    if (students.isEmpty()) {
        SnackBarHelper::info(this, QStringLiteral("Tidak ada siswa"));
        co_return;
    }
    co_await printStudentCards(
        this, QStringLiteral("Pilih Tahun Ajaran untuk kartu:"), m_selectedClassName, students,
        QString::number(students.size()) + QStringLiteral(" kartu siap dicetak. Pilih tindakan:"),
        QStringLiteral("kartu_siswa_") + cardNamePart(m_selectedClassName) + QStringLiteral(".pdf"));
}
