#pragma once
// "/admin/users": the administrator's staff accounts (`users` with their `user_roles`). Every user
// with their roles, narrowed by role on the screen (no new read per choice); accounts are created
// with a password and one or more roles, edited (name, e-mail, roles), given a new password and
// deleted; the list as shown is exported as a workbook. Loads on opening, on the pull-down refresh
// and whenever the realtime change notifier reports a change; after an edit it reloads, while a
// new or deleted account changes the list in place. It never deletes the signed-in account nor
// takes "admin" from the last administrator.
#include "models/user_model.h"

#include "toolkit/widgets/scaffold.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class AdminService;
class CardList;
class ExcelService;
class LoadCycle;
class ScreenFrame;

namespace toolkit {
class DropDown;
}

class ManageUsersScreen : public toolkit::Scaffold {
    Q_OBJECT
public:
    // Passwords the dialogs accept: at least this many characters …
    static constexpr int kMinPasswordLength = 6;
    // … and at most this many bytes in UTF-8 (what bcrypt takes).
    static constexpr int kMaxPasswordBytes = 72;
    // Why the password field refuses `password` ("Minimal 6 karakter", or the over-long message);
    // empty when it is accepted.
    static QString passwordProblem(const QString& password);

    explicit ManageUsersScreen(QWidget* parent = nullptr);
    ~ManageUsersScreen() override;

    const QList<UserModel>& users() const { return m_users; }
    std::optional<QString> roleFilter() const { return m_roleFilter; }
    // Until the first load has ended, and while any load runs.
    bool isLoading() const;
    bool isLoadedOnce() const { return m_loadedOnce; }
    CardList* cards() const { return m_cards; }
    LoadCycle* loads() const { return m_loads; }

    // The pull-down refresh (a wheel turn upwards at the top of the list, or F5).
    void refresh();

private:
    // ---- loading and drawing
    QCoro::Task<> _loadUsers();
    void render();
    void applyRoleFilter();
    QWidget* userCard(const UserModel& user);

    // ---- changes by the user
    QCoro::Task<> _showCreateForm();
    QCoro::Task<> _showEditForm(UserModel user);
    QCoro::Task<> _changePassword(UserModel user);
    QCoro::Task<> _deleteUser(UserModel user);
    QCoro::Task<> openMenu(UserModel user, QWidget* anchor);
    // Writes the list as shown (the role filter applied) into a workbook.
    void _exportExcel();
    // Whether the signed-in user is `userId`.
    bool isSelf(const QString& userId) const;
    bool keptByFilter(const UserModel& user) const;

    std::unique_ptr<AdminService> m_service;
    std::unique_ptr<ExcelService> m_excel;
    std::unique_ptr<ScreenFrame> m_frame;
    QList<UserModel> m_users;
    std::optional<QString> m_roleFilter;
    bool m_loadedOnce = false;

    toolkit::DropDown* m_filter;
    CardList* m_cards;
    LoadCycle* m_loads;
};
