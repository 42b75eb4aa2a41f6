#include "services/installer_verifier.h"

#include "platform/process_runner.h"
#include "platform/services.h"

#include <QRegularExpression>
#include <QStringList>

#ifdef Q_OS_WIN
#include <QCoroThread>
#include <QThread>
// clang-format off
#include <windows.h>
#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>
// clang-format on
#endif

OsslsigncodeVerifier::OsslsigncodeVerifier(QString caFile) : m_caFile(std::move(caFile)) {}

QString OsslsigncodeVerifier::signerFromReport(const QString& report)
{
    // The first subject after "Signer's certificate:" is the leaf that signed the file.
    const qsizetype start = report.indexOf(QStringLiteral("Signer's certificate:"));
    if (start < 0)
        return {};
    static const QRegularExpression subjectLine(QStringLiteral("^\\s*Subject:\\s*(.*)$"),
                                                QRegularExpression::MultilineOption);
    const QRegularExpressionMatch subject = subjectLine.match(report, start);
    if (!subject.hasMatch())
        return {};
    const QString text = subject.captured(1).trimmed();
    // "/CN=Name/O=Org" (one-line form) or "CN=Name, O=Org" (RFC 2253 form).
    static const QRegularExpression slashForm(QStringLiteral("(?:^|/)CN=(.*?)(?=/[A-Za-z][A-Za-z0-9.]*=|$)"));
    static const QRegularExpression commaForm(
        QStringLiteral("(?:^|,\\s*)CN\\s*=\\s*(.*?)(?=,\\s*[A-Za-z][A-Za-z0-9.]*\\s*=|$)"));
    const QRegularExpressionMatch cn = text.startsWith(u'/') ? slashForm.match(text) : commaForm.match(text);
    return cn.hasMatch() ? cn.captured(1).trimmed() : QString();
}

QCoro::Task<InstallerSignature> OsslsigncodeVerifier::verify(QString path)
{
    QStringList args{QStringLiteral("verify"), QStringLiteral("-in"), path};
    if (!m_caFile.isEmpty())
        args << QStringLiteral("-CAfile") << m_caFile;
    const QString program = QStringLiteral("osslsigncode");
    const platform::ProcessResult result =
        co_await platform::Services::processes().run(program, std::move(args), kTimeoutMs);

    InstallerSignature signature;
    const QString report = QString::fromUtf8(result.standardOutput) + u'\n' + QString::fromUtf8(result.standardError);
    signature.publisher = signerFromReport(report);
    if (result.failedToStart) {
        signature.problem = QStringLiteral("pemeriksa tanda tangan (osslsigncode) tidak dapat dijalankan");
    } else if (result.timedOut || result.crashed) {
        signature.problem = QStringLiteral("pemeriksaan tanda tangan tidak selesai");
    } else if (report.contains(QStringLiteral("No signature found"))) {
        signature.problem = QStringLiteral("installer tidak bertanda tangan");
    } else if (result.exitCode != 0 || !report.contains(QStringLiteral("Signature verification: ok"))) {
        signature.problem = QStringLiteral("tanda tangan installer tidak valid atau tidak tepercaya");
    } else if (signature.publisher.isEmpty()) {
        signature.problem = QStringLiteral("penanda tangan installer tidak dikenali");
    } else {
        signature.trusted = true;
    }
    co_return signature;
}

#ifdef Q_OS_WIN
namespace {

InstallerSignature verifyWithWinTrust(const QString& path)
{
    InstallerSignature signature;
    const std::wstring file = path.toStdWString();

    WINTRUST_FILE_INFO fileInfo{};
    fileInfo.cbStruct = sizeof(fileInfo);
    fileInfo.pcwszFilePath = file.c_str();

    WINTRUST_DATA data{};
    data.cbStruct = sizeof(data);
    data.dwUIChoice = WTD_UI_NONE;
    data.fdwRevocationChecks = WTD_REVOKE_WHOLECHAIN;
    data.dwUnionChoice = WTD_CHOICE_FILE;
    data.pFile = &fileInfo;
    data.dwStateAction = WTD_STATEACTION_VERIFY;
    data.dwProvFlags = WTD_CACHE_ONLY_URL_RETRIEVAL;

    GUID policy = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    const LONG status = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &policy, &data);
    if (status == ERROR_SUCCESS) {
        CRYPT_PROVIDER_DATA* provider = WTHelperProvDataFromStateData(data.hWVTStateData);
        CRYPT_PROVIDER_SGNR* signer = provider ? WTHelperGetProvSignerFromChain(provider, 0, FALSE, 0) : nullptr;
        if (signer && signer->csCertChain > 0 && signer->pasCertChain && signer->pasCertChain[0].pCert) {
            wchar_t name[512] = {};
            CertGetNameStringW(signer->pasCertChain[0].pCert, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, name, 512);
            signature.publisher = QString::fromWCharArray(name);
        }
        signature.trusted = !signature.publisher.isEmpty();
        if (!signature.trusted)
            signature.problem = QStringLiteral("penanda tangan installer tidak dikenali");
    } else if (status == TRUST_E_NOSIGNATURE || status == TRUST_E_SUBJECT_FORM_UNKNOWN
               || status == TRUST_E_PROVIDER_UNKNOWN) {
        signature.problem = QStringLiteral("installer tidak bertanda tangan");
    } else {
        signature.problem = QStringLiteral("tanda tangan installer tidak valid atau tidak tepercaya (0x%1)")
                                .arg(static_cast<quint32>(status), 8, 16, QLatin1Char('0'));
    }
    data.dwStateAction = WTD_STATEACTION_CLOSE;
    WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &policy, &data);
    return signature;
}

} // namespace

QCoro::Task<InstallerSignature> WinTrustVerifier::verify(QString path)
{
    // WinVerifyTrust blocks (it may read revocation data), so it runs off the UI thread.
    auto result = std::make_shared<InstallerSignature>();
    std::unique_ptr<QThread> thread(QThread::create([path, result] { *result = verifyWithWinTrust(path); }));
    thread->start();
    co_await qCoro(thread.get()).waitForFinished();
    co_return *result;
}
#endif

std::shared_ptr<InstallerVerifier> makeSystemInstallerVerifier()
{
#ifdef Q_OS_WIN
    return std::make_shared<WinTrustVerifier>();
#else
    return std::make_shared<OsslsigncodeVerifier>();
#endif
}

QString checkPublisher(const InstallerSignature& signature, const QString& expectedPublisher)
{
    if (expectedPublisher.isEmpty())
        return QStringLiteral("penerbit installer yang sah belum diatur");
    if (!signature.trusted)
        return signature.problem.isEmpty() ? QStringLiteral("tanda tangan installer tidak tepercaya")
                                           : signature.problem;
    if (signature.publisher != expectedPublisher)
        return QStringLiteral("installer ditandatangani oleh \"%1\", bukan \"%2\"")
            .arg(signature.publisher, expectedPublisher);
    return {};
}
