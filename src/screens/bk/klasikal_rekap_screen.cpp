/*
 * Shows the attendance recap of one class, as summary lines and a table per student, and turns it
 * into a PDF. A load reads the class list until that has succeeded once, then the recap of the
 * chosen class. Choosing a class clears the old recap and asks for a new load; results pass
 * through setRekap(), which rebuilds the view. render() picks the page to show, and showChrome()
 * sets the picker and print action. As both reads and printing wait on the service, the class may
 * change meanwhile, so results are checked against m_classId before they are shown.
 */
#include "screens/bk/klasikal_rekap_screen.h"
#include "widgets/page_swap.h"
#include "widgets/write_flow.h"

#include "config/theme.h"
#include "helpers/failure_text.h"
#include "screens/bk/layanan_state.h"
#include "services/pdf_report_service.h"
#include "widgets/dashboard_widgets.h"
#include "widgets/load_cycle.h"
#include "widgets/page_states.h"
#include "widgets/screen_frame.h"
#include "widgets/snackbar_helper.h"
#include "widgets/styled_label.h"
#include "widgets/zoomable_scroll_view.h"

#include "toolkit/async.h"
#include "toolkit/material_colors.h"
#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/card.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/icon_button.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QVBoxLayout>
#include <exception>
#include <utility>

// The limits belong to the better band: 80 is green, 79.9 orange, 60 still orange and 59.9 red.
// The value compared is the percentage before rounding for display.
QColor bkKehadiranColor(double pct)
{
    if (pct >= 80)
        return material::kGreen500;
    if (pct >= 60)
        return material::kOrange500;
    return material::kRed500;
}

namespace {

// One summary line: the label at the left, the value in bold at the right.
QWidget* rekapStatRow(const QString& label, const QString& value, const QString& name)
{
    auto* row = new QWidget;
    row->setObjectName(name);
    // The row carries the value as a property too, so it can be read without looking for the label
    // inside.
    row->setProperty("value", value);
    auto* cells = new QHBoxLayout(row);
    cells->setContentsMargins(0, 2, 0, 2);
    cells->addWidget(styledLabel(label, toolkit::TextStyle::BodyMedium), 1);
    QLabel* shown = styledLabel(value, toolkit::TextStyle::BodyMedium, name + QStringLiteral("Value"));
    shown->setStyleSheet(QStringLiteral("font-weight: bold;"));
    cells->addWidget(shown);
    return row;
}

} // namespace

// A class id given here is read by the first load without a choice in the picker; without one the
// page asks for a class. The PDF service is held by a shared pointer so that a running print can
// keep its own hold on it.
BkKlasikalRekapScreen::BkKlasikalRekapScreen(std::optional<QString> classId, QWidget* parent)
    : toolkit::Scaffold(parent)
    , m_pdf(std::make_shared<PdfReportService>())
    , m_classId(std::move(classId))
{
    setObjectName(QStringLiteral("bkRekapScreen"));
    m_frame = std::make_unique<ScreenFrame>(
        this, ScreenFrameSetup{.title = QStringLiteral("Rekap Kehadiran Klasikal"), .refreshName = QString()});
    m_printAction = m_frame->addAction(toolkit::Icon("picture_as_pdf"), QStringLiteral("Cetak PDF"),
                                       QStringLiteral("printAction"), [this] { toolkit::fireAndForget(_cetakPdf()); });

    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("rekapScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(16, 12, 16, 24);
    column->setSpacing(16);
    m_classPicker = new toolkit::DropDown(QStringLiteral("Pilih Kelas"));
    m_classPicker->setObjectName(QStringLiteral("classPicker"));
    connect(m_classPicker, &toolkit::DropDown::activated, this,
            [this](int index) { selectClass(m_classPicker->comboBox()->itemData(index).toString()); });
    column->addWidget(m_classPicker);
    auto* rekapPage = new QWidget;
    auto* rekapColumn = new QVBoxLayout(rekapPage);
    rekapColumn->setContentsMargins(0, 0, 0, 0);
    // Holds the one recap view, which setRekap() removes and builds again, while the stretch below
    // keeps it at the top.
    m_content = new QVBoxLayout;
    m_content->setSpacing(12);
    rekapColumn->addLayout(m_content);
    rekapColumn->addStretch(1);
    // Without a class the prompt; with one whose recap did not come, nothing.
    auto* noRekap = new QWidget;
    auto* noRekapColumn = new QVBoxLayout(noRekap);
    noRekapColumn->setContentsMargins(0, 0, 0, 0);
    m_pickText = styledLabel(QStringLiteral("Pilih kelas untuk melihat rekap."), toolkit::TextStyle::BodyMedium,
                             QStringLiteral("pickClassText"), material::kGrey600);
    noRekapColumn->addWidget(m_pickText);
    noRekapColumn->addStretch(1);
    // The first page is for a recap, the second for having none; render() chooses between them
    // through showContentOr().
    m_page = new PageStates(rekapPage, noRekap);
    column->addWidget(m_page, 1);
    scroll->setWidget(page);
    setBody(scroll);

    m_loads = m_frame->setLoads(
        m_page, [this] { return _load(); }, [this] { render(); });
    // Each read sets its own notice ("Gagal memuat kelas: ", "Gagal memuat rekap: ").
    m_loads->setOnFailure(LoadCycle::OnFailure::Notice, QStringLiteral("Gagal memuat kelas: "));
    m_loads->setRetryWhenNothingShown(true);
    // A recap being read shows the progress indicator in place of the one before.
    m_loads->setLoadingHidesCards(true);
    // The picker's visibility and the print action depend on whether a load runs, so they are
    // refreshed when that changes, not only when data arrives.
    connect(m_loads, &LoadCycle::loadingChanged, this, [this] { showChrome(); });
    render();
}

BkKlasikalRekapScreen::~BkKlasikalRekapScreen() = default;

// True only before the class list was first read. Later loads fetch recaps, during which the
// picker stays visible so that another class can be chosen.
bool BkKlasikalRekapScreen::isLoadingClasses() const { return m_loads->isPending() && !m_classesRead; }

bool BkKlasikalRekapScreen::isBusy() const { return m_printing || m_loads->isPending(); }

// ---- Loading ---------------------------------------------------------------------------------------

QCoro::Task<> BkKlasikalRekapScreen::_load()
{
    // The screen may be closed while the class list is read, so the pointer is checked before any
    // member is used again.
    QPointer<BkKlasikalRekapScreen> self(this);
    // The list is read once and kept. After a failure the flag stays false, so the next load, from
    // a retry or a choice, tries it again.
    if (!m_classesRead)
        co_await _loadClasses();
    if (!self)
        co_return;
    // A failed class list leaves the field empty; the class given is still read.
    if (m_classId)
        co_await _loadRekap();
    else if (m_classesRead)
        render();
}

QCoro::Task<> BkKlasikalRekapScreen::_loadClasses()
{
    // Both reads share one load cycle and its failure prefix, so each sets its own before it
    // starts; otherwise a failed class list after a recap attempt would be announced as a failed
    // recap.
    m_loads->setOnFailure(LoadCycle::OnFailure::Notice, QStringLiteral("Gagal memuat kelas: "));
    BkService service = m_service;
    std::optional<QList<ClassModel>> classes = co_await m_loads->read(service.getClassesByName());
    if (!classes)
        co_return;
    m_classes = std::move(*classes);
    // From here on, loads skip the list and isLoadingClasses() stays false, which lets the picker
    // appear.
    m_classesRead = true;
    fillClassPicker();
}

QCoro::Task<> BkKlasikalRekapScreen::_loadRekap()
{
    m_loads->setOnFailure(LoadCycle::OnFailure::Notice, QStringLiteral("Gagal memuat rekap: "));
    // Copied before the wait, because selectClass() can change m_classId meanwhile. If A was asked
    // for and B chosen before the answer, A no longer equals m_classId and its recap is not shown.
    const QString classId = *m_classId;
    BkService service = m_service;
    std::optional<BkKlasikalRekap> rekap = co_await m_loads->read(service.getKlasikalRekap(classId));
    // A recap of a class chosen no longer is dropped: the load that the choice asked for follows.
    if (!rekap || m_classId != classId)
        co_return;
    // The recap is stored first, since render() decides by m_rekap whether there is content.
    setRekap(std::move(*rekap));
    render();
}

void BkKlasikalRekapScreen::selectClass(const QString& classId)
{
    // The new id must be in place before the reload, as _loadRekap() takes the class from it. The
    // old recap goes at once, so its figures and print action never stand under the new class.
    m_classId = classId;
    setRekap(std::nullopt);
    // The field shows the choice already when it made it; it is not refilled inside its own signal.
    if (QComboBox* box = m_classPicker->comboBox(); box->currentIndex() != box->findData(classId)) {
        // Held back so that an index set by code does not come back as a choice. An id the list
        // lacks gives index -1, which leaves the field without a selection.
        const QSignalBlocker quiet(m_classPicker);
        box->setCurrentIndex(box->findData(classId));
    }
    m_loads->reload();
}

// Reads the recap again rather than printing the one on the screen, shows it if its class is still
// chosen, and then makes and previews the PDF.
QCoro::Task<> BkKlasikalRekapScreen::_cetakPdf()
{
    // Printing needs a class and must not overlap a load or another print. This also covers calls
    // that do not come from the disabled action.
    if (!m_classId || isBusy())
        co_return;
    QPointer<BkKlasikalRekapScreen> self(this);
    // The dash stands in the report when the class list could not be read or does not hold the id.
    QString className = QStringLiteral("-");
    for (const ClassModel& c : m_classes)
        if (c.id == *m_classId) {
            className = c.name;
            break;
        }
    // The id and name are fixed here, so the report stays with the class it was started for even
    // if another is chosen during the print.
    const QString classId = *m_classId;
    BkService service = m_service;
    // This copy keeps the service alive until the preview has ended, even if the screen and its
    // own pointer are gone.
    const std::shared_ptr<PdfReportService> reports = m_pdf;
    const auto busy = [this](bool on) {
        // The flag changes before anything is redrawn: render() returns early while m_printing is
        // set, so clearing it later would leave the progress indicator standing.
        m_printing = on;
        if (on)
            m_page->showLoading();
        // A failed load of a class chosen meanwhile keeps its reason and "Coba Lagi".
        if (on || m_page->state() == PageStates::State::Error)
            showChrome();
        else
            render();
    };
    // The body captures the locals by reference, which is sound because this coroutine keeps them
    // until the flow has ended.
    co_await writeFlow(
        this, {.busy = busy, .failurePrefix = QStringLiteral("Gagal mencetak: ")}, [&]() -> QCoro::Task<> {
            // The screen may be closed during each wait, so self is checked after the read and
            // again before the preview.
            BkKlasikalRekap rekap = co_await service.getKlasikalRekap(classId);
            if (!self)
                co_return;
            // The recap read anew is the one shown, unless another class was chosen meanwhile.
            if (m_classId == classId)
                setRekap(rekap);
            // Moves the recap away, so it must come after setRekap(), which was given a copy.
            const QByteArray pdf = co_await reports->generateBkKlasikalRekapReport(std::move(rekap), className);
            if (self)
                co_await reports->previewPdf(pdf);
        });
}

// ---- Drawing ---------------------------------------------------------------------------------------

void BkKlasikalRekapScreen::setRekap(std::optional<BkKlasikalRekap> rekap)
{
    // The stored recap and its view change only together here. The layout is emptied before the
    // new view is added, so two recaps never stand below each other, and without a recap it stays
    // empty.
    m_rekap = std::move(rekap);
    clearLayoutAtOnce(m_content);
    if (m_rekap)
        m_content->addWidget(buildRekap(*m_rekap));
    showChrome();
}

void BkKlasikalRekapScreen::fillClassPicker()
{
    // Clearing and filling change the current entry, and with signals on, that could be taken for
    // a choice and start another load.
    const QSignalBlocker quiet(m_classPicker);
    m_classPicker->clear();
    for (const ClassModel& c : m_classes)
        m_classPicker->addItem(c.name, c.id);
    // Shows the class given at construction or chosen earlier; -1 leaves the field unselected.
    m_classPicker->setCurrentIndex(m_classId ? m_classPicker->findData(*m_classId) : -1);
}

void BkKlasikalRekapScreen::showChrome()
{
    m_classPicker->setVisible(!isLoadingClasses());
    // A recap without meetings offers no printing, so the action is hidden. With meetings it stays
    // visible and is only disabled while a load or print runs.
    m_printAction->setVisible(m_rekap && !m_rekap->materi.isEmpty());
    m_printAction->setEnabled(!isBusy());
}

void BkKlasikalRekapScreen::render()
{
    showChrome();
    // While a load or the PDF runs, and until a load has ended, the progress indicator stays.
    if (m_printing || m_loads->isLoading() || m_loads->loadsEnded() == 0)
        return;
    // The prompt belongs to the page without a recap and appears only when no class is chosen, so
    // a class whose recap is absent does not ask for one.
    m_pickText->setVisible(!m_classId);
    m_page->showContentOr(m_rekap.has_value());
}

// Builds a fresh view from the recap passed in and changes no member. The view has no parent yet;
// adding it to the layout in setRekap() gives it one.
QWidget* BkKlasikalRekapScreen::buildRekap(const BkKlasikalRekap& rekap) const
{
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("rekapView"));
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    // Without meetings there is nothing to sum or tabulate, so a single card says so and the
    // summary and table are left out.
    if (rekap.materi.isEmpty()) {
        auto* card = new toolkit::Card;
        auto* inside = new QVBoxLayout(card);
        inside->setContentsMargins(16, 16, 16, 16);
        QLabel* text = styledLabel(QStringLiteral("Belum ada materi bimbingan klasikal untuk kelas ini."),
                                   toolkit::TextStyle::BodyMedium, QStringLiteral("rekapEmpty"));
        text->setWordWrap(true);
        inside->addWidget(text);
        column->addWidget(card);
        return view;
    }
    auto* summary = new toolkit::Card;
    summary->setObjectName(QStringLiteral("rekapSummary"));
    summary->setStyleSheet(QStringLiteral("#rekapSummary { qproperty-elevation: 0; qproperty-surfaceColor: %1; }")
                               .arg(dashboardCssColor(material::withAlpha(material::kGreen500, 20))));
    auto* lines = new QVBoxLayout(summary);
    lines->setContentsMargins(16, 12, 16, 12);
    QLabel* heading = styledLabel(QStringLiteral("Ringkasan Kelas"), toolkit::TextStyle::TitleSmall);
    heading->setStyleSheet(QStringLiteral("font-weight: bold;"));
    lines->addWidget(heading);
    lines->addWidget(rekapStatRow(QStringLiteral("Jumlah pertemuan (materi)"), QString::number(rekap.materi.size()),
                                  QStringLiteral("statMateri")));
    lines->addWidget(rekapStatRow(QStringLiteral("Jumlah siswa"), QString::number(rekap.students.size()),
                                  QStringLiteral("statSiswa")));
    lines->addWidget(rekapStatRow(QStringLiteral("Total catatan absensi"), QString::number(rekap.absensi.size()),
                                  QStringLiteral("statCatatan")));
    // The class figure keeps one decimal, such as "87.5%", while the students' figures in the
    // table are rounded to whole percent.
    lines->addWidget(rekapStatRow(QStringLiteral("Kehadiran kelas"),
                                  QString::number(rekap.kehadiranKelas(), 'f', 1) + QStringLiteral("%"),
                                  QStringLiteral("statKehadiran")));
    column->addWidget(summary);

    QLabel* tableHeading = styledLabel(QStringLiteral("Rekap per Siswa"), toolkit::TextStyle::TitleSmall);
    tableHeading->setStyleSheet(QStringLiteral("font-weight: bold;"));
    column->addWidget(tableHeading);
    auto* table = new QWidget;
    table->setObjectName(QStringLiteral("rekapTable"));
    auto* grid = new QGridLayout(table);
    grid->setContentsMargins(12, 8, 12, 8);
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(8);
    // The order fixes the column numbers used below: identifier 0, name 1, the four counts 2 to 5
    // and the percentage 6. A column added here has to shift those.
    const QStringList headers{"NISN", "Nama", "H", "I", "S", "A", "Kehadiran"};
    for (int c = 0; c < headers.size(); ++c) {
        QLabel* head = styledLabel(headers[c], toolkit::TextStyle::LabelMedium);
        head->setStyleSheet(QStringLiteral("font-weight: bold;"));
        grid->addWidget(head, 0, c);
    }
    const auto counts = rekap.perStudent();
    // Row 0 holds the headers, so the first student goes into row 1.
    int r = 1;
    for (const StudentModel& s : rekap.students) {
        // A student without any record gets an empty map, and each missing status then reads as 0,
        // so the row is still complete.
        const QMap<QString, int> mine = counts.value(s.id);
        grid->addWidget(styledLabel(s.identifier(), toolkit::TextStyle::BodySmall), r, 0);
        grid->addWidget(styledLabel(s.fullName, toolkit::TextStyle::BodySmall), r, 1);
        // Same order as the headers H, I, S, A: "sakit" has k = 2 and so lands in column 4, under
        // "S".
        const char* keys[] = {"hadir", "izin", "sakit", "alpa"};
        for (int k = 0; k < 4; ++k)
            grid->addWidget(
                styledLabel(QString::number(mine.value(QString::fromLatin1(keys[k]))), toolkit::TextStyle::BodySmall),
                r, 2 + k);
        const double pct = rekap.kehadiranPct(s.id);
        auto* cell = new QWidget;
        cell->setObjectName(QStringLiteral("kehadiranCell"));
        cell->setProperty("studentId", s.id);
        cell->setProperty("percent", QString(QString::number(pct, 'f', 0) + QStringLiteral("%")));
        cell->setProperty("color", bkKehadiranColor(pct).name());
        cell->setFixedWidth(90);
        auto* stack = new QVBoxLayout(cell);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(2);
        auto* bar = new QProgressBar;
        bar->setRange(0, 1000);
        // The bar counts in tenths of a percent, hence the range to 1000. Adding 0.5 before the
        // cut to int rounds to the nearest step: 87.25 gives 872.5, then 873.
        bar->setValue(int(pct * 10 + 0.5));
        bar->setTextVisible(false);
        bar->setFixedHeight(6);
        bar->setStyleSheet(QStringLiteral("QProgressBar { background: %1; border: none; border-radius: 3px; }"
                                          "QProgressBar::chunk { background: %2; border-radius: 3px; }")
                               .arg(AppTheme::divider().name(), bkKehadiranColor(pct).name()));
        stack->addWidget(bar);
        stack->addWidget(
            styledLabel(QString::number(pct, 'f', 0) + QStringLiteral("%"), toolkit::TextStyle::LabelSmall));
        grid->addWidget(cell, r, 6);
        ++r;
    }
    auto* card = new toolkit::Card;
    auto* inside = new QVBoxLayout(card);
    inside->setContentsMargins(0, 0, 0, 0);
    auto* zoom = new ZoomableScrollView(table);
    // The table's own height plus 60 pixels, but at most 560: a hint of 300 gives 360, while 520
    // would give 580 and is held at 560, so a long class list does not force a taller card.
    zoom->setMinimumHeight(qMin(560, table->sizeHint().height() + 60));
    inside->addWidget(zoom);
    column->addWidget(card);
    return view;
}
