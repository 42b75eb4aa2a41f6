#pragma once
// The card documents: the identity card ("KARTU PELAJAR", a front and a back face, four students a
// page), the exam participant cards (eight a page) and the participant list, and the exam numbers
// of `student_exam_numbers` they print.
//
// Every generator loads what it draws afresh (the Roboto faces, the card background "image/bg.png"
// and the logo: the uploaded one in bucket "logos", else the packaged "image/OIP.jpg") and keeps it
// on the object, so a screen creates one service per print. The exam documents are set in
// "Helvetica", the bundled Liberation Sans of the same metrics, embedded like every face.
//
// Failures: fonts that cannot be read, a logo that is no image, or a backend error while the logo
// setting is read end the document with that error. A photo that cannot be fetched or decoded shows
// the initial instead. The exam-number operations pass backend errors on unchanged and send nothing
// for an empty list.
#include "models/student_card_model.h"
#include "models/student_model.h"
#include "pdf/blocks.h"
#include "pdf/document.h"
#include "services/admin_service.h"
#include "services/storage_service.h"

#include <QByteArray>
#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

namespace supabase {
class SupabaseClient;
}

// One row of the collective print: what the collective card screen hands over per card.
struct CollectiveCardRow {
    std::optional<QString> studentId; // the key of the row's photo (the collective screen: the NIS)
    std::optional<QString> nis;
    std::optional<QString> nisn;
    QString fullName; // required
    std::optional<QString> gender;
    std::optional<QString> tempatTanggalLahir;
    std::optional<QString> className;
    std::optional<QString> photo;         // a link or an object path in bucket "cards"
    std::optional<QByteArray> photoBytes; // taken as they are when present
};

// The institution printed on a card: the profile's name, address, headmaster and NIP.
struct CardInstitution {
    QString headmasterName;
    QString headmasterNip;
    QString address;
    QString name;
};

// What both faces of one identity card show.
struct CardFace {
    QString academicYear;
    QString className;
    QString name;
    QString nis;
    std::optional<QString> nisn;
    std::optional<QString> gender;
    std::optional<QString> tempatTanggalLahir;
    std::optional<QString> address;       // back face only
    std::optional<QString> parentContact; // back face only
    std::optional<QByteArray> photoBytes; // bytes that decode as no image show the initial
};

class StudentCardService {
public:
    StudentCardService();
    explicit StudentCardService(supabase::SupabaseClient& client);

    // ---- Identity cards ----------------------------------------------------------------------

    // The cards of `students` (no photos; address and parent contact on the back).
    QCoro::Task<QByteArray> generateCardPdf(QString academicYear, QString className, QString headmasterName,
                                            QString headmasterNip, QString institutionAddress, QString institutionName,
                                            QList<StudentModel> students);
    // The cards of stored records, each with its own academic year and its photo (a link, Base64
    // data or an object path in bucket "cards").
    QCoro::Task<QByteArray> generateCardPdfFromRecords(QString className, QString headmasterName, QString headmasterNip,
                                                       QString institutionAddress, QString institutionName,
                                                       QList<StudentCardRecord> records);
    // The collective print: one academic year on every card, photos by the rows' "student_id".
    QCoro::Task<QByteArray> generateCollectiveCardPdfFromRecords(QString academicYear, QString headmasterName,
                                                                 QString headmasterNip, QString institutionAddress,
                                                                 QString institutionName,
                                                                 QList<CollectiveCardRow> rows);

    // Writes the bytes into the documents folder under the name made safe; gives the full path.
    static QCoro::Task<QString> savePdf(QByteArray pdf, QString fileName);
    // The system's print dialog with a preview, as the print job "Document" on A4.
    static QCoro::Task<> previewPdf(QByteArray pdf);

    // ---- Exam numbers ------------------------------------------------------------------------

    // Student id -> exam number of the year and semester; a stored empty number is left out. An
    // empty list gives an empty map without asking the backend.
    static QCoro::Task<QMap<QString, QString>> getExamNumbers(QString academicYear, QString semester,
                                                              QStringList studentIds);
    // One upsert on (student_id, academic_year, semester); rows with the keys "student_id",
    // "academic_year", "semester", "exam_number". Nothing for an empty list.
    static QCoro::Task<> saveExamNumbers(QList<QJsonObject> rows);
    static QCoro::Task<> deleteExamNumbers(QString academicYear, QString semester, QStringList studentIds);

    // ---- Exam documents ----------------------------------------------------------------------

    // Eight cards a page; `numbersByNisn` maps a NISN to its exam number; `signatureMode` "qr"
    // gives the QR validation block, anything else room for a handwritten signature.
    QCoro::Task<QByteArray> generateExamCardPdf(QString academicYear, QString dateText,
                                                QMap<QString, QString> numbersByNisn, QString headmasterName,
                                                QString institutionName, QString semester, QList<StudentModel> students,
                                                QString signatureMode);
    // The participant list: A4 landscape, letterhead, table, signature.
    QCoro::Task<QByteArray> generateExamListPdf(QString academicYear, QString className, QString dateText,
                                                QMap<QString, QString> numbersByNisn, QString headmasterName,
                                                QString institutionAddress, QString institutionName, QString semester,
                                                QList<StudentModel> students);

    // ---- The documents' parts (pure; the generators use them after loading) ------------------

    // The front face's QR text and the back face's.
    static QString validationText(const CardFace& card, const QString& headmasterName);
    static QString identityText(const CardFace& card);
    static QString examValidationText(const QString& headmasterName, const StudentModel& student,
                                      const QString& examNumber);
    // Each blank-separated word's first character in upper case, the rest unchanged.
    static QString toTitleCase(const QString& text);
    // "GANJIL" for "ganjil" in any case, else "GENAP".
    static QString semesterWord(const QString& semester);
    // The exam number a student prints: the map's value for its NISN, "-" without NISN or entry.
    static QString examNumberOf(const StudentModel& student, const QMap<QString, QString>& numbersByNisn);

    // The loaded images (none: left out) the documents are built from.
    struct Assets {
        std::optional<QByteArray> logo;
        std::optional<QByteArray> background;
    };
    // The documents, laid out but not written: each front face carries the id "front", each back
    // face "back", each exam card "exam-card", the list's header cells "list-<header>".
    static pdf::Document cardDocument(const QList<CardFace>& cards, const CardInstitution& institution,
                                      const Assets& assets);
    static pdf::Document examCardDocument(const QString& academicYear, const QString& dateText,
                                          const QMap<QString, QString>& numbersByNisn, const QString& headmasterName,
                                          const QString& institutionName, const QString& semester,
                                          const QList<StudentModel>& students, const QString& signatureMode,
                                          const Assets& assets);
    static pdf::Document examListDocument(const QString& academicYear, const QString& className,
                                          const QString& dateText, const QMap<QString, QString>& numbersByNisn,
                                          const QString& headmasterName, const QString& institutionAddress,
                                          const QString& institutionName, const QString& semester,
                                          const QList<StudentModel>& students, const Assets& assets);

private:
    // The Roboto faces, then the background; fails when a face cannot be read.
    void initFonts();
    void loadBgImage();
    // The uploaded logo, else the packaged one, else none; a logo that is no image fails.
    QCoro::Task<> loadLogo();
    // Photos of records by record id, of collective rows by "student_id" (the last row of an id
    // wins); fetched a few at a time, none for a failed fetch.
    QCoro::Task<QMap<QString, std::optional<QByteArray>>> photoBytes(QList<StudentCardRecord> records);
    QCoro::Task<QMap<QString, std::optional<QByteArray>>> photoBytesFromUrl(QList<CollectiveCardRow> rows);
    QCoro::Task<QByteArray> render(QList<CardFace> cards, CardInstitution institution);
    Assets assets() const { return {m_logo, m_background}; }

    AdminService m_adminService;
    StorageService m_storageService;
    std::optional<pdf::TextStyle> m_regular;
    std::optional<pdf::TextStyle> m_bold;
    std::optional<QByteArray> m_logo;
    std::optional<QByteArray> m_background;
};
