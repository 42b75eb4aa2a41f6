#pragma once
// The navigation drawer of every role's screens: a header with the logo, the title, the signed-in
// user and the effective role; the menu block of that role; the external links of the link
// directory that admit the user; the user guide, the role switch and signing out. Each opening
// starts afresh: the links and the logo load again and only the group of the current screen opens.
#include "services/admin_service.h"

#include <QCoroTask>
#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>
#include <optional>

class QScrollArea;
class QVBoxLayout;

class AppDrawer : public QWidget {
    Q_OBJECT
public:
    explicit AppDrawer(QWidget* parent = nullptr);

    // The route on whose screen the drawer is open (what its items are highlighted against).
    QString currentRouteName() const;
    // True once this opening's loads (links, then the logo) have ended, whatever their outcome.
    bool isLoaded() const { return m_loaded; }

signals:
    void loaded();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void render();
    QWidget* buildHeader();
    void addRoleBlock(QVBoxLayout* layout);
    void addLinks(QVBoxLayout* layout);
    void addTail(QVBoxLayout* layout);

    QCoro::Task<> loadData(int generation);
    void openItem(const QString& route);
    void openRoleChooser();
    void openLink(const QString& url);
    QCoro::Task<> signOut();

    AdminService m_admin;
    QScrollArea* m_scroll;
    QList<AdminService::ModuleWithLinks> m_modules;
    QSet<QString> m_homeroomClassIds;
    std::optional<QString> m_logo;
    // Counts openings and closings: a load that a later one overtook drops its results.
    int m_generation = 0;
    bool m_loaded = false;
};
