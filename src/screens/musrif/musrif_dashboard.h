#pragma once
// "/musrif/dashboard": the boarding supervisor's home. The greeting with the signed-in user's name,
// four counts (his rooms, the students placed in them, their memorisations, the links of the link
// directory), his rooms, and quick actions to his screens. The reads run side by side; a read
// that fails keeps what it showed, is named on the load error card with a retry and reported as
// "Gagal memuat: …". It reloads on its refresh button, the pull-down, the retry, and on every
// change of `student_rooms` or `students` through its own channel
// "musrif_dashboard_student_rooms", one load at a time (a burst of changes gives one more load).
// Without a signed-in user it loads nothing and the progress indicator stays.
#include "models/room_model.h"
#include "widgets/reload_channel.h"

#include "toolkit/widgets/scaffold.h"

#include <QCoroTask>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

class AdminService;
class ScreenFrame;
struct DashboardRead;
class MusrifService;
class QWidget;

class MusrifDashboard : public toolkit::Scaffold {
    Q_OBJECT
public:
    explicit MusrifDashboard(QWidget* parent = nullptr);
    ~MusrifDashboard() override;

    bool isLoading() const;
    // Keys "rooms", "students", "memorization" and "links"; a missing key shows 0.
    const QMap<QString, int>& counts() const { return m_counts; }
    const QList<RoomModel>& rooms() const { return m_rooms; }
    const QStringList& loadErrors() const;
    ReloadChannel* reloadChannel() const { return m_channel; }

    // "Putra • PA-01", "Putri", "Campur • " …: the gender's label and, whenever the room has a
    // code (even an empty one), " • " and the code.
    static QString roomSubtitle(const RoomModel& room);

private:
    std::optional<std::vector<DashboardRead>> reads();
    void render();
    QWidget* buildPage();

    std::unique_ptr<MusrifService> m_service;
    std::unique_ptr<AdminService> m_admin;
    QList<RoomModel> m_rooms;
    QMap<QString, int> m_counts;
    QPointer<ReloadChannel> m_channel;

    std::unique_ptr<ScreenFrame> m_frame; // the bar and the dashboard with its reads
};
