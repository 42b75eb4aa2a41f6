#pragma once
// "/admin/verification-report": how far the homeroom teachers have verified their students'
// master data, for the whole school or one class: five figures and one card per verification
// row. Reads only, and only on demand ("Muat", the class filter, F5): it does not
// follow changes made elsewhere until the next load. A class chosen while a load runs loads at once
// and the older result is dropped; a failed load is a notice over the rows loaded before.
#include "models/student_verification_model.h"
#include "toolkit/widgets/scaffold.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

class AdminService;
class CardList;
class LoadCycle;
class ScreenFrame;

namespace toolkit {
class DropDown;
}

class VerificationReportScreen : public toolkit::Scaffold {
    Q_OBJECT
public:
    // The five figures over the loaded rows.
    struct Figures {
        int total = 0;
        int verified = 0;
        int complete = 0;
        int notVerified = 0;
        int withErrors = 0;
    };
    static Figures count(const QList<StudentVerificationModel>& rows);

    explicit VerificationReportScreen(QWidget* parent = nullptr);
    ~VerificationReportScreen() override;

    const QList<StudentVerificationModel>& rows() const { return m_rows; }
    std::optional<QString> classId() const { return m_allClasses ? std::nullopt : m_classId; }
    bool isLoading() const;
    LoadCycle* loads() const { return m_loads; }

    void refresh();

private:
    QCoro::Task<> _load();
    void fillClassFilter();
    void render();
    QWidget* rowCard(const StudentVerificationModel& row);

    std::unique_ptr<AdminService> m_service;
    std::unique_ptr<ScreenFrame> m_frame;
    std::optional<QString> m_classId;
    bool m_allClasses = true;
    QList<StudentVerificationModel> m_rows;

    toolkit::DropDown* m_filter;
    QWidget* m_figures;
    QWidget* m_emptyView;
    CardList* m_list;
    LoadCycle* m_loads;
};
