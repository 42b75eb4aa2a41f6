// The administration data service's other records against the local backend: rooms and both kinds
// of assignment, subjects, the verification report, configuration values and logos, institution
// profiles, links, student cards, textbooks with their classes and the shortage report, and the
// data reset; and the records of rooms, assignments, subjects, verifications and student cards
// read from rows as the backend sends them.
#include "admin_fixture.h"
#include "models/row_reader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <functional>
#include <gtest/gtest.h>
#include <type_traits>

using namespace admin_tests;

namespace {

class AdminRecordsTest : public AdminFixture {};

// With `inner` left empty the value is read straight from the row; otherwise `key` must hold an
// object and `inner` is looked up inside it. A missing key or a value that is no string gives "",
// so the list keeps one entry per row.
QStringList valuesAt(const QList<QJsonObject>& rows, const QString& key, const QString& inner = QString())
{
    QStringList values;
    for (const QJsonObject& row : rows)
        values << (inner.isEmpty() ? row.value(key).toString() : row.value(key).toObject().value(inner).toString());
    return values;
}

// One field of every record, as text (none as "").
template <typename Record, typename Field> QStringList fieldOf(const QList<Record>& records, Field Record::*field)
{
    QStringList values;
    for (const Record& record : records) {
        // The branch has to be chosen at compile time: a QString has no value_or, and an optional
        // cannot be streamed into the list as it is. An absent value therefore looks the same as
        // an empty one here, so tests that care about the difference compare the field itself with
        // std::nullopt.
        if constexpr (std::is_same_v<Field, QString>)
            values << record.*field;
        else
            values << (record.*field).value_or(QString());
    }
    return values;
}

// Anything that is not an array is taken as an object, so a plain string or number would come out
// as {}.
QString compact(const QJsonValue& value)
{
    if (value.isArray())
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
}

} // namespace

TEST_F(AdminRecordsTest, RoomsAndAssignmentsAreWrittenAndReadWithTheirPeople)
{
    const QString ahmad = addStaff("ahmad@sekolah.id", "Ahmad", "musrif");
    const QString zainal = addStaff("zainal@sekolah.id", "Zainal", "musrif", {"guru_mapel"});
    // The spaces around the name are part of the case: the room is expected back as "Kamar Abu
    // Bakar", trimmed.
    testing_support::waitFor(service().createRoom({{"name", "  Kamar Abu Bakar "}, {"capacity", 12}, {"gender", "L"}}));
    // Capacity 0 is the lowest value accepted, and leaving out the gender must read back as no
    // value rather than as an empty string.
    testing_support::waitFor(service().createRoom({{"name", "Kamar Umar"}, {"capacity", 0}}));
    QList<RoomModel> rooms = testing_support::waitFor(service().getRooms());
    // The rest of the test relies on this order: index 0 is Kamar Umar and index 1 is Kamar Abu
    // Bakar.
    EXPECT_EQ(fieldOf(rooms, &RoomModel::name), (QStringList{"Kamar Umar", "Kamar Abu Bakar"}));
    EXPECT_EQ(rooms[1].gender, "L");
    EXPECT_EQ(rooms[1].capacity, 12);
    EXPECT_EQ(rooms[0].gender, std::nullopt);
    const QString umar = rooms[0].id;
    const QString abuBakar = rooms[1].id;
    testing_support::waitFor(service().updateRoom(umar, {{"capacity", 20}}));
    // The refused -3 comes after a successful change to 20, so the stored 20 checked next shows
    // both that the first update was written and that the refused one changed nothing.
    EXPECT_EQ(failureOf(service().updateRoom(umar, {{"capacity", -3}})),
              "Exception: Gagal mengubah data: Kapasitas kamar tidak boleh kurang dari 0");
    EXPECT_EQ(scalar("SELECT capacity FROM rooms WHERE id = " + literal(umar)), "20");

    testing_support::waitFor(service().createMusrifAssignment(ahmad, abuBakar));
    testing_support::waitFor(service().createMusrifAssignment(zainal, umar));
    // The same person and room a second time gets a message of its own instead of the backend's
    // reason.
    EXPECT_EQ(failureOf(service().createMusrifAssignment(ahmad, abuBakar)),
              "Exception: Gagal menambah data: Musrif/Musrifah tersebut sudah ditugaskan di kamar ini");
    // Another refusal keeps the backend's own reason.
    const QString noRoom = failureOf(service().createMusrifAssignment(ahmad, "00000000-0000-0000-0000-00000000dead"));
    EXPECT_TRUE(noRoom.startsWith("Exception: Gagal menambah data: ")) << noRoom.toStdString();
    EXPECT_FALSE(noRoom.contains("sudah ditugaskan")) << noRoom.toStdString();
    // Zainal in Kamar Umar comes first and Ahmad in Kamar Abu Bakar second; the deletions at the
    // end depend on these positions.
    const QList<MusrifAssignmentModel> supervisors = testing_support::waitFor(service().getMusrifAssignments());
    EXPECT_EQ(fieldOf(supervisors, &MusrifAssignmentModel::musrifName), (QStringList{"Zainal", "Ahmad"}));
    EXPECT_EQ(fieldOf(supervisors, &MusrifAssignmentModel::roomName), (QStringList{"Kamar Umar", "Kamar Abu Bakar"}));
    EXPECT_EQ(supervisors[0].musrifEmail, "zainal@sekolah.id");

    const QString klass = addClass("VII A", "7");
    exec("INSERT INTO subjects (name, code) VALUES ('Fikih', 'FIK'), ('Bahasa Arab', 'BAR')");
    const QList<SubjectModel> subjects = testing_support::waitFor(service().getSubjects());
    EXPECT_EQ(fieldOf(subjects, &SubjectModel::name), (QStringList{"Fikih", "Bahasa Arab"}));
    // Each teacher gets a different subject in the same class, so the names and codes read back
    // below can be matched to the right assignment. Zainal teaches Fikih and Ahmad teaches Bahasa
    // Arab.
    testing_support::waitFor(service().createTeacherAssignment(zainal, klass, subjects[0].id));
    testing_support::waitFor(service().createTeacherAssignment(ahmad, klass, subjects[1].id));
    // What repeats here is the whole triple of teacher, class and subject. The class alone may
    // repeat, since both assignments above are for VII A.
    EXPECT_EQ(failureOf(service().createTeacherAssignment(ahmad, klass, subjects[1].id)),
              "Exception: Gagal menambah data: Guru tersebut sudah ditugaskan untuk kelas dan mata pelajaran ini");
    const QList<TeacherAssignmentModel> teachers = testing_support::waitFor(service().getTeacherAssignments());
    EXPECT_EQ(fieldOf(teachers, &TeacherAssignmentModel::teacherName), (QStringList{"Zainal", "Ahmad"}));
    EXPECT_EQ(fieldOf(teachers, &TeacherAssignmentModel::subjectName), (QStringList{"Fikih", "Bahasa Arab"}));
    EXPECT_EQ(teachers[0].subjectCode, "FIK");
    EXPECT_EQ(teachers[1].subjectCode, "BAR");
    EXPECT_EQ(fieldOf(teachers, &TeacherAssignmentModel::className), (QStringList{"VII A", "VII A"}));

    testing_support::waitFor(service().deleteTeacherAssignment(teachers[0].id));
    // This removes Zainal's assignment to Kamar Umar directly. Ahmad's is left for deleteRoom on
    // the next line to take along, which is why the count of room assignments must reach 0 while
    // one teacher assignment remains.
    testing_support::waitFor(service().deleteMusrifAssignment(supervisors[0].id));
    testing_support::waitFor(service().deleteRoom(abuBakar));
    EXPECT_EQ(scalar("SELECT count(*) FROM teacher_assignments"), "1");
    EXPECT_EQ(scalar("SELECT count(*) FROM musrif_room_assignments"), "0") << "the room's assignment goes with it";
    EXPECT_EQ(fieldOf(testing_support::waitFor(service().getRooms()), &RoomModel::name), QStringList{"Kamar Umar"});
}

TEST_F(AdminRecordsTest, TheVerificationReportIsOneClassOrAllSortedByStudent)
{
    const QString wali = addStaff("wali@sekolah.id", "Bu Wali", "wali_kelas");
    const QString classA = addClass("VII A", "7", wali);
    const QString classB = addClass("VII B", "7");
    // The students are added as Zaki, Ani, Budi, which is not alphabetical, so the order of the
    // report cannot come from the order of insertion.
    const QString zaki = addStudent("Zaki", classA);
    const QString ani = addStudent("Ani", classA);
    const QString budi = addStudent("Budi", classB);
    // The placeholder %4 stands in two rows and is filled in both with the same teacher. Budi's
    // row has NULL for the teacher and false for the flag, which gives the report one unverified
    // entry.
    exec(QStringLiteral("INSERT INTO student_verifications (student_id, wali_kelas_id, is_verified) VALUES "
                        "(%1, %4, true), (%2, %4, true), (%3, NULL, false)")
             .arg(literal(zaki), literal(ani), literal(budi), literal(wali)));
    // Without a class id the report covers both classes, and Budi of VII B lands between the two
    // students of VII A. Index 1 is therefore the unverified entry.
    const QList<StudentVerificationModel> all = testing_support::waitFor(service().getVerificationsReport());
    EXPECT_EQ(fieldOf(all, &StudentVerificationModel::studentName), (QStringList{"Ani", "Budi", "Zaki"}));
    EXPECT_EQ(all[1].verifierName, std::nullopt) << "no teacher verified Budi";
    EXPECT_FALSE(all[1].isVerified);
    // The same call with a class id drops Budi and keeps the sorting, so index 0 is Ani.
    const QList<StudentVerificationModel> ofA = testing_support::waitFor(service().getVerificationsReport(classA));
    EXPECT_EQ(fieldOf(ofA, &StudentVerificationModel::studentName), (QStringList{"Ani", "Zaki"}));
    EXPECT_EQ(ofA[0].className, "VII A");
    EXPECT_EQ(ofA[0].verifierName, "Bu Wali");
    EXPECT_TRUE(ofA[0].isVerified);
}

TEST_F(AdminRecordsTest, ConfigurationValuesLogosAndProfiles)
{
    // A key that was never stored reads as no value, not as an empty string.
    EXPECT_EQ(testing_support::waitFor(service().getConfig("institution_name")), std::nullopt);
    testing_support::waitFor(service().setConfig("institution_name", "MTs Wiramani"));
    testing_support::waitFor(service().setConfig("institution_name", "MA Wiramani"));
    // Setting the same key twice must leave a single row with the later value, so the comparison
    // is with the whole result and not just with its first row.
    EXPECT_EQ(rows("SELECT value FROM app_config WHERE key = 'institution_name'"), QList<QStringList>{{"MA Wiramani"}});

    // In the three stored fields a null QString means that the key is not written at all, while ""
    // means that it is written with an empty value. The two optionals are the answers expected
    // from getLogoUrl and getKemenagLogoUrl.
    struct LogoCase {
        const char* label;
        QString logoUrl, logoBase64, kemenag;
        std::optional<QString> logo, kemenagLogo;
    };
    // An empty logo_url counts as absent and lets logo_base64 step in, but a filled one wins over
    // it. The Kemenag logo has no such fallback: in the third case logo_base64 is set and its
    // answer is still no value.
    const QList<LogoCase> cases = {
        {"nothing stored", QString(), QString(), QString(), std::nullopt, std::nullopt},
        {"empty logo, fallback absent", "", QString(), "", std::nullopt, std::nullopt},
        {"empty logo, fallback set", "", "data:image/png;base64,AAAA", QString(), "data:image/png;base64,AAAA",
         std::nullopt},
        {"both set", "logos/logo.png", "data:image/png;base64,AAAA", "logos/kemenag.png", "logos/logo.png",
         "logos/kemenag.png"},
    };
    for (const LogoCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Values stay stored from one case to the next, so without this a case that leaves a key
        // out would read the value of the case before.
        exec("DELETE FROM app_config WHERE key IN ('logo_url', 'logo_base64', 'kemenag_logo_url')");
        const QList<QPair<QString, QString>> stored = {
            {"logo_url", c.logoUrl}, {"logo_base64", c.logoBase64}, {"kemenag_logo_url", c.kemenag}};
        // The test is isNull and not isEmpty because the empty string is itself a case to be
        // stored.
        for (const auto& [key, value] : stored)
            if (!value.isNull())
                testing_support::waitFor(service().setConfig(key, value));
        EXPECT_EQ(testing_support::waitFor(service().getLogoUrl()), c.logo);
        EXPECT_EQ(testing_support::waitFor(service().getKemenagLogoUrl()), c.kemenagLogo);
    }

    InstitutionProfile profile;
    profile.name = QStringLiteral("MTs Wiramani");
    profile.address = QStringLiteral("Jl. Pesantren 1");
    profile.headmasterName = QStringLiteral("H. Abdullah");
    profile.shortName = QStringLiteral("MTsW");
    testing_support::waitFor(service().createInstitutionProfile(profile));
    // The same object is changed and created again, which must add a second row and not overwrite
    // the first. The short name is cleared so that the second profile shows how an absent one
    // reads back.
    profile.name = QStringLiteral("MA Wiramani");
    profile.shortName.reset();
    testing_support::waitFor(service().createInstitutionProfile(profile));
    QList<InstitutionProfile> profiles = testing_support::waitFor(service().getInstitutionProfiles());
    ASSERT_EQ(profiles.size(), 2);
    EXPECT_EQ(profiles[0].name, "MTs Wiramani");
    EXPECT_EQ(profiles[0].shortName, "MTsW");
    EXPECT_EQ(profiles[1].shortName, std::nullopt);
    // The update is given the whole profile as it was read, id included. After the first profile
    // is deleted, the single row left must carry both the name MA Wiramani and the new number.
    profiles[1].headmasterNip = QStringLiteral("1970");
    testing_support::waitFor(service().updateInstitutionProfile(profiles[1]));
    testing_support::waitFor(service().deleteInstitutionProfile(profiles[0].id));
    EXPECT_EQ(rows("SELECT name, headmaster_nip FROM institution_profiles"),
              (QList<QStringList>{{"MA Wiramani", "1970"}}));
}

TEST_F(AdminRecordsTest, LinksAndStudentCardsAreWrittenAndRead)
{
    LinkModuleModel module;
    module.name = QStringLiteral("E-Learning");
    testing_support::waitFor(service().createLinkModule(module));
    // Exactly one module exists at this point, so the query needs no condition to find its id.
    const QString moduleId = scalar("SELECT id FROM link_modules");
    testing_support::waitFor(service().updateLinkModule(moduleId, {{"name", "Belajar"}}));
    const QString kept = addClass("VII A", "7");
    const QString gone = addClass("VII B", "7");
    LinkModel link;
    link.moduleId = moduleId;
    link.title = QStringLiteral("Rapor Digital");
    link.url = QStringLiteral("https://rapor.example.id");
    link.accessType = QStringLiteral("wali_kelas_class");
    // The link is opened to two classes so that deleting one of them afterwards shows what is
    // left. The link itself must survive, and its class names must shrink to VII A.
    link.accessClassIds = {kept, gone};
    testing_support::waitFor(service().createLink(link));
    testing_support::waitFor(service().deleteClass(gone));
    QList<LinkModel> links = testing_support::waitFor(service().getLinks(moduleId));
    ASSERT_EQ(links.size(), 1);
    EXPECT_EQ(links[0].accessClassNames, QStringList{"VII A"});
    testing_support::waitFor(service().updateLink(links[0].id, {{"title", "Rapor"}}));
    // Both changes are checked through this one read: the module's new name and the link's new
    // title. Each update sent a single key, so it is a partial change and not a full record.
    const QList<AdminService::ModuleWithLinks> modules = testing_support::waitFor(service().getModulesWithLinks());
    ASSERT_EQ(modules.size(), 1);
    EXPECT_EQ(modules[0].module.name, "Belajar");
    ASSERT_EQ(modules[0].links.size(), 1);
    EXPECT_EQ(modules[0].links[0].title, "Rapor");
    // The link goes before its module, so the module is already empty when it is deleted.
    testing_support::waitFor(service().deleteLink(links[0].id));
    testing_support::waitFor(service().deleteLinkModule(moduleId));
    EXPECT_EQ(scalar("SELECT count(*) FROM link_modules"), "0");

    const QString other = addClass("VIII A", "8");
    // The three cards share the number "1", so the cards can be told apart by name but not by
    // number. They are created as Zahra, Ahmad, Bayu.
    for (const auto& [name, klass] : QList<QPair<QString, QString>>{{"Zahra", kept}, {"Ahmad", kept}, {"Bayu", other}})
        testing_support::waitFor(service().createStudentCard(
            {{"nis", "1"}, {"full_name", name}, {"class_id", klass}, {"academic_year", "2026/2027"}}));
    const QList<StudentCardRecord> all = testing_support::waitFor(service().getAllStudentCards());
    // Names run in descending order across classes: Zahra, Bayu, Ahmad is neither the order of
    // creation nor its reverse. Index 1 is thus Bayu, the one card of VIII A, whose grade and
    // class name are checked next.
    EXPECT_EQ(fieldOf(all, &StudentCardRecord::fullName), (QStringList{"Zahra", "Bayu", "Ahmad"}));
    EXPECT_EQ(all[1].classGrade, 8);
    EXPECT_EQ(all[1].className, "VIII A");
    const QList<StudentCardRecord> ofKept = testing_support::waitFor(service().getStudentCards(kept));
    EXPECT_EQ(fieldOf(ofKept, &StudentCardRecord::fullName), (QStringList{"Zahra", "Ahmad"}));
    EXPECT_EQ(ofKept[0].classGrade, std::nullopt) << "one class's cards embed no grade";
    // Within the class the order is again descending, so index 0 is Zahra, who gets the photo, and
    // index 1 is Ahmad, whose card is deleted. One row with the new photo must remain.
    testing_support::waitFor(service().updateStudentCard(ofKept[0].id, {{"photo", "cards/z.jpg"}}));
    testing_support::waitFor(service().deleteStudentCard(ofKept[1].id));
    EXPECT_EQ(rows("SELECT full_name, photo FROM student_cards WHERE class_id = " + literal(kept)),
              (QList<QStringList>{{"Zahra", "cards/z.jpg"}}));
}

TEST_F(AdminRecordsTest, BooksTheirClassesAndTheShortageReport)
{
    // Before this test adds a class or a student, the report is an empty list and not a failure.
    EXPECT_TRUE(testing_support::waitFor(service().getBookShortageReport()).isEmpty());

    const QString wali = addStaff("wali@sekolah.id", "Bu Wali", "wali_kelas");
    const QString classA = addClass("VII A", "7", wali);
    const QString classB = addClass("VII B", "7");
    addClass("VIII A", "8"); // no students: left out
    // Ani has both numbers and Budi has the NIS alone, which lets the report show its substitute
    // for a missing NISN.
    const QString ani = addStudent("Ani", classA, "001", "0011");
    const QString budi = addStudent("Budi", classA, "002");
    const QString cici = addStudent("Cici", classB, "003");

    // Builds a book for grade 7. A subject of std::nullopt makes the report use the book's own
    // name as its group, as Tajwid shows, and an empty abbreviation makes it derive one from the
    // group's name.
    const auto book = [](QString name, std::optional<QString> subject, QString abbreviation, QString type) {
        BookModel b;
        b.name = std::move(name);
        b.subject = std::move(subject);
        b.abbreviation = std::move(abbreviation);
        b.type = std::move(type);
        b.assignedGrades = {7};
        return b;
    };
    // Names descending is the order of getBooks, and so of the report's groups.
    for (const BookModel& b : {book("Fikih 7B", "Fikih", "FQ", "wajib"), book("Fikih 7A", "Fikih", "FA", "wajib"),
                               book("Akidah", "Akidah Akhlak", "", "wajib"), book("Tajwid", std::nullopt, "", "wajib"),
                               book("Kisah Nabi", "Sejarah", "", "tambahan"), book("Nahwu", "Arab", "", "wajib")})
        testing_support::waitFor(service().createBook(b));
    QList<BookModel> books = testing_support::waitFor(service().getBooks());
    // Ids are looked up by name from here on, which works because the six names differ.
    QHash<QString, QString> idOf;
    for (const BookModel& b : books)
        idOf.insert(b.name, b.id);
    // Descending by name the books are Tajwid, Nahwu, Kisah Nabi, Fikih 7B, Fikih 7A, Akidah. That
    // puts Kisah Nabi, the one book that is not "wajib", at index 2.
    EXPECT_EQ(books.first().name, "Tajwid");
    EXPECT_EQ(books.first().assignedGrades, QList<int>{7});
    EXPECT_EQ(books[2].name, "Kisah Nabi");
    EXPECT_FALSE(books[2].isWajib());

    // Nahwu is meant for VII B only; the others for every class.
    testing_support::waitFor(service().syncBookClassAssignments(idOf["Nahwu"], {classA}));
    // The second call replaces the classes of the first instead of adding to them: after {classA}
    // and then {classB}, VII B alone must be left.
    testing_support::waitFor(service().syncBookClassAssignments(idOf["Nahwu"], {classB}));
    EXPECT_EQ(testing_support::waitFor(service().getClassIdsForBook(idOf["Nahwu"])), QStringList{classB});
    const QList<BookClassAssignmentModel> assigned = testing_support::waitFor(service().getBookClassAssignments());
    ASSERT_EQ(assigned.size(), 1);
    EXPECT_EQ(assigned[0].className, "VII B");

    // Ani holds both Fikih books and Tajwid; Budi one Fikih book only.
    exec(QStringLiteral("INSERT INTO book_assignments (book_id, student_id, class_id) VALUES "
                        "(%1, %4, %6), (%2, %4, %6), (%3, %4, %6), (%1, %5, %6)")
             .arg(literal(idOf["Fikih 7A"]), literal(idOf["Fikih 7B"]), literal(idOf["Tajwid"]), literal(ani),
                  literal(budi), literal(classA)));

    // VII A is expected without two of the books: Nahwu, because it is now tied to VII B, and
    // Kisah Nabi, because it is not mandatory. The remaining four books form three groups, as both
    // Fikih books share a subject.
    const QList<QJsonObject> report = testing_support::waitFor(service().getBookShortageReport());
    ASSERT_EQ(valuesAt(report, "className"), (QStringList{"VII A", "VII B"}));
    const QJsonObject a = report[0];
    EXPECT_EQ(a.value("waliKelas").toString(), "Bu Wali");
    EXPECT_EQ(a.value("totalStudents").toInt(), 2);
    // This counts students who lack something, not missing items: Ani lacks one subject and Budi
    // three, and the result is 2.
    EXPECT_EQ(a.value("shortageCount").toInt(), 2);
    // Each group is written as subject=abbreviation:number of books. Fikih shows FQ and not FA
    // because Fikih 7B comes before Fikih 7A in descending order.
    QStringList groups;
    for (const QJsonValue& subject : a.value("subjects").toArray())
        groups << subject["subject"].toString() + "=" + subject["abbreviation"].toString() + ":"
                      + QString::number(subject["books"].toArray().size());
    EXPECT_EQ(groups, (QStringList{"Tajwid=Tajw:1", "Fikih=FQ:2", "Akidah Akhlak=Akid:1"}))
        << "a group shows its first book's abbreviation, else the subject's first four letters";
    const QJsonArray students = a.value("students").toArray();
    // Ani holds both Fikih books and Tajwid, which leaves Akidah Akhlak.
    EXPECT_EQ(compact(students[0]["missingSubjects"]), R"(["Akidah Akhlak"])");
    EXPECT_EQ(students[0]["nisn"].toString(), "0011");
    EXPECT_EQ(students[0]["assigned"].toArray().size(), 3);
    // Budi has Fikih 7A but not 7B, and Fikih is still listed as missing: a subject is complete
    // only when the student holds each of its books.
    EXPECT_EQ(compact(students[1]["missingSubjects"]), R"(["Tajwid","Fikih","Akidah Akhlak"])");
    EXPECT_EQ(students[1]["nisn"].toString(), "002") << "the NIS stands in for a missing NISN";
    EXPECT_EQ(students[1]["missingCount"].toInt(), 3);
    QStringList bGroups;
    for (const QJsonValue& subject : report[1].value("subjects").toArray())
        bGroups << subject["subject"].toString() + "=" + subject["abbreviation"].toString();
    // For VII B the Nahwu book appears under its subject Arab, in second place because groups
    // follow the book names and not the subject names. "Arab" is also its abbreviation, being just
    // four letters long.
    EXPECT_EQ(bGroups, (QStringList{"Tajwid=Tajw", "Arab=Arab", "Fikih=FQ", "Akidah Akhlak=Akid"}));
    // A class without a homeroom teacher must carry the key with a JSON null. If the key were left
    // out, the value would be undefined and isNull() would be false.
    EXPECT_TRUE(report[1].value("waliKelas").isNull());

    // Without classes Nahwu counts for every class again.
    testing_support::waitFor(service().syncBookClassAssignments(idOf["Nahwu"], {}));
    EXPECT_TRUE(testing_support::waitFor(service().getClassIdsForBook(idOf["Nahwu"])).isEmpty());
    // Index 0 is VII A, whose three groups become four once the book of the subject Arab applies
    // to it too.
    EXPECT_EQ(testing_support::waitFor(service().getBookShortageReport())[0].value("subjects").toArray().size(), 4);

    testing_support::waitFor(service().updateBook(idOf["Tajwid"], {{"abbreviation", "TJW"}}));
    EXPECT_EQ(scalar("SELECT abbreviation FROM books WHERE name = 'Tajwid'"), "TJW");
    // Ani still holds Tajwid, and other assignments to students exist when the remaining books go,
    // so both deletions have to work for books that are handed out.
    testing_support::waitFor(service().deleteBook(idOf["Tajwid"]));
    testing_support::waitFor(service().deleteAllBooks());
    EXPECT_EQ(scalar("SELECT count(*) FROM books"), "0");
    // Cici's id is not needed, but her row is: without a student VII B would be left out of the
    // report, as VIII A is.
    Q_UNUSED(cici);
}

TEST_F(AdminRecordsTest, TheResetEmptiesTheTicketedDataAndRefusesAnUnknownKey)
{
    const QString klass = addClass("VII A", "7");
    // One card belongs to a class and the other to none, so the reset is seen to reach both.
    exec("INSERT INTO student_cards (nis, full_name, class_id, academic_year) VALUES ('1', 'Ani', " + literal(klass)
         + ", '2026/2027'), ('2', 'Budi', NULL, '2026/2027')");
    // The valid key stands before the unknown one. The two cards still being there afterwards
    // shows that the keys are checked before anything is deleted, not one by one along the way.
    EXPECT_EQ(failureOf(service().resetData({"kartu", "rahasia"})),
              "Exception: Gagal memproses: Data reset tidak dikenal: rahasia");
    EXPECT_EQ(scalar("SELECT count(*) FROM student_cards"), "2") << "nothing is reset";
    const QJsonObject answer = testing_support::waitFor(service().resetData({"kartu"}));
    // The answer reports the number of deleted rows under the key's name with _deleted added.
    EXPECT_EQ(answer.value("details").toObject().value("kartu_deleted").toInt(), 2);
    EXPECT_EQ(scalar("SELECT count(*) FROM student_cards"), "0");
    EXPECT_EQ(scalar("SELECT count(*) FROM classes"), "1");
    // The one user is the administrator whom the fixture's SetUp creates; neither that account nor
    // the class belongs to the data this key resets.
    EXPECT_EQ(scalar("SELECT count(*) FROM users"), "1");
}

// ---- Records read from the backend's rows -------------------------------------------------------

namespace {

// One record family: the read that gives its real row, the reader, and what the row must not lack
// or hold, and what it may hold as null.
struct RecordCase {
    const char* record;
    QString table;
    QString select;
    // Wrapping the call in a std::function hides the record type, so that six different types fit
    // in one table.
    std::function<void(const QJsonObject&)> read;
    QStringList required;                         // removed: refused
    // A list of pairs rather than a map, because one key may be tried with several bad values, as
    // capacity is with "12" and 1.5.
    QList<QPair<QString, QJsonValue>> wrongTypes; // replaced: refused
    QStringList nullable;                         // set to null: read
};

// The record that was read is thrown away; the callers only look at whether fromMap throws.
template <typename Record> std::function<void(const QJsonObject&)> reader()
{
    return [](const QJsonObject& row) { Record::fromMap(row); };
}

} // namespace

TEST_F(AdminRecordsTest, EachRecordReadsTheBackendsRowAndRefusesAMissingOrMistypedRequiredKey)
{
    const QString musrif = addStaff("musrif@sekolah.id", "Ustadz Hasan", "musrif");
    const QString guru = addStaff("guru@sekolah.id", "Bu Guru", "guru_mapel");
    // The class has a homeroom teacher, but the verification inserted below names none. The check
    // of verifierName near the end depends on that difference.
    const QString klass = addClass("VII A", "7", guru);
    const QString student = addStudent("Ani", klass, "001");
    // Only the name is given here, so the room shows how the columns left out read back.
    const QString room = scalar("INSERT INTO rooms (name) VALUES ('Kamar Ali') RETURNING id");
    const QString subject = scalar("INSERT INTO subjects (name) VALUES ('Fikih') RETURNING id");
    exec(QStringLiteral("INSERT INTO musrif_room_assignments (user_id, room_id) VALUES (%1, %2)")
             .arg(literal(musrif), literal(room)));
    exec(QStringLiteral("INSERT INTO teacher_assignments (user_id, class_id, subject_id) VALUES (%1, %2, %3)")
             .arg(literal(guru), literal(klass), literal(subject)));
    // '{nisn,address}' is PostgreSQL's notation for an array; the record must turn it into a list
    // of two strings.
    exec(QStringLiteral("INSERT INTO student_verifications (student_id, has_errors, error_fields) VALUES "
                        "(%1, true, '{nisn,address}')")
             .arg(literal(student)));
    exec("INSERT INTO student_cards (nis, full_name, academic_year) VALUES ('001', 'Ani', '2026/2027')");

    // Each table holds exactly one row by now. The wrong values go beyond a plain change of type:
    // null in a required key, an embedded row whose inner field is mistyped, a list with a number
    // among its strings, and "kemarin", which is a string but not a date. A room's capacity is in
    // no required list because a missing one reads as 0. In the verification's select, the name
    // after users! is the foreign key to follow, so that the embedded user is the verifying
    // teacher.
    const QList<RecordCase> cases = {
        {"room",
         "rooms",
         "*",
         reader<RoomModel>(),
         {"id", "name"},
         {{"id", 7}, {"name", 1}, {"capacity", "12"}, {"capacity", 1.5}, {"gender", true}},
         {"code", "gender", "capacity"}},
        {"supervisor's room",
         "musrif_room_assignments",
         "*, users(full_name, email), rooms(name, code)",
         reader<MusrifAssignmentModel>(),
         {"id", "user_id", "room_id"},
         {{"user_id", 3}, {"users", "Ustadz Hasan"}, {"rooms", QJsonObject{{"name", 5}}}},
         {"users", "rooms"}},
        {"subject teacher's class",
         "teacher_assignments",
         "*, users(full_name, email), classes(name, code), subjects(name, code)",
         reader<TeacherAssignmentModel>(),
         {"id", "user_id", "class_id", "subject_id"},
         {{"subject_id", QJsonValue::Null}, {"classes", QJsonArray{}}, {"subjects", QJsonObject{{"code", 2}}}},
         {"users", "classes", "subjects"}},
        {"subject",
         "subjects",
         "*",
         reader<SubjectModel>(),
         {"id", "name"},
         {{"name", 1}, {"code", 2}},
         {"code", "color"}},
        {"verification",
         "student_verifications",
         "*, students(*, classes(name, code)), users!student_verifications_wali_kelas_id_fkey(full_name, email)",
         reader<StudentVerificationModel>(),
         {"id", "student_id", "is_verified", "is_complete", "has_errors"},
         {{"is_verified", "true"},
          {"has_errors", QJsonValue::Null},
          {"error_fields", "nisn"},
          {"error_fields", QJsonArray{1}},
          {"verified_at", "kemarin"}},
         {"wali_kelas_id", "users", "students", "verified_at", "notes", "error_fields"}},
        {"student card",
         "student_cards",
         "*, classes(name, code, grade)",
         reader<StudentCardRecord>(),
         {"id", "nis", "full_name", "academic_year"},
         {{"nis", 1}, {"academic_year", QJsonValue::Null}, {"classes", QJsonObject{{"grade", "7"}}}},
         {"nisn", "class_id", "classes", "photo", "gender"}},
    };
    for (const RecordCase& c : cases) {
        SCOPED_TRACE(c.record);
        // The client is asked directly and not through the service, because the raw JSON row is
        // needed for altering.
        auto query = client->from(c.table).select(c.select);
        const QJsonArray rows = testing_support::waitFor(query.fetchAll());
        // A failed ASSERT leaves the whole test, not just this case, so the first() below never
        // meets an empty array.
        ASSERT_EQ(rows.size(), 1);
        const QJsonObject real = rows.first().toObject();
        EXPECT_NO_THROW(c.read(real)) << "the backend's own row";
        for (const QString& key : c.required) {
            // Every round starts from a fresh copy, so exactly one key differs from the real row
            // and a refusal can be put down to it.
            QJsonObject row = real;
            // Removing a key the row never had would prove nothing, so a misspelt key in the table
            // stops the test here.
            ASSERT_TRUE(row.contains(key)) << key.toStdString();
            row.remove(key);
            EXPECT_THROW(c.read(row), RowFormatException) << "without " << key.toStdString();
        }
        for (const auto& [key, value] : c.wrongTypes) {
            QJsonObject row = real;
            // insert() replaces the value already under that key. For an embedded row this swaps
            // the whole object, so {"name": 5} is then all it contains.
            row.insert(key, value);
            EXPECT_THROW(c.read(row), RowFormatException) << key.toStdString() << " of another type";
        }
        for (const QString& key : c.nullable) {
            QJsonObject row = real;
            // Null is not the same as missing: the key stays in the row and its value becomes JSON
            // null, as the backend sends an empty column.
            row.insert(key, QJsonValue::Null);
            EXPECT_NO_THROW(c.read(row)) << key.toStdString() << " as null";
        }
    }

    // What the rows read as, the embedded rows and the missing values included.
    const RoomModel readRoom = testing_support::waitFor(service().getRooms()).value(0);
    // value(0) on an empty list gives a default record instead of failing, so this comparison of
    // ids is what catches a read that returned no rows.
    EXPECT_EQ(readRoom.id, room);
    EXPECT_EQ(readRoom.code, std::nullopt);
    EXPECT_EQ(readRoom.capacity, 0);
    QJsonObject withoutCapacity = readRoom.toMap();
    withoutCapacity.remove("capacity");
    // toMap leaves the id out, and fromMap refuses a row without one, so it has to be put back
    // before the map can be read again.
    withoutCapacity.insert("id", room);
    EXPECT_EQ(RoomModel::fromMap(withoutCapacity).capacity, 0) << "a missing capacity reads as 0";
    // Absent values are written as explicit nulls, not left out, and the id is not part of the
    // map.
    EXPECT_EQ(readRoom.toMap(),
              (QJsonObject{
                  {"name", "Kamar Ali"}, {"code", QJsonValue::Null}, {"gender", QJsonValue::Null}, {"capacity", 0}}));
    const MusrifAssignmentModel supervisor = testing_support::waitFor(service().getMusrifAssignments()).value(0);
    EXPECT_EQ(supervisor.musrifName, "Ustadz Hasan");
    EXPECT_EQ(supervisor.roomName, "Kamar Ali");
    EXPECT_EQ(supervisor.roomCode, std::nullopt);
    const TeacherAssignmentModel teaching = testing_support::waitFor(service().getTeacherAssignments()).value(0);
    EXPECT_EQ(teaching.teacherName + " " + teaching.className + " " + teaching.subjectName, "Bu Guru VII A Fikih");
    // Only the three ids are written back; the names that came from embedded rows stay out of the
    // map.
    EXPECT_EQ(teaching.toMap(), (QJsonObject{{"user_id", guru}, {"class_id", klass}, {"subject_id", subject}}));
    const StudentVerificationModel verification = testing_support::waitFor(service().getVerificationsReport()).value(0);
    EXPECT_EQ(verification.errorFields, (QStringList{"nisn", "address"}));
    EXPECT_TRUE(verification.hasErrors);
    // The student has an NIS but no NISN, and here the gap stays a gap, unlike in the shortage
    // report, where the NIS takes its place.
    EXPECT_EQ(verification.studentNisn, std::nullopt);
    EXPECT_EQ(verification.className, "VII A");
    // The verifier is the teacher named in the verification itself. VII A has Bu Guru as its
    // homeroom teacher, yet no name is shown because the verification row names nobody.
    EXPECT_EQ(verification.verifierName, std::nullopt);
    const StudentCardRecord card = testing_support::waitFor(service().getAllStudentCards()).value(0);
    // A card without a class must still be listed, with both the class id and the class name
    // absent.
    EXPECT_EQ(card.classId, std::nullopt);
    EXPECT_EQ(card.className, std::nullopt);
    EXPECT_EQ(card.toMap().value("academic_year"), "2026/2027");

    // An embedded row or name that is missing reads as "-", as the lists show it.
    const TeacherAssignmentModel bare =
        TeacherAssignmentModel::fromMap({{"id", "t"},
                                         {"user_id", "u"},
                                         {"class_id", "c"},
                                         {"subject_id", "s"},
                                         {"users", QJsonObject{{"full_name", QJsonValue::Null}}},
                                         {"classes", QJsonValue::Null}});
    // The three dashes come from three different gaps: the user is embedded but its name is null,
    // the class is null as a whole, and the subject's key is not there at all.
    EXPECT_EQ(QStringList({bare.teacherName, bare.className, bare.subjectName}), (QStringList{"-", "-", "-"}));
    const MusrifAssignmentModel bareRoom =
        MusrifAssignmentModel::fromMap({{"id", "m"}, {"user_id", "u"}, {"room_id", "r"}});
    // Neither embedded row is present here, so the two names join to "--", one dash each.
    EXPECT_EQ(bareRoom.musrifName + bareRoom.roomName, "--");
}
