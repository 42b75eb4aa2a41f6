#include "screens/kurikulum/kurikulum_book_shortage_report_screen.h"

#include "config/theme.h"
#include "helpers/failure_text.h"
#include "helpers/snackbar_helper.h"
#include "helpers/timezone_helper.h"
#include "screens/kurikulum/book_shortage_document.h"
#include "widgets/app_drawer.h"
#include "widgets/card_list.h"
#include "widgets/elided_label.h"
#include "widgets/icon_view.h"
#include "widgets/styled_label.h"

#include "platform/printer.h"
#include "platform/services.h"
#include "toolkit/async.h"
#include "toolkit/first_frame.h"
#include "toolkit/material_colors.h"
#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/card.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/icon_button.h"

#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QSet>
#include <QVBoxLayout>
#include <exception>

namespace {

const QColor kShortRed(0xC6, 0x28, 0x28);
const QColor kShortGreen(0x2E, 0x7D, 0x32);
constexpr int kRowHeight = 28;

// One summary chip: a big bold value above a small label, tinted in its colour.
QWidget* summaryChip(const QString& name, const QString& label, int value, const QColor& color)
{
    auto* box = new QWidget;
    box->setObjectName(name);
    box->setProperty("value", value);
    box->setAttribute(Qt::WA_StyledBackground);
    QColor tint = color;
    tint.setAlpha(25);
    box->setStyleSheet(QStringLiteral("#%1 { background: rgba(%2, %3, %4, %5); border-radius: 10px; }")
                           .arg(name)
                           .arg(tint.red())
                           .arg(tint.green())
                           .arg(tint.blue())
                           .arg(tint.alpha()));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(0);
    auto* number =
        styledLabel(QString::number(value), toolkit::TextStyle::HeadlineSmall, name + QStringLiteral("Value"), color);
    number->setStyleSheet(number->styleSheet() + QStringLiteral("font-weight: bold;"));
    column->addWidget(number, 0, Qt::AlignHCenter);
    column->addWidget(styledLabel(label, toolkit::TextStyle::LabelSmall, QString(), color), 0, Qt::AlignHCenter);
    return box;
}

// A ledger cell of a fixed width with a thin right border, at least a row high: a text cell keeps
// to one line and ends in "…" (whole in its tooltip); a header cell takes up to two lines, its row
// growing to hold them.
ElidedLabel* ledgerCell(const QString& text, int width, const QString& css, Qt::Alignment align = Qt::AlignCenter,
                        int lines = 1)
{
    auto* cell = new ElidedLabel(text, lines);
    cell->setFixedWidth(width);
    cell->setMinimumHeight(kRowHeight);
    cell->setAlignment(align | Qt::AlignVCenter);
    cell->setStyleSheet(
        QStringLiteral("QLabel { border-right: 1px solid #E0E0E0; padding: 0 3px; font-size: 10pt; %1 }").arg(css));
    return cell;
}

// A header cell: bold, centred, up to two lines.
ElidedLabel* ledgerHeaderCell(const QString& text, int width, const QString& css)
{
    return ledgerCell(text, width, css, Qt::AlignCenter, 2);
}

QWidget* markCell(bool missing, const QString& background)
{
    auto* cell = new QWidget;
    cell->setObjectName(missing ? QStringLiteral("crossMark") : QStringLiteral("checkMark"));
    cell->setFixedSize(34, kRowHeight);
    cell->setAttribute(Qt::WA_StyledBackground);
    cell->setStyleSheet(QStringLiteral("background: %1; border-right: 1px solid #E0E0E0;").arg(background));
    auto* layout = new QHBoxLayout(cell);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new IconView(missing ? toolkit::Icon("cancel") : toolkit::Icon("check_circle"), 16,
                                   missing ? kShortRed : kShortGreen),
                      0, Qt::AlignCenter);
    return cell;
}

// One class: the head bar and the ledger, which scrolls sideways when wider than the screen.
QWidget* classLedger(const QJsonObject& klass)
{
    const QJsonArray subjects = klass.value(QStringLiteral("subjects")).toArray();
    const QJsonArray students = klass.value(QStringLiteral("students")).toArray();
    auto* card = new toolkit::Card;
    card->setObjectName(QStringLiteral("classLedger"));
    card->setProperty("classId", klass.value(QStringLiteral("classId")).toString());
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(6);
    auto* head = new QHBoxLayout;
    head->addWidget(new IconView(toolkit::Icon("class"), 20, AppTheme::primary()));
    auto* name = styledLabel(klass.value(QStringLiteral("className")).toString(), toolkit::TextStyle::TitleSmall,
                             QStringLiteral("ledgerClassName"));
    name->setStyleSheet(QStringLiteral("font-weight: bold;"));
    head->addWidget(name);
    auto* badge =
        styledLabel(QString::number(klass.value(QStringLiteral("shortageCount")).toInt()) + QStringLiteral(" kurang"),
                    toolkit::TextStyle::LabelSmall, QStringLiteral("shortageBadge"), Qt::white);
    badge->setStyleSheet(badge->styleSheet()
                         + QStringLiteral("background: #C62828; border-radius: 8px; padding: 1px 8px;"));
    head->addWidget(badge);
    head->addStretch(1);
    column->addLayout(head);
    const QJsonValue wali = klass.value(QStringLiteral("waliKelas"));
    auto* meta = styledLabel(QStringLiteral("Wali: ") + (wali.isString() ? wali.toString() : QStringLiteral("-"))
                                 + QStringLiteral("    Total: ")
                                 + QString::number(klass.value(QStringLiteral("totalStudents")).toInt()),
                             toolkit::TextStyle::BodySmall, QStringLiteral("ledgerMeta"));
    toolkit::setSecondaryText(meta);
    column->addWidget(meta);

    auto* grid = new QWidget;
    auto* cells = new QGridLayout(grid);
    cells->setContentsMargins(0, 0, 0, 0);
    cells->setSpacing(0);
    const QString head1 = QStringLiteral("background: #EADDFF; font-weight: bold;");
    const QString head2 = QStringLiteral("background: #F7F2FA;");
    const int n = int(subjects.size());
    cells->addWidget(ledgerHeaderCell(QStringLiteral("No"), 30, head1), 0, 0);
    cells->addWidget(ledgerHeaderCell(QStringLiteral("Nama Siswa"), 130, head1), 0, 1);
    cells->addWidget(ledgerHeaderCell(QStringLiteral("NISN"), 90, head1), 0, 2);
    if (n > 0) {
        auto* over =
            ledgerHeaderCell(QStringLiteral("Buku Paket Kurang"), 34 * n, head1 + QStringLiteral("color: #C62828;"));
        over->setObjectName(QStringLiteral("shortageHeading"));
        cells->addWidget(over, 0, 3, 1, n);
    }
    cells->addWidget(ledgerHeaderCell(QStringLiteral("Jml"), 34, head1), 0, 3 + n);
    cells->addWidget(ledgerCell(QString(), 30, head2), 1, 0);
    cells->addWidget(ledgerCell(QString(), 130, head2), 1, 1);
    cells->addWidget(ledgerCell(QString(), 90, head2), 1, 2);
    QStringList subjectTexts;
    for (int i = 0; i < n; ++i) {
        const QJsonObject subject = subjects.at(i).toObject();
        subjectTexts << subject.value(QStringLiteral("subject")).toString();
        // The narrow column keeps only a pixel of padding; a code longer than a line goes on
        // over the second one.
        ElidedLabel* abbreviation =
            ledgerHeaderCell(subject.value(QStringLiteral("abbreviation")).toString(), 34,
                             head2 + QStringLiteral("font-size: 9pt; font-weight: bold; padding: 0 1px;"));
        abbreviation->setBreakWithinWords(true);
        abbreviation->setObjectName(QStringLiteral("subjectHeading"));
        cells->addWidget(abbreviation, 1, 3 + i);
    }
    cells->addWidget(ledgerCell(QString(), 34, head2), 1, 3 + n);
    QList<int> perSubject(n, 0);
    int missingSum = 0;
    for (int r = 0; r < students.size(); ++r) {
        const QJsonObject s = students.at(r).toObject();
        const QString background = r % 2 == 0 ? QStringLiteral("#FFFFFF") : QStringLiteral("#F5F5F5");
        const QString bg = QStringLiteral("background: %1;").arg(background);
        cells->addWidget(ledgerCell(QString::number(r + 1), 30, bg), r + 2, 0);
        auto* studentName = ledgerCell(s.value(QStringLiteral("name")).toString(), 130,
                                       bg + QStringLiteral("font-weight: 600;"), Qt::AlignLeft);
        studentName->setObjectName(QStringLiteral("studentName"));
        cells->addWidget(studentName, r + 2, 1);
        const QJsonValue nisn = s.value(QStringLiteral("nisn"));
        cells->addWidget(
            ledgerCell(nisn.isString() && !nisn.toString().isEmpty() ? nisn.toString() : QStringLiteral("-"), 90, bg,
                       Qt::AlignLeft),
            r + 2, 2);
        QSet<QString> missing;
        for (const QJsonValue& m : s.value(QStringLiteral("missingSubjects")).toArray())
            missing.insert(m.toString());
        for (int i = 0; i < n; ++i) {
            const bool lacks = missing.contains(subjectTexts.at(i));
            perSubject[i] += lacks ? 1 : 0;
            cells->addWidget(markCell(lacks, background), r + 2, 3 + i);
        }
        const int count = s.value(QStringLiteral("missingCount")).toInt();
        missingSum += count;
        cells->addWidget(ledgerCell(QString::number(count), 34,
                                    bg
                                        + (count > 0 ? QStringLiteral("color: #C62828; font-weight: bold;")
                                                     : QStringLiteral("color: #2E7D32;"))),
                         r + 2, 3 + n);
    }
    const int totalRow = int(students.size()) + 2;
    cells->addWidget(ledgerCell(QString(), 30, head1), totalRow, 0);
    cells->addWidget(ledgerCell(QStringLiteral("TOTAL"), 130, head1 + QStringLiteral("color: #6A1B9A;"), Qt::AlignLeft),
                     totalRow, 1);
    cells->addWidget(ledgerCell(QString::number(students.size()) + QStringLiteral(" siswa"), 90, head1, Qt::AlignLeft),
                     totalRow, 2);
    for (int i = 0; i < n; ++i)
        cells->addWidget(ledgerCell(QString::number(perSubject.at(i)), 34, head1 + QStringLiteral("color: #C62828;")),
                         totalRow, 3 + i);
    auto* sum = ledgerCell(QString::number(missingSum), 34, head1 + QStringLiteral("color: #C62828;"));
    sum->setObjectName(QStringLiteral("missingTotal"));
    cells->addWidget(sum, totalRow, 3 + n);
    auto* sideways = new QScrollArea;
    sideways->setObjectName(QStringLiteral("ledgerScroller"));
    sideways->setFrameShape(QFrame::NoFrame);
    sideways->setWidget(grid);
    sideways->setWidgetResizable(false);
    sideways->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // As tall as the rows at their widths (header texts may take two lines), plus the scroll bar.
    const int gridWidth = grid->sizeHint().width();
    grid->resize(gridWidth, grid->hasHeightForWidth() ? grid->heightForWidth(gridWidth) : grid->sizeHint().height());
    sideways->setFixedHeight(grid->height() + 14);
    column->addWidget(sideways);
    return card;
}

QWidget* completeView()
{
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("emptyText"));
    auto* column = new QVBoxLayout(box);
    column->setAlignment(Qt::AlignCenter);
    column->addWidget(new IconView(toolkit::Icon("check_circle_outline"), 72, kShortGreen), 0, Qt::AlignHCenter);
    auto* text = styledLabel(QStringLiteral("Semua siswa sudah lengkap buku paket"), toolkit::TextStyle::BodyLarge,
                             QStringLiteral("completeText"));
    toolkit::setSecondaryText(text);
    column->addWidget(text, 0, Qt::AlignHCenter);
    return box;
}

} // namespace

BookShortageReportScreen::BookShortageReportScreen(QWidget* parent) : toolkit::Scaffold(parent)
{
    setObjectName(QStringLiteral("bookShortageReportScreen"));
    auto* bar = new toolkit::AppBar(QStringLiteral("Kekurangan Buku Paket"));
    m_pdfAction = bar->addAction(toolkit::Icon("picture_as_pdf"), QStringLiteral("Export PDF"));
    m_pdfAction->setObjectName(QStringLiteral("exportPdfButton"));
    m_pdfAction->setStyleSheet(QStringLiteral("toolkit--IconButton { color: #E53935; }"));
    connect(m_pdfAction, &QAbstractButton::clicked, this, [this] { toolkit::fireAndForget(_exportPdf()); });
    setAppBar(bar);
    setDrawer(new AppDrawer);

    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    m_filterBox = new QWidget;
    auto* filterLayout = new QVBoxLayout(m_filterBox);
    filterLayout->setContentsMargins(16, 12, 16, 0);
    m_filter = new toolkit::DropDown(QStringLiteral("Filter Kelas"));
    m_filter->setObjectName(QStringLiteral("classFilter"));
    connect(m_filter, &toolkit::DropDown::activated, this, [this](int) {
        const QString id = m_filter->currentData().toString();
        chooseClass(id.isEmpty() ? std::nullopt : std::optional<QString>(id));
    });
    filterLayout->addWidget(m_filter);
    column->addWidget(m_filterBox);
    m_list = new CardList(completeView(), QStringLiteral("shortageList"));
    m_list->setRefreshKey([this] { toolkit::fireAndForget(_load()); });
    m_list->setRetry([this] { toolkit::fireAndForget(_load()); });
    column->addWidget(m_list, 1);
    setBody(body);
    render();
    toolkit::afterFirstFrame(this, [this] { toolkit::fireAndForget(_load()); });
}

BookShortageReportScreen::~BookShortageReportScreen() = default;

QList<QJsonObject> BookShortageReportScreen::displayed() const
{
    if (!m_classId)
        return m_report;
    QList<QJsonObject> one;
    for (const QJsonObject& klass : m_report)
        if (klass.value(QStringLiteral("classId")).toString() == *m_classId)
            one << klass;
    return one;
}

void BookShortageReportScreen::chooseClass(const std::optional<QString>& classId)
{
    m_classId = classId;
    render();
}

QCoro::Task<> BookShortageReportScreen::_load()
{
    QPointer<BookShortageReportScreen> self(this);
    const quint64 serial = ++m_loadSerial;
    m_loading = true;
    render();
    AdminService service = m_service;
    std::optional<QList<QJsonObject>> report;
    std::optional<QString> failure;
    try {
        report = co_await service.getBookShortageReport();
    } catch (const std::exception& e) {
        failure = failureText(e);
    }
    if (!self || serial != m_loadSerial)
        co_return;
    m_loading = false;
    if (!report) {
        m_pdfAction->setVisible(false);
        m_filterBox->hide();
        m_list->showError(QStringLiteral("Gagal memuat laporan: ") + *failure);
        co_return;
    }
    m_report = std::move(*report);
    m_classId.reset();
    m_filter->clear();
    m_filter->addItem(QStringLiteral("Semua Kelas"));
    for (const QJsonObject& klass : m_report)
        m_filter->addItem(klass.value(QStringLiteral("className")).toString(),
                          klass.value(QStringLiteral("classId")).toString());
    m_filter->setCurrentIndex(0);
    render();
}

QWidget* BookShortageReportScreen::summaryChips()
{
    int total = 0;
    int lacking = 0;
    for (const QJsonObject& klass : m_shown) {
        total += klass.value(QStringLiteral("totalStudents")).toInt();
        lacking += klass.value(QStringLiteral("shortageCount")).toInt();
    }
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("summaryChips"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(16, 4, 16, 4);
    layout->setSpacing(8);
    layout->addWidget(
        summaryChip(QStringLiteral("totalChip"), QStringLiteral("Total Siswa"), total, AppTheme::primary()), 1);
    layout->addWidget(summaryChip(QStringLiteral("lackingChip"), QStringLiteral("Kurang"), lacking, kShortRed), 1);
    layout->addWidget(
        summaryChip(QStringLiteral("completeChip"), QStringLiteral("Lengkap"), total - lacking, kShortGreen), 1);
    return row;
}

void BookShortageReportScreen::render()
{
    m_pdfAction->setVisible(!m_loading && !m_report.isEmpty());
    m_filterBox->setVisible(!m_loading && m_report.size() > 1);
    if (m_loading) {
        m_list->showLoading();
        return;
    }
    m_shown = displayed();
    // The chips first, then a ledger per class; no class shown leaves the list empty.
    const int count = m_report.isEmpty() ? 0 : int(m_shown.size()) + 1;
    m_list->setRecords(count, [this](int i) { return i == 0 ? summaryChips() : classLedger(m_shown.at(i - 1)); });
}

QCoro::Task<> BookShortageReportScreen::_exportPdf()
{
    QPointer<BookShortageReportScreen> self(this);
    QByteArray bytes;
    try {
        bytes = book_shortage::renderPdf(displayed(), wibCurrentDateTime());
    } catch (const std::exception& e) {
        SnackBarHelper::error(this, QStringLiteral("Gagal generate PDF: ") + failureText(e));
        co_return;
    }
    try {
        co_await platform::Services::printer().previewPdf(bytes, QStringLiteral("Laporan_Kekurangan_Buku"));
    } catch (const std::exception& e) {
        if (self)
            SnackBarHelper::error(this, QStringLiteral("Gagal generate PDF: ") + failureText(e));
    }
}
