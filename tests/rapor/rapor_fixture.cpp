/*
 * Test support that builds a small school in a fresh database, hands out signed-in clients for it,
 * and reads results back from labels, document text and workbooks. SetUp inserts staff before
 * classes because each class row stores a homeroom teacher's id, and the ids it keeps feed the
 * later inserts. Clients are created on first use per email and live until TearDown. The free
 * functions share no state with the fixture.
 */
#include "rapor/rapor_fixture.h"

#include "app_support/staff_session.h"
#include "xlsx/reader.h"

#include <QFile>
#include <QGlyphRun>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTextLayout>
#include <algorithm>
#include <utility>

namespace rapor_tests {

bool readsLabelFirst(const QLabel* shown, const QString& label)
{
    const QString text = shown->text();
    QTextLayout layout(text, shown->font());
    QTextOption option;
    // The widget's own direction decides the visual order, so the same text can pass in one label
    // and fail in another.
    option.setTextDirection(shown->layoutDirection());
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    // The width is far beyond a normal label's, so the text stays on the one line measured below.
    line.setLineWidth(1e5);
    layout.endLayout();
    const qsizetype at = text.indexOf(label);
    qsizetype arabic = at + label.size();
    // Skips whatever separates the label from the Arabic. With "Nama:" at 0, a space and then
    // Arabic, the scan starts at 5 and stops at 6.
    while (arabic < text.size() && !(text[arabic].unicode() >= 0x0600 && text[arabic].unicode() <= 0x06FF))
        ++arabic;
    if (at < 0 || arabic >= text.size())
        return false;
    // The label's first letter, its colon and the first Arabic letter: left to right in that order.
    const auto centre = [&](qsizetype i) {
        const QList<QGlyphRun> runs = line.glyphRuns(int(i), 1);
        // A character without glyphs yields -1. The final chain then fails, because it needs first
        // >= 0 and strictly rising positions.
        return runs.isEmpty() ? -1.0 : runs.first().boundingRect().center().x();
    };
    // `label` must contain a colon; otherwise indexOf gives -1 and the wrong character is
    // measured.
    const qreal first = centre(at), colon = centre(at + label.indexOf(u':')), arabicX = centre(arabic);
    return first >= 0 && first < colon && colon < arabicX;
}

QStringList listedOrder(QStringList names)
{
    // Stable, so names that differ only in case keep their incoming order.
    std::stable_sort(names.begin(), names.end(),
                     [](const QString& a, const QString& b) { return a.toLower() < b.toLower(); });
    return names;
}

QStringList namesInReadingOrder(const QString& text, const QStringList& names)
{
    QList<std::pair<qsizetype, QString>> found;
    for (const QString& name : names)
        if (const qsizetype at = text.indexOf(name); at >= 0)
            found.append({at, name});
    // Pairs sort by position, then by name. If "Ani" and "Ani Rahmawati" are both found at 0,
    // "Ani" comes first.
    std::sort(found.begin(), found.end());
    QStringList ordered;
    for (const auto& [at, name] : found)
        ordered << name;
    return ordered;
}

QStringList recapNames(const QString& path)
{
    QFile file(path);
    // An unopenable file gives an empty list, the same result as a workbook without student rows.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const xlsx::Sheet sheet = xlsx::WorkbookReader(file.readAll()).sheet(0);
    QStringList names;
    for (int r = 2; r < sheet.rowCount(); ++r) // under the title and the header row
        names << sheet.displayText(r, 2);
    return names;
}

RequestLog::RequestLog(supabase::SupabaseClient& client)
{
    // The log listens to the client's own manager, found among its child objects, so the client
    // needs no hook for it.
    auto* network = client.findChild<QNetworkAccessManager*>();
    if (!network)
        throw std::runtime_error("the client has no network manager");
    // The lambda holds `this`, which is why the destructor disconnects and copying is deleted.
    // Paths are added as replies finish, so their order may differ from the sending order.
    m_connection = QObject::connect(network, &QNetworkAccessManager::finished,
                                    [this](QNetworkReply* reply) { paths << reply->url().path(); });
}

RequestLog::~RequestLog() { QObject::disconnect(m_connection); }

void RaporTest::SetUp()
{
    LocalbaseTest::SetUp();
    using testing_support::createStaff;
    nur = createStaff(localbase(), kNur, QStringLiteral("Nurhayati"), QStringLiteral("kurikulum"));
    adi = createStaff(localbase(), kAdi, QStringLiteral("Adi Pratama"), QStringLiteral("admin"));
    ani = createStaff(localbase(), kAni, QStringLiteral("Ani Rahmawati"), QStringLiteral("wali_kelas"));
    budi = createStaff(localbase(), kBudi, QStringLiteral("Budi Santoso"), QStringLiteral("wali_kelas"));
    kelas10a = scalar(QStringLiteral("INSERT INTO classes (name, code, grade, wali_kelas_id) VALUES ('X.2', 'X-2', 10,"
                                     " '%1') RETURNING id")
                          .arg(ani));
    kelas10b = scalar(QStringLiteral("INSERT INTO classes (name, code, grade, wali_kelas_id) VALUES ('X.3', 'X-3', 10,"
                                     " '%1') RETURNING id")
                          .arg(budi));
    fikih = scalar(QStringLiteral("INSERT INTO subjects (name, code) VALUES ('Fikih', 'FIK') RETURNING id"));
    matematika = scalar(QStringLiteral("INSERT INTO subjects (name, code) VALUES ('Matematika', 'MTK') RETURNING id"));
    biologi = scalar(QStringLiteral("INSERT INTO subjects (name, code) VALUES ('Biologi', 'BIO') RETURNING id"));
    profile = scalar(QStringLiteral("INSERT INTO institution_profiles (name, address, headmaster_name, headmaster_nip)"
                                    " VALUES ('MA Lestara', 'Jl. Pesantren 1', 'H. Salim', '1970') RETURNING id"));
}

void RaporTest::TearDown()
{
    // Clients go before the stores they were signed in with, and both before the base class tears
    // down the localbase.
    m_clients.clear();
    m_stores.clear();
    LocalbaseTest::TearDown();
}

supabase::SupabaseClient& RaporTest::as(const QString& email)
{
    auto it = m_clients.find(email);
    if (it == m_clients.end()) {
        // The store must exist before sign-in, which takes it by dereference. If sign-in throws,
        // no client is recorded and the next call replaces the store.
        auto& store = m_stores[email];
        store = std::make_unique<platform::MemoryCredentialStore>();
        it = m_clients.emplace(email, testing_support::signedInClient(localbase(), *store, email)).first;
    }
    return *it->second;
}

QString RaporTest::addStudent(const QString& fullName, const QString& classId, const QString& gender)
{
    // Static, so numbers keep rising across tests in one process. The first student gets nis 5001
    // and nisn 005001, as the single arg(nis) fills both %1 markers.
    static int nis = 5000;
    ++nis;
    return scalar(QStringLiteral("INSERT INTO students (nis, nisn, full_name, gender, class_id) VALUES ('%1', '00%1',"
                                 " '%2', '%3', '%4') RETURNING id")
                      .arg(nis)
                      .arg(fullName, gender, classId));
}

RaporConfig RaporTest::config(const QString& classId, int semester, const QString& year)
{
    RaporConfig c;
    c.classId = classId;
    c.semester = semester;
    c.academicYear = year;
    // The first row is tied to a subject but titled "Fiqih" where the subject is named "Fikih";
    // the second has no subject id at all.
    c.subjects = {RaporSubjectRow{QStringLiteral("k1"), fikih, QStringLiteral("Fiqih")},
                  RaporSubjectRow{QStringLiteral("k2"), std::nullopt, QStringLiteral("Tahsin")}};
    // A named local keeps the service alive until waitFor has finished the save.
    RaporService coordinator = service(kNur);
    return testing_support::waitFor(coordinator.saveConfig(c, nur));
}

void RaporTest::grade(const QString& student, const QString& subject, const QString& type, const QString& label,
                      double score, const QString& klass)
{
    // Semester and year are fixed to the defaults of config(), so a configuration for another term
    // does not match these grades. An empty `klass` means 10A. The first arg call fills %1 to %5
    // together, leaving %6 for the score.
    sql(QStringLiteral("INSERT INTO grades (student_id, subject_id, class_id, type, label, score, semester,"
                       " academic_year, date) VALUES ('%1', '%2', '%3', '%4', '%5', %6, 1, '2024/2025', '2024-09-02')")
            .arg(student, subject, klass.isEmpty() ? kelas10a : klass, type, label)
            .arg(score));
}

} // namespace rapor_tests
