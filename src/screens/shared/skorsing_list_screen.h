#pragma once
// The suspension list that the counsellor ("/bk/skorsing", "Skorsing Santri") and student affairs
// ("/kesiswaan/skorsing", "Persetujuan Skorsing") open: every suspension (`bk_skorsing` with the
// student and class joined) in three sections by state, waiting, running and history, each card
// with the steps its state allows: approval (student affairs only) for a proposal, the return for
// a running one, delete for all. The proposal form opens from the floating button, and the list
// reloads when the form closes, after each step and when pulled down; it does not listen to the
// change notifier. The loading view shows only until the first load ends; a failed load is a
// notice over the list kept, and with no list yet its reason with "Coba Lagi".
#include "models/skorsing_model.h"
#include "screens/shared/skorsing_states.h"
#include "services/bk_service.h"
#include "widgets/list_screen.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <variant>

namespace toolkit {
class FloatingActionButton;
}

class SkorsingListScreen : public ListScreen {
    Q_OBJECT
public:
    // What sets the two lists apart.
    struct Kind {
        QString objectName;
        QString title;
        QString waitingHeading;
        // Whether proposals can be approved here (student affairs).
        bool approves = false;
        // The line under the name: the class, then this, then the NISN or NIS.
        QString numberSeparator;
        QString returnFailurePrefix;
        // Whether "Skorsing Baru" shows only while the signed-in user holds "bk" (following a
        // change of user); otherwise it shows to everyone.
        bool proposalNeedsBk = false;
    };

    const QList<SkorsingModel>& items() const { return m_state->items(); }
    toolkit::FloatingActionButton* proposalButton() const { return m_proposal; }

protected:
    SkorsingListScreen(Kind kind, QWidget* parent);

    QCoro::Task<> _load() override;
    void render() override;

private:
    // A section heading or a card, in the order shown.
    using Row = std::variant<QString, SkorsingModel>;

    QWidget* card(const SkorsingModel& skorsing);
    void followUser();
    QCoro::Task<> _openForm();
    QCoro::Task<> _setujui(SkorsingModel skorsing);
    QCoro::Task<> _selesai(SkorsingModel skorsing);
    QCoro::Task<> _delete(SkorsingModel skorsing);
    // A step refused with `failure`: the notice `prefix` and its text; a suspension that another
    // user deleted leaves the list at once.
    void dropSkorsing(const QString& id);

    Kind m_kind;
    BkService m_service;
    SkorsingListState* m_state;
    QList<Row> m_rows;
    toolkit::FloatingActionButton* m_proposal = nullptr;
};
