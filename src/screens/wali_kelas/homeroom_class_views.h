#pragma once
// "/wali-kelas/siswa-bermasalah" and "/wali-kelas/bk-program": the monitoring views of problem
// students and of counselling programmes, limited to the homeroom teacher's class. Each wrapper
// looks the class up once after the first frame (under its own title, drawer and loading view),
// then shows the view for that class in its own place; a teacher without a class, or a lookup
// that fails, reads "Anda belum memiliki kelas.". The views load and fail on their own.
#include "services/wali_kelas_service.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QStackedLayout;
class ScreenFrame;

class HomeroomClassView : public QWidget {
    Q_OBJECT
public:
    ~HomeroomClassView() override;

    bool isResolving() const { return m_resolving; }
    const std::optional<QString>& classId() const { return m_classId; }
    // The view shown for the class; none while resolving or without a class.
    QWidget* view() const { return m_view; }

    QCoro::Task<> _load();

protected:
    HomeroomClassView(const QString& title, const QString& objectName, std::function<QWidget*(QString)> makeView,
                      QWidget* parent);

private:
    WaliKelasService m_service;
    std::function<QWidget*(QString)> m_makeView;
    std::unique_ptr<ScreenFrame> m_frame; // the bar, the drawer and the look-up's load cycle
    bool m_resolving = true;
    std::optional<QString> m_classId;
    QStackedLayout* m_pages = nullptr;
    QStackedLayout* m_states = nullptr;
    QWidget* m_view = nullptr;
};

class WaliKelasSiswaBermasalahScreen : public HomeroomClassView {
    Q_OBJECT
public:
    explicit WaliKelasSiswaBermasalahScreen(QWidget* parent = nullptr);
};

class WaliKelasBkProgramScreen : public HomeroomClassView {
    Q_OBJECT
public:
    explicit WaliKelasBkProgramScreen(QWidget* parent = nullptr);
};
