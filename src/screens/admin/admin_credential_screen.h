#pragma once
// "/admin/credentials": the accounts archive (`app_credentials`), the user names and passwords of
// the outside services the staff use, by application name from Z to A. Everyone who opens it (the
// administrator and the administrative office) reads the entries, shows a card's password and
// copies a user name or password to the clipboard; only the effective role "admin" adds, edits and
// deletes. Loads after the first frame, on the refresh action and after each change; the editing
// right is worked out again at each load. A refused load is a notice over the entries kept.
// Passwords stay in this screen's memory only; notices carry a failure's message, never a row.
#include "models/app_credential_model.h"
#include "services/app_credential_service.h"
#include "widgets/list_screen.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <optional>

class AdminCredentialScreen : public ListScreen {
    Q_OBJECT
public:
    explicit AdminCredentialScreen(QWidget* parent = nullptr);
    ~AdminCredentialScreen() override;

    const QList<AppCredentialModel>& credentials() const { return m_credentials; }
    bool canEdit() const { return m_canEdit; }

private:
    QCoro::Task<> _load() override;
    void render() override;

    QCoro::Task<> _showForm(std::optional<AppCredentialModel> existing = std::nullopt);
    QCoro::Task<> _delete(AppCredentialModel entry);
    void _copyToClipboard(const QString& text, const QString& label);

    AppCredentialService m_service;
    QList<AppCredentialModel> m_credentials;
    bool m_canEdit = false;
    QWidget* m_addAction;
};
