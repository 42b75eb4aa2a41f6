#pragma once
// The suspension proposal ("Skorsing Baru"), pushed as a page from both suspension lists: a class,
// one of its students, the first and last day (today and three days on when it opens; the last
// day never before the first) and an optional reason, saved as a proposal waiting for student
// affairs (`bk_skorsing`, "diajukan"). Reads every student and class together, again on every
// master-data change while no save runs; until classes have arrived it shows the loading view.
// The first read runs after the first frame; when it fails the page shows its reason with "Coba
// Lagi" (a master-data change's failed read shows nothing and keeps the lists). A failed save
// keeps the page open with its values.
#include "screens/shared/skorsing_states.h"
#include "services/bk_service.h"

#include "toolkit/widgets/scaffold.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <memory>
#include <optional>

class LoadCycle;
class PageStates;
class ScreenFrame;
namespace toolkit {
class Button;
class DropDown;
class TextArea;
class TextField;
} // namespace toolkit

class BkSkorsingFormScreen : public toolkit::Scaffold {
    Q_OBJECT
public:
    explicit BkSkorsingFormScreen(QWidget* parent = nullptr);
    ~BkSkorsingFormScreen() override;

    const SkorsingFormState& state() const { return *m_state; }
    const std::optional<QString>& selectedClassId() const { return m_classId; }
    const std::optional<QString>& selectedStudentId() const { return m_studentId; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCoro::Task<> _load();
    void render();
    void rebuildStudents();
    void showDays();
    QCoro::Task<> _pickDate(bool first);
    QCoro::Task<> _save();

    BkService m_service;
    SkorsingFormState* m_state;
    std::optional<QString> m_classId;
    std::optional<QString> m_studentId;

    std::unique_ptr<ScreenFrame> m_frame; // the bar and the form's load cycle
    PageStates* m_page = nullptr;
    LoadCycle* m_loads = nullptr;
    toolkit::DropDown* m_classField = nullptr;
    toolkit::DropDown* m_studentField = nullptr;
    toolkit::TextField* m_startField = nullptr;
    toolkit::TextField* m_endField = nullptr;
    toolkit::TextArea* m_reasonField = nullptr;
    toolkit::Button* m_saveButton = nullptr;
};
