#include "screens/shared/widgets/fee_sheet_common.h"

#include "providers/class_provider.h"
#include "services/bendahara_service.h"
#include "widgets/styled_label.h"

#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/circular_progress.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/icons.h"

#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

QString feeCellKey(const QString& studentId, int month)
{
    return studentId + QLatin1Char('|') + QString::number(month);
}

double netMonthlyFee(const StudentModel& student, const QMap<int, double>& prices,
                     const QHash<QString, SppScholarshipModel>& scholarships)
{
    const double fee = BendaharaService::effectiveSpp(BendaharaService::classOf(student), prices);
    const auto scholarship = scholarships.constFind(student.id);
    return fee - (scholarship == scholarships.cend() ? 0.0 : BendaharaService::scholarshipDiscount(*scholarship, fee));
}

QDialog* feeSaveDialogFrame(QVBoxLayout*& column)
{
    auto* dialog = new QDialog;
    dialog->setObjectName(QStringLiteral("sppSaveDialog"));
    column = new QVBoxLayout(dialog);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(10);
    column->addWidget(styledLabel(QStringLiteral("Simpan Pembayaran SPP?"), toolkit::TextStyle::TitleLarge,
                                  QStringLiteral("dialogTitle")));
    return dialog;
}

void addFeeSaveAnswers(QDialog* dialog, QVBoxLayout* column)
{
    auto* answers = new QHBoxLayout;
    answers->addStretch(1);
    const struct {
        const char* text;
        const char* name;
        toolkit::Button::Kind kind;
        int code;
    } buttons[] = {
        {"Batal", "cancelButton", toolkit::Button::Kind::Text, kFeeSaveCancelled},
        {"Simpan Saja", "saveOnlyButton", toolkit::Button::Kind::Outlined, kFeeSaveOnly},
        {"Simpan & Catat Kas", "saveAndPostButton", toolkit::Button::Kind::Filled, kFeeSaveAndPost},
    };
    for (const auto& b : buttons) {
        // "&&" shows the ampersand rather than making it a shortcut marker.
        auto* button =
            new toolkit::Button(b.kind, QString::fromUtf8(b.text).replace(QLatin1Char('&'), QStringLiteral("&&")));
        button->setObjectName(QString::fromLatin1(b.name));
        const int code = b.code;
        QObject::connect(button, &QPushButton::clicked, dialog, [dialog, code] { dialog->done(code); });
        answers->addWidget(button);
    }
    column->addLayout(answers);
}

QLabel* feeChip(const QString& text, const QColor& color, const QString& name)
{
    auto* chip = new QLabel(text);
    chip->setObjectName(name);
    QColor tint = color;
    tint.setAlpha(30);
    chip->setStyleSheet(QStringLiteral("color: %1; background: %2; border: 1px solid %1; border-radius: 4px; "
                                       "font-size: 10px; font-weight: bold; padding: 0 2px;")
                            .arg(color.name(), tint.name(QColor::HexArgb)));
    // As tall as its text and padding, never stretched by its row.
    chip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return chip;
}

QCoro::Task<FeeBase> loadFeeBase(BendaharaService service, ClassProvider& classes)
{
    if (!classes.hasData())
        co_await classes.loadClasses();
    auto prices = service.getSppSettingsMap();
    auto scholarships = service.getScholarshipMapByStudent();
    FeeBase base;
    base.prices = co_await std::move(prices);
    base.scholarships = co_await std::move(scholarships);
    co_return base;
}

void fillClassPicker(toolkit::DropDown* picker, const QList<ClassModel>& classes, const QString& chosenId)
{
    const QSignalBlocker blocker(picker);
    picker->clear();
    picker->comboBox()->setPlaceholderText(QStringLiteral("Pilih kelas"));
    for (const ClassModel& c : classes)
        picker->addItem(c.name, c.id);
    picker->setCurrentIndex(chosenId.isEmpty() ? -1 : picker->findData(chosenId));
}

PdfBarAction addPdfBarAction(toolkit::AppBar* bar, QObject* context, std::function<void()> run)
{
    PdfBarAction action;
    action.button = bar->addAction(toolkit::Icon("picture_as_pdf"), QStringLiteral("Cetak PDF"));
    action.button->setObjectName(QStringLiteral("pdfAction"));
    QObject::connect(action.button, &QAbstractButton::clicked, context, std::move(run));
    auto* ring = new toolkit::CircularProgress;
    ring->setObjectName(QStringLiteral("pdfProgress"));
    ring->setDiameter(18);
    ring->setStrokeWidth(2);
    ring->setColor(Qt::white);
    ring->setFixedSize(18, 18);
    action.progress = new QWidget;
    auto* row = new QHBoxLayout(action.progress);
    row->setContentsMargins(11, 0, 11, 0);
    row->addWidget(ring);
    action.progress->hide();
    bar->addActionWidget(action.progress);
    return action;
}

void PdfBarAction::show(bool visible, bool exporting) const
{
    button->setVisible(visible && !exporting);
    button->setEnabled(!exporting);
    progress->setVisible(visible && exporting);
}
