#pragma once
// "/guru-mapel/schedule": the signed-in teacher's own week. A read-only grid of Monday to
// Saturday against the start times of the teacher's lessons, each cell naming the subject (or
// activity) and the class, with the teacher's duty-roster days marked as full duty days. Its
// rows come from the teacher's entries, not from the lesson periods of the levels. It loads once
// after the first frame and again on the refresh button (off while a load runs); it does not follow
// the change notifier. A failed load is a notice over the week shown; with nothing shown, its
// reason with "Coba Lagi", never the text of a week without lessons.
#include "models/schedule_model.h"

#include "toolkit/widgets/scaffold.h"

#include <QCoroTask>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>

class GuruMapelService;
class LoadCycle;
class ScreenFrame;
class PageStates;
class PiketService;
class QLabel;
class QScrollArea;

class GuruMapelScheduleScreen : public toolkit::Scaffold {
    Q_OBJECT
public:
    explicit GuruMapelScheduleScreen(QWidget* parent = nullptr);
    ~GuruMapelScheduleScreen() override;

    bool isLoading() const;
    const QList<ScheduleModel>& entries() const { return m_entries; }
    const QSet<int>& dutyDays() const { return m_dutyDays; }

    // A stored time as hours and minutes ("07:30:00" gives "07:30"); "" gives "-", a text without
    // ":" stays as it is.
    static QString _fmt(const QString& time);
    // The grid's rows: the distinct short start times of `entries`, ascending as text.
    static QStringList rowTimes(const QList<ScheduleModel>& entries);
    // The entry's activity when it has one, else its subject's name, else "-".
    static QString _cellTitle(const ScheduleModel& entry);

private:
    QCoro::Task<> _load();
    // The entries of `weekday` starting at `rowTime`, in read order.
    QList<ScheduleModel> _slotAt(int weekday, const QString& rowTime) const;
    QWidget* _timeCell(const QString& rowTime) const;
    QWidget* _headerCell(const QString& text, bool highlight = false) const;
    QList<QWidget*> _buildRow(const QString& rowTime, int index) const;
    QWidget* _buildCell(int weekday, const QString& rowTime, int index) const;
    QWidget* buildGrid() const;
    QWidget* buildLegend() const;
    void render();

    std::unique_ptr<GuruMapelService> m_service;
    std::unique_ptr<PiketService> m_piket;
    QList<ScheduleModel> m_entries;
    QSet<int> m_dutyDays;

    PageStates* m_page = nullptr;
    std::unique_ptr<ScreenFrame> m_frame; // the bar, the body's load cycle
    LoadCycle* m_loads = nullptr;
    QLabel* m_emptyView = nullptr;
    QScrollArea* m_scroll = nullptr;
};
