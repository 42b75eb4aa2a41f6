/*
 * Turns a class's report cards into a ranking table, an Excel file or PDFs, and supplies the
 * dialogs around them. The table numbers cards in the order it receives them, so they go through
 * raporRankingOrder first. The output coroutines take their cards and configuration by value,
 * produce the file, and touch the screen only if `context` still exists after the wait.
 * runUnderBusyDialog can wrap such work in a dialog that the user cannot dismiss.
 */
#include "screens/shared/widgets/rapor_class_outputs.h"

#include "services/rapor_pdf_page.h"

#include "services/excel_service.h"
#include "services/pdf_report_service.h"
#include "widgets/elided_label.h"
#include "widgets/pdf_report_actions.h"
#include "widgets/snackbar_helper.h"
#include "widgets/styled_label.h"
#include "widgets/write_flow.h"

#include "platform/safe_file_name.h"
#include "toolkit/dialogs.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/circular_progress.h"
#include "toolkit/widgets/confirm_dialog.h"

#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <exception>

namespace {

// A result dialog as wide as asked for (and the window allows), 520 high.
class ResultDialog : public QDialog {
public:
    explicit ResultDialog(int width) : m_width(width) {}
    // Replaces the hint the layout would derive from the content, so short and long results open
    // at the same size.
    QSize sizeHint() const override { return {m_width, 520}; }

private:
    int m_width;
};

// Neither Escape nor the back action closes it: the flow that opened it does.
class BusyDialog : public QDialog {
public:
    // Escape and the window's close button both end in reject, so emptying it blocks them. done()
    // does not pass through here and remains the way to close the dialog.
    void reject() override {}
};

// Semester 1 of "2025/2026" gives "_S1_2025-2026.pdf"; the slash has to go because it would
// separate folders. The year is copied first, since replace changes the string it is called on.
QString termFilePart(const RaporConfig& config)
{
    return QStringLiteral("_S") + QString::number(config.semester) + QLatin1Char('_')
           + QString(config.academicYear).replace(QLatin1Char('/'), QLatin1Char('-')) + QStringLiteral(".pdf");
}

} // namespace

QList<RaporData> raporRankingOrder(QList<RaporData> cards)
{
    std::stable_sort(cards.begin(), cards.end(), [](const RaporData& a, const RaporData& b) {
        const double va = a.averageFinal().value_or(-1), vb = b.averageFinal().value_or(-1);
        return va != vb ? va > vb : a.student.fullName < b.student.fullName;
    });
    return cards;
}

// Prefix "Rapor_" and class "7A" in semester 1 of 2025/2026 give "Rapor_7A_S1_2025-2026.pdf",
// which then passes through safeFileName. A configuration without a class name uses "kelas".
QString raporClassFileName(const QString& prefix, const RaporConfig& config)
{
    return platform::safeFileName(prefix + config.className.value_or(QStringLiteral("kelas")) + termFilePart(config));
}

QString raporStudentFileName(const StudentModel& student, const RaporConfig& config)
{
    return platform::safeFileName(QStringLiteral("Rapor_") + student.fullName + termFilePart(config));
}

// The rank is just the position in `cards`, so equal averages still get different ranks. A
// positive `nameWidth` fixes the name column and elides longer names; otherwise they are shown in
// full. The widget comes back without a parent, for the caller to place.
QWidget* raporRankingTable(const QList<RaporData>& cards, const QString& none, int nameWidth)
{
    if (cards.isEmpty())
        return styledLabel(none, toolkit::TextStyle::BodyMedium, QStringLiteral("noRankingText"));
    auto* table = new QWidget;
    table->setObjectName(QStringLiteral("rankingTable"));
    auto* grid = new QGridLayout(table);
    grid->setHorizontalSpacing(14);
    const QStringList heads{"Rank", "Nama", "Rata-rata", "Total"};
    for (int c = 0; c < heads.size(); ++c) {
        QLabel* head = styledLabel(heads.at(c), toolkit::TextStyle::LabelLarge);
        head->setStyleSheet(QStringLiteral("font-weight: bold;"));
        grid->addWidget(head, 0, c);
    }
    for (int r = 0; r < cards.size(); ++r) {
        const RaporData& card = cards.at(r);
        const std::optional<double> avg = card.averageFinal(), total = card.totalFinal();
        // std::round: halves away from zero.
        const QStringList cells{QString::number(r + 1), card.student.fullName,
                                avg ? QString::number(*avg, 'f', 2) : QStringLiteral("-"),
                                total ? QString::number(std::round(*total), 'f', 0) : QStringLiteral("-")};
        for (int c = 0; c < cells.size(); ++c) {
            QLabel* cell = nullptr;
            if (c == 1 && nameWidth > 0) {
                cell = new ElidedLabel(cells.at(c), 1);
                toolkit::setTextStyle(cell, toolkit::TextStyle::BodyMedium);
                cell->setObjectName(QStringLiteral("rankingCell"));
                cell->setFixedWidth(nameWidth);
            } else {
                cell = styledLabel(cells.at(c), toolkit::TextStyle::BodyMedium, QStringLiteral("rankingCell"));
            }
            // The property counts cards from 0, while the grid row is one further down because of
            // the headings.
            cell->setProperty("row", r);
            cell->setProperty("column", c);
            grid->addWidget(cell, r + 1, c);
        }
    }
    grid->setColumnStretch(1, 1);
    return table;
}

// The dialog takes over `content` through the scroll area and is returned without being shown.
// Only the content scrolls; heading and close button stay in place.
QDialog* raporResultDialog(const QString& title, QWidget* content, const QString& name, int width)
{
    auto* dialog = new ResultDialog(width);
    dialog->setObjectName(name);
    auto* col = new QVBoxLayout(dialog);
    QLabel* heading = styledLabel(title, toolkit::TextStyle::TitleLarge, QStringLiteral("dialogTitle"));
    heading->setWordWrap(true);
    col->addWidget(heading);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);
    // Has to follow setWidget, which turns this property on.
    content->setAutoFillBackground(false); // on the dialog's own surface
    col->addWidget(scroll, 1);
    toolkit::addCloseAnswer(col, dialog);
    return dialog;
}

QCoro::Task<> runUnderBusyDialog(QPointer<QWidget> context, QString text, std::function<QCoro::Task<>()> action)
{
    // Guarded, because the dialog may be destroyed while the action runs.
    QPointer<QDialog> busy = new BusyDialog;
    busy->setObjectName(QStringLiteral("busyDialog"));
    auto* row = new QHBoxLayout(busy);
    row->setContentsMargins(24, 20, 24, 20);
    row->addWidget(new toolkit::CircularProgress);
    row->addWidget(styledLabel(text, toolkit::TextStyle::BodyMedium, QStringLiteral("busyText")));
    toolkit::showDialog(context, busy, {.barrierDismissible = false});
    co_await writeFlow(context, {}, std::move(action));
    if (busy)
        busy->done(QDialog::Accepted);
}

QCoro::Task<> raporExcelOutput(QPointer<QWidget> context, const ExcelService& excel, QList<RaporData> cards,
                               RaporConfig config)
{
    // Copied before the first co_await: a coroutine does not keep the object behind a reference
    // parameter alive.
    ExcelService service = excel;
    const QString path = co_await service.exportRaporToExcel(cards, config.className.value_or(QString()), config);
    // When the screen closed during the export, the file is not opened.
    if (!context)
        co_return;
    co_await service.openFile(path);
    // Checked again, since opening the file waits as well.
    if (context)
        SnackBarHelper::success(context, QStringLiteral("Excel tersimpan & dibuka"));
}

QCoro::Task<> raporLeggerOutput(QPointer<QWidget> context, QList<RaporData> cards, RaporConfig config)
{
    PdfReportService pdf;
    // A missing class name is passed to the report as empty text, while the file name falls back
    // to "kelas".
    const QByteArray bytes = co_await pdf.generateLeggerPdf(cards, config.className.value_or(QString()), config);
    if (context)
        co_await PdfReportActions::showPdfOptions(context, bytes,
                                                  raporClassFileName(QStringLiteral("Legger_"), config));
}

QCoro::Task<> raporClassPdfOutput(QPointer<QWidget> context, std::optional<QByteArray> logo, QList<RaporData> cards,
                                  RaporConfig config)
{
    const QByteArray bytes = co_await RaporPdfRenderer::renderCombinedPdf(cards, logo);
    // A screen that closed during rendering drops the finished PDF without offering it.
    if (context)
        co_await PdfReportActions::showPdfOptions(context, bytes, raporClassFileName(QStringLiteral("Rapor_"), config));
}
