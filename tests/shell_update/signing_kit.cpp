#include "signing_kit.h"

#include "platform/process_runner.h"

#include "support/async.h"

#include <QFile>
#include <gtest/gtest.h>

namespace update_test {

namespace {

// Runs a tool of the kit in its folder; fails the test when it does not succeed.
void runTool(const QString& program, const QStringList& args, const QString& dir)
{
    platform::QProcessRunner runner;
    const platform::ProcessResult r = testing_support::waitFor(runner.run(program, args, 60000, dir), 70000);
    ASSERT_TRUE(r.succeeded()) << program.toStdString() << " " << args.join(u' ').toStdString() << "\n"
                               << r.standardOutput.toStdString() << r.standardError.toStdString();
}

class KitBuilder {
public:
    explicit KitBuilder(SigningKit& kit) : m_kit(kit) {}

    void build()
    {
        ASSERT_TRUE(m_kit.dir.isValid());
        write("app.c", "__attribute__((used)) static const unsigned char padding[1536 * 1024] = {1};\n"
                       "int main(void) { return 0; }\n");
        write("ext.cnf",
              "basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n");
        runTool(QStringLiteral("x86_64-w64-mingw32-gcc"), {"-Os", "-s", "-o", "app.exe", "app.c"}, dir());
        makeCa("ca", "Uji Root CA");
        makeCa("rogue", "Rogue Root CA");
        makeSigner("good", kPublisher, "ca");
        makeSigner("other", "Penerbit Lain", "ca");
        makeSigner("fake", kPublisher, "rogue");
        sign("good", "valid.exe");
        sign("other", "wrong.exe");
        sign("fake", "untrusted.exe");
        m_kit.caFile = path("ca.pem");
        m_kit.unsignedExe = read("app.exe");
        m_kit.validExe = read("valid.exe");
        m_kit.wrongPublisherExe = read("wrong.exe");
        m_kit.untrustedExe = read("untrusted.exe");
        ASSERT_GT(m_kit.unsignedExe.size(), 1536 * 1024);
        ASSERT_GT(m_kit.validExe.size(), m_kit.unsignedExe.size());
        m_complete = true;
    }
    // Every step succeeded (a failed one ends build() early).
    bool complete() const { return m_complete; }

private:
    QString dir() const { return m_kit.dir.path(); }
    QString path(const QString& name) const { return m_kit.dir.filePath(name); }
    QByteArray read(const QString& name) const
    {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void write(const QString& name, const QByteArray& text) const
    {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

    void makeCa(const QString& name, const QString& cn)
    {
        runTool(QStringLiteral("openssl"),
                {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", name + ".key", "-out", name + ".pem",
                 "-days", "2", "-subj", "/CN=" + cn, "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
                 "keyUsage=critical,keyCertSign,cRLSign"},
                dir());
    }
    void makeSigner(const QString& name, const QString& cn, const QString& ca)
    {
        runTool(QStringLiteral("openssl"),
                {"req", "-newkey", "rsa:2048", "-nodes", "-keyout", name + ".key", "-out", name + ".csr", "-subj",
                 "/CN=" + cn + "/O=Sekolah Uji"},
                dir());
        runTool(QStringLiteral("openssl"),
                {"x509", "-req", "-in", name + ".csr", "-CA", ca + ".pem", "-CAkey", ca + ".key", "-CAcreateserial",
                 "-out", name + ".pem", "-days", "2", "-extfile", "ext.cnf"},
                dir());
    }
    void sign(const QString& signer, const QString& out)
    {
        runTool(QStringLiteral("osslsigncode"),
                {"sign", "-certs", signer + ".pem", "-key", signer + ".key", "-in", "app.exe", "-out", out}, dir());
    }

    SigningKit& m_kit;
    bool m_complete = false;
};

} // namespace

const SigningKit* signingKit()
{
    static SigningKit* kit = nullptr;
    static bool failed = false;
    if (!kit && !failed) {
        auto* made = new SigningKit;
        KitBuilder builder(*made);
        builder.build();
        if (builder.complete()) {
            kit = made;
        } else {
            failed = true;
            delete made;
        }
    }
    return kit;
}

} // namespace update_test
