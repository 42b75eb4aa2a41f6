#pragma once
// "/admin/links": the link directory the drawer shows under "Link Eksternal" (tables
// `link_modules` and `links`). The administrator sees every module and link in the service's
// order and adds, renames and deletes modules (a module's links go with it, by the database's
// cascade) and adds, edits and deletes links. The screen loads when it opens, on a pull-down and
// after each of its writes; only the first load shows the loading indicator, and a failed load
// ends it with a notice over what was shown.
#include "models/class_model.h"
#include "services/admin_service.h"
#include "widgets/list_screen.h"

#include <QCoroTask>
#include <QList>

class ManageLinksScreen : public ListScreen {
    Q_OBJECT
public:
    explicit ManageLinksScreen(QWidget* parent = nullptr);
    ~ManageLinksScreen() override;

    const QList<AdminService::ModuleWithLinks>& directory() const { return m_directory; }

private:
    QCoro::Task<> _load() override;
    void render() override;
    QWidget* moduleCard(const AdminService::ModuleWithLinks& entry);
    QWidget* linkRow(const LinkModel& link);

    QCoro::Task<> _moduleForm(std::optional<LinkModuleModel> module = std::nullopt);
    QCoro::Task<> _deleteModule(LinkModuleModel module);
    QCoro::Task<> _linkForm(QString moduleId, std::optional<LinkModel> link = std::nullopt);
    QCoro::Task<> _deleteLink(LinkModel link);
    // The write, then the reload and `success`; a failure shows `failurePrefix` and its text.
    QCoro::Task<> write(std::function<QCoro::Task<>()> change, QString success, QString failurePrefix);

    AdminService m_service;
    QList<AdminService::ModuleWithLinks> m_directory;
    QList<ClassModel> m_classes;
};
