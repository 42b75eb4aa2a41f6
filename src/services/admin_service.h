#pragma once
// The administration data service: the one through which screens, the class and student state and
// other services read and write the school's master data (users and roles, classes, students,
// transfers, rooms, assignments), the configuration values, logos, institution profiles, the link
// directory, student cards, textbooks and the data reset. Created without arguments over the
// process's backend client wherever it is used; it keeps no state of its own, so copies are cheap
// and independent. An operation that waits more than once works on such a copy in its own frame,
// so a screen may close (dropping its service) while one runs.
//
// Writes run in one guard each: an error of the backend's REST interface becomes an AppException
// whose message is the operation's prefix ("Gagal menambah data: ", "Gagal mengubah data: ",
// "Gagal menghapus data: ", "Gagal menyimpan data: ", "Gagal memproses: ", …) followed by the
// backend's message; network, authentication and already-wrapped failures pass unchanged; a program
// error becomes "Terjadi kesalahan: " followed by its text. Reads let every failure pass unchanged
// unless said otherwise below. Every order asked of the backend is descending with nulls last;
// operations that need another order sort the rows themselves.
#include "models/book_model.h"
#include "models/class_model.h"
#include "models/institution_profile.h"
#include "models/link_model.h"
#include "models/musrif_assignment_model.h"
#include "models/room_model.h"
#include "models/student_card_model.h"
#include "models/student_model.h"
#include "models/student_transfer_model.h"
#include "models/student_verification_model.h"
#include "models/subject_model.h"
#include "models/teacher_assignment_model.h"
#include "models/user_model.h"
#include "supabase/client_ref.h"

#include <QCoroTask>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

class QJsonArray;

namespace supabase {
class SupabaseClient;
}

class AdminService {
public:
    AdminService();
    explicit AdminService(supabase::SupabaseClient& client);

    // ---- Users, roles and sign-in accounts -------------------------------------------------------

    // Every user with the merged roles (the primary role first, then the further `user_roles` roles,
    // each once), sorted by lower-cased full name. A failed read of `user_roles` leaves each user
    // with the primary role alone.
    QCoro::Task<QList<UserModel>> getUsers();
    // The users whose merged roles contain `role`, sorted as getUsers.
    QCoro::Task<QList<UserModel>> getUsersByRole(QString role);
    // Creates the sign-in account with its `users` row and roles (the first is the primary role)
    // and answers the new user's id. The password (6 to 72 bytes in UTF-8, taken as it is) is
    // hashed here; the e-mail and name are trimmed. "Gagal memproses: ".
    QCoro::Task<QString> createUser(QString email, QString password, QString fullName, QStringList roles);
    // Updates the `users` columns of `data` ("full_name" trimmed). "Gagal mengubah data: ".
    QCoro::Task<> updateUser(QString userId, QJsonObject data);
    // Replaces the user's roles in one transaction: the first becomes the primary role. An empty
    // list writes nothing and fails. "Gagal mengubah data: ".
    QCoro::Task<> syncUserRoles(QString userId, QStringList roles);
    // Changes the e-mail the account signs in with and the `users` row's. "Gagal memproses: ".
    QCoro::Task<> updateUserEmail(QString userId, QString newEmail);
    // Sets the password of the account with `email` (6 to 72 bytes in UTF-8). "Gagal memproses: ".
    QCoro::Task<> changePassword(QString email, QString newPassword);
    // Removes the account and its `users` row. "Gagal memproses: ".
    QCoro::Task<> deleteUser(QString userId);

    // ---- Classes and students --------------------------------------------------------------------

    // Every class with its homeroom teacher's name, by grade (none last), then name.
    QCoro::Task<QList<ClassModel>> getClasses();
    // A homeroom teacher is named for at most one class. "Gagal menambah data: ".
    QCoro::Task<> createClass(ClassModel classModel);
    // "Gagal mengubah data: ".
    QCoro::Task<> updateClass(QString classId, QJsonObject data);
    // "Gagal menghapus data: ".
    QCoro::Task<> deleteClass(QString classId);
    // Every student with the class's name, code and grade, by lower-cased full name.
    QCoro::Task<QList<StudentModel>> getStudents();
    // The students of one class with the class's name and code, by lower-cased full name.
    QCoro::Task<QList<StudentModel>> getStudentsByClass(QString classId);
    // The number of students of the whole school, counted by the backend (no rows are read).
    QCoro::Task<int> countStudents();
    // Class id → number of students; classes without students have no entry.
    QCoro::Task<QHash<QString, int>> getStudentCountByClass();
    // Inserts the record's map (NIS, NISN and name trimmed). "Gagal menambah data: ".
    QCoro::Task<> createStudent(StudentModel student);
    // Updates the columns of `data` (NIS, NISN and name trimmed). "Gagal mengubah data: ".
    QCoro::Task<> updateStudent(QString studentId, QJsonObject data);
    // "Gagal menghapus data: ".
    QCoro::Task<> deleteStudent(QString studentId);
    // "Gagal menghapus data: ".
    QCoro::Task<> deleteStudentsByClass(QString classId);
    // Whether another student (not `excludeStudentId`) has the trimmed NISN; any failure answers
    // false so that a failed check never blocks a save.
    QCoro::Task<bool> isNisnExists(QString nisn, std::optional<QString> excludeStudentId = std::nullopt);

    // ---- Transfers -------------------------------------------------------------------------------

    // Moves the student (and the attendance rows kept under the class left) to `toClassId` and
    // records the move, in one transaction; answers the `student_transfers` row. A student already
    // in `toClassId` stays there and the move is recorded with that class on both sides; a blank
    // reason is recorded as none. "Gagal memindahkan siswa: ".
    QCoro::Task<QJsonObject> transferStudent(QString studentId, std::optional<QString> fromClassId, QString toClassId,
                                             QString reason);
    // transferStudent for every student, in one transaction; answers the rows in the order of the
    // ids (none for an empty list). "Gagal memindahkan siswa: ".
    QCoro::Task<QList<QJsonObject>> bulkTransferStudents(QString reason, QStringList studentIds, QString toClassId);
    // Undoes the student's latest transfer from `fromClassId` to `toClassId`: the student returns to
    // `fromClassId` (to no class when the transfer came from none) and the history gains a row
    // "Pembatalan perpindahan". Refused when the student has moved since.
    // "Gagal membatalkan perpindahan: ".
    QCoro::Task<QJsonObject> undoTransfer(QString studentId, std::optional<QString> fromClassId, QString toClassId);
    // Up to 50 history rows, newest first, starting after `loadedCount` rows, each with the names of
    // its `students`, `from_class`, `to_class` and `transfer_user`. A backend failure reads
    // "Gagal memuat riwayat: ".
    QCoro::Task<QList<StudentTransferModel>> getTransferHistory(int loadedCount = 0);

    // ---- Rooms, assignments, subjects and verifications -----------------------------------------

    // Every room by name.
    QCoro::Task<QList<RoomModel>> getRooms();
    // The room's name is trimmed and its capacity may not be below 0. "Gagal menambah data: ".
    QCoro::Task<> createRoom(QJsonObject data);
    // "Gagal mengubah data: ".
    QCoro::Task<> updateRoom(QString roomId, QJsonObject data);
    // "Gagal menghapus data: ".
    QCoro::Task<> deleteRoom(QString roomId);
    // Boarding supervisors' rooms with `users(full_name, email)` and `rooms(name, code)`, by the
    // supervisor's name.
    QCoro::Task<QList<MusrifAssignmentModel>> getMusrifAssignments();
    // "Gagal menambah data: "; an assignment that exists already is refused with
    // "Musrif/Musrifah tersebut sudah ditugaskan di kamar ini".
    QCoro::Task<> createMusrifAssignment(QString userId, QString roomId);
    // "Gagal menghapus data: ".
    QCoro::Task<> deleteMusrifAssignment(QString assignmentId);
    // Subject teachers' classes and subjects with `users(full_name, email)`, `classes(name, code)`
    // and `subjects(name, code)`, by the teacher's name.
    QCoro::Task<QList<TeacherAssignmentModel>> getTeacherAssignments();
    // "Gagal menambah data: "; an assignment that exists already is refused with
    // "Guru tersebut sudah ditugaskan untuk kelas dan mata pelajaran ini".
    QCoro::Task<> createTeacherAssignment(QString userId, QString classId, QString subjectId);
    // "Gagal menghapus data: ".
    QCoro::Task<> deleteTeacherAssignment(QString assignmentId);
    // Every subject by name.
    QCoro::Task<QList<SubjectModel>> getSubjects();
    // The data verifications (of one class's students when `classId` is given) with the student
    // (`students`, with its `classes`) and the verifying teacher (`users`), by the student's name.
    // A failure is logged and passed on.
    QCoro::Task<QList<StudentVerificationModel>> getVerificationsReport(std::optional<QString> classId = std::nullopt);

    // ---- Configuration values and logos ----------------------------------------------------------

    // The value of configuration key `key` in `app_config`; none without a row or for a null value.
    QCoro::Task<std::optional<QString>> getConfig(QString key);
    // Creates the key or replaces its value. "Gagal menyimpan data: ".
    QCoro::Task<> setConfig(QString key, QString value);
    // The application logo's stored reference: "logo_url" when it is a non-empty text, otherwise
    // "logo_base64" (which may be none or empty). Failures pass to the caller.
    QCoro::Task<std::optional<QString>> getLogoUrl();
    // "kemenag_logo_url" when it is a non-empty text, otherwise none.
    QCoro::Task<std::optional<QString>> getKemenagLogoUrl();

    // ---- Institution profiles --------------------------------------------------------------------

    QCoro::Task<QList<InstitutionProfile>> getInstitutionProfiles();
    // "Gagal menambah data: ".
    QCoro::Task<> createInstitutionProfile(InstitutionProfile profile);
    // Writes the profile's map over the row of its id. "Gagal mengubah data: ".
    QCoro::Task<> updateInstitutionProfile(InstitutionProfile profile);
    // "Gagal menghapus data: ".
    QCoro::Task<> deleteInstitutionProfile(QString profileId);

    // ---- The link directory ----------------------------------------------------------------------

    // Modules by name, links of a module newest first (every order descending, nulls last); each
    // link carries the names of its access classes that still exist.
    struct ModuleWithLinks {
        LinkModuleModel module;
        QList<LinkModel> links;
    };
    QCoro::Task<QList<LinkModuleModel>> getLinkModules();
    QCoro::Task<QList<LinkModel>> getLinks(QString moduleId);
    // Every module in the order of getLinkModules with its links (empty for a module without
    // links), read in three requests whatever the number of modules.
    QCoro::Task<QList<ModuleWithLinks>> getModulesWithLinks();
    // How many links the directory holds (every row of `links`, past the backend's reply cap).
    // Failures pass to the caller.
    QCoro::Task<int> getLinksCount();
    // The ids of the classes whose homeroom teacher is `userId` (for the links' class access).
    QCoro::Task<QSet<QString>> getHomeroomClassIds(QString userId);
    // "Gagal menambah data: ".
    QCoro::Task<> createLinkModule(LinkModuleModel module);
    // "Gagal mengubah data: ".
    QCoro::Task<> updateLinkModule(QString moduleId, QJsonObject data);
    // "Gagal menghapus data: ".
    QCoro::Task<> deleteLinkModule(QString moduleId);
    // "Gagal menambah data: ".
    QCoro::Task<> createLink(LinkModel link);
    // "Gagal mengubah data: ".
    QCoro::Task<> updateLink(QString linkId, QJsonObject data);
    // "Gagal menghapus data: ".
    QCoro::Task<> deleteLink(QString linkId);

    // ---- Student cards ---------------------------------------------------------------------------

    // Every card row with `classes(name, code, grade)`.
    QCoro::Task<QList<StudentCardRecord>> getAllStudentCards();
    // The card rows of one class with `classes(name, code)`.
    QCoro::Task<QList<StudentCardRecord>> getStudentCards(QString classId);
    // "Gagal menambah data: ".
    QCoro::Task<> createStudentCard(QJsonObject data);
    // "Gagal mengubah data: ".
    QCoro::Task<> updateStudentCard(QString cardId, QJsonObject data);
    // "Gagal menghapus data: ".
    QCoro::Task<> deleteStudentCard(QString cardId);

    // ---- Textbooks -------------------------------------------------------------------------------

    QCoro::Task<QList<BookModel>> getBooks();
    // "Gagal menambah data: ".
    // The inserted row's id, so that its classes go to this book and no older one of its name.
    QCoro::Task<QString> createBook(BookModel book);
    // "Gagal mengubah data: ".
    QCoro::Task<> updateBook(QString bookId, QJsonObject data);
    // "Gagal menghapus data: ".
    QCoro::Task<> deleteBook(QString bookId);
    // deleteBook for every book in the order of getBooks; the first refusal stops it.
    QCoro::Task<> deleteAllBooks();
    QCoro::Task<QStringList> getClassIdsForBook(QString bookId);
    QCoro::Task<QList<BookClassAssignmentModel>> getBookClassAssignments();
    // Replaces the book's classes in one transaction; an empty list makes it a book for every
    // class. "Gagal mengubah data: ".
    QCoro::Task<> syncBookClassAssignments(QString bookId, QStringList classIds);
    // Per class with students and mandatory books: {"classId", "className", "waliKelas",
    // "totalStudents", "shortageCount", "subjects": [{"subject", "abbreviation", "books":
    // [{"bookId", "bookName", "abbreviation"}]}], "students": [{"studentId", "name", "nisn",
    // "assigned", "missingCount", "missingSubjects"}]}.
    QCoro::Task<QList<QJsonObject>> getBookShortageReport();

    // ---- Data reset ------------------------------------------------------------------------------

    // Empties the data of the reset keys; answers the procedure's object: its "details" map and
    // "removed_with", per key the counts of other options' rows that went with it ("<key>_deleted").
    // "Gagal memproses: ".
    QCoro::Task<QJsonObject> resetData(QStringList keys);
    // The reset options whose rows the reset of `key` removes with it (a student's attendance and
    // fees go with the student, a class's grades with the class), in option order.
    static QStringList resetRemovesWith(const QString& key);

private:
    // Builds the links of `rows`, filling each link's access class names with one read of the
    // classes they name.
    QCoro::Task<QList<LinkModel>> linksWithClassNames(QJsonArray rows);
    // user id → roles of its `user_roles` rows in the order they arrive; empty on any failure.
    QCoro::Task<QHash<QString, QStringList>> _loadRolesMap();
    // The users with their merged roles, in the server's order.
    QCoro::Task<QList<UserModel>> usersWithRoles();
    // One guarded table write each, with the operation's failure prefix (a delete's is always
    // "Gagal menghapus data: "); an insert refused as a duplicate says `duplicateText` after the
    // prefix when one is given.
    QCoro::Task<> insertInto(QString table, QJsonValue values, QString prefix, QString duplicateText = QString());
    // The update and the delete of the row `id` ask for it back: no row back is a failure.
    QCoro::Task<> updateById(QString table, QString id, QJsonObject data, QString prefix);
    QCoro::Task<> deleteById(QString table, QString id);

    supabase::ClientRef m_client;
};
