#pragma once
// "/wali-kelas/monthly-wa-report": the month's absences of the homeroom teacher's class as one
// message to the parents, copied to the clipboard for WhatsApp. It reads the class's students and
// the month's attendance rows side by side (after the first frame, when the month changes, and on
// the pull-down), counts them per student in eight slots, and lets the teacher hide slots with
// chips; the list, the summary and the message follow the chips without a reload. It writes
// nothing to the backend.
#include "models/monthly_wa_line.h"
#include "services/wali_kelas_service.h"
#include "toolkit/widgets/scaffold.h"

#include <QCoroTask>
#include <QDate>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

class QLabel;
class QStackedWidget;
class QVBoxLayout;

namespace toolkit {
class Button;
class FloatingActionButton;
} // namespace toolkit

class WaliKelasMonthlyWaReportScreen : public toolkit::Scaffold {
    Q_OBJECT
public:
    explicit WaliKelasMonthlyWaReportScreen(QWidget* parent = nullptr);
    ~WaliKelasMonthlyWaReportScreen() override;

    bool isLoading() const { return m_loadingClass || m_loadingData; }
    const QList<MonthlyWaLine>& lines() const { return m_lines; }
    const QDate& month() const { return m_month; }
    // The first and the last day of the chosen month.
    QDate _start() const { return m_month; }
    QDate _end() const { return m_month.addMonths(1).addDays(-1); }
    QString _monthLabel() const { return monthlyWaMonthLabel(m_month); }
    QString _text() const;

    QCoro::Task<> _loadClassId();
    QCoro::Task<> _loadData();
    QCoro::Task<> _pickMonth();
    QCoro::Task<> _copy();

private:
    void render();
    void renderLines();

    WaliKelasService m_service;
    std::optional<QString> m_classId;
    QString m_className;
    bool m_loadingClass = true;
    bool m_loadingData = false;
    bool m_copying = false;
    QDate m_month;
    QList<MonthlyWaLine> m_lines;
    QSet<QString> m_shownSlots;
    int m_loadSerial = 0;

    QStackedWidget* m_pages = nullptr;
    toolkit::Button* m_monthField = nullptr;
    QLabel* m_summary = nullptr;
    QStackedWidget* m_listPages = nullptr;
    QVBoxLayout* m_rows = nullptr;
    toolkit::FloatingActionButton* m_copyButton = nullptr;
};
