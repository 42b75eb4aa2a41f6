#pragma once
// "/admin/musrif-assignments": which boarding supervisor looks after which dormitory room (table
// `musrif_room_assignments`). Assignments are added and deleted, never edited. Neither table is
// among the realtime notifier's, so the screen loads when it opens, after its own writes and on
// its refresh button.
#include "models/user_model.h"
#include "services/admin_service.h"
#include "toolkit/widgets/scaffold.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>

class CardList;

namespace toolkit {
class FloatingActionButton;
class IconButton;
} // namespace toolkit

class AdminMusrifAssignmentsScreen : public toolkit::Scaffold {
    Q_OBJECT
public:
    explicit AdminMusrifAssignmentsScreen(QWidget* parent = nullptr);
    ~AdminMusrifAssignmentsScreen() override;

    // The value of `column` of `row` as text, "-" when the row or the value is missing.
    static QString _name(const QJsonValue& row, const QString& column);

private:
    QCoro::Task<> _load();
    QCoro::Task<> _showAdd();
    QCoro::Task<> _delete(QJsonObject assignment);

    void render();
    QWidget* assignmentCard(const QJsonObject& assignment);

    AdminService m_service;
    bool m_loading = true;
    QList<QJsonObject> m_assignments;
    QList<UserModel> m_supervisors;
    QList<QJsonObject> m_rooms;
    toolkit::IconButton* m_refreshButton = nullptr;
    toolkit::FloatingActionButton* m_addButton = nullptr;
    CardList* m_cards = nullptr;
};
