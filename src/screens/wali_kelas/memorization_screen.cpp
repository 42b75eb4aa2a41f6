/*
 * Feeds the shared Quran book with the homeroom class: the base's overrides here supply the
 * students, their records, deletion and the dialogs' save actions. readRoster() comes first, since
 * it sets m_classId, and until then roster() is empty and recordsReadable() is false. Students
 * come from the shared StudentProvider, whose changes redraw the page; the other overrides hand
 * m_service to helpers.
 */
#include "screens/wali_kelas/memorization_screen.h"

#include "config/theme.h"
#include "providers/auth_provider.h"
#include "providers/student_provider.h"
#include "screens/shared/quran_screen_parts.h"

#include "toolkit/async.h"
#include "toolkit/providers.h"

#include <QPointer>

namespace {

// Takes the service and the id by value, so the coroutine frame keeps its own copies across the
// suspension and does not reach back into the screen. Both lists are awaited together, and Records
// is built once both have arrived.
QCoro::Task<MemorizationBookScreen::Records> readHomeroomRecords(WaliKelasService service, QString studentId)
{
    auto [memorizations, readings] = co_await toolkit::whenAll(service.getMemorizationsByStudent(studentId),
                                                               service.getQuranReadingsByStudent(studentId));
    co_return MemorizationBookScreen::Records{.memorizations = std::move(memorizations),
                                              .readings = std::move(readings)};
}

} // namespace

MemorizationScreen::MemorizationScreen(QWidget* parent)
    : MemorizationBookScreen({.objectName = QStringLiteral("memorizationScreen"),
                              .tabs = {{toolkit::Icon("menu_book"), QStringLiteral("Ngaji Harian"),
                                        QStringLiteral("addNgajiWk"), QStringLiteral("Catat Ngaji")},
                                       {toolkit::Icon("military_tech"), QStringLiteral("Hafalan"),
                                        QStringLiteral("addHafalanWk"), QStringLiteral("Catat Hafalan")}},
                              .pickerLabel = QStringLiteral("Pilih Siswa"),
                              .noStudentText = QStringLiteral("Pilih siswa untuk melihat catatan"),
                              .chooseFirst = QStringLiteral("Pilih siswa terlebih dahulu"),
                              .readingColor = AppTheme::primary(),
                              .variant = QuranDialogVariant::Homeroom},
                             parent)
    , m_students(toolkit::read<StudentProvider>())
{
    toolkit::watch<StudentProvider>(this, [this] { render(); });
    render();
}

MemorizationScreen::~MemorizationScreen() = default;

QList<StudentModel> MemorizationScreen::roster() const
{
    return m_classId ? m_students.students() : QList<StudentModel>();
}

// Looks up the teacher's class, loads its students into the shared provider and returns that list.
// Without a class it returns an empty list and leaves m_classId unset, which keeps records
// unreadable.
QCoro::Task<QList<StudentModel>> MemorizationScreen::readRoster()
{
    QPointer<MemorizationScreen> self(this);
    const std::optional<UserModel> user = toolkit::read<AuthProvider>().user();
    // Without a session, or without a class, the picker stays as it is.
    if (!user)
        co_return roster();
    // Locals taken before the first suspension, so the code after each co_await can work without
    // touching members of a screen that may be gone.
    WaliKelasService service = m_service;
    StudentProvider& students = m_students;
    const std::optional<ClassModel> myClass = co_await service.getMyClass(user->id);
    if (!self || !myClass)
        co_return QList<StudentModel>();
    // Written after the self check and before the load, so a redraw triggered by the provider
    // meanwhile already passes the check in roster().
    m_classId = myClass->id;
    co_await students.loadStudents(myClass->id);
    // Goes through the local reference, as self is not checked again after the load.
    co_return students.students();
}

QCoro::Task<std::optional<QSet<QString>>> MemorizationScreen::readReadingSet(QList<StudentModel> students)
{
    return readingSetOf(m_service, std::move(students));
}

// Not a coroutine itself: it returns the helper's task, which holds its own copy of the service.
QCoro::Task<MemorizationBookScreen::Records> MemorizationScreen::readRecords(QString studentId)
{
    return readHomeroomRecords(m_service, std::move(studentId));
}

QCoro::Task<> MemorizationScreen::removeRecord(QString id, bool reading)
{
    return removeQuranRecord(m_service, std::move(id), reading);
}

AddReadingDialog::Save MemorizationScreen::readingSave() const { return readingSaver(m_service); }

AddMemorizationDialog::Create MemorizationScreen::memorizationCreate() const { return memorizationCreator(m_service); }
