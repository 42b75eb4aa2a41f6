/*
 * Manages a class ranking in three tabs: weighted categories of a term, scores per student and
 * category, and the ranked result with its Excel and PDF exports. `_load` reads class,
 * configuration, categories and students, and fills the first two tabs from them. Scores are read
 * when a category is chosen, and the ranking when it is asked for, from what is stored and not
 * from unsaved fields. Categories have to be saved before scores can be entered, since the later
 * steps need `m_configId` and the stored category ids. The flags `m_busy`, `m_saving` and
 * `m_exporting` keep reads, writes and exports from confusing the page, and coroutines check a
 * `QPointer` after a wait before they touch the screen.
 */
#include "screens/wali_kelas/wali_kelas_ranking_screen.h"
#include "widgets/badge.h"
#include "widgets/page_swap.h"
#include "widgets/write_flow.h"

#include "config/theme.h"
#include "helpers/failure_text.h"
#include "providers/auth_provider.h"
#include "screens/shared/widgets/permission_cards.h"
#include "screens/shared/widgets/permission_widgets.h"
#include "services/pdf_report_service.h"
#include "widgets/form_dialog.h"
#include "widgets/form_submit.h"
#include "widgets/icon_view.h"
#include "widgets/load_cycle.h"
#include "widgets/page_states.h"
#include "widgets/pdf_report_actions.h"
#include "widgets/report_table.h"
#include "widgets/screen_frame.h"
#include "widgets/snackbar_helper.h"
#include "widgets/styled_label.h"

#include "platform/clock.h"
#include "platform/services.h"
#include "supabase/supabase_client.h"
#include "toolkit/async.h"
#include "toolkit/dialogs.h"
#include "toolkit/material_colors.h"
#include "toolkit/providers.h"
#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/card.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/ends_row.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/tab_bar.h"
#include "toolkit/widgets/text_field.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

// A page that scrolls its column vertically; `column` receives the column's layout.
QScrollArea* scrollingPage(QVBoxLayout*& column)
{
    // The area owns `inner` once it is set as its widget, and `column` lives with `inner`, so the
    // caller has just the area to place. Resizable makes the content follow the width of the view.
    auto* area = new QScrollArea;
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    auto* inner = new QWidget;
    column = new QVBoxLayout(inner);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    area->setWidget(inner);
    return area;
}

// Word wrap and centring let these texts stand alone in an otherwise empty page or card without
// forcing it wider.
QLabel* mutedText(const QString& text, const QString& name)
{
    QLabel* label = styledLabel(text, toolkit::TextStyle::BodyMedium, name, AppTheme::secondaryText());
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

// The colours of the first three ranks' circles: amber, grey and brown.
const QColor kPodium[] = {material::kAmber500, material::kGrey500, material::kBrown400};

QString numberOf(const StudentModel& student)
{
    // The NISN is optional and may also be stored as an empty text; in both cases the NIS stands
    // in, so the line under a name is not left blank while a NIS exists.
    return student.nisn && !student.nisn->isEmpty() ? *student.nisn : student.nis;
}

// The "Nama" cell: the full name above the NISN (or NIS) in small muted type.
QWidget* nameCell(const StudentModel& student)
{
    auto* cell = new QWidget;
    auto* lines = new QVBoxLayout(cell);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(0);
    lines->addWidget(styledLabel(student.fullName, toolkit::TextStyle::BodySmall, QStringLiteral("rankName")));
    lines->addWidget(styledLabel(numberOf(student), toolkit::TextStyle::LabelSmall, QStringLiteral("rankNumber"),
                                 AppTheme::secondaryText()));
    return cell;
}

} // namespace

// ---- Pure rules ---------------------------------------------------------------------------------

QString WaliKelasRankingScreen::scoreInputRule(const QString& text)
{
    // Each part of the pattern is optional, so it matches any text, if only with nothing: "87.456"
    // keeps "87.45", "9a" keeps "9", "abc" keeps "". A text that already fits comes back
    // unchanged, which the score fields rely on to stop their own correction. The expression is
    // static so that it is compiled once and not at each keystroke.
    static const QRegularExpression rule(QStringLiteral("^\\d*\\.?\\d{0,2}"));
    return rule.match(text).captured(0);
}

// Fifteen significant digits give back a typed decimal without binary noise, and the 'g' format
// drops trailing zeros: 87.5 stays "87.5" and 90.0 becomes "90".
QString WaliKelasRankingScreen::scoreText(double score) { return QString::number(score, 'g', 15); }

QString WaliKelasRankingScreen::academicYearOf(const QDate& day)
{
    // The academic year turns in July: 30 June 2026 gives "2025/2026", 1 July 2026 gives
    // "2026/2027".
    const int start = day.month() >= 7 ? day.year() : day.year() - 1;
    return QString::number(start) + QLatin1Char('/') + QString::number(start + 1);
}

// Works on its arguments alone and touches no widget or service, so the rule can be run by itself.
// It sums each student's weighted scores, sorts by the total and numbers the places.
QList<RankingResult> WaliKelasRankingScreen::rankStudents(const QList<StudentModel>& students,
                                                          const QList<RankingCategoryModel>& categories,
                                                          const QMap<QString, QList<RankingScoreModel>>& scores)
{
    int weights = 0;
    for (const RankingCategoryModel& c : categories)
        weights += c.weight;
    // Dividing by the real sum keeps totals on the scale of the scores when the weights do not add
    // up to 100. Weights 30 and 20 with scores 80 and 90 give 80*30/50 + 90*20/50 = 84, as 60 and
    // 40 would. With a sum of zero, 100 avoids a division by zero and the totals come out as 0.
    const double divisor = weights > 0 ? weights : 100;
    // The first stored score of each student in each category.
    QHash<QString, QHash<QString, double>> byCategory;
    for (const RankingCategoryModel& c : categories) {
        // Held by reference so that the inserts below land in the map itself; a copy would be
        // filled and thrown away.
        QHash<QString, double>& own = byCategory[c.id];
        // A category without stored scores yields an empty list here, and its students fall back
        // to 0 below.
        for (const RankingScoreModel& s : scores.value(c.id))
            if (!own.contains(s.studentId))
                own.insert(s.studentId, s.score);
    }
    QList<RankingResult> results;
    for (const StudentModel& student : students) {
        RankingResult r;
        r.student = student;
        for (const RankingCategoryModel& c : categories) {
            // A missing score counts as 0 and is stored as such, so the student is ranked with it
            // and the category's cell shows a number instead of "-".
            const double x = byCategory.value(c.id).value(student.id, 0.0);
            r.categoryScores.insert(c.id, x);
            r.totalScore += x * c.weight / divisor;
        }
        results << r;
    }
    // The stable sort leaves students with equal totals in the order of the roster, so the same
    // data gives the same ranking each time.
    std::stable_sort(results.begin(), results.end(),
                     [](const RankingResult& a, const RankingResult& b) { return a.totalScore > b.totalScore; });
    // Places follow the position and are not shared: two students with 84 at the top get ranks 1
    // and 2.
    for (int i = 0; i < results.size(); ++i)
        results[i].rank = i + 1;
    return results;
}

// ---- Building -----------------------------------------------------------------------------------

WaliKelasRankingScreen::WaliKelasRankingScreen(QWidget* parent)
    : toolkit::Scaffold(parent)
    , m_rankingService(supabase::SupabaseClient::instance())
    , m_waliService(supabase::SupabaseClient::instance())
    , m_excelService(supabase::SupabaseClient::instance())
{
    setObjectName(QStringLiteral("rankingScreen"));
    m_frame = std::make_unique<ScreenFrame>(
        this, ScreenFrameSetup{.title = QStringLiteral("Peringkat Kelas"), .refreshName = QString()});
    m_tabs = new toolkit::TabBar(
        {QStringLiteral("Konfigurasi"), QStringLiteral("Input Nilai"), QStringLiteral("Hasil Peringkat")});
    m_tabs->setObjectName(QStringLiteral("rankingTabs"));
    m_frame->bar()->setBottom(m_tabs);

    m_noStudents = mutedText(QStringLiteral("Tidak ada siswa di kelas ini"), QStringLiteral("noStudentsText"));
    m_pages = new QStackedWidget;
    // Empty pages come first, so that the tab bar, the page states and the load cycle can be wired
    // to them; their contents follow at the end of the constructor.
    for (int i = 0; i < 3; ++i)
        m_pages->addWidget(new QWidget);
    m_tabs->bindTo(m_pages);
    m_body = new PageStates(m_pages, m_noStudents);
    m_frame->setBody(m_body);
    // The load cycle gets two callbacks: `_load` to read and `renderBody` to decide what the page
    // shows.
    m_loads = m_frame->setLoads(
        m_body, [this] { return _load(); }, [this] { renderBody(); });
    m_loads->setOnFailure(LoadCycle::OnFailure::Notice, QStringLiteral("Gagal memuat data: "));
    m_loads->setRetryWhenNothingShown(true);
    m_loads->setLoadingHidesCards(true);

    // The tabs are built after `setLoads` because the first one connects its fields to `m_loads`,
    // which has to exist by then.
    _buildConfigTab(m_pages->widget(0));
    _buildInputTab(m_pages->widget(1));
    _buildRankingTab(m_pages->widget(2));
}

WaliKelasRankingScreen::~WaliKelasRankingScreen() = default;

// The load cycle does not know of the reads for a category's scores and for the ranking; `m_busy`
// stands for those.
bool WaliKelasRankingScreen::isLoading() const { return m_loads->isPending() || m_busy; }

void WaliKelasRankingScreen::_buildConfigTab(QWidget* page)
{
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    QVBoxLayout* column = nullptr;
    outer->addWidget(scrollingPage(column));

    auto* term = new QHBoxLayout;
    m_semester = new toolkit::TextField(QStringLiteral("Semester"));
    m_semester->setObjectName(QStringLiteral("semesterField"));
    m_semester->setText(QStringLiteral("1"));
    // The hint merely asks a screen keyboard for digits and rejects nothing, which is why
    // `semester()` still has to handle text that is no number.
    m_semester->lineEdit()->setInputMethodHints(Qt::ImhDigitsOnly);
    m_year = new toolkit::TextField(QStringLiteral("Tahun Ajaran"));
    m_year->setObjectName(QStringLiteral("yearField"));
    // The year is proposed from the device's clock, while the semester starts at "1" whatever the
    // date.
    m_year->setText(academicYearOf(platform::Services::clock().currentDate()));
    term->addWidget(m_semester, 2);
    term->addWidget(m_year, 5);
    column->addLayout(term);
    // Typing another term loads nothing by itself; Return in either field does. `_saveConfig`
    // therefore compares the fields with the term loaded last.
    for (toolkit::TextField* field : {m_semester, m_year})
        connect(field, &toolkit::TextField::returnPressed, m_loads, &LoadCycle::reload);

    auto* card = new toolkit::Card;
    auto* cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(16, 12, 16, 12);
    auto* title = new QHBoxLayout;
    title->addWidget(new IconView(toolkit::Icon("category"), 20, AppTheme::primary()));
    title->addWidget(styledLabel(QStringLiteral("Kategori Peringkat"), toolkit::TextStyle::TitleSmall), 1);
    m_total = styledLabel({}, toolkit::TextStyle::LabelLarge, QStringLiteral("totalWeight"));
    title->addWidget(m_total);
    cardColumn->addLayout(title);
    m_noCategories = mutedText(QStringLiteral("Belum ada kategori. Tambahkan kategori peringkat."),
                               QStringLiteral("noCategoriesText"));
    cardColumn->addWidget(m_noCategories);
    // A layout of its own for the rows, so that rows come and go between the title and the buttons
    // without touching either.
    m_rowColumn = new QVBoxLayout;
    m_rowColumn->setSpacing(8);
    cardColumn->addLayout(m_rowColumn);
    // "Tambah Kategori" at the left, "Simpan" at the right; on a phone "Simpan" goes under it.
    auto* buttons = new toolkit::EndsRow(nullptr, 8);
    auto* add = new toolkit::OutlinedButton(QStringLiteral("Tambah Kategori"));
    add->setObjectName(QStringLiteral("addCategoryButton"));
    add->setMaterialIcon(toolkit::Icon("add"));
    connect(add, &QPushButton::clicked, this, [this] { _addCategory(); });
    m_saveConfig = new toolkit::FilledButton(QStringLiteral("Simpan"));
    m_saveConfig->setObjectName(QStringLiteral("saveConfigButton"));
    m_saveConfig->setMaterialIcon(toolkit::Icon("save"));
    connect(m_saveConfig, &QPushButton::clicked, this, [this] { toolkit::fireAndForget(_saveConfig()); });
    buttons->addWidget(add);
    buttons->addWidget(m_saveConfig);
    cardColumn->addLayout(buttons);
    column->addWidget(card);
    column->addStretch(1);
    // With no rows yet this shows "Total: 0%" in red and the text for an empty list, so the tab is
    // consistent before the first load ends.
    renderTotal();
}

void WaliKelasRankingScreen::_buildInputTab(QWidget* page)
{
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    auto* top = new QHBoxLayout;
    top->setContentsMargins(16, 12, 8, 0);
    m_categoryChoice = new toolkit::DropDown(QStringLiteral("Pilih Kategori"));
    m_categoryChoice->setObjectName(QStringLiteral("categoryChoice"));
    connect(m_categoryChoice, &toolkit::DropDown::activated, this, [this](int index) {
        // The item data holds the category's id. It must be stored before the scores are asked
        // for, since `_loadScoresForCategory` reads the member and not the field.
        m_selectedCategoryId = m_categoryChoice->comboBox()->itemData(index).toString();
        toolkit::fireAndForget(_loadScoresForCategory());
    });
    top->addWidget(m_categoryChoice, 1);
    auto* download = new toolkit::IconButton(toolkit::Icon("download"), QStringLiteral("Download Template Excel"));
    download->setObjectName(QStringLiteral("downloadTemplateButton"));
    connect(download, &QToolButton::clicked, this, [this] { toolkit::fireAndForget(_downloadTemplate()); });
    auto* upload = new toolkit::IconButton(toolkit::Icon("upload"), QStringLiteral("Import Excel"));
    upload->setObjectName(QStringLiteral("importButton"));
    connect(upload, &QToolButton::clicked, this, [this] { toolkit::fireAndForget(_importExcel()); });
    top->addWidget(download);
    top->addWidget(upload);
    column->addLayout(top);
    // The hint and the score area share the same space with equal stretch; `_buildScoreInputList`
    // shows one and hides the other.
    m_chooseHint = mutedText(QStringLiteral("Pilih kategori untuk input nilai"), QStringLiteral("chooseCategoryText"));
    column->addWidget(m_chooseHint, 1);
    QVBoxLayout* list = nullptr;
    m_scoreArea = scrollingPage(list);
    // The cards sit in a layout inside the scrolling column, so clearing them leaves the save
    // button below in place.
    m_scoreColumn = new QVBoxLayout;
    m_scoreColumn->setSpacing(6);
    list->addLayout(m_scoreColumn);
    m_saveScores = new toolkit::FilledButton(QStringLiteral("Simpan Semua Nilai"));
    m_saveScores->setObjectName(QStringLiteral("saveScoresButton"));
    m_saveScores->setMaterialIcon(toolkit::Icon("save"));
    connect(m_saveScores, &QPushButton::clicked, this, [this] { toolkit::fireAndForget(_saveScores()); });
    list->addWidget(m_saveScores);
    list->addStretch(1);
    column->addWidget(m_scoreArea, 1);
    m_scoreArea->hide();
}

void WaliKelasRankingScreen::_buildRankingTab(QWidget* page)
{
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    // Two alternatives fill this tab, the invitation to calculate and the table with its tools;
    // `_buildRankingTable` switches between them by whether there are results.
    m_rankingEmpty = new QWidget;
    auto* empty = new QVBoxLayout(m_rankingEmpty);
    empty->addStretch(1);
    QColor faded = material::kGrey400;
    empty->addWidget(new IconView(toolkit::Icon("leaderboard"), 72, faded), 0, Qt::AlignHCenter);
    empty->addWidget(mutedText(QStringLiteral("Belum ada data peringkat"), QStringLiteral("noRankingText")));
    auto* calculate = new toolkit::FilledButton(QStringLiteral("Hitung Peringkat"));
    calculate->setObjectName(QStringLiteral("calculateButton"));
    calculate->setMaterialIcon(toolkit::Icon("calculate"));
    connect(calculate, &QPushButton::clicked, this, [this] { toolkit::fireAndForget(_calculateRanking()); });
    empty->addWidget(calculate, 0, Qt::AlignHCenter);
    empty->addStretch(1);
    column->addWidget(m_rankingEmpty, 1);

    m_rankingFull = new QWidget;
    auto* full = new QVBoxLayout(m_rankingFull);
    full->setContentsMargins(8, 8, 8, 8);
    auto* header = new QHBoxLayout;
    header->addWidget(new IconView(toolkit::Icon("leaderboard"), 22, AppTheme::primary()));
    m_resultCount = styledLabel({}, toolkit::TextStyle::TitleSmall, QStringLiteral("resultCount"));
    header->addWidget(m_resultCount, 1);
    auto* again = new toolkit::IconButton(toolkit::Icon("refresh"), QStringLiteral("Hitung Ulang"));
    again->setObjectName(QStringLiteral("recalculateButton"));
    // Calculating again takes the same path as the first time, so scores and weights saved since
    // then are picked up.
    connect(again, &QToolButton::clicked, this, [this] { toolkit::fireAndForget(_calculateRanking()); });
    m_exportExcel = new toolkit::IconButton(toolkit::Icon("table_view"), QStringLiteral("Export Excel"));
    m_exportExcel->setObjectName(QStringLiteral("exportExcelButton"));
    connect(m_exportExcel, &QToolButton::clicked, this, [this] { toolkit::fireAndForget(_showExportDialog(false)); });
    m_exportPdf = new toolkit::IconButton(toolkit::Icon("picture_as_pdf"), QStringLiteral("Export PDF"));
    m_exportPdf->setObjectName(QStringLiteral("exportPdfButton"));
    connect(m_exportPdf, &QToolButton::clicked, this, [this] { toolkit::fireAndForget(_showExportDialog(true)); });
    header->addWidget(again);
    header->addWidget(m_exportExcel);
    header->addWidget(m_exportPdf);
    full->addLayout(header);
    // An empty holder for the table, which is replaced as a whole at each calculation.
    m_tableHolder = new QVBoxLayout;
    full->addLayout(m_tableHolder, 1);
    column->addWidget(m_rankingFull, 1);
    m_rankingFull->hide();
}

// ---- Drawing ------------------------------------------------------------------------------------

void WaliKelasRankingScreen::setBusy(bool busy)
{
    m_busy = busy;
    if (busy)
        m_body->showLoading();
    else
        renderBody();
}

void WaliKelasRankingScreen::setSaving(bool saving)
{
    // Both save buttons are locked together, as `_saveConfig` and `_saveScores` share this flag
    // and would each ignore a click while the other writes.
    m_saving = saving;
    permission_ui::setBusy(m_saveConfig, saving, 16);
    permission_ui::setBusy(m_saveScores, saving, 16);
}

void WaliKelasRankingScreen::setExporting(bool exporting)
{
    // One flag for both exports: a PDF cannot be started while the Excel file is being made, nor
    // the reverse.
    m_exporting = exporting;
    m_exportExcel->setEnabled(!exporting);
    m_exportPdf->setEnabled(!exporting);
}

void WaliKelasRankingScreen::renderBody()
{
    // While the load runs, and until one has ended, the load cycle shows its state.
    if (m_busy || m_loads->isLoading() || m_loads->loadsEnded() == 0)
        return;
    // An empty roster shows "Tidak ada siswa di kelas ini" in place of the tabs.
    m_body->showContentOr(!m_students.isEmpty());
}

void WaliKelasRankingScreen::renderTotal()
{
    // Green stands for exactly 100, the same condition `_saveConfig` demands, so the colour tells
    // beforehand whether the weights will be accepted.
    const int total = _totalWeight();
    m_total->setText(QStringLiteral("Total: ") + QString::number(total) + QLatin1Char('%'));
    m_total->setStyleSheet(
        QStringLiteral("color: %1;").arg((total == 100 ? material::kGreen700 : material::kRed700).name()));
    m_noCategories->setVisible(m_rows.isEmpty());
}

void WaliKelasRankingScreen::renderCategoryChoice()
{
    // Clearing the field also loses its selection, so it is set again from `m_selectedCategoryId`
    // at the end. `findData` gives -1 for an id that is not in the list, which leaves the field
    // without a choice, just as having no chosen category does.
    m_categoryChoice->clear();
    for (const RankingCategoryModel& c : m_categories)
        m_categoryChoice->addItem(c.name + QStringLiteral(" (") + QString::number(c.weight) + QStringLiteral("%)"),
                                  c.id);
    m_categoryChoice->setCurrentIndex(m_selectedCategoryId ? m_categoryChoice->findData(*m_selectedCategoryId) : -1);
}

// Serves stored categories and new ones alike; an empty `categoryId` marks a row that has not been
// saved yet, and it travels with the row to `_saveConfig`.
void WaliKelasRankingScreen::addRow(const QString& categoryId, const QString& name, const QString& weight)
{
    CategoryRow row;
    row.categoryId = categoryId;
    row.line = new QWidget;
    row.line->setObjectName(QStringLiteral("categoryRow"));
    auto* line = new QHBoxLayout(row.line);
    line->setContentsMargins(0, 0, 0, 0);
    row.name = new toolkit::TextField;
    row.name->setObjectName(QStringLiteral("categoryName"));
    row.name->setText(name);
    row.weight = new toolkit::TextField(QStringLiteral("Bobot %"));
    row.weight->setObjectName(QStringLiteral("categoryWeight"));
    row.weight->setText(weight);
    // The validator keeps signs, points and letters out, so a typed weight cannot be negative or a
    // fraction. An empty field is still possible and counts as 0 in the total.
    row.weight->lineEdit()->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), row.weight));
    row.weight->lineEdit()->setInputMethodHints(Qt::ImhDigitsOnly);
    row.weight->setFixedWidth(96);
    // Connected after the starting text is set; the total for a new row is drawn by `renumberRows`
    // at the end, once the row is in the list.
    connect(row.weight, &toolkit::TextField::textChanged, this, [this] { renderTotal(); });
    auto* remove = new toolkit::IconButton(toolkit::Icon("delete"), QStringLiteral("Hapus"));
    remove->setObjectName(QStringLiteral("removeCategoryButton"));
    permission_ui::colourIconButton(remove, material::kRed500);
    // The handler remembers the row's widget and not its index, as indexes shift: after the first
    // of three rows is removed, the third one is at index 1. The current index is looked up at the
    // click.
    QWidget* key = row.line;
    connect(remove, &QToolButton::clicked, this, [this, key] {
        for (int i = 0; i < m_rows.size(); ++i)
            if (m_rows.at(i).line == key) {
                // The removal changes `m_rows`, so the loop must end right after it.
                _removeCategory(i);
                return;
            }
    });
    line->addWidget(row.name, 1);
    line->addWidget(row.weight);
    line->addWidget(remove);
    m_rowColumn->addWidget(row.line);
    m_rows << row;
    // Must follow the append, because both the numbering and the total run over `m_rows`.
    renumberRows();
}

void WaliKelasRankingScreen::renumberRows()
{
    // The numbers in the labels are positions, so they are written anew after each addition or
    // removal; removing the first of two rows turns "Nama Kategori 2" into "Nama Kategori 1".
    for (int i = 0; i < m_rows.size(); ++i)
        m_rows.at(i).name->setLabel(QStringLiteral("Nama Kategori ") + QString::number(i + 1));
    renderTotal();
}

// Draws one empty field per student for the chosen category, or the hint when none is chosen. It
// does not fill in scores: `_loadScoresForCategory` does that afterwards through `m_scoreFields`.
void WaliKelasRankingScreen::_buildScoreInputList()
{
    clearLayoutLater(m_scoreColumn);
    // The map points at fields of the cards being cleared, so it has to be emptied with them, or a
    // later save could reach a deleted field.
    m_scoreFields.clear();
    const bool chosen = m_selectedCategoryId.has_value();
    m_chooseHint->setVisible(!chosen);
    m_scoreArea->setVisible(chosen);
    if (!chosen)
        return;
    int number = 0;
    for (const StudentModel& student : m_students) {
        auto* card = new toolkit::Card;
        card->setObjectName(QStringLiteral("scoreCard"));
        card->setProperty("studentId", student.id);
        auto* line = new QHBoxLayout(card);
        line->setContentsMargins(12, 6, 12, 6);
        QLabel* badge = styledLabel(QString::number(++number), toolkit::TextStyle::LabelSmall);
        badge->setAlignment(Qt::AlignCenter);
        badge->setFixedSize(24, 24);
        badge->setStyleSheet(QStringLiteral("background: %1; border-radius: 12px;").arg(material::kGrey200.name()));
        line->addWidget(badge);
        auto* text = new QVBoxLayout;
        text->setSpacing(0);
        text->addWidget(styledLabel(student.fullName, toolkit::TextStyle::BodyMedium, QStringLiteral("scoreName")));
        text->addWidget(styledLabel(numberOf(student), toolkit::TextStyle::BodySmall, {}, AppTheme::secondaryText()));
        line->addLayout(text, 1);
        auto* field = new toolkit::TextField;
        field->setObjectName(QStringLiteral("scoreField"));
        field->setHint(QStringLiteral("0"));
        field->lineEdit()->setAlignment(Qt::AlignCenter);
        field->lineEdit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        field->setFixedWidth(84);
        // Setting the shortened text fires the signal again; on that second pass the text already
        // fits the rule, so the correction ends there. The field is also the connection's context,
        // which ties the handler's life to it.
        connect(field, &toolkit::TextField::textChanged, field, [field](const QString& typed) {
            const QString kept = scoreInputRule(typed);
            if (kept != typed)
                field->setText(kept);
        });
        line->addWidget(field);
        m_scoreColumn->addWidget(card);
        // The map from student to field is the link by which scores are filled in and collected
        // again, whatever the order of the cards.
        m_scoreFields.insert(student.id, field);
    }
}

// Rebuilds the table from `m_results` and `m_categories`, so it has to be called after the results
// are replaced.
void WaliKelasRankingScreen::_buildRankingTable()
{
    m_rankingEmpty->setVisible(m_results.isEmpty());
    m_rankingFull->setVisible(!m_results.isEmpty());
    delete m_table;
    // Reset at once, since the early return below would otherwise leave a pointer to the deleted
    // table.
    m_table = nullptr;
    if (m_results.isEmpty())
        return;
    m_resultCount->setText(QString::number(m_results.size()) + QStringLiteral(" siswa"));
    QStringList headers{QStringLiteral("#"), QStringLiteral("Nama")};
    // The keys are column indexes. The number of headings just before one is appended is the index
    // it will get: with "#" and "Nama" in place, the first category is column 2.
    QHash<int, Qt::Alignment> alignments{{0, Qt::AlignHCenter}};
    for (const RankingCategoryModel& c : m_categories) {
        alignments.insert(int(headers.size()), Qt::AlignRight);
        headers << c.name + QStringLiteral("\n×") + QString::number(c.weight) + QLatin1Char('%');
    }
    alignments.insert(int(headers.size()), Qt::AlignRight);
    headers << QStringLiteral("Total");
    QList<ReportTable::Row> rows;
    for (const RankingResult& r : m_results) {
        // A result without a rank gets 0, which lies outside 1 to 3 and so takes neither a podium
        // colour nor the emphasis on the total.
        const int rank = r.rank.value_or(0);
        // The range check also guards the array: ranks 1 to 3 map to `kPodium[0]` to `kPodium[2]`,
        // other ranks get an invalid colour.
        ReportTable::Row row{
            ReportTable::Cell(roundBadge(QString::number(rank), QStringLiteral("rankBadge"),
                                         rank >= 1 && rank <= 3 ? kPodium[rank - 1] : QColor(), {.filled = true})),
            ReportTable::Cell(nameCell(r.student))};
        // Cells are laid down in the same order of `m_categories` as the headings, which keeps
        // each score under its category. A category that the result holds no score for shows "-".
        for (const RankingCategoryModel& c : m_categories)
            row << ReportTable::Cell(r.categoryScores.contains(c.id)
                                         ? ExcelService::fixedText(r.categoryScores.value(c.id), 0)
                                         : QStringLiteral("-"));
        row << (rank >= 1 && rank <= 3
                    ? ReportTable::Cell::styled(ExcelService::fixedText(r.totalScore, 1), true, AppTheme::primary())
                    : ReportTable::Cell(ExcelService::fixedText(r.totalScore, 1)));
        rows << row;
    }
    auto* table = new ReportTable(headers, rows, {{0, ReportTable::ColumnWidth::fixed(40)}}, 12, alignments);
    // The ranking's own grid: a heading row 40 high, rows 36 high, a thin grey line round every cell.
    table->setLook({.headerHeight = 40, .rowHeight = 36, .cellBorder = material::kGrey300, .cellBorderWidth = 1});
    table->setObjectName(QStringLiteral("rankingTable"));
    m_table = table;
    m_tableHolder->addWidget(table);
}

// ---- Loading ------------------------------------------------------------------------------------

int WaliKelasRankingScreen::semester() const
{
    // Text that is no whole number, an empty field included, counts as semester 1, so callers get
    // a number in any case.
    bool ok = false;
    const int value = m_semester->text().toInt(&ok);
    return ok ? value : 1;
}

QString WaliKelasRankingScreen::academicYear() const { return m_year->text(); }

int WaliKelasRankingScreen::_totalWeight() const
{
    // An empty weight converts to 0, so a row still being filled in adds nothing to the sum.
    int total = 0;
    for (const CategoryRow& row : m_rows)
        total += row.weight->text().toInt();
    return total;
}

namespace {

struct RankingRead {
    std::optional<ClassModel> klass; // none: no class is assigned
    // None when nothing is configured for the term yet; `categories` is empty then, while the
    // students are read all the same.
    std::optional<RankingConfigModel> config;
    QList<RankingCategoryModel> categories;
    QList<StudentModel> students;
};

// The teacher's class, then its configuration of the term with its categories, and its students.
QCoro::Task<RankingRead> readRanking(RankingService ranking, WaliKelasService wali, QString userId, int term,
                                     QString year)
{
    // Everything is collected in one value and handed over at the end, so a failure halfway leaves
    // the screen's members untouched.
    RankingRead read;
    read.klass = co_await wali.getMyClass(userId);
    // Without a class there is nothing to ask the other reads for, so they are skipped.
    if (!read.klass)
        co_return read;
    read.config = co_await ranking.getConfig(read.klass->id, term, year);
    // A missing configuration does not end the read: the teacher needs the page with its students
    // in order to create the first one.
    if (read.config)
        read.categories = co_await ranking.getCategories(read.config->id);
    read.students = co_await wali.getStudentsByClass(read.klass->id);
    co_return read;
}

} // namespace

// Replaces the screen's data with what is stored for the term in the fields: class, configuration,
// category rows and students. Category rows that were edited but not saved are lost; the ranking
// shown is left as it is until the next calculation.
QCoro::Task<> WaliKelasRankingScreen::_load()
{
    const std::optional<UserModel> user = toolkit::read<AuthProvider>().user();
    if (!user)
        co_return;
    // Taken before the wait and stored later as `m_loadedTerm`, so that pair names the term that
    // was read even if the teacher types another one meanwhile.
    const int term = semester();
    const QString year = academicYear();
    auto read = co_await m_loads->read(readRanking(m_rankingService, m_waliService, user->id, term, year));
    if (!read)
        co_return;
    if (!read->klass) {
        // The page is drawn from the members as they stand, and the notice adds the reason.
        renderBody();
        SnackBarHelper::error(this, QStringLiteral("Tidak ada kelas yang ditugaskan"));
        co_return;
    }
    m_classId = read->klass->id;
    m_className = read->klass->name;
    // Cleared when the term has no configuration; the template, the import and the reading of
    // scores depend on this id and stop without it.
    m_configId = read->config ? std::optional<QString>(read->config->id) : std::nullopt;
    m_loadedTerm = std::make_pair(term, year);
    m_categories = read->categories;
    // The rows' widgets are owned by the page and not by the list, so they have to be deleted
    // before the list is cleared; dropping the entries alone would leave the old lines on the
    // page.
    for (const CategoryRow& row : std::as_const(m_rows))
        delete row.line;
    m_rows.clear();
    for (const RankingCategoryModel& c : m_categories)
        addRow(c.id, c.name, QString::number(c.weight));
    renderTotal();
    // A chosen category that this configuration does not hold is no longer a choice.
    if (m_selectedCategoryId
        && std::none_of(m_categories.cbegin(), m_categories.cend(),
                        [this](const RankingCategoryModel& c) { return c.id == *m_selectedCategoryId; })) {
        m_selectedCategoryId.reset();
    }
    const bool rosterChanged = read->students.size() != m_students.size();
    m_students = read->students;
    // Comes after the check of the chosen category, so that the field is drawn with the choice
    // that is left.
    renderCategoryChoice();
    // Rebuilding gives empty fields. When the chosen category remains and the number of students
    // is the same, the list is kept, and with it scores typed but not saved.
    if (rosterChanged || !m_selectedCategoryId)
        _buildScoreInputList();
    renderBody();
}

// ---- Changes by the user ------------------------------------------------------------------------

void WaliKelasRankingScreen::_addCategory() { addRow(QString(), QString(), QStringLiteral("0")); }

// Takes the row off the page and out of the list; the stored category is untouched until "Simpan"
// sends the remaining rows.
void WaliKelasRankingScreen::_removeCategory(int row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    // The call comes from the click of a button inside this very line, so the line may only be
    // deleted once that signal has been handled.
    m_rows.at(row).line->deleteLater();
    m_rows.removeAt(row);
    renumberRows();
}

// Checks the rows, makes sure they belong to the term in the fields, then stores the configuration
// and its categories. The checks run from cheap to costly, and a refusal leaves before anything is
// written.
QCoro::Task<> WaliKelasRankingScreen::_saveConfig()
{
    QPointer<WaliKelasRankingScreen> self(this);
    if (!m_classId || m_saving)
        co_return;
    if (m_rows.isEmpty()) {
        SnackBarHelper::error(this, QStringLiteral("Minimal 1 kategori"));
        co_return;
    }
    // Strictly 100: 60 and 30 are refused as 90, 60 and 50 as 110.
    if (_totalWeight() != 100) {
        SnackBarHelper::error(this, QStringLiteral("Total bobot harus 100%"));
        co_return;
    }
    const int term = semester();
    const QString year = academicYear();
    // The rows belong to the configuration loaded last; another term in the fields is loaded
    // first, so that no category moves to it.
    if (!m_loadedTerm || m_loadedTerm->first != term || m_loadedTerm->second != year) {
        SnackBarHelper::warning(this, QStringLiteral("Semester atau tahun ajaran berubah; data dimuat ulang, "
                                                     "simpan lagi setelah memeriksa kategori"));
        // The reload replaces the rows with those of the new term, so nothing is saved in this
        // call; the notice asks the teacher to look at them and press again.
        m_loads->reload();
        co_return;
    }
    QList<RankingCategoryModel> categories;
    for (const CategoryRow& row : std::as_const(m_rows)) {
        RankingCategoryModel c;
        // Empty for a row added on this screen, the stored id for a loaded one, which lets the
        // sync tell a new category from a changed one.
        c.id = row.categoryId;
        c.name = row.name->text().trimmed();
        c.weight = row.weight->text().toInt();
        categories << c;
    }
    // A copy of the service and of the class id lets the two writes go on without the screen's
    // members if it is closed in between.
    RankingService ranking = m_rankingService;
    const QString classId = *m_classId;
    // After a save the data is loaded again, so that rows added here are replaced by the stored
    // categories with their ids; saving again then does not send them as new.
    co_await writeFlow(this,
                       {.busy = [this](bool on) { setSaving(on); },
                        .failurePrefix = QStringLiteral("Gagal menyimpan: "),
                        .success = QStringLiteral("Konfigurasi tersimpan"),
                        .then = [this] { m_loads->reload(); }},
                       [&]() -> QCoro::Task<> {
                           // The configuration comes first because the categories are stored under
                           // its id.
                           const RankingConfigModel config = co_await ranking.createConfig(classId, term, year);
                           // Kept as soon as it is known: should the sync fail afterwards, the
                           // screen still holds the id of the configuration that was created.
                           if (self)
                               m_configId = config.id;
                           co_await ranking.syncCategories(categories, config.id);
                       });
}

// Reads the stored scores of the chosen category and shows them in freshly built fields. It runs
// after a choice in the field and after an import; scores typed but not saved are replaced.
QCoro::Task<> WaliKelasRankingScreen::_loadScoresForCategory()
{
    QPointer<WaliKelasRankingScreen> self(this);
    if (!m_selectedCategoryId || !m_configId)
        co_return;
    setBusy(true);
    try {
        const QList<RankingScoreModel> scores = co_await m_rankingService.getScoresByCategory(*m_selectedCategoryId);
        if (!self)
            co_return;
        // Keyed by student so that each field finds its score directly, whatever order the scores
        // came in.
        QHash<QString, double> byStudent;
        for (const RankingScoreModel& s : scores)
            byStudent.insert(s.studentId, s.score);
        // The fields have to exist before they can be filled, so the list is built first; it is
        // built within the `try` after the read, so a failed read leaves the old fields standing.
        _buildScoreInputList();
        // A student without a stored score gets an empty field and not "0", which keeps "not
        // entered" apart from a real zero.
        for (auto it = m_scoreFields.cbegin(); it != m_scoreFields.cend(); ++it)
            it.value()->setText(byStudent.contains(it.key()) ? scoreText(byStudent.value(it.key())) : QString());
        setBusy(false);
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        // The loading state must be lifted on this path as well, or the tabs would stay hidden
        // behind it after a failure.
        setBusy(false);
        SnackBarHelper::error(this, QStringLiteral("Gagal memuat nilai: ") + failureText(e));
    }
}

QCoro::Task<> WaliKelasRankingScreen::_saveScores()
{
    if (!m_selectedCategoryId || m_saving)
        co_return;
    // The scores are collected before the write starts, so typing during the save does not change
    // what is sent.
    QMap<QString, double> scores;
    for (const StudentModel& student : std::as_const(m_students)) {
        toolkit::TextField* field = m_scoreFields.value(student.id);
        if (!field)
            continue;
        bool ok = false;
        const QString text = field->text().trimmed();
        const double value = text.toDouble(&ok);
        // Blank fields, and a lone "." that is no number, are left out instead of being sent as 0;
        // a typed "0" is sent.
        if (!text.isEmpty() && ok)
            scores.insert(student.id, value);
    }
    co_await writeFlow(
        this,
        {.busy = [this](bool on) { setSaving(on); },
         .failurePrefix = QStringLiteral("Gagal menyimpan: "),
         .success = QStringLiteral("Nilai tersimpan")},
        [&]() -> QCoro::Task<> { co_await m_rankingService.inputScoresBulk(*m_selectedCategoryId, scores); });
}

// Writes an Excel file with the stored categories and the class's students, then opens it. The
// categories are read anew, so the template follows what is saved and not the rows being edited,
// and the names fit those `_importExcel` reads later.
QCoro::Task<> WaliKelasRankingScreen::_downloadTemplate()
{
    QPointer<WaliKelasRankingScreen> self(this);
    if (!m_configId) {
        SnackBarHelper::error(this, QStringLiteral("Buat konfigurasi terlebih dahulu"));
        co_return;
    }
    ExcelService excel = m_excelService;
    co_await writeFlow(
        this, {.failurePrefix = QStringLiteral("Gagal download: "), .success = QStringLiteral("Template tersimpan")},
        [&]() -> QCoro::Task<> {
            const QList<RankingCategoryModel> categories = co_await m_rankingService.getCategories(*m_configId);
            if (!self)
                co_return;
            if (categories.isEmpty()) {
                SnackBarHelper::error(this, QStringLiteral("Tambahkan kategori terlebih dahulu"));
                // The notice above already gives the reason. Leaving by an exception keeps the
                // flow from ending normally, which would report "Template tersimpan" with no file
                // made.
                throw ShownRefusal();
            }
            QList<QJsonObject> students;
            // A missing NISN is passed as an empty text; such a student cannot be matched on
            // import, which goes by the NISN.
            for (const StudentModel& s : std::as_const(m_students))
                students << QJsonObject{{QStringLiteral("id"), s.id},
                                        {QStringLiteral("nisn"), s.nisn.value_or(QString())},
                                        {QStringLiteral("full_name"), s.fullName}};
            const QString path = co_await excel.downloadRankingTemplate(categories, students);
            // The file exists by now; if the screen has been closed it is simply not opened.
            if (self)
                co_await excel.openFile(path);
        });
}

// Reads scores from an Excel file, matches them to the class by NISN and stores them category by
// category. Each category is written on its own, so when one write fails, those before it remain
// stored.
QCoro::Task<> WaliKelasRankingScreen::_importExcel()
{
    QPointer<WaliKelasRankingScreen> self(this);
    if (!m_configId) {
        SnackBarHelper::error(this, QStringLiteral("Buat konfigurasi terlebih dahulu"));
        co_return;
    }
    ExcelService excel = m_excelService;
    RankingService ranking = m_rankingService;
    // Built from the loaded roster, so a score whose NISN belongs to another class finds no
    // student and is dropped. Students without a NISN are left out, since an empty key could match
    // the wrong row.
    QHash<QString, QString> byNisn;
    for (const StudentModel& s : std::as_const(m_students))
        if (s.nisn && !s.nisn->isEmpty())
            byNisn.insert(*s.nisn, s.id);
    co_await writeFlow(this, {.failurePrefix = QStringLiteral("Gagal import: ")}, [&]() -> QCoro::Task<> {
        const QList<RankingCategoryModel> categories = co_await ranking.getCategories(*m_configId);
        const std::optional<RankingScoreImport> read = co_await excel.pickAndImportRankingScores(categories);
        // No import came back, so the flow ends without a write and without a message.
        if (!read)
            co_return;
        int found = 0;
        int matched = 0;
        for (auto it = read->scores.cbegin(); it != read->scores.cend(); ++it) {
            QMap<QString, double> own;
            for (auto score = it.value().cbegin(); score != it.value().cend(); ++score) {
                // `found` counts what the file held and `matched` what belongs to this class. With
                // 30 scores read and no NISN known, the warning below says "30 nilai dibaca, 0
                // cocok".
                ++found;
                if (byNisn.contains(score.key()))
                    own.insert(byNisn.value(score.key()), score.value());
            }
            matched += int(own.size());
            // A category without a match is skipped, which saves a write with nothing in it.
            if (!own.isEmpty())
                co_await ranking.inputScoresBulk(it.key(), own);
        }
        // Checked after the loop and not inside it: the writes use the copied service and local
        // data, so an import under way is completed even if the screen is closed.
        if (!self)
            co_return;
        // Missing sheets are reported first, even when other sheets were stored, because a plain
        // success would hide the skipped categories.
        if (!read->missingSheets.isEmpty())
            SnackBarHelper::warning(this, QStringLiteral("Sheet tidak ditemukan, kategori dilewati: ")
                                              + read->missingSheets.join(QStringLiteral(", ")));
        else if (matched == 0)
            SnackBarHelper::warning(this, QStringLiteral("Tidak ada nilai yang cocok dengan siswa kelas ini (")
                                              + QString::number(found) + QStringLiteral(" nilai dibaca, 0 cocok)"));
        else
            SnackBarHelper::success(this, QStringLiteral("Nilai berhasil diimport"));
        // The fields still show the scores from before the import; this brings in the stored ones
        // when a category is chosen and returns at once otherwise.
        co_await _loadScoresForCategory();
    });
}

// Reads the stored configuration, categories and scores of the term in the fields and ranks the
// loaded students with them. Weights and scores typed but not saved have no effect on the result.
QCoro::Task<> WaliKelasRankingScreen::_calculateRanking()
{
    QPointer<WaliKelasRankingScreen> self(this);
    if (!m_classId)
        co_return;
    setBusy(true);
    RankingService ranking = m_rankingService;
    try {
        const std::optional<RankingConfigModel> config =
            co_await ranking.getConfig(*m_classId, semester(), academicYear());
        if (!self)
            co_return;
        if (!config) {
            // Every way out while the screen lives has to end the busy state, this refusal
            // included.
            setBusy(false);
            SnackBarHelper::error(this, QStringLiteral("Buat konfigurasi terlebih dahulu"));
            co_return;
        }
        const QList<RankingCategoryModel> categories = co_await ranking.getCategories(config->id);
        const QMap<QString, QList<RankingScoreModel>> scores = co_await ranking.getScoresByConfig(config->id);
        if (!self)
            co_return;
        // The results are replaced after all reads have succeeded, so a failure leaves the former
        // ranking in place.
        m_results = rankStudents(m_students, categories, scores);
        setBusy(false);
        _buildRankingTable();
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        setBusy(false);
        SnackBarHelper::error(this, QStringLiteral("Gagal menghitung peringkat: ") + failureText(e));
    }
}

// Both exports need the homeroom teacher's name, so one dialog serves them and `pdf` picks the
// title and the export that follows.
QCoro::Task<> WaliKelasRankingScreen::_showExportDialog(bool pdf)
{
    QPointer<WaliKelasRankingScreen> self(this);
    auto* dialog = new FormDialog(pdf ? QStringLiteral("Export PDF") : QStringLiteral("Export Excel"),
                                  QStringLiteral("Export"), QStringLiteral("exportDialog"));
    auto* name =
        dialog->addField(new toolkit::TextField(QStringLiteral("Nama Wali Kelas")), QStringLiteral("waliKelasName"));
    name->setHint(QStringLiteral("Contoh: Siti Aminah, S.Pd."));
    name->lineEdit()->setFocus();
    const int result = co_await toolkit::showDialog(this, dialog);
    const QString typed = name->text().trimmed();
    // A cancelled dialog, a closed screen or a name of nothing but spaces ends here without an
    // export.
    if (result != QDialog::Accepted || !self || typed.isEmpty())
        co_return;
    if (pdf)
        co_await _exportRankingPdf(typed);
    else
        co_await _exportRankingExcel(typed);
}

// Turns the ranking on the screen into rows for the Excel service, then saves and opens the file.
// It exports `m_results` as last calculated and reads nothing anew.
QCoro::Task<> WaliKelasRankingScreen::_exportRankingExcel(QString name)
{
    QPointer<WaliKelasRankingScreen> self(this);
    if (!m_classId || !m_className || m_results.isEmpty() || m_exporting)
        co_return;
    QList<QJsonObject> rows;
    for (const RankingResult& r : std::as_const(m_results)) {
        QJsonObject scores;
        for (auto it = r.categoryScores.cbegin(); it != r.categoryScores.cend(); ++it)
            scores.insert(it.key(), it.value());
        // The service takes plain JSON, so each result is flattened here. A missing NISN is
        // written as "-" and not replaced by the NIS, as the table's name cell does, since this
        // column is the NISN's own.
        rows << QJsonObject{{QStringLiteral("rank"), r.rank.value_or(0)},
                            {QStringLiteral("nisn"),
                             r.student.nisn && !r.student.nisn->isEmpty() ? *r.student.nisn : QStringLiteral("-")},
                            {QStringLiteral("full_name"), r.student.fullName},
                            {QStringLiteral("category_scores"), scores},
                            {QStringLiteral("total_score"), r.totalScore}};
    }
    ExcelService excel = m_excelService;
    co_await writeFlow(
        this, {.busy = [this](bool on) { setExporting(on); }, .failurePrefix = QStringLiteral("Gagal export Excel: ")},
        [&]() -> QCoro::Task<> {
            const QString path = co_await excel.exportRankingToExcel(academicYear(), m_categories, *m_className, rows,
                                                                     QString::number(semester()), name);
            if (!self)
                co_return;
            co_await excel.openFile(path);
            // Opening the file is another wait, so the screen is checked once more before the
            // notice with the path.
            if (self)
                SnackBarHelper::success(this, QStringLiteral("File Excel tersimpan: ") + path);
        });
}

// The counterpart of the Excel export with the same guards; the PDF service takes the results
// directly, so no rows are built, and the bytes go to the options dialog.
QCoro::Task<> WaliKelasRankingScreen::_exportRankingPdf(QString name)
{
    QPointer<WaliKelasRankingScreen> self(this);
    if (!m_classId || !m_className || m_results.isEmpty() || m_exporting)
        co_return;
    // The name is made before the flow starts, so the dialog does not read `m_className` again
    // after the PDF has been rendered.
    const QString fileName =
        QStringLiteral("peringkat_") + ExcelService::classNamePiece(*m_className) + QStringLiteral(".pdf");
    co_await writeFlow(
        this, {.busy = [this](bool on) { setExporting(on); }, .failurePrefix = QStringLiteral("Gagal export PDF: ")},
        [&]() -> QCoro::Task<> {
            PdfReportService pdf;
            const QByteArray bytes = co_await pdf.generateRankingReport(academicYear(), m_categories, *m_className,
                                                                        m_results, QString::number(semester()), name);
            // Rendering is awaited, so the dialog opens only if the screen that would be its
            // parent still exists.
            if (self)
                co_await PdfReportActions::showPdfOptions(this, bytes, fileName);
        });
}
