#pragma once
// "/kepala-madrasah/dashboard": the headmaster's read-only overview. The greeting, six counters
// (students, staff accounts, this month's memorisations, achievements, class asset rows, links),
// five quick actions into the monitoring screens, the five newest memorisations and achievements,
// the teaching staff grouped by role, and the student demographics block, which loads by itself
// once and keeps its figures while the dashboard stays open. The five reads of a load run side by
// side and each fails on its own: a counter whose read failed shows "–", a list that failed says
// "Gagal memuat …" with "Coba lagi", never its empty text, and the failure goes to the debug log.
// Loads after the first frame, on the refresh button, the retries and the pull-down; a load that
// a newer one overtook is dropped. Wider than 600 pixels it shows four counters a row and the
// recent lists side by side.
#include "helpers/log_categories.h"
#include "models/memorization_model.h"
#include "models/student_record_model.h"
#include "services/kepala_madrasah_service.h"

#include "toolkit/widgets/scaffold.h"

#include <QCoroTask>
#include <QDebug>
#include <QList>
#include <QString>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

class AdminService;
class ScreenFrame;
struct DashboardRead;
class QVBoxLayout;
class QWidget;
class StudentDemographicsWidget;

class KepalaMadrasahDashboard : public toolkit::Scaffold {
    Q_OBJECT
public:
    explicit KepalaMadrasahDashboard(QWidget* parent = nullptr);
    ~KepalaMadrasahDashboard() override;

    bool isLoading() const;
    bool isWide() const { return m_wide; }

    // The pending result's value, or none after writing "Dashboard _safeCall error: " and the
    // failure's text to the debug log; never fails itself: each part shows its own failure.
    template <typename T> static QCoro::Task<std::optional<T>> _safeCall(QCoro::Task<T> pending)
    {
        try {
            co_return co_await pending;
        } catch (const std::exception& e) {
            qCDebug(lcData).noquote() << QStringLiteral("Dashboard _safeCall error: ") + QString::fromUtf8(e.what());
        }
        co_return std::nullopt;
    }
    // Every word begins in upper case and goes on in lower case; blanks stay where they are.
    static QString _capitalizeName(const QString& text);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void render();
    QWidget* buildPage();
    void fillSections();
    QWidget* buildCounters() const;
    QWidget* buildRecent();
    QWidget* buildTeachers();
    void retry();
    std::optional<std::vector<DashboardRead>> reads();

    std::unique_ptr<KepalaMadrasahService> m_service;
    std::unique_ptr<AdminService> m_admin;
    bool m_wide = false;

    // Each part as the newest load left it; none after its read failed.
    std::optional<KmDashboardStats> m_stats;
    std::optional<int> m_links;
    std::optional<QList<MemorizationModel>> m_memorizations;
    std::optional<QList<StudentRecordModel>> m_achievements;
    std::optional<QList<KmTeacher>> m_teachers;

    std::unique_ptr<ScreenFrame> m_frame; // the bar and the dashboard with its reads
    QVBoxLayout* m_sections = nullptr;    // the parts a load redraws
    StudentDemographicsWidget* m_demographics = nullptr;
};
