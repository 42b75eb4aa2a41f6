#pragma once
// Secrets (the signed-in session's tokens) kept in the operating system's credential store:
// the Windows Credential Manager, the Secret Service or KWallet on Linux. Nothing here ever
// writes a secret to a plain file. When the system has no credential store, reads give nothing
// and writes are refused, so the caller keeps the secret in memory for this run only.
#include <QCoroTask>
#include <QMap>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>

namespace platform {

// A write or removal that the credential store refused; what() is a readable explanation.
class CredentialStoreError : public std::runtime_error {
public:
    explicit CredentialStoreError(const QString& message);
    QString message() const { return QString::fromStdString(what()); }
};

class CredentialStore {
public:
    using Interface = CredentialStore;
    virtual ~CredentialStore() = default;

    // The secret stored under `key`; std::nullopt when there is none or the store is unavailable.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    // Stores `secret` under `key`. Throws CredentialStoreError when the store is unavailable or
    // refuses it.
    virtual QCoro::Task<> write(QString key, QString secret) = 0;
    // Removes `key`. A key that is not there, or a store that is unavailable (so holds nothing),
    // is not an error; throws CredentialStoreError when the store refuses the removal.
    virtual QCoro::Task<> remove(QString key) = 0;
};

// The system credential store through QtKeychain, with its plain-text fallback switched off.
// A store that does not answer within the time limit (a keyring daemon that hangs, a wallet
// waiting for an unlock prompt nobody answers) counts as unavailable for the rest of the run,
// so later calls do not wait again.
class KeychainCredentialStore : public CredentialStore {
public:
    static constexpr std::chrono::milliseconds kDefaultTimeLimit{15000};

    explicit KeychainCredentialStore(QString service = QStringLiteral("Wiramani Mobile"),
                                     std::chrono::milliseconds timeLimit = kDefaultTimeLimit);
    ~KeychainCredentialStore() override;

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString secret) override;
    QCoro::Task<> remove(QString key) override;

    QString service() const;
    // True once the store failed to answer in time; it is not asked again.
    bool gaveUp() const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

// Secrets held in memory. setAvailable(false) makes it behave like a machine without a
// credential store: reads give nothing, writes throw, removals succeed.
class MemoryCredentialStore : public CredentialStore {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString secret) override;
    QCoro::Task<> remove(QString key) override;

    void setAvailable(bool available) { available_ = available; }
    bool isAvailable() const { return available_; }
    // What is stored, for assertions, regardless of availability.
    const QMap<QString, QString>& entries() const { return entries_; }

private:
    QMap<QString, QString> entries_;
    bool available_ = true;
};

} // namespace platform
