/*
 * Builds the form for one directory link and the badge text that sums up its access. show() seeds
 * an EditorState from the link, and from then on the state, not the chips, is the truth: handlers
 * change it and call one render step that redraws chips, toggles, warnings and the save button
 * from it. The state is shared by pointer because the handlers outlive the code that sets them up.
 * On saving, the fields and the state are gathered into a LinkDialogResult and handed to the
 * caller's write function, which does the storing.
 */
#include "screens/admin/link_dialog.h"

#include "config/theme.h"
#include "widgets/form_dialog.h"
#include "widgets/styled_label.h"

#include "toolkit/dialogs.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/chip.h"
#include "toolkit/widgets/divider.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/flow_layout.h"
#include "toolkit/widgets/text_field.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

// The list is built on the first call and lives until the program ends, so callers may keep the
// returned reference. Its order is the order of the role chips, and of the roles chosen by the all
// button.
const QList<LinkRoleOption>& linkRoleOptions()
{
    static const QList<LinkRoleOption> options{
        {QStringLiteral("admin"), QStringLiteral("Admin")},
        {QStringLiteral("wali_kelas"), QStringLiteral("Wali Kelas")},
        {QStringLiteral("kepala_madrasah"), QStringLiteral("Kepala Madrasah")},
        {QStringLiteral("musrif"), QStringLiteral("Musrif/Musrifah")},
        {QStringLiteral("guru_mapel"), QStringLiteral("Guru Mapel")},
        {QStringLiteral("kurikulum"), QStringLiteral("Kurikulum")},
        {QStringLiteral("piket"), QStringLiteral("Piket")},
    };
    return options;
}

QString linkAccessLabel(const LinkModel& link)
{
    if (link.accessType == QLatin1String("role")) {
        QStringList labels;
        for (const QString& key : link.accessRoles) {
            // The label starts as the key itself and is replaced only on a match, so roles "piket"
            // and "x" read "Role: Piket, x".
            QString label = key;
            for (const LinkRoleOption& o : linkRoleOptions())
                if (o.key == key)
                    label = o.label;
            labels << label;
        }
        return QStringLiteral("Role: ") + labels.join(QStringLiteral(", "));
    }
    if (link.accessType == QLatin1String("wali_kelas_class"))
        return QStringLiteral("Wali Kelas: ")
               + (link.accessClassNames.isEmpty() ? QStringLiteral("kelas tertentu")
                                                  : link.accessClassNames.join(QStringLiteral(", ")));
    return QStringLiteral("Semua");
}

namespace {

// The access types in the drop-down's order.
struct AccessType {
    // The key is the stored value and the label what the user reads. The keys "role" and
    // "wali_kelas_class" are also compared literally in linkAccessLabel() and in the render step,
    // so a renamed key must change in those places too.
    const char* key;
    const char* label;
};
constexpr AccessType kAccessTypes[] = {
    {"all", "Semua pengguna"},
    {"role", "Role tertentu"},
    {"wali_kelas_class", "Wali kelas kelas tertentu"},
};

// One choice list of the editor (roles or classes): the heading row with its all-or-none button,
// one chip per option and the red line shown while nothing is chosen.
struct ChoiceSection {
    // Plain pointers without ownership: the widgets hang below `box`, which the dialog takes in.
    // Copies of this struct, such as those the handlers capture, therefore point at the same
    // widgets.
    QWidget* box = nullptr;
    toolkit::TextButton* toggle = nullptr;
    QList<toolkit::Chip*> chips;
    QLabel* missing = nullptr;
};

ChoiceSection choiceSection(const QString& heading, const QString& name,
                            const QList<std::pair<QString, QString>>& options, const QString& missingText)
{
    ChoiceSection section;
    section.box = new QWidget;
    section.box->setObjectName(name);
    auto* column = new QVBoxLayout(section.box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* head = new QHBoxLayout;
    auto* title = styledLabel(heading, toolkit::TextStyle::BodyMedium, QStringLiteral("choiceHeading"));
    head->addWidget(title);
    head->addStretch(1);
    // Created without text; the render step sets the wording, since it depends on how much is
    // chosen.
    section.toggle = new toolkit::TextButton(QString());
    section.toggle->setObjectName(QStringLiteral("toggleAllButton"));
    head->addWidget(section.toggle);
    column->addLayout(head);
    auto* chipBox = new QWidget;
    auto* flow = new toolkit::FlowLayout(chipBox, 6, 6);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const auto& [key, label] : options) {
        auto* chip = new toolkit::Chip(label);
        chip->setObjectName(QStringLiteral("choiceChip"));
        // The property ties a chip to its option. Drawing and clicking both read the key from
        // here, so the label can be any text, and two classes of the same name stay distinct.
        chip->setProperty("key", key);
        chip->setCheckable(true);
        flow->addWidget(chip);
        section.chips << chip;
    }
    column->addWidget(chipBox);
    section.missing = styledLabel(missingText, toolkit::TextStyle::BodySmall, QStringLiteral("choiceMissing"),
                                  AppTheme::destructive());
    // Its room stays while a choice is made, so that the editor keeps its height.
    QSizePolicy keep = section.missing->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    section.missing->setSizePolicy(keep);
    column->addWidget(section.missing);
    return section;
}

// What the editor holds while it is open.
struct EditorState {
    // Starting values for a new link: open to everyone. Both lists are kept whatever the type is,
    // so switching from roles to classes and back loses no choice.
    QString type = QStringLiteral("all");
    QStringList roles;
    QStringList classIds;
};

} // namespace

// The parameters are taken by value because this is a coroutine: it stays suspended while the
// editor is open, long after the caller's own variables may be gone.
QCoro::Task<bool> LinkDialog::show(QWidget* context, QList<ClassModel> classes, std::optional<LinkModel> link,
                                   std::function<QCoro::Task<>(LinkDialogResult)> write, QString failurePrefix)
{
    auto* dialog = new FormDialog(link ? QStringLiteral("Edit Link") : QStringLiteral("Tambah Link"),
                                  QStringLiteral("Simpan"), QStringLiteral("linkDialog"));
    auto* title = dialog->addField(new toolkit::TextField(QStringLiteral("Judul")), QStringLiteral("titleField"));
    title->setPrefixIcon(toolkit::Icon("title"));
    auto* url = dialog->addField(new toolkit::TextField(QStringLiteral("URL")), QStringLiteral("urlField"));
    url->setPrefixIcon(toolkit::Icon("link"));
    dialog->addField(new toolkit::Divider, QStringLiteral("accessDivider"));
    auto* heading = styledLabel(QStringLiteral("Pembatasan Akses"), toolkit::TextStyle::TitleSmall,
                                QStringLiteral("accessHeading"));
    heading->setStyleSheet(QStringLiteral("font-weight: bold;"));
    dialog->addField(heading, QStringLiteral("accessHeading"));
    auto* type = dialog->addField(new toolkit::DropDown(QStringLiteral("Dapat diakses oleh")),
                                  QStringLiteral("accessTypeField"));
    for (const AccessType& t : kAccessTypes)
        type->addItem(QString::fromUtf8(t.label), QString::fromLatin1(t.key));

    // Roles and classes are brought to the same key-and-label pairs, so that one function can
    // build both sections.
    QList<std::pair<QString, QString>> roleOptions;
    for (const LinkRoleOption& o : linkRoleOptions())
        roleOptions.append({o.key, o.label});
    QList<std::pair<QString, QString>> classOptions;
    for (const ClassModel& c : classes)
        classOptions.append({c.id, c.name});
    ChoiceSection roles = choiceSection(QStringLiteral("Pilih Role:"), QStringLiteral("roleChoices"), roleOptions,
                                        QStringLiteral("Pilih minimal 1 role"));
    ChoiceSection classSection = choiceSection(QStringLiteral("Pilih Kelas:"), QStringLiteral("classChoices"),
                                               classOptions, QStringLiteral("Pilih minimal 1 kelas"));
    dialog->addField(roles.box, QStringLiteral("roleChoices"));
    dialog->addField(classSection.box, QStringLiteral("classChoices"));

    // The link's own values, then an "admin" role and the first class where none is chosen.
    auto state = std::make_shared<EditorState>();
    if (link) {
        title->setText(link->title);
        url->setText(link->url);
        state->type = link->accessType;
        state->roles = link->accessRoles;
        state->classIds = link->accessClassIds;
    }
    // The fallbacks are filled in even when the type is "all". Switching to roles or classes then
    // starts from a valid choice with the save button enabled, instead of a warning. With no
    // classes at all, the class list stays empty and that type cannot be saved.
    if (state->roles.isEmpty())
        state->roles << QStringLiteral("admin");
    if (state->classIds.isEmpty() && !classes.isEmpty())
        state->classIds << classes.first().id;
    // An unknown stored type gives -1 from findData(), which max() turns into 0, the "all" entry.
    // The state is then read back from the drop-down so that both agree. The change handler is
    // connected further down, so it does not run here.
    type->setCurrentIndex(std::max(0, type->findData(state->type)));
    state->type = type->currentData().toString();

    QStringList allRoles;
    for (const LinkRoleOption& o : linkRoleOptions())
        allRoles << o.key;
    QStringList allClasses;
    for (const ClassModel& c : classes)
        allClasses << c.id;

    // The one place that brings the widgets in line with the state; each handler ends by calling
    // it. It captures copies of the pointers and of the shared state, so it keeps working after
    // this setup code has moved on.
    const auto render = [=] {
        const bool byRole = state->type == QLatin1String("role");
        const bool byClass = state->type == QLatin1String("wali_kelas_class");
        roles.box->setVisible(byRole);
        classSection.box->setVisible(byClass);
        for (toolkit::Chip* chip : roles.chips)
            chip->setChecked(state->roles.contains(chip->property("key").toString()));
        for (toolkit::Chip* chip : classSection.chips)
            chip->setChecked(state->classIds.contains(chip->property("key").toString()));
        // The toggle's wording follows the count: with seven roles offered, seven chosen read
        // "Batal Semua" and six "Semua Role".
        roles.toggle->setText(state->roles.size() == allRoles.size() ? QStringLiteral("Batal Semua")
                                                                     : QStringLiteral("Semua Role"));
        classSection.toggle->setText(state->classIds.size() == allClasses.size() ? QStringLiteral("Batal Semua")
                                                                                 : QStringLiteral("Semua Kelas"));
        roles.missing->setVisible(state->roles.isEmpty());
        classSection.missing->setVisible(state->classIds.isEmpty());
        // Only the section in use can block saving. An empty class list is no obstacle while the
        // type is "role", since that section is hidden.
        dialog->confirmButton()->setEnabled(!(byRole && state->roles.isEmpty())
                                            && !(byClass && state->classIds.isEmpty()));
    };
    // A chip adds its option at the end of the choice or takes it out; the button chooses all
    // (in the offered order) or none.
    const auto wire = [=](const ChoiceSection& section, QStringList EditorState::*chosen, QStringList all) {
        for (toolkit::Chip* chip : section.chips)
            QObject::connect(chip, &QAbstractButton::clicked, dialog, [=] {
                const QString key = chip->property("key").toString();
                QStringList& list = (*state).*chosen;
                if (list.contains(key))
                    list.removeAll(key);
                else
                    list << key;
                render();
            });
        QObject::connect(section.toggle, &QAbstractButton::clicked, dialog, [=] {
            QStringList& list = (*state).*chosen;
            list = list.size() == all.size() ? QStringList() : all;
            render();
        });
    };
    wire(roles, &EditorState::roles, allRoles);
    wire(classSection, &EditorState::classIds, allClasses);
    QObject::connect(type, &toolkit::DropDown::currentIndexChanged, dialog, [=] {
        const QVariant chosen = type->currentData();
        // A drop-down without a current entry yields an invalid value, which is treated as open to
        // everyone.
        state->type = chosen.isValid() ? chosen.toString() : QStringLiteral("all");
        render();
    });
    // A blank title or URL keeps the editor open without a word.
    dialog->setCheck([title, url] { return !title->text().trimmed().isEmpty() && !url->text().trimmed().isEmpty(); });
    // The editor keeps one width while chips are ticked and the type changes: that of its widest
    // state (every chip ticked, both lists shown), within the window, so that nothing moves under
    // the pointer.
    for (const ChoiceSection* section : {&roles, &classSection}) {
        // These settings exist only for measuring. They leave the state alone, because
        // setChecked() does not emit clicked(), and the render() call after the measuring puts the
        // real choices back. Without that call every chip would look chosen.
        section->box->setVisible(true);
        section->toggle->setText(QStringLiteral("Batal Semua"));
        for (toolkit::Chip* chip : section->chips)
            chip->setChecked(true);
    }
    const QWidget* window = context ? context->window() : nullptr;
    const int room = window ? window->width() - 32 : 520;
    // The width is the measured one, capped at 520 and at the window less 32, but at least 360
    // where there is room. A hint of 610 in a window of 1000 gives 520, and a hint of 300 gives
    // 360. In a window of 350 the room is 318, and both bounds fall to 318.
    dialog->setFixedWidth(std::max(std::min({dialog->sizeHint().width(), 520, room}), std::min(360, room)));
    render();

    co_return co_await showWritingDialog(
        context, dialog,
        [=]() -> QCoro::Task<> {
            // Text and state are read when the write starts, so a repeated attempt after a refusal
            // sends what the editor shows by then.
            co_await write(LinkDialogResult{.title = title->text().trimmed(),
                                            .url = url->text().trimmed(),
                                            .accessType = state->type,
                                            .accessRoles = state->roles,
                                            .accessClassIds = state->classIds});
        },
        failurePrefix);
}
