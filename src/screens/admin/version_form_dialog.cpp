/*
 * Builds the form that creates or edits one application version and keeps the list of installer
 * links it offers again. The stored list is loaded once per form into a shared copy, which both
 * suggestion panels and the save step work on, so a link dropped in one panel leaves the other
 * too. Typing redraws the panel of that field, while a focus change or a dropped link redraws
 * both. Saving reads the fields into a model, stores the links and then awaits the caller's write.
 */
#include "screens/admin/version_form_dialog.h"

#include "widgets/form_dialog.h"
#include "widgets/icon_view.h"
#include "widgets/styled_label.h"

#include "platform/clock.h"
#include "platform/services.h"
#include "platform/settings_store.h"
#include "toolkit/dialogs.h"
#include "toolkit/material_colors.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/switch.h"
#include "toolkit/widgets/text_area.h"
#include "toolkit/widgets/text_field.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <functional>
#include <memory>
#include <utility>

namespace version_links {

QStringList added(QStringList history, const QString& apkUrl, const QString& exeUrl)
{
    // Checking the list again for the second link means the same URL in both fields is stored
    // once. With history [a], Android link b and Windows link c, the list grows to [b, a] and then
    // [c, b, a].
    for (const QString& link : {apkUrl, exeUrl})
        if (!link.isEmpty() && !history.contains(link))
            history.prepend(link);
    // Two new links on a full list make 12 entries, so the two at the end go. The loop also
    // shortens a stored list that was already longer than the limit.
    while (history.size() > kHistorySize)
        history.removeLast();
    return history;
}

QStringList suggestions(const QStringList& history, const QString& typed)
{
    if (typed.isEmpty())
        return history;
    QStringList kept;
    // Stored order is kept, so the first match is the one nearest the front of the history, which
    // is what Enter takes.
    for (const QString& entry : history)
        if (entry.contains(typed, Qt::CaseInsensitive))
            kept << entry;
    return kept;
}

QStringList load() { return platform::Services::settings().getStringList(kHistoryKey).value_or(QStringList()); }

void store(const QStringList& history) { platform::Services::settings().setStringList(kHistoryKey, history); }

} // namespace version_links

namespace {

// The suggestions under one link field: shown while the field has the focus and something
// matches; a row puts its link into the field, its close button drops the link from the history.
class LinkSuggestions : public QScrollArea {
public:
    LinkSuggestions(toolkit::TextField* field, std::shared_ptr<QStringList> history,
                    std::shared_ptr<std::function<void()>> changed)
        : m_field(field)
        , m_history(std::move(history))
        , m_changed(std::move(changed))
    {
        setObjectName(QStringLiteral("linkSuggestions"));
        setWidgetResizable(true);
        setFrameShape(QFrame::StyledPanel);
        setMaximumHeight(200);
        hide();
    }
    // The first entry shown (what Enter takes), if any.
    QString first() const { return m_shown.value(0); }
    // Rebuilds all rows from the shared history and the field's present text. m_shown is updated
    // even when the panel ends up hidden, so first() matches the last refresh and not what is
    // visible.
    void refresh()
    {
        const bool focused = m_field->lineEdit()->hasFocus();
        m_shown = version_links::suggestions(*m_history, m_field->text());
        auto* list = new QWidget;
        auto* column = new QVBoxLayout(list);
        column->setContentsMargins(4, 2, 4, 2);
        column->setSpacing(0);
        for (const QString& link : m_shown) {
            auto* row = new QPushButton;
            row->setObjectName(QStringLiteral("suggestion"));
            row->setProperty("link", link);
            row->setFlat(true);
            // Neither the row nor its close button may take the focus: the line edit would lose it
            // on the press, and the redraw that follows a focus change would hide the panel before
            // the click is complete.
            row->setFocusPolicy(Qt::NoFocus);
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(6, 2, 2, 2);
            line->addWidget(new IconView(toolkit::Icon("link"), 16, material::kGrey600));
            auto* text = styledLabel(QString(), toolkit::TextStyle::BodySmall, QStringLiteral("suggestionText"));
            // Only the label is shortened, to 240 pixels; the tooltip, the "link" property and the
            // click handlers keep the whole link.
            text->setText(text->fontMetrics().elidedText(link, Qt::ElideRight, 240));
            text->setToolTip(link);
            line->addWidget(text, 1);
            auto* drop = new toolkit::IconButton(toolkit::Icon("close"), QStringLiteral("Hapus"));
            drop->setObjectName(QStringLiteral("dropSuggestion"));
            drop->setFocusPolicy(Qt::NoFocus);
            drop->setIconSize(QSize(14, 14));
            line->addWidget(drop);
            // A button's size hint comes from its own text, which is empty here, and not from the
            // layout inside it, so the height is set by hand.
            row->setMinimumHeight(32);
            QObject::connect(row, &QPushButton::clicked, row, [this, link] { m_field->setText(link); });
            // The drop is stored at once, without waiting for "Simpan", so cancelling the form
            // does not bring the link back. Both panels are redrawn because they show the same
            // list.
            QObject::connect(drop, &QAbstractButton::clicked, drop, [this, link] {
                m_history->removeAll(link);
                version_links::store(*m_history);
                (*m_changed)();
            });
            column->addWidget(row);
        }
        // Keeps a short list of rows at the top instead of spreading them over the panel's height.
        column->addStretch(1);
        setWidget(list);
        setVisible(focused && !m_shown.isEmpty());
    }

private:
    // Not owned; each refresh reads it, so the field has to live as long as the panel.
    toolkit::TextField* m_field;
    std::shared_ptr<QStringList> m_history;
    // Shared and not copied, because the panels are built before the real redraw function is
    // assigned.
    std::shared_ptr<std::function<void()>> m_changed;
    QStringList m_shown;
};

// A blank optional field becomes no value instead of an empty string: "  " gives nullopt, " x "
// gives "x".
std::optional<QString> trimmedOrNone(const QString& text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

} // namespace

QCoro::Task<bool> showVersionForm(QWidget* context, std::optional<AppVersionModel> existing,
                                  std::function<QCoro::Task<>(AppVersionModel)> write)
{
    auto* dialog = new FormDialog(existing ? QStringLiteral("Edit Versi") : QStringLiteral("Tambah Versi"),
                                  QStringLiteral("Simpan"), QStringLiteral("versionFormDialog"));
    const auto required = [](const QString& text) {
        return text.trimmed().isEmpty() ? QStringLiteral("Wajib diisi") : QString();
    };
    auto* name = dialog->addField(new toolkit::TextField(QStringLiteral("Version Name")), QStringLiteral("nameField"));
    name->setHint(QStringLiteral("24.08.03"));
    name->setValidator(required);
    name->setValidateOnEdit(false);
    auto* code =
        dialog->addField(new toolkit::TextField(QStringLiteral("Version Code (integer)")), QStringLiteral("codeField"));
    code->setHint(QStringLiteral("3"));
    code->lineEdit()->setInputMethodHints(Qt::ImhDigitsOnly);
    // An empty string means valid. The number must fit an int: "3" passes, while "3.1" and
    // "2147483648" get the message. The digits hint above only advises input methods and blocks
    // nothing, so this check is still needed.
    code->setValidator([required](const QString& text) {
        if (const QString missing = required(text); !missing.isEmpty())
            return missing;
        bool whole = false;
        text.trimmed().toInt(&whole);
        return whole ? QString() : QStringLiteral("Harus angka");
    });
    code->setValidateOnEdit(false);
    auto* changelog = dialog->addField(new toolkit::TextArea(QStringLiteral("Changelog (opsional)"), 3),
                                       QStringLiteral("changelogField"));
    changelog->setHint(QStringLiteral("Fix bug absensi, tambah fitur X"));
    if (existing) {
        name->setText(existing->versionName);
        code->setText(QString::number(existing->versionCode));
        changelog->setText(existing->changelog.value_or(QString()));
    }

    auto history = std::make_shared<QStringList>(version_links::load());
    // Both lists are redrawn when an entry is dropped and when the focus moves.
    auto redrawAll = std::make_shared<std::function<void()>>([] {});
    // Captures by reference, which holds only because it is called right below, before the
    // coroutine first suspends. The handlers it connects run later and therefore copy their
    // pointers.
    const auto linkField = [&](const QString& label, toolkit::Icon icon, const QString& hint, const QString& fieldName,
                               const std::optional<QString>& value) {
        auto* field = dialog->addField(new toolkit::TextField(label), fieldName);
        field->setPrefixIcon(icon);
        field->setHint(hint);
        // Set before textChanged is connected, so filling in the stored link triggers no redraw;
        // the first one comes from the redrawAll call below.
        field->setText(value.value_or(QString()));
        auto* panel = new LinkSuggestions(field, history, redrawAll);
        dialog->addField(panel, fieldName + QStringLiteral("Suggestions"));
        QObject::connect(field->lineEdit(), &QLineEdit::textChanged, panel, [panel] { panel->refresh(); });
        // Enter takes the first suggestion shown.
        QObject::connect(field->lineEdit(), &QLineEdit::returnPressed, panel, [field, panel] {
            // With no match the typed text stays. In an empty field the whole history is offered,
            // so Enter fills in its first entry.
            if (!panel->first().isEmpty())
                field->setText(panel->first());
        });
        return std::pair(field, panel);
    };
    auto [apk, apkPanel] = linkField(QStringLiteral("URL Download APK (opsional)"), toolkit::Icon("phone_android"),
                                     QStringLiteral("https://example.com/files/app.apk"), QStringLiteral("apkField"),
                                     existing ? existing->apkUrl : std::nullopt);
    auto [exe, exePanel] = linkField(QStringLiteral("URL Download EXE (opsional)"), toolkit::Icon("computer"),
                                     QStringLiteral("https://example.com/files/app.exe"), QStringLiteral("exeField"),
                                     existing ? existing->exeUrl : std::nullopt);
    // Guarded pointers turn null when a panel is deleted, so a later redraw skips it.
    QPointer<LinkSuggestions> first(apkPanel);
    QPointer<LinkSuggestions> second(exePanel);
    *redrawAll = [first, second] {
        if (first)
            first->refresh();
        if (second)
            second->refresh();
    };
    // Fires for focus moves anywhere in the application; each panel then checks its own line edit.
    // Using the dialog as context ends the connection with it.
    QObject::connect(qApp, &QApplication::focusChanged, dialog, [redrawAll] { (*redrawAll)(); });
    (*redrawAll)();

    auto* critical = new QWidget;
    auto* row = new QHBoxLayout(critical);
    row->setContentsMargins(0, 0, 0, 0);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addWidget(
        styledLabel(QStringLiteral("Critical Update"), toolkit::TextStyle::BodyLarge, QStringLiteral("criticalTitle")));
    texts->addWidget(styledLabel(QStringLiteral("Paksa user untuk update"), toolkit::TextStyle::BodySmall,
                                 QStringLiteral("criticalSubtitle"), material::kGrey600));
    row->addLayout(texts, 1);
    auto* toggle = new toolkit::Switch;
    toggle->setObjectName(QStringLiteral("criticalSwitch"));
    toggle->setChecked(existing && existing->isCritical);
    row->addWidget(toggle);
    dialog->addField(critical, QStringLiteral("criticalField"));

    // Before C++20 a lambda could not capture structured bindings, so the one below copies these
    // plain pointers.
    toolkit::TextField* apkField = apk;
    toolkit::TextField* exeField = exe;
    // Can run again after a refused write, so it reads the fields afresh each time. Links stored
    // by the earlier attempt are already listed and are not added twice.
    co_return co_await showWritingDialog(context, dialog, [=]() -> QCoro::Task<> {
        AppVersionModel version;
        version.id = existing ? existing->id : QString();
        // Same trimming and conversion as the validator, so a text it accepted gives its number
        // here; toInt() would give 0 for other text.
        version.versionCode = code->text().trimmed().toInt();
        version.versionName = name->text().trimmed();
        version.changelog = trimmedOrNone(changelog->text());
        version.apkUrl = trimmedOrNone(apkField->text());
        version.exeUrl = trimmedOrNone(exeField->text());
        version.isCritical = toggle->isChecked();
        // Read once, so a new version gets identical release and creation times; an edited one
        // keeps both of its own.
        const QDateTime now = platform::Services::clock().now();
        version.releasedAt = existing ? existing->releasedAt : now;
        version.createdAt = existing ? existing->createdAt : now;
        // The links typed are remembered on every "Simpan", whatever the write's answer.
        *history =
            version_links::added(*history, version.apkUrl.value_or(QString()), version.exeUrl.value_or(QString()));
        version_links::store(*history);
        // Nothing is caught here, so an exception from the write passes on to whoever awaits this
        // task, after the links have been stored.
        co_await write(version);
    });
}
