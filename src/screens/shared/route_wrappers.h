#pragma once
// Routes whose screen needs something the route cannot supply as a constant open a small
// wrapper: it looks that something up once, after its first frame, shows a bare progress page
// meanwhile, and then shows the screen in place of itself. The homeroom teacher's attendance
// monitor and student absence screen get the teacher's class; the duty teacher's attendance
// sheet opens only for a user on the duty roster of the device's weekday. The screens themselves
// come from the factory each wrapper is given.
#include "services/piket_service.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QVBoxLayout;

// What the two homeroom wrappers share: the signed-in teacher's class (none without a user, for
// a teacher of no class, or when the look-up fails) handed to the factory.
class HomeroomRouteWrapper : public QWidget {
    Q_OBJECT
public:
    using ContentFactory = std::function<QWidget*(std::optional<QString> classId)>;

    bool isLoading() const { return m_loading; }
    // The class id the screen was built with; none before that or when no class was found.
    const std::optional<QString>& classId() const { return m_classId; }
    // The progress page while loading, the wrapped screen afterwards.
    QWidget* content() const { return m_content; }

protected:
    HomeroomRouteWrapper(ContentFactory content, QWidget* parent);

private:
    QCoro::Task<> resolve();

    ContentFactory m_factory;
    QVBoxLayout* m_layout;
    QPointer<QWidget> m_content;
    bool m_loading = true;
    std::optional<QString> m_classId;
};

// "/wali-kelas/attendance-monitoring": the attendance monitoring screen of the teacher's class.
class WaliKelasAttendanceMonitoringWrapper : public HomeroomRouteWrapper {
    Q_OBJECT
public:
    // The title the monitoring screen is built with.
    static inline const QString screenTitle = QStringLiteral("Monitoring Kehadiran");

    explicit WaliKelasAttendanceMonitoringWrapper(ContentFactory content, QWidget* parent = nullptr);
};

// "/wali-kelas/student-absent": the student absence screen of the teacher's class.
class WaliKelasStudentAbsentWrapper : public HomeroomRouteWrapper {
    Q_OBJECT
public:
    explicit WaliKelasStudentAbsentWrapper(ContentFactory content, QWidget* parent = nullptr);
};

// "/piket/student-attendance": the duty teacher's attendance sheet for a user on the roster of
// the device clock's weekday, otherwise the page "Tidak Ada Jadwal Piket" (also when nobody is
// signed in, and after an error notice when the roster cannot be read).
class PiketStudentAttendanceWrapper : public QWidget {
    Q_OBJECT
public:
    using ContentFactory = std::function<QWidget*()>;

    explicit PiketStudentAttendanceWrapper(ContentFactory content, QWidget* parent = nullptr);

    bool isLoading() const { return m_loading; }
    bool isScheduled() const { return m_scheduled; }
    // The progress page while loading, then the attendance sheet or the no-duty page.
    QWidget* content() const { return m_content; }

private:
    QCoro::Task<> check();
    QWidget* buildNoDutyPage() const;

    ContentFactory m_factory;
    PiketService m_piketService;
    QVBoxLayout* m_layout;
    QPointer<QWidget> m_content;
    bool m_loading = true;
    bool m_scheduled = false;
};
