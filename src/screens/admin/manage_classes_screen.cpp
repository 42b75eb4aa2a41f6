/*
 * Draws the shared class state as a list of cards and lets the user create, edit and delete
 * classes, pick a homeroom teacher and look at a class's students. Loads run through the load
 * cycle into ClassProvider, whose changes call render(); render() compares the state's list with
 * the last drawn copy and rebuilds the cards only when needed. The teachers offered by the picker
 * are kept apart in the screen and read through its own service. Class writes go to the provider
 * as well. The flows are coroutines, so those that touch the screen after a wait first check a
 * QPointer to it.
 */
#include "screens/admin/manage_classes_screen.h"

#include "config/theme.h"
#include "helpers/app_exception.h"
#include "models/student_model.h"
#include "providers/class_provider.h"
#include "services/realtime_service.h"
#include "widgets/app_drawer.h"
#include "widgets/card_list.h"
#include "widgets/form_dialog.h"
#include "widgets/icon_view.h"
#include "widgets/load_cycle.h"
#include "widgets/record_card.h"
#include "widgets/snackbar_helper.h"
#include "widgets/styled_label.h"
#include "widgets/write_flow.h"

#include "toolkit/async.h"
#include "toolkit/dialogs.h"
#include "toolkit/first_frame.h"
#include "toolkit/material_colors.h"
#include "toolkit/providers.h"
#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/card.h"
#include "toolkit/widgets/confirm_dialog.h"
#include "toolkit/widgets/divider.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/floating_action_button.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/icons.h"
#include "toolkit/widgets/text_field.h"
#include "toolkit/widgets/text_style.h"

#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>
#include <stdexcept>

namespace {

// Label of the first entry in both pickers. The code tells the entry apart by its item data, not
// by this text: an invalid QVariant for the grade, an empty string for the teacher.
const QString kNoChoice = QStringLiteral("— Tidak ada —");
// Both bounds are inclusive, so the grade picker offers six grades, 7 to 12.
constexpr int kFirstGrade = 7;
constexpr int kLastGrade = 12;

// The class state's load, failing with the state's failure text when it did not succeed.
QCoro::Task<> loadClassesOrFail(ClassProvider& classes)
{
    // The provider may be destroyed during the wait. In that case nothing is read from it and the
    // load ends without a failure.
    QPointer<ClassProvider> guard(&classes);
    co_await classes.loadClasses();
    // Relies on failure() holding a value whenever error() is set. Throwing turns the provider's
    // stored state into the exception that the load cycle expects of a failed read.
    if (guard && guard->error())
        throw *guard->failure();
}

// Whether two lists hold the same classes as the cards show them.
bool sameClasses(const QList<ClassModel>& a, const QList<ClassModel>& b)
{
    // Compares position by position, so the same classes in another order count as different and
    // the cards are redrawn.
    if (a.size() != b.size())
        return false;
    // The id and the teacher's name are tested before the maps, so the two maps are built only
    // when the cheaper tests find no difference.
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].id != b[i].id || a[i].waliKelasName != b[i].waliKelasName || a[i].toMap() != b[i].toMap())
            return false;
    return true;
}

QString titleOf(const ClassModel& c) { return c.name + QStringLiteral(" (") + c.code + QStringLiteral(")"); }

// The teacher is shown by name, else by id, else as a dash; an empty name counts as missing. With
// no name, the id u1 and grade 8 the line reads "Wali Kelas: u1 • Jenjang: 8"; with neither
// teacher nor grade it is "Wali Kelas: -".
QString subtitleOf(const ClassModel& c)
{
    QString teacher = QStringLiteral("-");
    if (c.waliKelasName && !c.waliKelasName->isEmpty())
        teacher = *c.waliKelasName;
    else if (c.waliKelasId)
        teacher = *c.waliKelasId;
    QString text = QStringLiteral("Wali Kelas: ") + teacher;
    if (c.grade)
        text += QStringLiteral(" • Jenjang: ") + QString::number(*c.grade);
    return text;
}

// A round avatar with one letter on the primary container colour.
class LetterAvatar : public QWidget {
public:
    explicit LetterAvatar(const QString& letter) : m_letter(letter)
    {
        setObjectName(QStringLiteral("studentAvatar"));
        setFixedSize(40, 40);
    }
    QString letter() const { return m_letter; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const toolkit::ColorScheme& scheme = AppTheme::scheme();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Without this the ellipse would get an outline. The pen is set again below because
        // drawText() takes its colour from the pen, not from the brush.
        p.setPen(Qt::NoPen);
        p.setBrush(scheme.primaryContainer);
        p.drawEllipse(rect());
        p.setPen(scheme.onPrimaryContainer);
        QFont f = font();
        // Sized in pixels to match the fixed 40-pixel circle; a point size would change with the
        // screen's resolution and shift the proportion.
        f.setPixelSize(16);
        f.setWeight(QFont::DemiBold);
        p.setFont(f);
        p.drawText(rect(), Qt::AlignCenter, m_letter);
    }

private:
    QString m_letter;
};

// The bottom sheet with a class's students: the head with "Tutup", a divider and the rows.
class StudentSheet : public QDialog {
public:
    // Builds the whole content once from the given list; the sheet does not follow later changes
    // to the students. The height is in pixels and is only handed back through the size hints.
    StudentSheet(const ClassModel& classModel, const QList<StudentModel>& students, int height) : m_height(height)
    {
        setObjectName(QStringLiteral("studentSheet"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 8, 0, 0);
        layout->setSpacing(0);
        auto* head = new QHBoxLayout;
        head->setContentsMargins(20, 8, 12, 8);
        auto* title = styledLabel(QStringLiteral("Siswa Kelas ") + classModel.name, toolkit::TextStyle::TitleMedium,
                                  QStringLiteral("sheetTitle"));
        QFont bold = title->font();
        bold.setBold(true);
        title->setFont(bold);
        head->addWidget(title, 1);
        auto* close = new toolkit::TextButton(QStringLiteral("Tutup"));
        close->setObjectName(QStringLiteral("closeSheetButton"));
        connect(close, &QPushButton::clicked, this, &QDialog::accept);
        head->addWidget(close);
        layout->addLayout(head);
        layout->addWidget(new toolkit::Divider);

        // With no students the message takes the place of the scroll area, and the constructor
        // returns before any rows are built. The stretches above and below keep the icon and text
        // centred vertically.
        if (students.isEmpty()) {
            auto* empty = new QWidget;
            auto* column = new QVBoxLayout(empty);
            column->addStretch(1);
            column->addWidget(new IconView(toolkit::Icon("person_off"), 48, material::kGrey600), 0, Qt::AlignHCenter);
            auto* text = styledLabel(QStringLiteral("Belum ada siswa"), toolkit::TextStyle::BodyLarge,
                                     QStringLiteral("emptyStudents"));
            toolkit::setSecondaryText(text);
            column->addWidget(text, 0, Qt::AlignHCenter);
            column->addStretch(1);
            layout->addWidget(empty, 1);
            return;
        }
        auto* scroll = new QScrollArea;
        scroll->setFrameShape(QFrame::NoFrame);
        // Lets the content follow the viewport's width, so that the rows fill the sheet instead of
        // keeping their own preferred width.
        scroll->setWidgetResizable(true);
        auto* content = new QWidget;
        auto* rows = new QVBoxLayout(content);
        rows->setContentsMargins(16, 8, 16, 16);
        rows->setSpacing(4);
        for (const StudentModel& s : students) {
            auto* row = new QWidget;
            row->setObjectName(QStringLiteral("studentRow"));
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(4, 6, 4, 6);
            line->setSpacing(14);
            // An empty name has no first letter, so it gets a question mark; a name starting with
            // a small "a" shows "A".
            line->addWidget(
                new LetterAvatar(s.fullName.isEmpty() ? QStringLiteral("?") : s.fullName.left(1).toUpper()));
            auto* texts = new QVBoxLayout;
            texts->setSpacing(2);
            texts->addWidget(styledLabel(s.fullName, toolkit::TextStyle::BodyLarge, QStringLiteral("studentName")));
            auto* number = styledLabel(QStringLiteral("NISN: ") + (s.nisn ? *s.nisn : s.nis),
                                       toolkit::TextStyle::BodyMedium, QStringLiteral("studentNumber"));
            toolkit::setSecondaryText(number);
            texts->addWidget(number);
            line->addLayout(texts, 1);
            rows->addWidget(row);
        }
        // Takes up the spare height so that a few rows stay together at the top instead of
        // spreading over the sheet.
        rows->addStretch(1);
        scroll->setWidget(content);
        // The rows lie on the sheet's own surface.
        scroll->viewport()->setAutoFillBackground(false);
        // Must come after setWidget(), because QScrollArea switches the background filling of its
        // widget on when it takes it over.
        content->setAutoFillBackground(false);
        layout->addWidget(scroll, 1);
    }

    // The sheet opens at its given share of the window's height.
    QSize sizeHint() const override { return {QDialog::sizeHint().width(), m_height}; }
    // The minimum carries the same height, so the number of rows does not influence it; only the
    // width still comes from the dialog's layout.
    QSize minimumSizeHint() const override { return {QDialog::minimumSizeHint().width(), m_height}; }

private:
    int m_height;
};

} // namespace

// The watch is set up in the initialiser list, while the cards and the load cycle that render()
// uses are made in the body. The order there matters: the load cycle takes the cards, and both
// must exist before the first render() call.
ManageClassesScreen::ManageClassesScreen(QWidget* parent)
    : toolkit::Scaffold(parent)
    , m_classes(toolkit::watch<ClassProvider>(this, [this] { render(); }))
{
    setObjectName(QStringLiteral("manageClassesScreen"));
    setAppBar(new toolkit::AppBar(QStringLiteral("Kelola Kelas")));
    setDrawer(new AppDrawer);
    auto* add = new toolkit::FloatingActionButton(toolkit::Icon("add"), QStringLiteral("Tambah Kelas"));
    add->setObjectName(QStringLiteral("addClassButton"));
    // A signal handler cannot await, so the form's coroutine is started and left to run by itself.
    // Called without a class, it opens as the form for a new one.
    connect(add, &QPushButton::clicked, this, [this] { toolkit::fireAndForget(_showForm()); });
    setFloatingActionButton(add);

    auto* empty = new QWidget;
    empty->setObjectName(QStringLiteral("emptyState"));
    auto* emptyColumn = new QVBoxLayout(empty);
    emptyColumn->addStretch(1);
    emptyColumn->addWidget(new IconView(toolkit::Icon("class"), 80, material::kGrey600), 0, Qt::AlignHCenter);
    auto* emptyText =
        styledLabel(QStringLiteral("Belum ada kelas"), toolkit::TextStyle::TitleMedium, QStringLiteral("emptyText"));
    toolkit::setSecondaryText(emptyText);
    emptyColumn->addWidget(emptyText, 0, Qt::AlignHCenter);
    emptyColumn->addStretch(1);
    m_cards = new CardList(empty, QStringLiteral("classList"));
    setBody(m_cards);
    setScrollTarget(m_cards->scrollArea());

    // A failed load leaves the class state's list as it was: a notice says why.
    m_loads = new LoadCycle(
        this, m_cards, [this] { return _load(); }, [this] { render(); });
    m_loads->setOnFailure(LoadCycle::OnFailure::Notice);
    m_cards->setRefreshKey([this] { m_loads->reload(); });

    RealtimeService::current().addListener(this, [this] { _onMasterDataChanged(); });
    // Draws what the shared state already holds, so classes loaded earlier can appear before this
    // screen's own load begins.
    render();
    toolkit::afterFirstFrame(this, [this] {
        m_loads->reload();
        toolkit::fireAndForget(_loadWaliKelas());
    });
}

ManageClassesScreen::~ManageClassesScreen() = default;

// ---- Loading -----------------------------------------------------------------------------------

QCoro::Task<> ManageClassesScreen::_load()
{
    // Draws once more after a successful read, because render() may have returned early while the
    // cycle's load was still running and left the loading state in place.
    if (co_await m_loads->read(loadClassesOrFail(m_classes)))
        render();
}

// Swallows its failures, so callers can await it or let it run without handling errors. A failed
// first read leaves m_waliKelasLoaded false, which makes _assignWaliKelas() try again.
QCoro::Task<> ManageClassesScreen::_loadWaliKelas()
{
    QPointer<ManageClassesScreen> self(this);
    try {
        QList<UserModel> users = co_await m_service.getUsersByRole(QStringLiteral("wali_kelas"));
        // The list and the flag change together and only after the wait, so the old candidates
        // stay usable while a new read is under way.
        if (self) {
            m_waliKelasCandidates = std::move(users);
            m_waliKelasLoaded = true;
        }
    } catch (const std::exception&) {
        // The picker keeps the candidates of the last read that succeeded.
    }
}

// The callback gets no hint of what changed, so both the classes and the teacher candidates are
// read again.
void ManageClassesScreen::_onMasterDataChanged()
{
    m_loads->reload();
    toolkit::fireAndForget(_loadWaliKelas());
}

// ---- Drawing -----------------------------------------------------------------------------------

void ManageClassesScreen::render()
{
    // Returns without touching m_shown, so the list drawn before the load is still there to
    // compare with when it ends.
    if (m_classes.isLoading()) {
        m_cards->showLoading();
        return;
    }
    // The class state reports every load it begins; cards of classes that did not change stay, so
    // that a menu opened on one keeps its card.
    // While the cycle's load runs, its loading state stays until the load ends.
    const QList<ClassModel>& classes = m_classes.classes();
    // m_drawn marks that a list has been drawn at least once. Without it, an empty class list
    // would equal the initially empty m_shown and count as already drawn.
    const bool unchanged = m_drawn && sameClasses(classes, m_shown);
    // A changed list is drawn in any case. An unchanged one is skipped while its cards are up, and
    // also while the cycle is still loading; it is drawn again only when the loading state is
    // showing and the cycle has finished, since otherwise that state would remain.
    if (unchanged && (m_cards->state() != CardList::State::Loading || m_loads->isLoading()))
        return;
    // Set before setRecords(), because both the count and the card builder read m_shown. Building
    // from the copy keeps the indexes valid for the list that was counted, even if the provider's
    // list changes.
    m_shown = classes;
    m_drawn = true;
    m_cards->setRecords(int(m_shown.size()), [this](int index) { return classCard(m_shown[index]); });
}

QWidget* ManageClassesScreen::classCard(const ClassModel& classModel)
{
    const toolkit::ColorScheme& scheme = AppTheme::scheme();
    const QPointer<ManageClassesScreen> self(this);
    // Turns a member coroutine into a plain menu callback that does nothing once the screen is
    // gone. Each flow holds its own copy of the class, so an entry acts on the class as the card
    // showed it, even after m_shown is replaced.
    const auto run = [self](auto flow) {
        return [self, flow] {
            if (self)
                toolkit::fireAndForget(flow(*self));
        };
    };
    QWidget* card =
        makeRecordCard({.name = QStringLiteral("classCard"),
                        .properties = {{"classId", classModel.id}},
                        .icon = toolkit::Icon("class"),
                        .iconColor = scheme.onPrimaryContainer,
                        .iconTile = scheme.primaryContainer,
                        .title = titleOf(classModel),
                        .titleName = QStringLiteral("classTitle"),
                        .subtitle = subtitleOf(classModel),
                        .subtitleName = QStringLiteral("classSubtitle"),
                        .wrapSubtitle = true,
                        .actions = {RecordAction::menuOf(
                            QStringLiteral("classMenuButton"), QStringLiteral("classMenu"),
                            {{QStringLiteral("Edit"), toolkit::Icon("edit"),
                              run([classModel](ManageClassesScreen& s) { return s._showForm(classModel); })},
                             {QStringLiteral("Tentukan Wali Kelas"), toolkit::Icon("person"),
                              run([classModel](ManageClassesScreen& s) { return s._assignWaliKelas(classModel); })},
                             {QStringLiteral("Lihat Siswa"), toolkit::Icon("people"),
                              run([classModel](ManageClassesScreen& s) { return s._viewStudents(classModel); })},
                             RecordMenuItem::remove(
                                 run([classModel](ManageClassesScreen& s) { return s._deleteClass(classModel); }))})}});
    // The class's name reads semibold and its line of details small, as the class list always did.
    if (auto* title = card->findChild<QLabel*>(QStringLiteral("classTitle"))) {
        // The label is found by the titleName passed to makeRecordCard() above; if the two names
        // differ, the styling is silently skipped. The same holds for the subtitle.
        QFont semiBold = title->font();
        semiBold.setWeight(QFont::DemiBold);
        title->setFont(semiBold);
    }
    if (auto* subtitle = card->findChild<QLabel*>(QStringLiteral("classSubtitle")))
        toolkit::setTextStyle(subtitle, toolkit::TextStyle::BodySmall);
    return card;
}

// ---- Changes by the user -----------------------------------------------------------------------

QCoro::Task<> ManageClassesScreen::_showForm(std::optional<ClassModel> classModel)
{
    // One form serves both cases: with a class it edits that class, without one it creates a new
    // one.
    QPointer<ManageClassesScreen> self(this);
    const bool editing = classModel.has_value();
    auto* dialog = new FormDialog(editing ? QStringLiteral("Edit Kelas") : QStringLiteral("Tambah Kelas"),
                                  QStringLiteral("Simpan"), QStringLiteral("classFormDialog"));
    auto* name = dialog->addField(new toolkit::TextField(QStringLiteral("Nama Kelas")), QStringLiteral("nameField"));
    name->setPrefixIcon(toolkit::Icon("school"));
    auto* code = dialog->addField(new toolkit::TextField(QStringLiteral("Kode Kelas")), QStringLiteral("codeField"));
    code->setPrefixIcon(toolkit::Icon("tag"));
    auto* grade = dialog->addField(new toolkit::DropDown(QStringLiteral("Jenjang")), QStringLiteral("gradeField"));
    grade->setPrefixIcon(toolkit::Icon("stairs"));
    // The invalid QVariant is what the submit step tests with isValid() to tell "no grade" from a
    // chosen grade.
    grade->addItem(kNoChoice, QVariant());
    // The entry without a grade has index 0, so grade 7 is at index 1 and grade 12 at index 6. The
    // number itself is the item data, which findData() and toInt() use.
    for (int g = kFirstGrade; g <= kLastGrade; ++g)
        grade->addItem(QStringLiteral("Kelas ") + QString::number(g), g);
    grade->setCurrentIndex(0);
    if (editing) {
        name->setText(classModel->name);
        code->setText(classModel->code);
        // A stored grade outside the choices shows no choice.
        grade->setCurrentIndex(classModel->grade ? grade->findData(*classModel->grade) : 0);
    }

    // The class is written with the form open: a refusal is the notice over the form as typed.
    ClassProvider& classes = m_classes;
    dialog->setFailureNotice(this);
    // The lambda captures by reference: the locals it reads live in this coroutine's frame, which
    // stays suspended in showDialog() below while the form is open.
    dialog->setSubmit(
        [&]() -> QCoro::Task<> {
            // Three outcomes: a class stored with grade 5 matches no entry, has index -1 and keeps
            // 5; the first entry leaves this empty, which clears the grade; "Kelas 9" gives 9.
            std::optional<int> chosenGrade;
            if (grade->currentIndex() < 0)
                chosenGrade = editing ? classModel->grade : std::nullopt; // nothing chosen keeps the stored grade
            else if (grade->currentData().isValid())
                chosenGrade = grade->currentData().toInt();
            bool ok = false;
            if (editing) {
                // Only the fields of this form are sent, so an edit leaves the homeroom teacher
                // out of the changes. The grade is put in even when empty, as an explicit null,
                // because a missing key would not express that it was cleared.
                QJsonObject changes{{QStringLiteral("name"), name->text()}, {QStringLiteral("code"), code->text()}};
                changes.insert(QStringLiteral("grade"),
                               chosenGrade ? QJsonValue(*chosenGrade) : QJsonValue(QJsonValue::Null));
                ok = co_await classes.updateClass(classModel->id, changes);
            } else {
                ClassModel created;
                created.name = name->text();
                created.code = code->text();
                created.grade = chosenGrade;
                ok = co_await classes.createClass(created);
            }
            // The provider reports a refusal as false, while the form learns of it through an
            // exception. The fixed text is used only when the provider holds no failure of its
            // own.
            if (!ok)
                throw classes.failure().value_or(AppException(editing ? QStringLiteral("Gagal memperbarui kelas")
                                                                      : QStringLiteral("Gagal membuat kelas")));
        },
        QString());
    const int result = co_await toolkit::showDialog(this, dialog);
    // A cancelled form ends here without a notice, as does a screen destroyed while the form was
    // open.
    if (result != QDialog::Accepted || !self)
        co_return;
    SnackBarHelper::success(this, editing ? QStringLiteral("Kelas berhasil diperbarui")
                                          : QStringLiteral("Kelas berhasil dibuat"));
}

QCoro::Task<> ManageClassesScreen::_assignWaliKelas(ClassModel classModel)
{
    QPointer<ManageClassesScreen> self(this);
    // Opened before the candidates' first read answered: wait for it rather than offer none.
    if (!m_waliKelasLoaded) {
        // If this read fails too, the picker still opens, with no teachers beyond the entry for
        // none.
        co_await _loadWaliKelas();
        if (!self)
            co_return;
    }
    // The classes that already have each teacher as their homeroom teacher, this one aside.
    QHash<QString, QString> homeroomOf;
    // Maps a teacher's id to the class they lead. This class is left out so that its present
    // teacher is not marked as taken. If a teacher leads several others, the last one in the list
    // gives the name. The map is a snapshot from the moment the picker opens.
    for (const ClassModel& c : m_classes.classes())
        if (c.id != classModel.id && c.waliKelasId && !c.waliKelasId->isEmpty())
            homeroomOf.insert(*c.waliKelasId, c.name);

    auto* dialog = new FormDialog(QStringLiteral("Tentukan Wali Kelas"), QStringLiteral("Simpan"),
                                  QStringLiteral("waliKelasDialog"));
    auto* picker =
        dialog->addField(new toolkit::DropDown(QStringLiteral("Wali Kelas")), QStringLiteral("waliKelasField"));
    picker->setPrefixIcon(toolkit::Icon("person"));
    // The empty string stands for no teacher; on submit it is written as null.
    picker->addItem(kNoChoice, QString());
    for (const UserModel& user : m_waliKelasCandidates) {
        QString text = user.fullName + QStringLiteral(" (") + user.email + QStringLiteral(")");
        const bool taken = homeroomOf.contains(user.id);
        if (taken)
            text += QStringLiteral(" — Wali Kelas ") + homeroomOf.value(user.id);
        picker->addItem(text, user.id);
        // The entry just added is the last one, hence count() - 1. The grey is only a hint: the
        // entry is not disabled here, and the check below does the refusing.
        if (taken)
            picker->comboBox()->setItemData(picker->count() - 1, material::kGrey600, Qt::ForegroundRole);
    }
    // The current teacher; one who no longer holds the role shows no choice.
    picker->setCurrentIndex(classModel.waliKelasId ? picker->findData(*classModel.waliKelasId) : 0);

    // Shared by the check and the write so that both judge the same value. If the stored teacher
    // u9 is no longer among the candidates, the index is -1 and the result is u9, not empty, so
    // saving does not remove the teacher by accident.
    const auto chosenTeacher = [picker, classModel] {
        if (picker->currentIndex() < 0)
            return classModel.waliKelasId.value_or(QString()); // no choice writes the same teacher again
        return picker->currentData().toString();
    };
    // A teacher who leads another class is refused in the form, which stays open for another choice.
    dialog->setCheck([this, chosenTeacher, homeroomOf] {
        // Choosing nobody passes at once, since any number of classes may be without a teacher.
        // Otherwise the id must not be in the map of teachers leading other classes.
        const QString chosen = chosenTeacher();
        if (chosen.isEmpty() || !homeroomOf.contains(chosen))
            return true;
        SnackBarHelper::warning(this, QStringLiteral("Guru ini sudah menjadi wali kelas lain"));
        return false;
    });
    // The choice is written with the form open: a refusal is the notice over the choice as it was.
    ClassProvider& classes = m_classes;
    dialog->setFailureNotice(this);
    dialog->setSubmit(
        [&classes, chosenTeacher, id = classModel.id]() -> QCoro::Task<> {
            // Read again at the time of writing, after the check has passed. An empty id becomes
            // null, which takes the teacher off the class.
            const QString chosen = chosenTeacher();
            const QJsonObject changes{{QStringLiteral("wali_kelas_id"),
                                       chosen.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(chosen)}};
            if (!co_await classes.updateClass(id, changes))
                throw classes.failure().value_or(AppException(QStringLiteral("Gagal menentukan wali kelas")));
        },
        QString());
    const int result = co_await toolkit::showDialog(this, dialog);
    if (result != QDialog::Accepted || !self)
        co_return;
    // The candidates are refreshed before the notice. A failure of this read is swallowed, so the
    // notice still appears for the assignment that was already written. The screen is checked
    // again because this is another wait.
    co_await _loadWaliKelas();
    if (self)
        SnackBarHelper::success(this, QStringLiteral("Wali kelas berhasil ditentukan"));
}

// Reads the students first and opens the sheet only with the answer in hand, so the sheet needs no
// loading state of its own.
QCoro::Task<> ManageClassesScreen::_viewStudents(ClassModel classModel)
{
    QPointer<ManageClassesScreen> self(this);
    QList<StudentModel> students;
    try {
        students = co_await m_service.getStudentsByClass(classModel.id);
    } catch (const std::exception&) {
        co_return; // no sheet and no notice
    }
    if (!self)
        co_return;
    // Seven tenths of the top-level window's height, with the fraction cut off: a window 905
    // pixels high gives 633. It is computed once, so resizing the window later does not change the
    // hint.
    const int height = int(window()->height() * 0.7);
    co_await toolkit::showBottomSheet(this, new StudentSheet(classModel, students, height));
}

QCoro::Task<> ManageClassesScreen::_deleteClass(ClassModel classModel)
{
    // The write below captures this reference and the class by reference; both stay valid because
    // this coroutine's frame waits for writeFlow() to end. No QPointer is needed here, as nothing
    // touches the screen after that wait.
    ClassProvider& classes = m_classes;
    co_await writeFlow(
        this,
        {.confirm = toolkit::ConfirmOptions{.title = QStringLiteral("Hapus Kelas"),
                                            .message = QStringLiteral("Yakin ingin menghapus \"") + classModel.name
                                                       + QStringLiteral("\"? Semua siswa di kelas ini "
                                                                        "juga akan terhapus."),
                                            .confirmText = QStringLiteral("Hapus"),
                                            .destructive = true},
         .failurePrefix = {},
         .success = QStringLiteral("Kelas berhasil dihapus")},
        [&]() -> QCoro::Task<> {
            throwUnlessWritten(co_await classes.deleteClass(classModel.id), classes.failure(),
                               QStringLiteral("Gagal menghapus kelas"));
        });
}
