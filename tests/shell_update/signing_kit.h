#pragma once
// Installers signed at test time by a throw-away CA (openssl + osslsigncode, the PE built with
// mingw-w64): unsigned, signed by the expected publisher, by another publisher of the same CA,
// and by the expected name under a CA nobody trusts.
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace update_test {

inline const QString kPublisher = QStringLiteral("Yayasan Wiramani Uji");

struct SigningKit {
    QTemporaryDir dir;
    // The trusted CA (PEM) for OsslsigncodeVerifier.
    QString caFile;
    // The PE carries about 1.5 MB of data, so that its size reads as more than 0.0 MB.
    QByteArray unsignedExe, validExe, wrongPublisherExe, untrustedExe;
};

// The kit of this test process, built on first use (a build failure fails the running test and
// gives null).
const SigningKit* signingKit();

} // namespace update_test
