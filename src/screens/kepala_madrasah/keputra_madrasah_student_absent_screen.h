#pragma once
// "/kepala-madrasah/student-absent", "/bk/student-absent", "/kurikulum/student-attendance-report"
// (a class chosen on the screen) and, through the homeroom wrapper, "/wali-kelas/student-absent"
// (the teacher's class): one class's attendance of one month as a grid of students by days with
// the eight counts, the class totals and the attendance percentage, printed as a PDF through a
// dialog of its own. It reads after the first frame, after a class or month change and on the
// refresh action, one read at a time (a change made meanwhile reads once after it, with the class
// and month chosen last). A failed read shows its reason with "Coba Lagi" in place of the page
// (never the rows of another class or month under the new header, nor an empty month); the retry
// reads the class list too while it has not been read. Without any class it says "Belum ada
// kelas". Printing reads the month again and stops with "Gagal membuat PDF: " when that read fails.
#include "models/attendance_model.h"
#include "models/class_model.h"
#include "services/admin_service.h"
#include "services/kepala_madrasah_service.h"

#include "toolkit/widgets/scaffold.h"

#include <QCoroTask>
#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <memory>
#include <optional>

class LoadCycle;
class PageStates;
class ScreenFrame;
class QVBoxLayout;

namespace toolkit {
class FloatingActionButton;
} // namespace toolkit

class KeputraMadrasahStudentAbsentScreen : public toolkit::Scaffold {
    Q_OBJECT
public:
    struct StudentRow {
        QString fullName;
        QString number; // NISN, else NIS, else "-"
        QHash<int, QString> days;
        int h = 0, ht = 0, a = 0, s = 0, i = 0, pi = 0, ps = 0, bo = 0;
    };
    static int _daysInMonth(int year, int month);
    // The students of the rows (newest date first) by full name, character by character.
    static QList<StudentRow> _buildRows(const QList<AttendanceModel>& rows);
    // 100 × H / (H + HT + A + S + I) over every student, rounded half away from zero; 0 without.
    static int attendancePercent(const QList<StudentRow>& rows);
    // "laporan_absensi_siswa_<class>_<yyyyMM>.pdf", the class name's characters outside
    // [A-Za-z0-9_-] turned into "_".
    static QString fileName(const QString& className, const QDate& month);
    // The rows as the PDF report reads them.
    static QList<QVariantMap> pdfRows(const QList<StudentRow>& rows, int days);

    // Without a class id the user chooses among every class; `boundToClass` (the homeroom
    // teacher's route) shows only the given class, and "Belum ada kelas" when none was found.
    explicit KeputraMadrasahStudentAbsentScreen(std::optional<QString> classId = std::nullopt,
                                                bool boundToClass = false, QWidget* parent = nullptr);
    ~KeputraMadrasahStudentAbsentScreen() override;

    bool isLoading() const;
    const QDate& month() const { return m_month; }
    const QString& selectedClassId() const { return m_selectedClassId; }
    const QList<StudentRow>& gridRows() const { return m_gridRows; }
    QString _selectedClassName() const;

    QCoro::Task<> _load();
    void showMonth(QDate day);
    void selectClass(QString classId);
    QCoro::Task<> _pickMonth();
    QCoro::Task<> _printPdf();

private:
    void render();
    void showPrint();
    QWidget* buildContent();

    std::optional<QString> m_classId;
    bool m_bound = false;
    KepalaMadrasahService m_service;
    AdminService m_admin;
    QDate m_month;
    bool m_classesLoaded = false;
    QList<AttendanceModel> m_rows;
    QList<StudentRow> m_gridRows;
    QList<ClassModel> m_classes;
    QString m_selectedClassId;

    std::unique_ptr<ScreenFrame> m_frame; // the bar with the month and refresh actions, the load cycle
    toolkit::FloatingActionButton* m_print = nullptr;
    PageStates* m_page = nullptr;
    LoadCycle* m_loads = nullptr;
    QVBoxLayout* m_contentLayout = nullptr;
    QWidget* m_content = nullptr;
};
