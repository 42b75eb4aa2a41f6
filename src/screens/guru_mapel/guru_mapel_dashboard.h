#pragma once
// "/guru-mapel/dashboard": the subject teacher's home. It greets the teacher, counts the subjects
// and classes he teaches and the links of the link directory, lists his class-and-subject
// assignments and opens his four working screens as quick actions. It loads once after the first
// frame and again on the refresh button or a pull of the list; it follows no change notifier, but
// its greeting follows the signed-in user.
#include "widgets/screen_frame.h"

#include "toolkit/widgets/scaffold.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <memory>

class AdminService;
class GuruMapelService;
class QScrollArea;

class GuruMapelDashboard : public toolkit::Scaffold {
    Q_OBJECT
public:
    explicit GuruMapelDashboard(QWidget* parent = nullptr);
    ~GuruMapelDashboard() override;

    bool isLoading() const { return m_loading; }
    const QList<QJsonObject>& assignments() const { return m_assignments; }
    int linkCount() const { return m_linkCount; }

    // How many distinct values `key` takes over `assignments`; a missing, null or empty value (a
    // timetable slot without a subject) is not counted.
    static int _unique(const QList<QJsonObject>& assignments, const QString& key);

private:
    QCoro::Task<> _load();
    void redraw();
    QWidget* buildPage();

    std::unique_ptr<GuruMapelService> m_service;
    std::unique_ptr<AdminService> m_admin;
    bool m_loading = true;
    QList<QJsonObject> m_assignments;
    int m_linkCount = 0;

    ScreenFrame m_frame;
    QScrollArea* m_scroll = nullptr;
};
