#pragma once
// "/admin/pemilu": the signing lists of the school election day, one of the teaching and
// non-teaching staff and one per class of students, each name with an empty signature cell and
// blank rows after them for voters missing from the data. Nothing is stored.
//
// Reads every user account and the classes when it opens (side by side), and a class's students
// each time a class is chosen; a class read that another choice overtook is dropped. A failed read
// is a notice and the screen keeps what it showed; a failed first read shows its reason with "Coba
// Lagi" in place of the tabs instead of lists without names. The title, the extra names and the blank-row
// count are one set of fields shared by both tabs: the cards holding them move to the tab shown.
#include "models/class_model.h"
#include "models/student_model.h"
#include "models/user_model.h"

#include "toolkit/async.h"
#include "toolkit/widgets/scaffold.h"

#include <QCoroTask>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class LoadCycle;
class PageStates;
class AdminService;
class PdfReportService;
class QLabel;
class QVBoxLayout;
class ScreenFrame;
class SearchField;

namespace toolkit {
class DropDown;
class TabBar;
class TextField;
} // namespace toolkit

class AdminPemiluScreen : public toolkit::Scaffold {
    Q_OBJECT
public:
    // The title printed when the title field is left empty.
    static inline const QString kDefaultTitle = QStringLiteral("PEMILIHAN PEKAN RAYA");

    explicit AdminPemiluScreen(QWidget* parent = nullptr);
    ~AdminPemiluScreen() override;

    // The staff list: the chosen users' names in the users' order, then the extra names as added.
    static QStringList staffListNames(const QList<UserModel>& users, const QSet<QString>& chosen,
                                      const QStringList& extraNames);
    // A class list: the chosen students' names and the extra names, the class's own names first in
    // the class's order and the others after them by their characters' codes. A name equal to a
    // student's full name counts as that student's, so it sorts beside that student.
    static QStringList studentListNames(const QList<StudentModel>& students, const QSet<QString>& chosen,
                                        const QStringList& extraNames);
    // "pemilu_siswa_" and the class name with every character but A-Z, a-z and 0-9 made "_".
    static QString studentListFileName(const QString& className);
    // The blank-row count as typed: a whole number, 0 when the text is not one.
    static int blankRowCount(const QString& text);
    // The label of a role key of the role table; any other key as it is.
    static QString _roleLabel(const QString& role);

    bool isLoading() const;
    bool isLoadingStudents() const { return m_loadingStudents; }
    const QList<UserModel>& users() const { return m_users; }
    const QSet<QString>& chosenStaff() const { return m_chosenStaff; }
    const QList<StudentModel>& students() const { return m_students; }
    const QSet<QString>& chosenStudents() const { return m_chosenStudents; }
    const QStringList& extraNames() const { return m_extraNames; }

private:
    // ---- Building
    QWidget* _buildStaffTab();
    QWidget* _buildStudentTab();
    QWidget* _buildTitleCard();
    QWidget* _buildExtraNamesCard();
    QWidget* _buildBlankCard();
    void placeSharedCards(int tab);

    // ---- Loading
    QCoro::Task<> _loadInitial();
    QCoro::Task<> _loadStudents(std::optional<ClassModel> chosen);

    // ---- Changes by the user
    QList<UserModel> _filteredUsers() const;
    void _addExtraName();
    void removeExtraName(int index);
    int _blankRows() const;
    QString printedTitle() const;
    QCoro::Task<> _printStaff();
    QCoro::Task<> _printStudents();
    QCoro::Task<> printList(QStringList names, QString subtitle, std::optional<QString> kelas,
                            std::optional<QString> waliKelas, QString fileName);

    // ---- Drawing
    void render();
    void buildStaffLines();
    void renderStaff();
    void renderStaffCount();
    void renderStudents();
    void renderStudentCount();
    void renderExtraNames();
    void renderClasses();

    std::shared_ptr<AdminService> m_service;
    std::shared_ptr<PdfReportService> m_pdf;
    std::unique_ptr<ScreenFrame> m_frame; // the bar and the first read's load cycle
    toolkit::LoadCounter m_studentLoads;

    bool m_loaded = false;
    bool m_loadingStudents = false;
    QList<UserModel> m_users;
    QSet<QString> m_chosenStaff;
    QList<ClassModel> m_classes;
    std::optional<ClassModel> m_class;
    QList<StudentModel> m_students;
    QSet<QString> m_chosenStudents;
    QStringList m_extraNames;

    toolkit::TabBar* m_tabs = nullptr;
    PageStates* m_body = nullptr;
    LoadCycle* m_loads = nullptr;
    QList<QVBoxLayout*> m_tabColumns; // the two tabs' columns, where the shared cards go
    QWidget* m_titleCard = nullptr;
    QWidget* m_extraCard = nullptr;
    QWidget* m_blankCard = nullptr;

    toolkit::TextField* m_title = nullptr;
    toolkit::TextField* m_staffSubtitle = nullptr;
    toolkit::TextField* m_studentSubtitle = nullptr;
    toolkit::TextField* m_waliKelas = nullptr;
    toolkit::TextField* m_extraEntry = nullptr;
    toolkit::TextField* m_blank = nullptr;
    SearchField* m_search = nullptr;

    QLabel* m_staffCount = nullptr;
    QVBoxLayout* m_staffLines = nullptr;
    QLabel* m_noStaffMatch = nullptr;
    toolkit::DropDown* m_classField = nullptr;
    QVBoxLayout* m_studentArea = nullptr;
    QLabel* m_studentCount = nullptr;
    QVBoxLayout* m_extraLines = nullptr;
};
