#pragma once
// "/wali-kelas/progress-report": one A4 page per student of the homeroom teacher's class that sums
// up a semester (attendance, achievements, counselling, late returns, a diagram, the signature),
// for the whole class or one student. The semester and year start at the device date's running
// semester; the report reads the semester's data of the class afresh (five reads side by side),
// has it aggregated per student, renders it and hands it to the four-action dialog, under a dimmed
// layer that names the step. It writes nothing to the backend. It loads the class and its students
// after the first frame and on the retry (`LoadCycle`); a failed load is its notice ("Gagal memuat:
// " for the class, "Gagal memuat siswa: " for the students) and, with no form shown yet, its reason
// with "Coba Lagi" (never "Anda belum ditugaskan ke kelas"); the chosen term stays.
#include "models/student_model.h"
#include "services/reporting_service.h"
#include "services/wali_kelas_service.h"
#include "toolkit/widgets/scaffold.h"

#include <QCoroTask>
#include <QDate>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

class BusyLayer;
class LoadCycle;
class PageStates;
class QLabel;
class ScreenFrame;

namespace toolkit {
class Button;
class DropDown;
} // namespace toolkit

class WaliKelasProgressReportScreen : public toolkit::Scaffold {
    Q_OBJECT
public:
    explicit WaliKelasProgressReportScreen(QWidget* parent = nullptr);
    ~WaliKelasProgressReportScreen() override;

    // The semester running on `day` and the start year of its academic year.
    static std::pair<int, int> defaultTerm(const QDate& day);
    // "Ganjil 2025/2026".
    static QString semesterLabel(int semester, int startYear);
    // The first and the last day of the semester.
    static std::pair<QDate, QDate> periodOf(int semester, int startYear);
    // "Periode 01/07/2025 — 31/12/2025".
    static QString periodText(int semester, int startYear);
    // "rekap_perkembangan_Ganjil_2025-2026.pdf".
    static QString fileNameFor(int semester, int startYear);

    // Whether a load runs or none has ended yet.
    bool isLoading() const;
    bool isGenerating() const { return m_generating; }
    int semester() const { return m_semester; }
    int startYear() const { return m_startYear; }
    const QList<StudentModel>& students() const { return m_students; }

    // The load: the class when not known yet, then its students.
    QCoro::Task<> _loadStudents();
    QCoro::Task<> _generate();

private:
    void render();
    void renderYears();
    void setStep(const QString& step);

    WaliKelasService m_service;
    ReportingService m_reporting;
    std::optional<QString> m_classId;
    QString m_className;
    // Whether a load has answered who the class is (`m_classId` none then: no class).
    bool m_classKnown = false;
    bool m_generating = false;
    QList<StudentModel> m_students;
    int m_semester = 1;
    int m_startYear = 2025;
    std::optional<QString> m_studentId;

    std::unique_ptr<ScreenFrame> m_frame; // the bar and the page's load cycle
    PageStates* m_page = nullptr;
    LoadCycle* m_loads = nullptr;
    BusyLayer* m_busyLayer = nullptr;
    QLabel* m_heading = nullptr;
    toolkit::DropDown* m_semesterField = nullptr;
    toolkit::DropDown* m_yearField = nullptr;
    toolkit::DropDown* m_studentField = nullptr;
    QLabel* m_period = nullptr;
    toolkit::Button* m_button = nullptr;
};
