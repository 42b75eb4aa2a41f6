// The grade book's contract: the recap's load (scores and contract together), the weight editor
// at the top of the recap tab, and the draft save and approval of the contract.
#include "screens/guru_mapel/grades_screen.h"

#include "config/theme.h"
#include "models/grade_contract_model.h"
#include "models/user_model.h"
#include "platform/clock.h"
#include "platform/services.h"
#include "providers/auth_provider.h"
#include "screens/guru_mapel/grade_summary.h"
#include "widgets/icon_view.h"
#include "widgets/snackbar_helper.h"
#include "widgets/styled_label.h"
#include "widgets/write_flow.h"

#include "toolkit/async.h"
#include "toolkit/material_colors.h"
#include "toolkit/providers.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/card.h"
#include "toolkit/widgets/flow_layout.h"
#include "toolkit/widgets/icons.h"
#include "toolkit/widgets/text_field.h"
#include "toolkit/widgets/text_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>
#include <exception>

namespace {

// The order must match grade_summary::kKinds: the weight editor puts the title at index i on the
// field of kKinds[i], so a kind added or moved there needs the same change here.
const QStringList kWeightTitles{QStringLiteral("Harian"), QStringLiteral("UTS"), QStringLiteral("UAS"),
                                QStringLiteral("Akhir")};

// Replaces the text role of the label's own palette and carries the other roles over. A later call
// overrides the earlier colour, which is how the total switches between red and green.
void setTextColor(QLabel* label, const QColor& color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

void italicize(QLabel* label)
{
    QFont font = label->font();
    font.setItalic(true);
    label->setFont(font);
}

// Sums over the known kinds and not over the map's entries, so a kind missing from the map counts
// as 0 and a foreign key adds nothing. Weights of 40, 20, 20 and 20 give 100, the one total that
// may be stored.
int totalOf(const QMap<QString, int>& weights)
{
    int total = 0;
    for (const QString& kind : grade_summary::kKinds)
        total += weights.value(kind, 0);
    return total;
}

} // namespace

// ---- loading -------------------------------------------------------------------------------------

namespace {

// The recap's scores and the contract of one term, read one after the other. The service is a
// copy: the screen may close meanwhile.
struct RecapRead {
    QList<GradeModel> grades;
    // Without a value here loadSummary falls back to the default weights, the draft status and no
    // contract id.
    std::optional<GradeContractModel> contract;
};

// The keys are taken by value because a coroutine keeps such parameters in its own frame: they are
// still valid for the second read, after the first one has suspended.
QCoro::Task<RecapRead> readRecap(GuruMapelService service, QString year, QString classId, int semester,
                                 QString subjectId)
{
    RecapRead read;
    read.grades = co_await service.getAllGradesForSummary(year, classId, semester, subjectId);
    // A failure of the first read leaves as an exception before this one starts, so scores and
    // contract reach the screen together or not at all.
    read.contract = co_await service.getGradeContract(year, classId, semester, subjectId);
    co_return read;
}

} // namespace

QCoro::Task<> GuruMapelGradesScreen::loadSummary()
{
    if (!m_selectedAssignment)
        co_return;
    // Term and assignment are copied before the wait, because the fields and the selection can
    // change while the read runs. Class and subject are compared with the selection afterwards,
    // and all four values become the recap's context.
    const int semester = semesterNumber();
    const QString year = academicYear();
    const QString classId = m_selectedAssignment->classId;
    const QString subjectId = m_selectedAssignment->subjectId.value_or(QString());
    auto read = co_await m_summaryLoads->read(readRecap(m_service, year, classId, semester, subjectId));
    // No result means nothing to take over: the recap, its weights and its context stay as the
    // last load left them.
    if (!read)
        co_return;
    // Only class and subject are compared. A semester or year typed during the read does not
    // reject the result, since the context below records the term that was really read and a
    // contract is stored for that term.
    if (!m_selectedAssignment || m_selectedAssignment->classId != classId
        || m_selectedAssignment->subjectId.value_or(QString()) != subjectId) {
        // Another assignment was chosen meanwhile: this recap is not its recap.
        renderSummaryState();
        co_return;
    }
    const std::optional<GradeContractModel>& contract = read->contract;
    m_summaryGrades = read->grades;
    m_summaryContext = LoadContext{classId, subjectId, semester, year};
    // The scores were replaced, which the table cannot tell from the students or the weights when
    // those are the same as before.
    ++m_summaryVersion;
    m_weights = contract ? contract->weights() : GradeContractModel::defaultWeights();
    m_contractStatus = contract ? contract->status : QStringLiteral("draft");
    m_contractId = contract ? contract->id : std::nullopt;
    // QLineEdit sends textEdited for the user's typing and not for setText, so filling the fields
    // does not run onWeightEdited. The fields must exist by now: for a missing kind the map would
    // hand out a null pointer.
    for (const QString& kind : grade_summary::kKinds)
        m_weightCtl[kind]->setText(QString::number(m_weights.value(kind, 0)));
    render();
    renderSummaryState();
}

// ---- the weight editor -----------------------------------------------------------------------------

QWidget* GuruMapelGradesScreen::buildWeightEditor()
{
    // The widgets are made once and kept in members. loadSummary and renderWeightEditor use them
    // without a null check, so this has to run before either.
    auto* card = new toolkit::Card;
    card->setObjectName(QStringLiteral("weightEditor"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(10);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(new IconView(toolkit::Icon("balance"), 22, AppTheme::primary()));
    auto* title = styledLabel(QStringLiteral("Bobot Penilaian (Kontrak Nilai)"), toolkit::TextStyle::TitleSmall,
                              QStringLiteral("weightEditorTitle"));
    title->setWordWrap(true);
    header->addWidget(title, 1);
    m_contractBadge = styledLabel(QString(), toolkit::TextStyle::LabelSmall, QStringLiteral("contractBadge"));
    header->addWidget(m_contractBadge);
    column->addLayout(header);

    auto* fields = new QWidget;
    auto* flow = new toolkit::FlowLayout(fields, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < grade_summary::kKinds.size(); ++i) {
        const QString kind = grade_summary::kKinds[i];
        auto* field = new toolkit::TextField(kWeightTitles[i] + QStringLiteral(" (%)"));
        field->setObjectName(QStringLiteral("weightField_") + kind);
        field->setFixedWidth(96);
        field->lineEdit()->setAlignment(Qt::AlignCenter);
        field->lineEdit()->setInputMethodHints(Qt::ImhDigitsOnly);
        // The line edit does not own its validator; with the field as parent it is deleted
        // together with it. The false asks for whole numbers, as weights are kept as int.
        field->lineEdit()->setValidator(new ScoreRangeFormatter(false, field));
        field->setText(QString::number(m_weights.value(kind, 0)));
        // The kind is captured by value, since the loop's variable is gone by the time the user
        // types.
        connect(field->lineEdit(), &QLineEdit::textEdited, this,
                [this, kind](const QString& text) { onWeightEdited(kind, text); });
        m_weightCtl.insert(kind, field);
        flow->addWidget(field);
    }
    column->addWidget(fields);

    auto* totalRow = new QHBoxLayout;
    totalRow->setSpacing(6);
    m_totalLabel = styledLabel(QString(), toolkit::TextStyle::TitleSmall, QStringLiteral("weightTotal"));
    totalRow->addWidget(m_totalLabel);
    m_totalHint = styledLabel(QStringLiteral("(harus persis 100%)"), toolkit::TextStyle::BodySmall,
                              QStringLiteral("weightTotalHint"));
    // The hint's colour is fixed here; drawing only shows or hides it. The total's colour depends
    // on the sum and is set on each drawing.
    setTextColor(m_totalHint, material::kRed300);
    totalRow->addWidget(m_totalHint);
    totalRow->addStretch(1);
    m_saveContractButton = new toolkit::TextButton(QStringLiteral("Simpan"));
    m_saveContractButton->setObjectName(QStringLiteral("saveContractButton"));
    connect(m_saveContractButton, &QPushButton::clicked, this, [this] { toolkit::fireAndForget(saveContract()); });
    totalRow->addWidget(m_saveContractButton);
    m_approveContractButton =
        new toolkit::Button(toolkit::Button::Kind::Filled, toolkit::Icon("check"), QStringLiteral("Setujui"));
    m_approveContractButton->setObjectName(QStringLiteral("approveContractButton"));
    connect(m_approveContractButton, &QPushButton::clicked, this,
            [this] { toolkit::fireAndForget(approveContract()); });
    totalRow->addWidget(m_approveContractButton);
    column->addLayout(totalRow);

    m_approvedNote = styledLabel(QStringLiteral("Rekap nilai sudah menyesuaikan dengan kontrak yang disetujui."),
                                 toolkit::TextStyle::BodySmall, QStringLiteral("approvedNote"));
    m_approvedNote->setWordWrap(true);
    italicize(m_approvedNote);
    setTextColor(m_approvedNote, material::kGreen800);
    column->addWidget(m_approvedNote);
    m_weightEditor = card;
    return card;
}

// Draws from the status, the weights, the busy flag and the recap's context and changes none of
// them, so it can be repeated whenever one of these changes, as the contract's write does around
// its busy flag.
void GuruMapelGradesScreen::renderWeightEditor()
{
    // Any status other than this one is shown as a draft.
    const bool approved = m_contractStatus == QLatin1String("disetujui");
    m_contractBadge->setText(approved ? QStringLiteral("Disetujui") : QStringLiteral("Draft"));
    // The status pill's colour is the status's, not the theme's.
    setBadgeLook(m_contractBadge, AppTheme::scheme().onPrimary,
                 {.ground = approved ? material::kGreen800 : material::kGrey600,
                  .radius = 9,
                  .padX = 10,
                  .style = toolkit::TextStyle::LabelSmall});
    const int total = totalOf(m_weights);
    m_totalLabel->setText(QStringLiteral("Total: ") + QString::number(total) + QStringLiteral("%"));
    setTextColor(m_totalLabel, total == 100 ? material::kGreen800 : material::kRed700);
    m_totalHint->setVisible(total != 100);
    // The weights shown are those of a loaded recap's term, or nothing to store yet.
    const bool canStore = total == 100 && !m_savingContract && m_summaryContext.has_value();
    // Both buttons share one condition because both lead to storeContract, which tests the same
    // things again. With 40, 20, 20 and 10 the total is 90: it turns red, the hint appears and
    // neither button can be used.
    m_saveContractButton->setEnabled(canStore);
    m_approveContractButton->setEnabled(canStore);
    m_approvedNote->setVisible(approved);
}

// Takes one typed weight into the state and redraws. The contract's status is left alone, so the
// badge changes with a store or a load and not with typing.
void GuruMapelGradesScreen::onWeightEdited(const QString& kind, const QString& text)
{
    bool ok = false;
    const int weight = text.toInt(&ok);
    // An emptied field does not read as a number and counts as 0: clearing the 40 of 40, 20, 20
    // and 20 leaves a total of 60 and turns both buttons off.
    m_weights[kind] = ok ? weight : 0;
    // The total, the buttons and the recap's parts follow at once, before anything is saved.
    renderSummaryTab();
}

// ---- saving and approving --------------------------------------------------------------------------

QCoro::Task<> GuruMapelGradesScreen::saveContract() { return storeContract(false); }

// Approval stores the weights as they stand in the fields, so no draft save is needed before it.
QCoro::Task<> GuruMapelGradesScreen::approveContract() { return storeContract(true); }

// The one write path for draft and approval. It sends the four weights under the recap's context
// and then takes id and status from the stored contract.
QCoro::Task<> GuruMapelGradesScreen::storeContract(bool approve)
{
    // The buttons are off in these cases too, but the state is tested here again because the
    // method itself must not store a total other than 100 or start a second write during the
    // first.
    if (!m_selectedAssignment || !m_summaryContext || m_savingContract || totalOf(m_weights) != 100)
        co_return;
    QPointer<GuruMapelGradesScreen> self(this);
    // The contract of the recap's term, whatever the term fields hold now.
    GradeContractModel contract;
    contract.classId = m_summaryContext->classId;
    contract.subjectId = m_summaryContext->subjectId;
    contract.semester = m_summaryContext->semester;
    contract.academicYear = m_summaryContext->academicYear;
    // The position in kKinds decides which model field a weight goes to, so reordering the kinds
    // would store weights under the wrong one.
    contract.weightHarian = m_weights.value(grade_summary::kKinds[0], 0);
    contract.weightUts = m_weights.value(grade_summary::kKinds[1], 0);
    contract.weightUas = m_weights.value(grade_summary::kKinds[2], 0);
    contract.weightAkhir = m_weights.value(grade_summary::kKinds[3], 0);
    // "Simpan" on an approved contract therefore stores it as a draft again, and the approved note
    // disappears once the write has succeeded.
    contract.status = approve ? QStringLiteral("disetujui") : QStringLiteral("draft");
    if (approve) {
        // The database records the signed-in user and the time as the approval in any case.
        if (const std::optional<UserModel> user = toolkit::read<AuthProvider>().user())
            contract.approvedBy = user->id;
        contract.approvedAt = platform::Services::clock().now();
    }
    // The lambda may capture the local contract by reference because this coroutine stays
    // suspended, with its locals alive, until the flow has ended.
    co_await writeFlow(this,
                       {.busy = busyFlag(m_savingContract, [this] { renderWeightEditor(); }),
                        .failurePrefix = QStringLiteral("Gagal menyimpan: "),
                        .success = approve ? QStringLiteral("Kontrak nilai disetujui — rekap menyesuaikan")
                                           : QStringLiteral("Kontrak nilai disimpan (draft)")},
                       [&]() -> QCoro::Task<> {
                           const GradeContractModel stored = co_await m_service.upsertGradeContract(contract);
                           if (!self)
                               co_return;
                           // Reached only after the write succeeded; a failed one throws above and
                           // leaves the shown id and status as they were.
                           m_contractId = stored.id;
                           m_contractStatus = stored.status;
                       });
}
