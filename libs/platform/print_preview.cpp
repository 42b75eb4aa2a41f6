// The print dialog with a preview of a finished PDF, built as a module of its own: Qt PDF and Qt
// Print Support (with what they bring) are loaded when something is first printed, not with the
// program. PreviewDialogPrinter (printer.cpp) loads it.
#include "platform/print_pages.h"
#include "platform/table_translator.h"

#include <QBoxLayout>
#include <QBuffer>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QImage>
#include <QMessageBox>
#include <QPageLayout>
#include <QPageSize>
#include <QPaintEngine>
#include <QPainter>
#include <QPdfDocument>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSaveFile>
#include <QTransform>
#include <memory>

namespace {

QPageLayout::Orientation orientationOf(const QSizeF& page)
{
    return page.width() > page.height() ? QPageLayout::Landscape : QPageLayout::Portrait;
}

// The preview draws each sheet as a picture.
bool isPreview(QPrinter* printer)
{
    return printer->paintEngine() && printer->paintEngine()->type() == QPaintEngine::Picture;
}

// The texts of Qt's print preview, of the print dialog and of its printer properties, in
// Indonesian, for the life of the application. (The printer's own options under "Lanjutan" are
// the printer driver's.)
void installPrintTexts()
{
    static bool installed = false;
    // clang-format off
    platform::TableTranslator::installOnce(installed, {
        {"QPrintPreviewDialog", "Print Preview", "Pratinjau Cetak"},
        {"QPrintPreviewDialog", "Next page", "Halaman berikutnya"},
        {"QPrintPreviewDialog", "Previous page", "Halaman sebelumnya"},
        {"QPrintPreviewDialog", "First page", "Halaman pertama"},
        {"QPrintPreviewDialog", "Last page", "Halaman terakhir"},
        {"QPrintPreviewDialog", "Fit width", "Sesuaikan lebar"},
        {"QPrintPreviewDialog", "Fit page", "Sesuaikan halaman"},
        {"QPrintPreviewDialog", "Zoom in", "Perbesar"},
        {"QPrintPreviewDialog", "Zoom out", "Perkecil"},
        {"QPrintPreviewDialog", "Portrait", "Tegak"},
        {"QPrintPreviewDialog", "Landscape", "Mendatar"},
        {"QPrintPreviewDialog", "Show single page", "Tampilkan satu halaman"},
        {"QPrintPreviewDialog", "Show facing pages", "Tampilkan dua halaman berhadapan"},
        {"QPrintPreviewDialog", "Show overview of all pages", "Tampilkan semua halaman"},
        {"QPrintPreviewDialog", "Print", "Cetak"},
        {"QPrintPreviewDialog", "Page setup", "Atur halaman"},
        {"QPrintPreviewDialog", "Export to PDF", "Simpan sebagai PDF"},
        {"QPrintPreviewDialog", "Page Setup", "Atur Halaman"},
        {"QPrintDialog", "Print", "Cetak"},
        {"QPrintDialog", "&Print", "&Cetak"},
        {"QPrintDialog", "&Options >>", "&Opsi >>"},
        {"QPrintDialog", "&Options <<", "&Opsi <<"},
        {"QPrintDialog", "Print to File (PDF)", "Cetak ke File (PDF)"},
        {"QPrintDialog", "Local file", "File di komputer ini"},
        {"QPrintDialog", "Write PDF file", "Tulis file PDF"},
        {"QPrintDialog", "All Pages", "Semua Halaman"},
        {"QPrintDialog", "Odd Pages", "Halaman Ganjil"},
        {"QPrintDialog", "Even Pages", "Halaman Genap"},
        {"QPrintDialog", "Print all", "Cetak semua"},
        {"QPrintDialog", "Print selection", "Cetak pilihan"},
        {"QPrintDialog", "Print current page", "Cetak halaman ini"},
        {"QPrintDialog", "Print range", "Cetak rentang"},
        {"QPrintDialog", "Print To File ...", "Cetak ke File ..."},
        {"QPrintDialog", "File exists", "File sudah ada"},
        {"QPrintDialog", "<qt>Do you want to overwrite it?</qt>", "<qt>Timpa file tersebut?</qt>"},
        {"QPrintDialog", "%1 already exists.\nDo you want to overwrite it?", "%1 sudah ada.\nTimpa file tersebut?"},
        {"QPrintDialog", "%1 is a directory.\nPlease choose a different file name.", "%1 adalah folder.\nPilih nama file lain."},
        {"QPrintDialog", "File %1 is not writable.\nPlease choose a different file name.", "File %1 tidak dapat ditulis.\nPilih nama file lain."},
        {"QPrintDialog", "The 'From' value cannot be greater than the 'To' value.", "Halaman awal tidak boleh lebih besar dari halaman akhir."},
        {"QPrintDialog", "Options 'Pages Per Sheet' and 'Page Set' cannot be used together.\nPlease turn one of those options off.", "Opsi 'Halaman per lembar' dan 'Kumpulan halaman' tidak dapat dipakai bersama.\nMatikan salah satunya."},
        {"QPrintDialog", "Left to Right, Top to Bottom", "Kiri ke kanan, atas ke bawah"},
        {"QPrintDialog", "Left to Right, Bottom to Top", "Kiri ke kanan, bawah ke atas"},
        {"QPrintDialog", "Right to Left, Bottom to Top", "Kanan ke kiri, bawah ke atas"},
        {"QPrintDialog", "Right to Left, Top to Bottom", "Kanan ke kiri, atas ke bawah"},
        {"QPrintDialog", "Bottom to Top, Left to Right", "Bawah ke atas, kiri ke kanan"},
        {"QPrintDialog", "Bottom to Top, Right to Left", "Bawah ke atas, kanan ke kiri"},
        {"QPrintDialog", "Top to Bottom, Left to Right", "Atas ke bawah, kiri ke kanan"},
        {"QPrintDialog", "Top to Bottom, Right to Left", "Atas ke bawah, kanan ke kiri"},
        {"QPrintWidget", "Printer", "Printer"},
        {"QPrintWidget", "&Name:", "&Nama:"},
        {"QPrintWidget", "P&roperties", "P&roperti"},
        {"QPrintWidget", "Location:", "Lokasi:"},
        {"QPrintWidget", "Preview", "Pratinjau"},
        {"QPrintWidget", "Type:", "Jenis:"},
        {"QPrintWidget", "Output &file:", "&File hasil:"},
        {"QPrintSettingsOutput", "Print range", "Rentang cetak"},
        {"QPrintSettingsOutput", "Print all", "Semua"},
        {"QPrintSettingsOutput", "Pages from", "Halaman"},
        {"QPrintSettingsOutput", "to", "sampai"},
        {"QPrintSettingsOutput", "Pages", "Halaman tertentu"},
        {"QPrintSettingsOutput", "Specify pages or ranges separated by commas. Ranges are specified by two numbers separated by a hyphen. E.g: 3,5-7,9 prints pages 3, 5, 6, 7 and 9.", "Tulis halaman atau rentang halaman dipisah koma; rentang ditulis dua angka dengan tanda hubung. Contoh: 3,5-7,9 mencetak halaman 3, 5, 6, 7 dan 9."},
        {"QPrintSettingsOutput", "Current Page", "Halaman ini"},
        {"QPrintSettingsOutput", "Selection", "Pilihan"},
        {"QPrintSettingsOutput", "Page Set:", "Kumpulan halaman:"},
        {"QPrintSettingsOutput", "Output Settings", "Pengaturan Hasil"},
        {"QPrintSettingsOutput", "Copies:", "Jumlah salinan:"},
        {"QPrintSettingsOutput", "Collate", "Susun per salinan"},
        {"QPrintSettingsOutput", "Reverse", "Urutan terbalik"},
        {"QPrintSettingsOutput", "Copies", "Salinan"},
        {"QPrintSettingsOutput", "Color Mode", "Warna"},
        {"QPrintSettingsOutput", "Color", "Berwarna"},
        {"QPrintSettingsOutput", "Grayscale", "Hitam putih"},
        {"QPrintSettingsOutput", "Double Sided Printing", "Cetak Bolak-balik"},
        {"QPrintSettingsOutput", "Off", "Tidak"},
        {"QPrintSettingsOutput", "Long side binding", "Jilid sisi panjang"},
        {"QPrintSettingsOutput", "Short side binding", "Jilid sisi pendek"},
        {"QPrintSettingsOutput", "Options", "Opsi"},
        {"QPrintPropertiesDialog", "Printer Properties", "Properti Printer"},
        {"QPrintPropertiesDialog", "Job Options", "Opsi Pekerjaan"},
        {"QPrintPropertiesWidget", "Page", "Halaman"},
        {"QPrintPropertiesWidget", "Advanced", "Lanjutan"},
        {"QPrintPropertiesWidget", "There are conflicts in some options. Please fix them.", "Beberapa opsi saling bertentangan. Perbaiki dahulu."},
        {"QPageSetupWidget", "Paper", "Kertas"},
        {"QPageSetupWidget", "Page size:", "Ukuran kertas:"},
        {"QPageSetupWidget", "Width:", "Lebar:"},
        {"QPageSetupWidget", "Height:", "Tinggi:"},
        {"QPageSetupWidget", "Paper source:", "Sumber kertas:"},
        {"QPageSetupWidget", "Orientation", "Orientasi"},
        {"QPageSetupWidget", "Portrait", "Tegak"},
        {"QPageSetupWidget", "Landscape", "Mendatar"},
        {"QPageSetupWidget", "Reverse landscape", "Mendatar terbalik"},
        {"QPageSetupWidget", "Reverse portrait", "Tegak terbalik"},
        {"QPageSetupWidget", "Margins", "Margin"},
        {"QPageSetupWidget", "top margin", "margin atas"},
        {"QPageSetupWidget", "left margin", "margin kiri"},
        {"QPageSetupWidget", "right margin", "margin kanan"},
        {"QPageSetupWidget", "bottom margin", "margin bawah"},
        {"QPageSetupWidget", "Page Layout", "Tata Letak Halaman"},
        {"QPageSetupWidget", "Page order:", "Urutan halaman:"},
        {"QPageSetupWidget", "Pages per sheet:", "Halaman per lembar:"},
        {"QPageSetupWidget", "Millimeters (mm)", "Milimeter (mm)"},
        {"QPageSetupWidget", "Inches (in)", "Inci (in)"},
        {"QPageSetupWidget", "Points (pt)", "Poin (pt)"},
        {"QPageSetupWidget", "Custom", "Lainnya"},
        {"QPageSize", "Custom", "Lainnya"},
        {"QPlatformTheme", "OK", "OK"},
        {"QPlatformTheme", "Cancel", "Batal"},
        {"QPlatformTheme", "&Yes", "&Ya"},
        {"QPlatformTheme", "&No", "&Tidak"},
        {"QPlatformTheme", "Close", "Tutup"},
    });
    // clang-format on
}

} // namespace

namespace platform {

void printPdfPages(QPdfDocument& document, QPrinter* printer)
{
    if (document.pageCount() == 0)
        return;
    // The preview draws each sheet as a picture and shows them all in the orientation the printer
    // has at the end: there the sheets keep the first page's orientation.
    const bool preview = isPreview(printer);
    printer->setPageOrientation(orientationOf(document.pagePointSize(0)));
    QPainter painter(printer);
    // Pages go to the printer as pictures at the printer's resolution, at most 300 dots per inch.
    const qreal dpi = qMin(300, printer->resolution());
    for (int page = 0; page < document.pageCount(); ++page) {
        const QSizeF points = document.pagePointSize(page);
        const QPageLayout::Orientation wanted = orientationOf(points);
        if (page > 0) {
            // Set before the new sheet starts: it takes the orientation the printer has then.
            if (!preview)
                printer->setPageOrientation(wanted);
            printer->newPage();
        }
        QImage image = document.render(page, (points * dpi / 72.0).toSize());
        if (printer->pageLayout().orientation() != wanted)
            image = image.transformed(QTransform().rotate(90));
        // The printable area, from the painter's origin at its top left corner.
        const QRectF target(QPointF(0, 0), printer->pageLayout().paintRectPixels(printer->resolution()).size());
        QRectF placed(QPointF(0, 0), QSizeF(image.size()).scaled(target.size(), Qt::KeepAspectRatio));
        placed.moveCenter(target.center());
        painter.drawImage(placed, image);
    }
}

bool printsToPdfFile(QPrinter* printer)
{
    return !isPreview(printer) && printer->outputFormat() == QPrinter::PdfFormat
           && !printer->outputFileName().isEmpty();
}

QString writePdfFile(const QByteArray& pdf, const QString& path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size() || !file.commit())
        return QStringLiteral("Gagal menyimpan PDF: ") + file.errorString();
    return {};
}

} // namespace platform

// Opens (without waiting) the preview dialog of `pdf` as the print job `jobName` on A4. The dialog
// deletes itself when closed, and the document and printer go with it.
extern "C" Q_DECL_EXPORT QDialog* wiramani_open_print_preview(const QByteArray& pdf, const QString& jobName)
{
    auto buffer = std::make_shared<QBuffer>();
    buffer->setData(pdf);
    buffer->open(QIODevice::ReadOnly);
    auto document = std::make_shared<QPdfDocument>();
    document->load(buffer.get());

    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    printer->setDocName(jobName);
    printer->setPageSize(QPageSize(QPageSize::A4));
    installPrintTexts();
    auto* dialog = new QPrintPreviewDialog(printer.get());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QCoreApplication::translate("QPrintPreviewDialog", "Print Preview"));
    // The sheets of a printer are drawn from the pages; a PDF file takes the document itself, whose
    // text stays text (drawn pages would be images, many times larger).
    QObject::connect(dialog, &QPrintPreviewDialog::paintRequested, dialog, [document, pdf, dialog](QPrinter* target) {
        if (!platform::printsToPdfFile(target)) {
            platform::printPdfPages(*document, target);
            return;
        }
        const QString failure = platform::writePdfFile(pdf, target->outputFileName());
        if (failure.isEmpty())
            return;
        // Told without waiting: the preview closes once printing is done.
        auto* box = new QMessageBox(QMessageBox::Warning, dialog->windowTitle(), failure, QMessageBox::Ok,
                                    dialog->parentWidget());
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    });
    // A window shown full screen or without a title bar has no close box, and the tool bar folds
    // what does not fit into its overflow menu: the dialog ends with a close button of its own.
    if (auto* column = qobject_cast<QBoxLayout*>(dialog->layout())) {
        auto* answers = new QDialogButtonBox(dialog);
        answers->setObjectName(QStringLiteral("previewAnswers"));
        QPushButton* close = answers->addButton(QStringLiteral("Tutup"), QDialogButtonBox::RejectRole);
        close->setObjectName(QStringLiteral("previewCloseButton"));
        close->setAutoDefault(false);
        QObject::connect(answers, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
        column->addWidget(answers);
    }
    // The printer, document and buffer live until the dialog is gone.
    QObject::connect(dialog, &QObject::destroyed, [buffer, document, printer] {});
    dialog->open();
    return dialog;
}
