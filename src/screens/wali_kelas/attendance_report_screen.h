#pragma once
// "/wali-kelas/attendance-report": the homeroom teacher's attendance recap ("Rekap Presensi").
// The class's stored attendance over a calendar month or a chosen date range, counted per
// student (present, present incompletely, absent, sick, on permission) with the dates of
// incomplete presence, and printed as the attendance recap PDF. It only reads.
// One load at a time (`LoadCycle`): the class is looked up on the first load (and again while none
// was found), then the period's rows and the class's students are read side by side; it loads after
// the first frame, on the pull-down and F5, on the retry and after a mode, month or range choice
// (one asked for meanwhile runs after it), and the chosen period stays across loads. A failed read
// is the notice "Gagal memuat data: " over the figures shown; with none shown yet, its reason with
// "Coba Lagi" (never the empty recap, never "Anda belum ditugaskan ke kelas").
#include "models/attendance_model.h"

#include "toolkit/widgets/scaffold.h"

#include <QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class LoadCycle;
class PageStates;
class PdfReportService;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class ScreenFrame;
class WaliKelasService;

namespace toolkit {
class Chip;
class FloatingActionButton;
class TextField;
} // namespace toolkit

class AttendanceReportScreen : public toolkit::Scaffold {
    Q_OBJECT
public:
    // One student's counts over the period.
    struct StudentAttendanceSummary {
        QString studentId;
        QString studentName;
        int hadir = 0;
        int hadirTidakLengkap = 0;
        int absen = 0;
        int sakit = 0;
        int izin = 0;
        QStringList htDetails;

        // Counts one row: its status, its date as "dd/MM" and its notes.
        void add(const QString& status, const QString& dateText, const std::optional<QString>& notes);
    };

    explicit AttendanceReportScreen(QWidget* parent = nullptr);
    ~AttendanceReportScreen() override;

    const std::optional<QString>& classId() const { return m_classId; }
    // Whether a load runs or none has ended yet.
    bool isLoading() const;
    QString mode() const { return m_mode; }
    const QList<StudentAttendanceSummary>& summaries() const { return m_summaries; }
    const QList<AttendanceModel>& rows() const { return m_rows; }
    QDateTime selectedMonth() const { return m_selectedMonth; }

    // The period's first and last day at 00:00.
    QDateTime _effectiveStart() const;
    QDateTime _effectiveEnd() const;
    // The number of days from the first to the last, both counted.
    int periodDays() const;

    // Switches between "month" and "range" and reloads.
    void setMode(const QString& mode);
    // The load: the class when not known yet, then the period's figures.
    QCoro::Task<> _loadData();
    QCoro::Task<> _pickMonth();
    QCoro::Task<> _pickDateRange();
    QCoro::Task<> _printPdf();

    // Builds the summaries of `rows` with the names of `students` (id to full name), sorted by
    // name in character-code order.
    static QList<StudentAttendanceSummary> summarize(const QList<AttendanceModel>& rows,
                                                     const QHash<QString, QString>& names);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void render();
    QWidget* buildContent();
    void fillList();

    std::unique_ptr<WaliKelasService> m_service;
    std::unique_ptr<PdfReportService> m_pdf;
    std::optional<QString> m_classId;
    // Whether a load has answered who the class is (`m_classId` none then: no class), and whether
    // figures of the class have arrived: until then a failed load has nothing to show.
    bool m_classKnown = false;
    bool m_hasFigures = false;
    QString m_mode = QStringLiteral("month");
    QDateTime m_selectedMonth;
    QDateTime m_rangeStart;
    QDateTime m_rangeEnd;
    QList<AttendanceModel> m_rows;
    QList<StudentAttendanceSummary> m_summaries;

    std::unique_ptr<ScreenFrame> m_frame; // the bar and the page's load cycle
    PageStates* m_page = nullptr;
    LoadCycle* m_loads = nullptr;
    QWidget* m_content = nullptr;
    toolkit::Chip* m_monthSegment = nullptr;
    toolkit::Chip* m_rangeSegment = nullptr;
    toolkit::TextField* m_monthField = nullptr;
    toolkit::TextField* m_rangeField = nullptr;
    QWidget* m_chips = nullptr;
    QWidget* m_header = nullptr;
    QLabel* m_countLabel = nullptr;
    QScrollArea* m_list = nullptr;
    QWidget* m_empty = nullptr;
    toolkit::FloatingActionButton* m_printButton = nullptr;
};
