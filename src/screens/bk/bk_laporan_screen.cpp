/*
 * Shows a menu of three report tiles and turns a tap into a PDF that is offered to the user. Each
 * tile starts a coroutine that reads the records, has PdfReportService render them and passes the
 * bytes to showPdfOptions(). The first two reports only supply a maker to _generate(); the third
 * asks for a class first and so runs its own flow. While writeFlow() holds m_busy set, render()
 * shows the loading page instead of the menu, and a further request returns at once. The screen
 * may be closed during a wait, so the flows work on copies and check a QPointer before they use it
 * again.
 */
#include "screens/bk/bk_laporan_screen.h"

#include "helpers/failure_text.h"
#include "services/pdf_report_service.h"
#include "widgets/loading_widget.h"
#include "widgets/pdf_report_actions.h"
#include "widgets/record_card.h"
#include "widgets/screen_frame.h"
#include "widgets/snackbar_helper.h"
#include "widgets/styled_label.h"
#include "widgets/write_flow.h"

#include "toolkit/async.h"
#include "toolkit/dialogs.h"
#include "toolkit/material_colors.h"
#include "toolkit/widgets/icon_button.h"

#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <exception>
#include <optional>
#include <utility>

namespace {

// What a menu tile shows. Its action is not kept here: the constructor pairs it with the entry at
// the same index.
struct ReportTile {
    const char* title;
    const char* subtitle;
    toolkit::Icon icon;
    QColor color;
    // Passed to the card as its name and read as Latin-1, so keep it to plain ASCII; title and
    // subtitle are read as UTF-8.
    const char* name;
};

// In the order the menu shows them.
const ReportTile kReportTiles[] = {
    {"Laporan Layanan BK", "Semua layanan: bimbingan, konseling & kasus", toolkit::Icon("record_voice_over"),
     material::kPink500, "tileLayanan"},
    {"Laporan Pemetaan & Program", "Peminatan, studi & karier per kelas", toolkit::Icon("explore"),
     material::kIndigo500, "tileProgram"},
    {"Rekap Kehadiran Bimbingan Klasikal", "Persentase kehadiran per siswa & kelas (PDF)",
     toolkit::Icon("assignment_turned_in"), material::kTeal500, "tileKlasikal"},
};

// "Pilih Kelas": one option per class; the chosen one's index is the dialog's "chosen" property.
QDialog* classChoice(const QList<ClassModel>& classes)
{
    auto* dialog = new QDialog;
    dialog->setObjectName(QStringLiteral("classChoiceDialog"));
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(24, 20, 24, 16);
    column->addWidget(
        styledLabel(QStringLiteral("Pilih Kelas"), toolkit::TextStyle::TitleLarge, QStringLiteral("dialogTitle")));
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* inner = new QWidget;
    auto* options = new QVBoxLayout(inner);
    options->setContentsMargins(0, 0, 0, 0);
    // Without classes the dialog has its title and no option, and can only be dismissed.
    for (int i = 0; i < classes.size(); ++i) {
        auto* option = new QPushButton(classes[i].name);
        option->setObjectName(QStringLiteral("classOption"));
        option->setFlat(true);
        option->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 10px 4px; }"));
        option->setProperty("classId", classes[i].id);
        // The index is captured by value, as the loop variable is gone by the time of a click.
        // With the dialog as context, the connection ends with it.
        QObject::connect(option, &QPushButton::clicked, dialog, [dialog, i] {
            // Set before accept(), which ends the caller's wait; the caller reads the property
            // next.
            dialog->setProperty("chosen", i);
            dialog->accept();
        });
        options->addWidget(option);
    }
    options->addStretch(1);
    scroll->setWidget(inner);
    // As high as the options plus 8, but at most 360: options 100 high ask for 108, while options
    // 800 high ask for 360 and scroll.
    scroll->setMinimumHeight(qMin(360, inner->sizeHint().height() + 8));
    column->addWidget(scroll);
    return dialog;
}

} // namespace

BkLaporanScreen::BkLaporanScreen(QWidget* parent)
    : toolkit::Scaffold(parent)
    , m_pdf(std::make_shared<PdfReportService>())
{
    setObjectName(QStringLiteral("bkLaporanScreen"));
    m_frame = std::make_unique<ScreenFrame>(
        this, ScreenFrameSetup{.title = QStringLiteral("Laporan BK"), .refreshName = QStringLiteral("reload")});
    // This screen gives the frame no reads, so there is nothing for a refresh to do.
    m_frame->refreshAction()->hide();
    auto* body = new QWidget;
    m_states = new QStackedLayout(body);
    auto* menu = new QWidget;
    menu->setObjectName(QStringLiteral("reportMenu"));
    auto* column = new QVBoxLayout(menu);
    column->setContentsMargins(0, 16, 0, 16);
    column->setSpacing(8);
    QLabel* intro = styledLabel(QStringLiteral("Cetak rekap data Bimbingan Konseling."), toolkit::TextStyle::BodyMedium,
                                QStringLiteral("reportIntro"), material::kGrey600);
    intro->setContentsMargins(16, 0, 16, 8);
    column->addWidget(intro);
    // In the order of kReportTiles. A click handler cannot wait for a coroutine, so each action
    // starts its report and returns. The tile and its PDF button share one action.
    const std::function<void()> actions[] = {
        [this] { toolkit::fireAndForget(generateLayanan()); },
        [this] { toolkit::fireAndForget(generateProgram()); },
        [this] { toolkit::fireAndForget(_generateKlasikalRekap()); },
    };
    for (int i = 0; i < 3; ++i) {
        const ReportTile& tile = kReportTiles[i];
        column->addWidget(makeRecordCard({
            .name = QString::fromLatin1(tile.name),
            .icon = tile.icon,
            .iconColor = tile.color,
            .iconTile = material::withAlpha(tile.color, 38),
            .title = QString::fromUtf8(tile.title),
            .titleName = QStringLiteral("reportTitle"),
            .wrapTitle = true,
            .subtitle = QString::fromUtf8(tile.subtitle),
            .subtitleName = QStringLiteral("reportSubtitle"),
            .wrapSubtitle = true,
            .actions = {RecordAction{.kind = RecordAction::Kind::Other,
                                     .name = QStringLiteral("reportPdf"),
                                     .toolTip = QString::fromUtf8(tile.title),
                                     .icon = toolkit::Icon("picture_as_pdf"),
                                     .onClick = actions[i]}},
            .onTap = actions[i],
        }));
    }
    column->addStretch(1);
    // A list: it scrolls where the window is too low for it, and its tiles take the window's width.
    auto* menuScroll = new QScrollArea;
    menuScroll->setObjectName(QStringLiteral("reportMenuScroll"));
    menuScroll->setFrameShape(QFrame::NoFrame);
    menuScroll->setWidgetResizable(true);
    menuScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    menuScroll->setWidget(menu);
    // The order of the pages matters: render() picks the menu as index 0 and the loading page as
    // index 1.
    m_states->addWidget(menuScroll);
    m_states->addWidget(new LoadingWidget);
    setBody(body);
    render();
}

BkLaporanScreen::~BkLaporanScreen() = default;

// Only switches pages. The menu is not rebuilt, so it comes back as it was left.
void BkLaporanScreen::render() { m_states->setCurrentIndex(m_busy ? 1 : 0); }

QCoro::Task<> BkLaporanScreen::generateLayanan()
{
    // The maker captures a copy of the service and a share of the PDF service, not the screen, so
    // the read and the rendering can finish after the screen is gone.
    co_await _generate(
        [service = m_service, pdf = m_pdf]() mutable -> QCoro::Task<QByteArray> {
            QList<BkLayananModel> items = co_await service.getLayanan();
            co_return co_await pdf->generateBkLayananReport(std::move(items));
        },
        QStringLiteral("layanan_bk"));
}

QCoro::Task<> BkLaporanScreen::generateProgram()
{
    co_await _generate(
        [service = m_service, pdf = m_pdf]() mutable -> QCoro::Task<QByteArray> {
            QList<BkProgramModel> programs = co_await service.getPrograms();
            co_return co_await pdf->generateBkProgramReport(std::move(programs));
        },
        QStringLiteral("pemetaan_program"));
}

// Takes the maker by value for a reason: the coroutine it starts uses the lambda's captures, which
// live in the lambda and not in that coroutine's frame. Held as a parameter here, the maker lasts
// until its report is done.
QCoro::Task<> BkLaporanScreen::_generate(std::function<QCoro::Task<QByteArray>()> maker, QString baseName)
{
    // A request during a running report is dropped, not queued.
    if (m_busy)
        co_return;
    QPointer<BkLaporanScreen> self(this);
    // Capturing by reference is sound here, because this coroutine stays suspended, with its
    // parameters and locals, until writeFlow() has finished.
    co_await writeFlow(this, {.busy = busyFlag(m_busy, [this] { render(); })}, [&]() -> QCoro::Task<> {
        const QByteArray pdf = co_await maker();
        if (self)
            co_await PdfReportActions::showPdfOptions(this, pdf, baseName + QStringLiteral(".pdf"));
    });
}

// Reads the classes, lets the user choose one, then reads and renders the recap of that class.
// Nothing is rendered unless a class was chosen.
QCoro::Task<> BkLaporanScreen::_generateKlasikalRekap()
{
    if (m_busy)
        co_return;
    QPointer<BkLaporanScreen> self(this);
    // Local copies, like the captures of the other two makers: the waits below must not depend on
    // members of a screen that may be closed.
    BkService service = m_service;
    const std::shared_ptr<PdfReportService> reports = m_pdf;
    QList<ClassModel> classes;
    try {
        classes = co_await service.getClassesByName();
    } catch (const std::exception&) {
        co_return; // not reported: the class dialog does not open
    }
    if (!self)
        co_return;
    QDialog* dialog = classChoice(classes);
    const int result = co_await toolkit::showDialog(this, dialog);
    // The test of the pointer comes first. A dialog that was dismissed gives another result than
    // Accepted, and the flow ends without a message.
    if (!self || result != QDialog::Accepted)
        co_return;
    // The index refers to this same list, which is kept unchanged across the dialog. For an index
    // outside it, value() would give an empty class instead of reading past the end.
    const ClassModel chosen = classes.value(dialog->property("chosen").toInt());
    co_await writeFlow(this, {.busy = busyFlag(m_busy, [this] { render(); })}, [&]() -> QCoro::Task<> {
        BkKlasikalRekap rekap = co_await service.getKlasikalRekap(chosen.id);
        const QByteArray pdf = co_await reports->generateBkKlasikalRekapReport(std::move(rekap), chosen.name);
        // After two more waits the screen is checked again; if it is gone, the finished PDF is
        // dropped. A class named "7A" is offered as "rekap_klasikal_7A.pdf".
        if (self)
            co_await PdfReportActions::showPdfOptions(
                this, pdf, QStringLiteral("rekap_klasikal_") + chosen.name + QStringLiteral(".pdf"));
    });
}
