#pragma once
// "/kepala-madrasah/permission", "/kurikulum/permission", "/bk/permission": the students' leave
// permissions of one month (departures from its first day 00:00 up to the next month's, in the
// device's zone) with the suspensions active now, for the headmaster, the curriculum coordinator
// and the counsellor to watch; it writes nothing. Every time is shown, grouped by day and compared
// with "today" in the device's local time. Four filters (supervisor, gender, return state,
// expected return) narrow the day cards; the status summary counts every row loaded. It loads when
// opened (after the first frame), after a month is picked and on the refresh button, one load at a
// time (a month picked or a refresh pressed meanwhile reloads once after it, for the month last
// picked); the calendar stays usable meanwhile. A failed load is an error notice: the rows, the
// month band and the filters stay those of the rows shown, and a failed first load shows its
// reason with "Coba Lagi" instead of "Tidak ada izin bulan ini".
#include "services/kepala_madrasah_service.h"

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
class ScreenFrame;
class QScrollArea;
class SkorsingModel;

class KeputraMadrasahPermissionScreen : public toolkit::Scaffold {
    Q_OBJECT
public:
    // One line of the monitor: a leave permission, or a suspension active now. Times are local.
    struct Row {
        bool isSkorsing = false;
        std::optional<QString> studentName;
        std::optional<QString> className;
        std::optional<QString> gender;
        std::optional<QString> musrifName; // the first supervisor of the student's rooms
        std::optional<QString> reason;
        std::optional<QString> status;
        std::optional<QDateTime> departureTime;
        std::optional<QDateTime> expectedReturnTime;
        std::optional<QDateTime> actualReturnTime;
        std::optional<int> lateMinutes;

        static Row fromPermission(const KmPermission& permission);
        static Row fromSkorsing(const SkorsingModel& skorsing);
    };
    struct Filters {
        std::optional<QString> musrif;
        std::optional<QString> gender;      // "L" or "P"
        std::optional<QString> returnState; // "belum_kembali" or "sudah_kembali"
        std::optional<QString> expected;    // "hari_ini", "besok" or "minggu_ini"
        bool any() const { return musrif || gender || returnState || expected; }
    };
    static QList<Row> filtered(const QList<Row>& rows, const Filters& filters, const QDate& today);
    // "Terlambat 45 menit", "Terlambat 2 jam", "Terlambat 2 jam 15 menit"; none below one minute.
    static std::optional<QString> lateText(const std::optional<int>& minutes);

    explicit KeputraMadrasahPermissionScreen(QWidget* parent = nullptr);
    ~KeputraMadrasahPermissionScreen() override;

    bool isLoading() const;
    // The month of the rows shown; none before the first load succeeded.
    const std::optional<QDate>& shownMonth() const { return m_shownMonth; }
    const QList<Row>& rows() const { return m_rows; }
    const Filters& filters() const { return m_filters; }
    const QStringList& musrifNames() const { return m_musrifNames; }

    QCoro::Task<> _load();
    // Shows the month of `day` (the day is ignored) and loads it; what the date picker does.
    void showMonth(QDate day);
    QCoro::Task<> _pickMonth();
    void _clearFilters();

private:
    void render();
    QWidget* buildPage();
    QWidget* buildFilterChips();
    QCoro::Task<> chooseFilter(int which);

    KepalaMadrasahService m_service;
    QDate m_month;                     // the month asked for
    std::optional<QDate> m_shownMonth; // the month of the rows shown
    QList<Row> m_rows;
    QStringList m_musrifNames;
    Filters m_filters;

    std::unique_ptr<ScreenFrame> m_frame; // the bar with the month and refresh actions, the load cycle
    PageStates* m_page = nullptr;
    LoadCycle* m_loads = nullptr;
    QScrollArea* m_scroll = nullptr;
};
