#pragma once
// "/admin/users": the administrator's staff accounts. Every user with their roles, filtered by
// role; accounts are created with a password and one or more roles, edited (name, e-mail,
// roles), given a new password and deleted; the list as shown is exported as a workbook. Follows
// the realtime change notifier.
#include "models/user_model.h"

#include "toolkit/widgets/scaffold.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class AdminService;
class ExcelService;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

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
    static bool isAcceptablePassword(const QString& password);

    explicit ManageUsersScreen(QWidget* parent = nullptr);
    ~ManageUsersScreen() override;

    const QList<UserModel>& users() const { return m_users; }
    std::optional<QString> roleFilter() const { return m_roleFilter; }
    bool isLoading() const { return m_loading; }
    bool isLoadedOnce() const { return m_loadedOnce; }

    // The pull-down refresh (a wheel turn upwards at the top of the list, or F5).
    void refresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCoro::Task<> _loadUsers();
    QCoro::Task<> _showCreateForm();
    QCoro::Task<> _showEditForm(UserModel user);
    QCoro::Task<> _changePassword(UserModel user);
    QCoro::Task<> _deleteUser(UserModel user);
    QCoro::Task<> openMenu(UserModel user, QWidget* anchor);
    void _onMasterDataChanged();
    // Writes the list as shown (the role filter applied) into a workbook.
    void _exportExcel();
    void render();
    QWidget* userCard(const UserModel& user);
    // Whether the signed-in user is `userId`.
    bool isSelf(const QString& userId) const;

    std::unique_ptr<AdminService> m_service;
    std::unique_ptr<ExcelService> m_excel;
    QList<UserModel> m_users;
    std::optional<QString> m_roleFilter;
    bool m_loading = true;
    bool m_loadedOnce = false;
    int m_loadSerial = 0;

    toolkit::DropDown* m_filter;
    QStackedLayout* m_states;
    QWidget* m_loadingView;
    QWidget* m_emptyView;
    QScrollArea* m_scroll;
    QWidget* m_listContent = nullptr;
};
