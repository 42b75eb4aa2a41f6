/*
 * Puts the panel together in one call as a plain widget tree, laid out top to bottom in a single
 * column and keeping no state behind it. Only the wording of the message depends on the argument.
 */
#include "screens/shared/widgets/no_piket_schedule_panel.h"

#include "config/theme.h"

#include "toolkit/widgets/icons.h"
#include "toolkit/widgets/text_style.h"

#include <QColor>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

// The panel comes back without a parent, so the caller has to place it in a layout or give it one.
// The labels belong to the panel through its column.
QWidget* noPiketSchedulePanel(NoScheduleDay day)
{
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("noPiketSchedulePanel"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(32, 32, 32, 32);
    column->setSpacing(0);
    // This stretch and the equal one after the message share the spare height, which keeps the
    // group centred vertically.
    column->addStretch(1);

    // The error colour halfway to white.
    const QColor error = AppTheme::error();
    // Each channel is averaged with 255 in whole numbers, rounding down: 200 becomes 227, and 255
    // stays 255.
    const QColor pale((error.red() + 255) / 2, (error.green() + 255) / 2, (error.blue() + 255) / 2);
    constexpr int kIconSize = 80;
    auto* icon = new QLabel;
    icon->setObjectName(QStringLiteral("noScheduleIcon"));
    icon->setFixedSize(kIconSize, kIconSize);
    icon->setPixmap(toolkit::iconPixmap(toolkit::Icon("event_busy"), pale, kIconSize));
    column->addWidget(icon, 0, Qt::AlignHCenter);
    column->addSpacing(16);

    auto* heading = new QLabel(QStringLiteral("Tidak Ada Jadwal Piket"));
    heading->setObjectName(QStringLiteral("noScheduleTitle"));
    heading->setAlignment(Qt::AlignCenter);
    heading->setWordWrap(true);
    toolkit::setTextStyle(heading, toolkit::TextStyle::TitleLarge);
    heading->setStyleSheet(QStringLiteral("font-weight: 700;")); // bold over the theme's style
    column->addWidget(heading);
    column->addSpacing(8);

    auto* message = new QLabel(
        QStringLiteral("Anda tidak ditugaskan sebagai petugas piket %1.\n"
                       "Hubungi kurikulum untuk penugasan.")
            .arg(day == NoScheduleDay::Today ? QStringLiteral("hari ini") : QStringLiteral("pada tanggal ini")));
    message->setObjectName(QStringLiteral("noScheduleMessage"));
    message->setAlignment(Qt::AlignCenter);
    message->setWordWrap(true);
    toolkit::setTextStyle(message, toolkit::TextStyle::BodyMedium);
    toolkit::setSecondaryText(message);
    column->addWidget(message);
    column->addStretch(1);
    return body;
}
