#pragma once
// "/guru-mapel/dashboard": the subject teacher's home. It greets the teacher, counts the subjects
// and classes he teaches and the links of the link directory, lists his class-and-subject
// assignments and opens his four working screens as quick actions. It loads once after the first
// frame and again on the refresh button, a pull of the list or the retry of its error card; it
// follows no change notifier, but its greeting follows the signed-in user.
//
// The assignments and the link count are read together. Each read that arrives replaces what it
// shows; one that fails keeps what the previous load showed and is named in the error card above
// the page ("Sebagian data gagal dimuat:", "Coba Lagi") and in a notice. A load that a newer one
// overtook drops its results.
#include "models/teaching_assignment_model.h"

#include "toolkit/async.h"
#include "toolkit/widgets/scaffold.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

class AdminService;
class ScreenFrame;
struct DashboardRead;
class GuruMapelService;

class GuruMapelDashboard : public toolkit::Scaffold {
    Q_OBJECT
public:
    explicit GuruMapelDashboard(QWidget* parent = nullptr);
    ~GuruMapelDashboard() override;

    bool isLoading() const;
    const QList<TeachingAssignmentModel>& assignments() const { return m_assignments; }
    int linkCount() const { return m_linkCount; }
    // "<what>: <failure>" for each read of the last load that failed ("Tugas mengajar", "Link").
    const QStringList& loadErrors() const;

    // How many distinct subjects (a timetable slot without a subject not counted) and classes.
    static int subjectCount(const QList<TeachingAssignmentModel>& assignments);
    static int classCount(const QList<TeachingAssignmentModel>& assignments);

private:
    std::optional<std::vector<DashboardRead>> reads();
    void render();
    QWidget* buildPage();

    std::unique_ptr<GuruMapelService> m_service;
    std::unique_ptr<AdminService> m_admin;
    QList<TeachingAssignmentModel> m_assignments;
    int m_linkCount = 0;

    std::unique_ptr<ScreenFrame> m_frame; // the bar and the dashboard with its reads
};
