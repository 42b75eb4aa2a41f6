#pragma once
// Checks a downloaded installer's code signature before anything opens it: on Windows through the
// system's trust verification of Authenticode signatures, elsewhere through `osslsigncode verify`
// against a trust store. The expected publisher is compared by the caller (checkPublisher).
#include <QCoroTask>
#include <QString>
#include <memory>

struct InstallerSignature {
    // A signature is present, matches the file and chains to a trusted root.
    bool trusted = false;
    // The signer's name (its certificate's common name); empty when unknown.
    QString publisher;
    // Why the file is not trusted; empty when it is.
    QString problem;
};

class InstallerVerifier {
public:
    virtual ~InstallerVerifier() = default;
    virtual QCoro::Task<InstallerSignature> verify(QString path) = 0;
};

// `osslsigncode verify` run through platform::Services::processes() (an argument list, no shell).
class OsslsigncodeVerifier : public InstallerVerifier {
public:
    // `caFile`: the trusted roots (PEM); empty means the system trust store.
    explicit OsslsigncodeVerifier(QString caFile = {});
    QCoro::Task<InstallerSignature> verify(QString path) override;

    static constexpr int kTimeoutMs = 60000;
    // The signer's common name from the tool's report ("Subject: /CN=Name/O=..."), empty if none.
    static QString signerFromReport(const QString& report);

private:
    QString m_caFile;
};

#ifdef Q_OS_WIN
// WinVerifyTrust with the Authenticode policy, on a worker thread.
class WinTrustVerifier : public InstallerVerifier {
public:
    QCoro::Task<InstallerSignature> verify(QString path) override;
};
#endif

// The operating system's verifier.
std::shared_ptr<InstallerVerifier> makeSystemInstallerVerifier();

// Empty when `signature` is trusted and signed by `expectedPublisher` (compared exactly); else
// the reason. With no expected publisher configured nothing passes.
QString checkPublisher(const InstallerSignature& signature, const QString& expectedPublisher);
