#pragma once
// "/tata-usaha/student-card": the office's exam numbers ("No. Peserta") of one class, academic year
// and semester in `student_exam_numbers`, taken in from a workbook, stored, reset, and printed as
// the exam cards and the participant list through the four-action PDF dialog.
//
// Classes load after the first frame (a failed read shows its reason with "Coba Lagi", and the class
// chosen stays chosen across the retry), and so does the institution profile the signed-in user
// chose last on a card screen (none for an account that never chose one). A class, year or semester choice empties the
// numbers and loads the stored ones again; a load that a newer choice overtook is dropped. Until the current choice's
// load has succeeded "Simpan" and "Cetak PDF" refuse, so a failed load can never store empty numbers over the class's
// stored ones. Numbers are held by NISN: a student without one never has a number.
#include "models/class_model.h"
#include "models/exam_number_model.h"
#include "models/institution_profile.h"
#include "models/student_model.h"
#include "services/admin_service.h"
#include "services/excel_service.h"

#include "toolkit/async.h"
#include "toolkit/widgets/scaffold.h"

#include <QCoroTask>
#include <QDate>
#include <QMap>
#include <QString>
#include <memory>
#include <optional>

class LoadCycle;
class PageStates;
class QLabel;
class QVBoxLayout;
class QPushButton;
class ScreenFrame;

namespace toolkit {
class DropDown;
class FloatingActionButton;
class TextField;
} // namespace toolkit

class TuStudentCardScreen : public toolkit::Scaffold {
    Q_OBJECT
public:
    explicit TuStudentCardScreen(QWidget* parent = nullptr);
    ~TuStudentCardScreen() override;

    // "7 Maret 2025".
    static QString formatIndo(const QDate& date);
    // True while classes, students, numbers or the remembered profile load.
    bool isBusy() const;
    const QMap<QString, QString>& examNumbers() const { return m_examNumbers; }

private:
    QCoro::Task<> _loadClasses();
    QCoro::Task<> _onClassPicked(std::optional<ClassModel> klass);
    QCoro::Task<> _loadExamNumbers();
    QList<ExamNumberModel> _buildExamRows() const;
    // Whether the numbers of the current choice are loaded; shows the refusal when they are not.
    bool numbersReady();
    QCoro::Task<> _save();
    QCoro::Task<> _reset();
    QCoro::Task<> _importExcel();
    QCoro::Task<> _downloadTemplate();
    // Opens on the profile this user chose last on a card screen, while it exists.
    QCoro::Task<> _restoreProfile();
    QCoro::Task<> _chooseProfile();
    // The three checks of both documents; false after the notice.
    bool printable();
    QCoro::Task<> _print();
    QCoro::Task<> _downloadList();
    QString fileNamePart() const;

    void render();
    void renderStudents();

    AdminService m_adminService;
    ExcelService m_excelService;
    std::optional<InstitutionProfile> m_profile;
    QList<ClassModel> m_classes;
    std::optional<ClassModel> m_class;
    QString m_academicYear;
    QString m_semester;
    QString m_signatureMode = QStringLiteral("manual");
    QList<StudentModel> m_students;
    QMap<QString, QString> m_examNumbers; // NISN -> number
    bool m_loadingStudents = false;       // the chosen class's students
    bool m_loadingNumbers = false;
    bool m_restoringProfile = false;
    bool m_numbersLoaded = false; // the current choice's numbers were read
    toolkit::LoadCounter m_numberLoads;
    toolkit::LoadCounter m_studentLoads;

    std::unique_ptr<ScreenFrame> m_frame; // the bar and the classes' load cycle
    PageStates* m_page = nullptr;
    LoadCycle* m_loads = nullptr;
    QLabel* m_profileName;
    toolkit::DropDown* m_classField;
    toolkit::DropDown* m_yearField;
    toolkit::DropDown* m_semesterField;
    toolkit::TextField* m_dateField;
    QPushButton* m_manual;
    QPushButton* m_qr;
    QLabel* m_filled;
    QVBoxLayout* m_studentList;
    toolkit::FloatingActionButton* m_print;
};
