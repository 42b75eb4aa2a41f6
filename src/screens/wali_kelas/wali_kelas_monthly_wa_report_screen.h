#pragma once
// "/wali-kelas/monthly-wa-report": the month's absences of the homeroom teacher's class as one
// message to the parents, copied to the clipboard for WhatsApp. It reads the class's students and
// the month's attendance rows side by side (after the first frame, when the month changes, and on
// the pull-down), counts them per student in eight slots, and lets the teacher hide slots with
// chips; the list, the summary and the message follow the chips without a reload. It writes
// nothing to the backend. One load at a time (`LoadCycle`; one asked for meanwhile, on the retry as
// well, runs after it); the class is looked up on the first load, and the chosen month and chips
// stay across loads. A failed load is the notice "Gagal memuat data: " over the lines shown; with
// none shown yet, its reason with "Coba Lagi" (never "Belum ada data siswa", never "Anda belum
// ditugaskan ke kelas"). A newly picked month that fails to load leaves the lines shown with their
// own month, in the field and in the copied message.
#include "models/monthly_wa_line.h"
#include "services/wali_kelas_service.h"
#include "toolkit/widgets/scaffold.h"

#include <QCoroTask>
#include <QDate>
#include <QList>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>

class LoadCycle;
class PageStates;
class QLabel;
class QStackedWidget;
class QVBoxLayout;
class ScreenFrame;

namespace toolkit {
class Button;
class FloatingActionButton;
} // namespace toolkit

class WaliKelasMonthlyWaReportScreen : public toolkit::Scaffold {
    Q_OBJECT
public:
    explicit WaliKelasMonthlyWaReportScreen(QWidget* parent = nullptr);
    ~WaliKelasMonthlyWaReportScreen() override;

    // Whether a load runs or none has ended yet.
    bool isLoading() const;
    const QList<MonthlyWaLine>& lines() const { return m_lines; }
    // The month of the lines shown (the current month until lines arrive); a month picked becomes
    // it once its lines have arrived.
    const QDate& month() const { return m_month; }
    // The first and the last day of that month.
    QDate _start() const { return m_month; }
    QDate _end() const { return m_month.addMonths(1).addDays(-1); }
    QString _monthLabel() const { return monthlyWaMonthLabel(m_month); }
    QString _text() const;

    // The load: the class when not known yet, then the month's lines.
    QCoro::Task<> _loadData();
    QCoro::Task<> _pickMonth();
    QCoro::Task<> _copy();

private:
    void render();
    void renderLines();

    WaliKelasService m_service;
    std::optional<QString> m_classId;
    QString m_className;
    // Whether a load has answered who the class is (`m_classId` none then: no class), and whether
    // lines of the class have arrived: until then a failed load has nothing to show.
    bool m_classKnown = false;
    bool m_hasLines = false;
    bool m_copying = false;
    QDate m_month;
    std::optional<QDate> m_askedMonth; // picked, its lines not read yet
    QList<MonthlyWaLine> m_lines;
    QSet<QString> m_shownSlots;

    std::unique_ptr<ScreenFrame> m_frame; // the bar and the page's load cycle
    PageStates* m_page = nullptr;
    LoadCycle* m_loads = nullptr;
    toolkit::Button* m_monthField = nullptr;
    QLabel* m_summary = nullptr;
    QStackedWidget* m_listPages = nullptr;
    QVBoxLayout* m_rows = nullptr;
    toolkit::FloatingActionButton* m_copyButton = nullptr;
};
