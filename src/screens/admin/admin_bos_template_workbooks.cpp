// The template screen's workbooks: every template as one sheet each, one template alone, and the
// import of a workbook as a new template or into the chosen one.
#include "screens/admin/admin_bos_template_screen.h"

#include "helpers/failure_text.h"
#include "screens/shared/bos_budget_parts.h"
#include "services/bos_document_service.h"
#include "widgets/form_dialog.h"
#include "widgets/snackbar_helper.h"
#include "widgets/styled_label.h"
#include "widgets/write_flow.h"

#include "platform/clock.h"
#include "platform/file_picker.h"
#include "platform/opener.h"
#include "platform/services.h"
#include "toolkit/dialogs.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/text_field.h"
#include "xlsx/reader.h"
#include "xlsx/writer.h"

#include <QDateTime>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>
#include <cmath>
#include <exception>
#include <memory>
#include <optional>

namespace {

// The column order is a contract: writeTemplateSheet fills these six columns by position and
// bosParseTemplateRows reads them back by position, without looking at the heading texts. A column
// moved here must move in both, and the width loop counts the same six.
const QStringList kTemplateHeader{"Nama Item", "Jenjang", "Kelas", "Satuan", "Kategori", "Harga"};

// Writes the heading row and then one row per item, in the order given. An item holds only the id
// of its category, so the name is looked up in categories and written in its place.
void writeTemplateSheet(xlsx::SheetWriter& sheet, const QList<BosTemplateItemModel>& items,
                        const QList<BosKategoriModel>& categories)
{
    sheet.appendRow(kTemplateHeader);
    for (const BosTemplateItemModel& item : items) {
        // Stays empty when the item has no category or its id is not in the list. The cell is then
        // blank, and a later import of the sheet leaves that item without a category.
        QString kategori;
        for (const BosKategoriModel& k : categories)
            if (item.kategoriId && k.id == *item.kategoriId)
                kategori = k.name;
        // Prices are rounded to whole numbers, so 12500.4 is written as 12500. A price of zero or
        // less gives a blank cell, which the import reads back as 0.
        sheet.appendRow({item.namaItem, item.jenjang.value_or(QString()), item.kelas.value_or(QString()), item.satuan,
                         kategori, item.harga > 0 ? QString::number(qint64(std::llround(item.harga))) : QString()});
    }
    for (int c = 0; c < 6; ++c)
        sheet.setColumnWidth(c, 20);
}

// A cell as trimmed text; none when missing or empty. A number cell keeps its value's digits.
std::optional<QString> templateCell(const xlsx::Sheet& sheet, int row, int column)
{
    const xlsx::Cell& cell = sheet.cell(row, column);
    if (cell.isEmpty())
        return std::nullopt;
    // Fifteen significant digits drop the noise of binary fractions and add no decimals to whole
    // numbers: a class typed as the number 7 gives "7", not "7.0", and so matches the same class
    // typed as text.
    const QString text =
        cell.isNumber() ? QString::number(cell.numberValue(), 'g', 15) : sheet.displayText(row, column).trimmed();
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

} // namespace

QString bosSheetName(const QString& name, const QStringList& taken)
{
    QString clean = name;
    for (const QChar c : QStringLiteral("\\/*?[]:"))
        clean.remove(c);
    // Workbook applications refuse an apostrophe at either end and the name "History".
    while (clean.startsWith(QLatin1Char('\'')))
        clean.remove(0, 1);
    while (clean.endsWith(QLatin1Char('\'')))
        clean.chop(1);
    if (clean.trimmed().isEmpty() || clean.compare(QLatin1StringView("History"), Qt::CaseInsensitive) == 0)
        clean = QStringLiteral("Template");
    clean.truncate(31);
    // Letter case is ignored because workbook applications take "Kantor" and "kantor" for the same
    // sheet name.
    const auto free = [&](const QString& candidate) {
        for (const QString& t : taken)
            if (t.compare(candidate, Qt::CaseInsensitive) == 0)
                return false;
        return true;
    };
    if (free(clean))
        return clean;
    // Ends without an upper bound, since taken is finite and each n gives another suffix. With
    // "Kantor" taken, a second "kantor" becomes "kantor (1)".
    for (int n = 1;; ++n) {
        const QString suffix = QStringLiteral(" (%1)").arg(n);
        // The stem gives way to the suffix, so the whole stays within 31 characters: " (1)" leaves
        // 27 for the stem, " (10)" leaves 26.
        QString candidate = clean.left(31 - suffix.size());
        while (candidate.endsWith(QLatin1Char('\'')))
            candidate.chop(1);
        candidate += suffix;
        if (free(candidate))
            return candidate;
    }
}

// Turns a sheet into items ready to be written, reading the columns in the order of
// kTemplateHeader. Nothing is reported as an error here: a cell that cannot be used falls back to
// a default, and a row without a name is left out.
QList<BosTemplateItemWrite> bosParseTemplateRows(const xlsx::Sheet& sheet, const QList<BosKategoriModel>& categories)
{
    QList<BosTemplateItemWrite> rows;
    // Row 0 is taken as the heading without being read, so a sheet without headings loses its
    // first item.
    for (int r = 1; r < sheet.rowCount(); ++r) {
        const std::optional<QString> name = templateCell(sheet, r, 0);
        // A blank name skips this row only; rows below a gap are still read.
        if (!name)
            continue;
        BosTemplateItemWrite row;
        row.namaItem = *name;
        row.jenjang = templateCell(sheet, r, 1);
        row.kelas = templateCell(sheet, r, 2);
        row.satuan = templateCell(sheet, r, 3).value_or(QStringLiteral("Buah"));
        // Names are compared without regard to case, and the first match is kept. An unknown
        // category leaves the item without one instead of refusing the row.
        if (const auto kategori = templateCell(sheet, r, 4))
            for (const BosKategoriModel& k : categories)
                if (!row.kategoriId && k.name.toLower() == kategori->toLower())
                    row.kategoriId = k.id;
        // A number cell's price is its value; a text cell loses its "." and "," grouping.
        const xlsx::Cell& price = sheet.cell(r, 5);
        if (price.isNumber()) {
            row.harga = price.numberValue();
        } else {
            // The text "12.500" becomes "12500" and gives 12500. A missing cell or a text such as
            // "Rp 5000" does not convert, and the price is 0.
            QString text = templateCell(sheet, r, 5).value_or(QString());
            text.remove(QLatin1Char('.'));
            text.remove(QLatin1Char(','));
            bool ok = false;
            const double value = text.toDouble(&ok);
            row.harga = ok ? value : 0;
        }
        rows << row;
    }
    return rows;
}

// Builds one workbook with a sheet for each template and saves it once at the end. A fetch that
// throws leaves before the save, so no workbook with only some of the templates is written.
QCoro::Task<> AdminBosTemplateScreen::_exportAllTemplates()
{
    QPointer<AdminBosTemplateScreen> self(this);
    if (m_templates.isEmpty()) {
        SnackBarHelper::warning(this, QStringLiteral("Tidak ada template untuk di-export"));
        co_return;
    }
    // Copies, because the coroutine pauses at every fetch: the screen may reload its lists or be
    // gone by the time it goes on. The inner lambda can capture these by reference since this
    // coroutine waits for it.
    const QList<BosTemplateModel> templates = m_templates;
    const QList<BosKategoriModel> categories = m_kategori;
    BosTemplateService service = m_templateService;
    co_await writeFlow(this, {.failurePrefix = QStringLiteral("Gagal export: ")}, [&]() -> QCoro::Task<> {
        xlsx::WorkbookWriter book;
        QStringList names;
        for (const BosTemplateModel& t : templates) {
            const QList<BosTemplateItemModel> items = co_await service.fetchItems(t.id);
            const QString sheetName = bosSheetName(t.name, names);
            // Handed to the next call, so two templates of the same name get different sheets.
            names << sheetName;
            writeTemplateSheet(book.addSheet(sheetName), items, categories);
        }
        const QString path = bos::saveToDocuments(book.toBytes(), QStringLiteral("template_belanja_") + bosFileStamp()
                                                                      + QStringLiteral(".xlsx"));
        // Checked after the save: if the screen was closed meanwhile the file is still written,
        // only the notice and the opening are dropped.
        if (!self)
            co_return;
        SnackBarHelper::success(this, QStringLiteral("Template berhasil di-export"));
        // The file is already saved at this point, so the error names its path and the user can
        // still find it.
        if (!platform::Services::opener().openFile(path))
            throw std::runtime_error("Berkas tidak dapat dibuka: " + path.toStdString());
    });
}

// The template is taken by value because the coroutine still needs its id and name after pauses,
// when a reference into the screen's list could have become invalid.
QCoro::Task<> AdminBosTemplateScreen::_exportSingleTemplate(BosTemplateModel chosen)
{
    QPointer<AdminBosTemplateScreen> self(this);
    const QList<BosKategoriModel> categories = m_kategori;
    BosTemplateService service = m_templateService;
    co_await writeFlow(this, {.failurePrefix = QStringLiteral("Gagal export: ")}, [&]() -> QCoro::Task<> {
        const QList<BosTemplateItemModel> items = co_await service.fetchItems(chosen.id);
        xlsx::WorkbookWriter book;
        // The one sheet follows the same rule as the export of all, so every name gives a readable book.
        writeTemplateSheet(book.addSheet(bosSheetName(chosen.name, {})), items, categories);
        // The time in milliseconds keeps repeated exports of one template apart: "Belanja Rutin"
        // is saved as "template_belanja_rutin_", the time and ".xlsx".
        const QString path = bos::saveToDocuments(
            book.toBytes(), QStringLiteral("template_")
                                + chosen.name.toLower().replace(QLatin1Char(' '), QLatin1Char('_')) + QLatin1Char('_')
                                + QString::number(platform::Services::clock().now().toMSecsSinceEpoch())
                                + QStringLiteral(".xlsx"));
        if (!self)
            co_return;
        SnackBarHelper::success(this, QStringLiteral("\"%1\" di-export").arg(chosen.name));
        if (!platform::Services::opener().openFile(path))
            throw std::runtime_error("Berkas tidak dapat dibuka: " + path.toStdString());
    });
}

// Picks a workbook, reads all its sheets, then asks whether they become a new template or join the
// selected one. The sheets are read before the question, so an unreadable file is told without the
// dialog appearing.
QCoro::Task<> AdminBosTemplateScreen::_importFromExcel()
{
    QPointer<AdminBosTemplateScreen> self(this);
    try {
        const QByteArray bytes = co_await bosPickWorkbook(this);
        // No bytes means there is nothing to import, and the flow ends without a notice.
        if (bytes.isEmpty())
            co_return;
        const xlsx::WorkbookReader reader(bytes);
        if (reader.sheetCount() == 0) {
            SnackBarHelper::error(this, QStringLiteral("File Excel kosong"));
            co_return;
        }
        QList<xlsx::Sheet> sheets;
        for (int i = 0; i < reader.sheetCount(); ++i)
            sheets << reader.sheet(i);

        auto* ask = new QDialog;
        ask->setObjectName(QStringLiteral("importTemplateDialog"));
        ask->setMinimumWidth(400);
        auto* column = new QVBoxLayout(ask);
        column->setContentsMargins(24, 24, 24, 16);
        column->addWidget(styledLabel(QStringLiteral("Import Template"), toolkit::TextStyle::HeadlineSmall,
                                      QStringLiteral("dialogTitle")));
        column->addWidget(styledLabel(QStringLiteral("Ditemukan %1 sheet dalam file:").arg(sheets.size()),
                                      toolkit::TextStyle::TitleSmall, QStringLiteral("dialogMessage")));
        for (const QString& name : reader.sheetNames())
            column->addWidget(
                styledLabel(QStringLiteral("▦ ") + name, toolkit::TextStyle::BodyMedium, QStringLiteral("sheetName")));
        column->addWidget(styledLabel(QStringLiteral("Pilih lokasi import:"), toolkit::TextStyle::TitleSmall));
        auto* buttons = new QHBoxLayout;
        buttons->addStretch(1);
        auto* cancel = new toolkit::TextButton(QStringLiteral("Batal"));
        cancel->setObjectName(QStringLiteral("cancelButton"));
        QObject::connect(cancel, &QPushButton::clicked, ask, &QDialog::reject);
        buttons->addWidget(cancel);
        auto* asNew = new toolkit::OutlinedButton(QStringLiteral("Template Baru"));
        asNew->setObjectName(QStringLiteral("importNewButton"));
        // The answers 2 and 3 stay clear of QDialog's own 0 for rejected and 1 for accepted, so
        // cancelling or closing the dialog matches neither branch below.
        QObject::connect(asNew, &QPushButton::clicked, ask, [ask] { ask->done(2); });
        buttons->addWidget(asNew);
        // Without a selected template there is nothing to import into, and only the new template
        // is offered.
        if (m_selected) {
            auto* into = new toolkit::FilledButton(QStringLiteral("Ke \"%1\"").arg(m_selected->name));
            into->setObjectName(QStringLiteral("importExistingButton"));
            QObject::connect(into, &QPushButton::clicked, ask, [ask] { ask->done(3); });
            buttons->addWidget(into);
        }
        column->addLayout(buttons);
        const int answer = co_await toolkit::showDialog(this, ask);
        if (!self)
            co_return;
        if (answer == 2)
            co_await _importAsNewTemplate(sheets);
        else if (answer == 3)
            co_await _importToExistingTemplate(sheets);
    } catch (const std::exception& e) {
        if (self)
            SnackBarHelper::error(this, QStringLiteral("Gagal baca file: ") + failureText(e));
    }
}

// Adds the items of all sheets to one template and returns the sum of the counts the service
// reports. Each sheet is a call of its own, so when a later one throws, the items of the earlier
// sheets are already written. The members are copied before the first pause and not touched after
// it.
QCoro::Task<int> AdminBosTemplateScreen::importSheets(QList<xlsx::Sheet> sheets, QString templateId)
{
    BosTemplateService service = m_templateService;
    const QList<BosKategoriModel> categories = m_kategori;
    int count = 0;
    for (const xlsx::Sheet& sheet : sheets) {
        // Fewer than two rows means a heading at most, so no item can follow.
        if (sheet.rowCount() < 2)
            continue;
        const QList<BosTemplateItemWrite> rows = bosParseTemplateRows(sheet, categories);
        if (!rows.isEmpty())
            count += co_await service.bulkCreateItems(rows, templateId);
    }
    co_return count;
}

QCoro::Task<> AdminBosTemplateScreen::_importAsNewTemplate(QList<xlsx::Sheet> sheets)
{
    QPointer<AdminBosTemplateScreen> self(this);
    auto* dialog = new FormDialog(QStringLiteral("Import sebagai Template Baru"), QStringLiteral("Import"),
                                  QStringLiteral("importNewDialog"));
    dialog->setMinimumWidth(400);
    auto* name =
        dialog->addField(new toolkit::TextField(QStringLiteral("Nama Template *")), QStringLiteral("nameField"));
    // Only a suggestion for the user to change. All sheets go into the one template, whatever
    // their own names are.
    name->setText(sheets.isEmpty() ? QString() : sheets.first().name());
    auto* description = dialog->addField(new toolkit::TextField(QStringLiteral("Deskripsi (opsional)")),
                                         QStringLiteral("descriptionField"));
    dialog->setCheck([dialog, name] {
        if (!name->text().trimmed().isEmpty())
            return true;
        SnackBarHelper::error(dialog, QStringLiteral("Nama wajib diisi"));
        return false;
    });
    // The template is created with the form open: a refused creation keeps the name and the
    // description for another try. Once it exists the form closes whatever the sheets bring, so a
    // second press never makes a second template; a failed sheet is told after it.
    struct Outcome {
        std::optional<BosTemplateModel> created;
        int count = 0;
        QString failure;
    };
    // Shared because the submit step fills it and this coroutine reads it after the dialog has
    // closed; the lambda holds its own copy of the pointer.
    auto outcome = std::make_shared<Outcome>();
    BosTemplateService service = m_templateService;
    dialog->setFailureNotice(this);
    dialog->setSubmit(
        [this, self, service, sheets, name, description, outcome]() mutable -> QCoro::Task<> {
            const QString descriptionText = description->text().trimmed();
            outcome->created = co_await service.createTemplate(
                name->text().trimmed(),
                descriptionText.isEmpty() ? std::nullopt : std::optional<QString>(descriptionText));
            if (!self)
                co_return;
            try {
                outcome->count = co_await importSheets(sheets, outcome->created->id);
            } catch (const std::exception& e) {
                outcome->failure = failureText(e);
            }
        },
        QStringLiteral("Gagal import: "));
    const int result = co_await toolkit::showDialog(this, dialog);
    // A cancelled form ends here, as does one that closed without a created template.
    if (!self || result != QDialog::Accepted || !outcome->created)
        co_return;
    const BosTemplateModel created = *outcome->created;
    if (outcome->failure.isEmpty())
        SnackBarHelper::success(
            this, QStringLiteral("Template \"%1\" dibuat dengan %2 item").arg(created.name).arg(outcome->count));
    else
        SnackBarHelper::error(this, QStringLiteral("Gagal import: ") + outcome->failure);
    // Also runs after a failed sheet, so the new template is shown with the items that did arrive.
    co_await writeFlow(this, {.failurePrefix = QStringLiteral("Gagal import: ")}, [&]() -> QCoro::Task<> {
        co_await _load();
        if (!self)
            co_return;
        // Set after _load, so whatever selection the reload left is replaced by the new template
        // before render draws it.
        m_selected = created;
        render();
        co_await _loadItems(created.id);
    });
}

QCoro::Task<> AdminBosTemplateScreen::_importToExistingTemplate(QList<xlsx::Sheet> sheets)
{
    // Looked at again although the button is offered only with a selection, because the dialog was
    // open in between.
    if (!m_selected)
        co_return;
    QPointer<AdminBosTemplateScreen> self(this);
    // A copy keeps the import on the template chosen at the start, even if another is selected
    // while the sheets are being written.
    const BosTemplateModel target = *m_selected;
    co_await writeFlow(this, {.failurePrefix = QStringLiteral("Gagal import: ")}, [&]() -> QCoro::Task<> {
        const int count = co_await importSheets(sheets, target.id);
        if (!self)
            co_return;
        SnackBarHelper::success(this, QStringLiteral("%1 item ditambahkan ke \"%2\"").arg(count).arg(target.name));
        co_await _loadItems(target.id);
    });
}
