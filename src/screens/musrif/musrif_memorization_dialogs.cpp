/*
 * Two entry dialogs that collect input, turn it into service calls and hand those calls to the
 * base class's runSave(). Each save() first refuses to start while another is running, then copies
 * what it needs into the coroutine it passes on, so the writes do not read the dialog's fields
 * again. The caller's completion callback is the last step of that coroutine, so it runs only when
 * the writes before it have succeeded.
 */
#include "screens/musrif/musrif_memorization_dialogs.h"

#include "helpers/failure_text.h"
#include "models/doa_model.h"
#include "providers/auth_provider.h"
#include "widgets/snackbar_helper.h"
#include "widgets/styled_label.h"

#include "toolkit/material_colors.h"
#include "toolkit/providers.h"
#include "toolkit/widgets/chip.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/flow_layout.h"
#include "toolkit/widgets/text_area.h"
#include "toolkit/widgets/text_field.h"
#include "toolkit/widgets/tone.h"

#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

const QColor kTahfidzAmber(0xFF, 0x8F, 0x00);

// The id is optional, so a write without a signed-in user still goes out, just without naming one.
std::optional<QString> currentUserId()
{
    const std::optional<UserModel>& user = toolkit::read<AuthProvider>().user();
    return user ? std::optional<QString>(user->id) : std::nullopt;
}

} // namespace

// ---- AddDoaDialog ---------------------------------------------------------------------------------

AddDoaDialog::AddDoaDialog(MusrifService service, Done done, QWidget* parent)
    : QuranEntryDialog(QDateTime(), parent)
    , m_service(std::move(service))
    , m_done(std::move(done))
{
    QVBoxLayout* column = quranDialogColumn(this, QStringLiteral("addDoaDialog"), toolkit::Icon("bookmark"),
                                            material::kTeal500, QStringLiteral("Tambah Doa"));
    m_name = new toolkit::TextField(QStringLiteral("Nama Doa"));
    m_name->setObjectName(QStringLiteral("doaNameField"));
    // An empty string means valid. The text is trimmed first, so a name of blanks alone is
    // refused, and save() trims again before storing.
    m_name->setValidator([](const QString& text) {
        return text.trimmed().isEmpty() ? QStringLiteral("Nama doa wajib diisi") : QString();
    });
    column->addWidget(m_name);
    m_category = new toolkit::DropDown(QStringLiteral("Kategori"));
    m_category->setObjectName(QStringLiteral("doaCategoryField"));
    for (const QString& key : DoaItemModel::categories()) {
        // A throwaway item serves to turn the key into its label. The key itself goes along as
        // item data, and save() reads that data instead of the visible text.
        DoaItemModel item;
        item.category = key;
        m_category->addItem(item.categoryLabel(), key);
    }
    m_category->setCurrentIndex(0);
    column->addWidget(m_category);
    m_description = new toolkit::TextArea(QStringLiteral("Keterangan (opsional)"), 2);
    m_description->setObjectName(QStringLiteral("doaDescriptionField"));
    column->addWidget(m_description);
    addSaveButton(column);
}

QCoro::Task<> AddDoaDialog::save()
{
    // The order matters: during a running save the name is not validated again, so no error can
    // appear under a dialog that is already writing.
    if (isSaving() || !m_name->validate())
        co_return;
    // A description left blank is stored as no description at all, not as an empty text: "  "
    // becomes nullopt, while " pagi " becomes "pagi".
    const QString description = m_description->text().trimmed();
    co_await runSave([service = m_service, done = m_done, name = m_name->text().trimmed(),
                      category = m_category->currentData().toString(),
                      description = description.isEmpty() ? std::nullopt : std::optional<QString>(description),
                      user = currentUserId()]() mutable -> QCoro::Task<> {
        co_await service.createDoaItem(name, category, description, user);
        if (done)
            co_await done();
    });
}

// ---- TahfidzDialog --------------------------------------------------------------------------------

TahfidzDialog::TahfidzDialog(StudentModel student, MusrifService service, QList<int> marked, Done done, QWidget* parent)
    : QuranEntryDialog(QDateTime(), parent)
    , m_student(std::move(student))
    , m_service(std::move(service))
    , m_marked(std::move(marked))
    , m_selected(m_marked)
    , m_done(std::move(done))
{
    QVBoxLayout* column = quranDialogColumn(this, QStringLiteral("tahfidzDialog"), toolkit::Icon("military_tech"),
                                            kTahfidzAmber, QStringLiteral("Tandai Tahfidz"), m_student.fullName);
    QLabel* note = styledLabel(QStringLiteral("Centang juz yang sudah tuntas dihafal santri ini."),
                               toolkit::TextStyle::BodySmall, QStringLiteral("tahfidzNote"));
    note->setWordWrap(true);
    column->addWidget(note);
    auto* chips = new QWidget;
    auto* flow = new toolkit::FlowLayout(chips, 8, 8);
    for (int juz : JuzSurahData::juzList()) {
        auto* chip = new toolkit::Chip(QStringLiteral("Juz ") + QString::number(juz));
        chip->setObjectName(QStringLiteral("juzChip"));
        // toggle() finds out through this property which juz a chip stands for, so it has to be
        // set on each chip.
        chip->setProperty("juz", juz);
        chip->setCheckable(true);
        // Ticked in light amber with an amber check: the theme's accent tone.
        toolkit::setTone(chip, toolkit::Tone::Accent);
        chip->setSelected(m_selected.contains(juz));
        connect(chip, &QAbstractButton::clicked, this, [this, juz] { toggle(juz); });
        flow->addWidget(chip);
        m_chips << chip;
    }
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("juzChips"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(chips);
    // No taller than half the window.
    if (QWidget* window = parent ? parent->window() : nullptr)
        scroll->setMaximumHeight(window->height() / 2);
    scroll->setMinimumHeight(220);
    column->addWidget(scroll, 1);
    addSaveButton(column);
}

// m_selected decides what is ticked, not the chips. A click has already flipped the checkable chip
// by itself, so all chips are set again from the list afterwards, which also keeps them right when
// toggle() is called from code. setChecked() does not emit clicked, so this does not call toggle()
// again.
void TahfidzDialog::toggle(int juz)
{
    if (m_selected.contains(juz))
        m_selected.removeAll(juz);
    else
        m_selected.append(juz);
    for (QAbstractButton* chip : m_chips)
        chip->setChecked(m_selected.contains(chip->property("juz").toInt()));
}

QCoro::Task<> TahfidzDialog::save()
{
    if (isSaving())
        co_return;
    // Only the differences from the marks the dialog opened with are written. With 1 and 30
    // marked, unticking 1 and ticking 29 leaves 30 and 29 selected, so 29 is marked, 1 is unmarked
    // and 30 is not touched. A juz ticked and unticked again causes no call.
    QList<int> toMark;
    for (int juz : m_selected)
        if (!m_marked.contains(juz))
            toMark << juz;
    QList<int> toUnmark;
    for (int juz : m_marked)
        if (!m_selected.contains(juz))
            toUnmark << juz;
    // Marks first, then unmarks, each awaited; the first failure ends the run.
    co_await runSave([service = m_service, done = m_done, studentId = m_student.id, toMark, toUnmark,
                      user = currentUserId()]() mutable -> QCoro::Task<> {
        for (int juz : toMark)
            co_await service.markTahfidzWithMemorizations(studentId, juz, user);
        for (int juz : toUnmark) {
            // The memorisations go before the mark: if their removal fails, unmarkTahfidz() is not
            // reached and the juz is still marked.
            co_await service.removeMemorizationsForJuz(studentId, juz);
            co_await service.unmarkTahfidz(studentId, juz);
        }
        if (done)
            co_await done();
    });
}
