#pragma once
// "/tata-usaha/teacher-attendance-sheet" ("Daftar Absen Guru"): the administrative office prepares
// one teacher's monthly paper sign-in sheet: the letterhead profile, the teacher and the month are
// chosen, the day lines start from the calendar (07.00 to 15.30, Fridays to 12.00, Sundays off) and
// are edited by hand, with times applied to every working day and holiday ranges, then printed
// through the shared four-action dialog. It reads no attendance and writes nothing to the backend;
// it does not listen to the change notifier; a month change drops every edit of the month before.
#include "models/institution_profile.h"
#include "models/teacher_attendance_sheet_day.h"
#include "models/user_model.h"
#include "services/admin_service.h"
#include "toolkit/widgets/scaffold.h"

#include <QByteArray>
#include <QCoroTask>
#include <QDate>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

class QLineEdit;
class QVBoxLayout;
class ScreenFrame;

// One day line of the sheet.
struct SheetDayRow {
    int day = 1;
    QString weekdayName;
    QString arrival;
    QString departure;
    bool holiday = false;
    QString reason;
};

namespace sign_in_sheet {
// The month's lines: "07.00", "15.30" ("12.00" on Fridays), Sundays off, reason "Hari Libur Sekolah".
QList<SheetDayRow> buildRows(const QDate& month);
// Sets the given times on every working line (holidays left alone); false when both are blank.
bool applyBulkTimes(QList<SheetDayRow>& rows, const QString& arrival, const QString& departure);
// Working lines back to 07.00 and 15.30 (12.00 on "Jumat").
void resetDefaults(QList<SheetDayRow>& rows);
// Marks (or clears) days `a`…`b` in either order, each held to the month; answers the first and
// last day. A blank reason marks with "Hari Libur Sekolah"; clearing keeps the reasons.
std::pair<int, int> markRange(QList<SheetDayRow>& rows, int a, int b, bool mark, const QString& reason);
// What the printout receives: times only on working lines.
QList<TeacherAttendanceSheetDay> printedDays(const QList<SheetDayRow>& rows);
// "daftar_absen_<name, each character outside A–Z a–z 0–9 as _>_<yyyyMM>.pdf".
QString fileName(const QString& teacherName, const QDate& month);
} // namespace sign_in_sheet

class TuTeacherAttendanceSheetScreen : public toolkit::Scaffold {
    Q_OBJECT
public:
    explicit TuTeacherAttendanceSheetScreen(QWidget* parent = nullptr);
    ~TuTeacherAttendanceSheetScreen() override;

    const QList<SheetDayRow>& rows() const { return m_rows; }
    const std::optional<InstitutionProfile>& profile() const { return m_profile; }
    bool isLogoLoading() const { return m_logoLoading; }
    bool hasLogo() const { return m_logo.has_value(); }

    QCoro::Task<> _pickProfile();
    QCoro::Task<> _pickTeacher();
    QCoro::Task<> _pickMonth();
    QCoro::Task<> _buildPdf();
    void _applyBulkTimes();
    void _resetDefaults();
    void _applyRangeLibur(bool mark);
    // Sets the range dates (as the range pickers do).
    void setRange(std::optional<QDate> start, std::optional<QDate> end);

private:
    QCoro::Task<> _loadLogo();
    void render();
    void renderDays();

    AdminService m_admin;
    std::unique_ptr<ScreenFrame> m_frame; // the bar with the month action
    std::optional<InstitutionProfile> m_profile;
    std::optional<UserModel> m_teacher;
    std::optional<QByteArray> m_logo;
    bool m_logoLoading = false;
    QDate m_month;
    QList<SheetDayRow> m_rows;
    std::optional<QDate> m_rangeStart;
    std::optional<QDate> m_rangeEnd;
    QLineEdit* m_bulkArrival = nullptr;
    QLineEdit* m_bulkDeparture = nullptr;
    QLineEdit* m_reason = nullptr;
    QWidget* m_pickers = nullptr;
    QVBoxLayout* m_days = nullptr;
    QWidget* m_printButton = nullptr;
};
