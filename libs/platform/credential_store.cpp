#include "platform/credential_store.h"

#include "platform/completion.h"

#include <QDebug>
#include <QTimer>
#include <qt6keychain/keychain.h>

namespace platform {

CredentialStoreError::CredentialStoreError(const QString& message) : std::runtime_error(message.toStdString()) {}

struct KeychainCredentialStore::State {
    QString service;
    std::chrono::milliseconds timeLimit;
    bool gaveUp = false;
};

namespace {

// How a finished job turned out, sorted by what the caller should make of it.
enum class Outcome { Done, NotFound, Unavailable, Refused };

struct JobResult {
    Outcome outcome = Outcome::Done;
    QString message;
    QString text;
};

Outcome classify(QKeychain::Error error)
{
    switch (error) {
    case QKeychain::NoError:
        return Outcome::Done;
    case QKeychain::EntryNotFound:
        return Outcome::NotFound;
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser:
    case QKeychain::CouldNotDeleteEntry:
        return Outcome::Refused;
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
    case QKeychain::OtherError:
        // On Linux a missing keyring library or daemon surfaces as OtherError ("Unknown error",
        // "Could not open wallet: ..."), so it counts as no store rather than a refusal.
        break;
    }
    return Outcome::Unavailable;
}

// Deletes a job from the event loop: it may still be inside its own finished signal.
struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};

// Runs `job` until it finishes or the time limit passes, whichever comes first.
QCoro::Task<JobResult> runJob(std::shared_ptr<KeychainCredentialStore::State> state, QKeychain::Job* rawJob)
{
    std::unique_ptr<QKeychain::Job, DeleteLater> job(rawJob);
    job->setAutoDelete(false);
    job->setInsecureFallback(false);

    Completion done;
    bool timedOut = false;
    QObject::connect(job.get(), &QKeychain::Job::finished, &done, &Completion::complete);
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &done, [&] {
        timedOut = true;
        done.complete();
    });
    limit.start(state->timeLimit);
    job->start();
    co_await done.wait();
    limit.stop();

    JobResult result;
    if (timedOut) {
        // Deleting the job (on return) lets QtKeychain's job queue move on.
        state->gaveUp = true;
        result.outcome = Outcome::Unavailable;
        result.message =
            QStringLiteral("the credential store did not answer within %1 ms").arg(state->timeLimit.count());
        qWarning() << "[CredentialStore]" << result.message << "- not asking it again";
        co_return result;
    }
    result.outcome = classify(job->error());
    result.message = job->errorString();
    if (result.outcome == Outcome::Done) {
        if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(job.get()))
            result.text = read->textData();
    }
    co_return result;
}

QString unavailableMessage(const QString& key, const QString& reason)
{
    return QStringLiteral("No system credential store is available (%1), so \"%2\" was not stored").arg(reason, key);
}

} // namespace

KeychainCredentialStore::KeychainCredentialStore(QString service, std::chrono::milliseconds timeLimit)
    : state_(std::make_shared<State>(State{std::move(service), timeLimit}))
{
}

KeychainCredentialStore::~KeychainCredentialStore() = default;

QString KeychainCredentialStore::service() const { return state_->service; }

bool KeychainCredentialStore::gaveUp() const { return state_->gaveUp; }

// The coroutines below hold `state` (not `this`), so a store destroyed while a job runs is safe.

QCoro::Task<std::optional<QString>> KeychainCredentialStore::read(QString key)
{
    auto state = state_;
    if (state->gaveUp)
        co_return std::nullopt;
    auto* job = new QKeychain::ReadPasswordJob(state->service);
    job->setKey(key);
    const JobResult result = co_await runJob(state, job);
    switch (result.outcome) {
    case Outcome::Done:
        co_return result.text;
    case Outcome::NotFound:
        co_return std::nullopt;
    case Outcome::Unavailable:
    case Outcome::Refused:
        qWarning() << "[CredentialStore] reading" << key << "failed:" << result.message;
        co_return std::nullopt;
    }
    co_return std::nullopt;
}

QCoro::Task<> KeychainCredentialStore::write(QString key, QString secret)
{
    auto state = state_;
    if (state->gaveUp)
        throw CredentialStoreError(unavailableMessage(key, QStringLiteral("it did not answer earlier")));
    auto* job = new QKeychain::WritePasswordJob(state->service);
    job->setKey(key);
    job->setTextData(secret);
    const JobResult result = co_await runJob(state, job);
    switch (result.outcome) {
    case Outcome::Done:
        co_return;
    case Outcome::NotFound:
    case Outcome::Unavailable:
        throw CredentialStoreError(unavailableMessage(key, result.message));
    case Outcome::Refused:
        throw CredentialStoreError(
            QStringLiteral("The system credential store refused to store \"%1\": %2").arg(key, result.message));
    }
}

QCoro::Task<> KeychainCredentialStore::remove(QString key)
{
    auto state = state_;
    if (state->gaveUp)
        co_return;
    auto* job = new QKeychain::DeletePasswordJob(state->service);
    job->setKey(key);
    const JobResult result = co_await runJob(state, job);
    if (result.outcome == Outcome::Refused)
        throw CredentialStoreError(
            QStringLiteral("The system credential store refused to remove \"%1\": %2").arg(key, result.message));
}

QCoro::Task<std::optional<QString>> MemoryCredentialStore::read(QString key)
{
    if (!available_ || !entries_.contains(key))
        co_return std::nullopt;
    co_return entries_.value(key);
}

QCoro::Task<> MemoryCredentialStore::write(QString key, QString secret)
{
    if (!available_)
        throw CredentialStoreError(unavailableMessage(key, QStringLiteral("the store is set to unavailable")));
    entries_.insert(key, secret);
    co_return;
}

QCoro::Task<> MemoryCredentialStore::remove(QString key)
{
    if (available_)
        entries_.remove(key);
    co_return;
}

} // namespace platform
