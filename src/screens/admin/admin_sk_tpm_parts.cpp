/*
 * Builds two widgets for the decree form, a team member's row and a read-only date field. A row
 * takes its texts from an SkTpmMember once, in the constructor, and gives the edited ones back
 * through toMember; nothing is written to the member it was built from. Buttons and taps only emit
 * signals, so the owner decides what happens to the row or the date. The date field keeps its
 * value beside the text, and setDate changes both together.
 */
#include "screens/admin/admin_sk_tpm_parts.h"

#include "config/theme.h"
#include "services/pdf_report_service.h"
#include "widgets/icon_view.h"
#include "widgets/record_card.h"
#include "widgets/styled_label.h"

#include "toolkit/material_colors.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/card.h"
#include "toolkit/widgets/text_field.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// Width and height of the number badge in pixels; half of it, 14, is the corner radius that turns
// the square into a circle.
constexpr int kBadgeSize = 28;

toolkit::TextField* memberField(const QString& label, const QString& text, const QString& name)
{
    auto* field = new toolkit::TextField(label);
    field->setObjectName(name);
    field->setText(text);
    field->lineEdit()->setCursorPosition(0); // a long name shows from its start
    return field;
}

} // namespace

MemberForm::MemberForm(const SkTpmMember& member, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("memberRow"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* card = new toolkit::Card;
    card->setObjectName(QStringLiteral("memberCard"));
    card->setProperty("flush", true);
    auto* fields = new QVBoxLayout(card);
    fields->setContentsMargins(12, 14, 8, 14);
    fields->setSpacing(8);

    auto* head = new QHBoxLayout;
    head->setSpacing(10);
    // The badge starts without text, because a row does not know its position; it stays blank
    // until the owner calls setNumber.
    m_number = styledLabel(QString(), toolkit::TextStyle::LabelLarge, QStringLiteral("memberNumber"),
                           AppTheme::scheme().onPrimary);
    m_number->setAlignment(Qt::AlignCenter);
    m_number->setFixedSize(kBadgeSize, kBadgeSize);
    // setStyleSheet replaces the whole sheet, so the label's own rules are put in front to keep
    // them.
    m_number->setStyleSheet(m_number->styleSheet()
                            + QStringLiteral(" background: %1; border-radius: %2px; font-weight: bold;")
                                  .arg(AppTheme::primary().name())
                                  .arg(kBadgeSize / 2));
    head->addWidget(m_number);
    head->addWidget(
        styledLabel(QStringLiteral("Anggota"), toolkit::TextStyle::TitleSmall, QStringLiteral("memberTitle")), 1);
    m_handle = new IconView(toolkit::Icon("drag_indicator"), 24, material::kGrey600);
    m_handle->setObjectName(QStringLiteral("memberHandle"));
    m_handle->setToolTip(QStringLiteral("Geser"));
    head->addWidget(m_handle);
    // The row does not remove itself: the owner has to take it out of its own list as well and
    // number the rest again.
    head->addWidget(recordActionButton(
        RecordAction::remove(QStringLiteral("removeMemberButton"), [this] { emit removeRequested(); })));
    fields->addLayout(head);

    m_jabatan = memberField(QStringLiteral("Jabatan di TPM"), member.jabatan, QStringLiteral("jabatanField"));
    m_namaNip = memberField(QStringLiteral("Nama / NIP"), member.namaNip, QStringLiteral("namaNipField"));
    m_jabatanSekolah =
        memberField(QStringLiteral("Jabatan di Sekolah"), member.jabatanSekolah, QStringLiteral("jabatanSekolahField"));
    fields->addWidget(m_jabatan);
    fields->addWidget(m_namaNip);
    fields->addWidget(m_jabatanSekolah);
    column->addWidget(card);

    auto* below =
        new toolkit::Button(toolkit::Button::Kind::Text, toolkit::Icon("add"), QStringLiteral("Tambah di bawah"));
    below->setObjectName(QStringLiteral("insertBelowButton"));
    below->setIconSize(QSize(16, 16));
    connect(below, &QPushButton::clicked, this, &MemberForm::insertBelowRequested);
    column->addWidget(below, 0, Qt::AlignRight);
}

// The braces fill SkTpmMember by position, so the order here must follow the order of its fields.
// A blank row gives three empty texts; leaving such rows out is up to the caller.
SkTpmMember MemberForm::toMember() const
{
    return {m_jabatan->text().trimmed(), m_namaNip->text().trimmed(), m_jabatanSekolah->text().trimmed()};
}

void MemberForm::setNumber(int number) { m_number->setText(QString::number(number)); }

DecreeDateField::DecreeDateField(const QString& label, const QString& objectName, QWidget* parent) : QWidget(parent)
{
    setObjectName(objectName);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    m_field = new toolkit::TextField(label);
    m_field->setObjectName(QStringLiteral("dateText"));
    m_field->setReadOnly(true);
    m_field->setSuffixIcon(toolkit::Icon("calendar_today"));
    m_field->lineEdit()->setCursor(Qt::PointingHandCursor);
    // The click lands on the inner line edit, not on this widget, so a filter there is what
    // notices it.
    m_field->lineEdit()->installEventFilter(this);
    box->addWidget(m_field);
    // Comes last, since setDate writes into m_field, which must exist by then.
    setDate(std::nullopt);
}

// Emits no signal, so a caller that sets the date gets no echo. An empty style sheet brings the
// normal text colour back after the grey of the placeholder.
void DecreeDateField::setDate(std::optional<QDate> date)
{
    m_date = date;
    m_field->setText(dateText(date));
    m_field->lineEdit()->setStyleSheet(date ? QString() : QStringLiteral("color: %1;").arg(material::kGrey500.name()));
}

QString DecreeDateField::dateText(const std::optional<QDate>& date)
{
    return date ? PdfReportService::skTanggal(*date) : QStringLiteral("Pilih tanggal");
}

// Returns the base class's answer instead of true, so the line edit still gets the release it
// would normally handle.
bool DecreeDateField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_field->lineEdit() && event->type() == QEvent::MouseButtonRelease)
        emit tapped();
    return QWidget::eventFilter(watched, event);
}
