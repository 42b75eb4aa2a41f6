/*
 * Turns a status text into a label, icon and colour, paints an icon that cross-fades when it
 * changes, and builds dialogs that list results row by row. StatusIcon keeps the outgoing and
 * incoming icon; its animation only asks for repaints, and paintEvent derives both opacities from
 * the animation's current value. showConnDialog stacks a title, one connRowView per row and an
 * optional text, then awaits the dialog.
 */
#include "screens/admin/backup_screen_parts.h"

#include "config/theme.h"
#include "widgets/icon_view.h"
#include "widgets/styled_label.h"

#include "toolkit/dialogs.h"
#include "toolkit/material_colors.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/confirm_dialog.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

BackupStatusLook backupStatusLook(const QString& status)
{
    struct Look {
        const char* status;
        const char* label;
        toolkit::Icon icon;
        QColor color;
    };
    // Built once, on the first call. The match is exact and case-sensitive.
    static const Look looks[] = {
        {"pending", "Menunggu", toolkit::Icon("hourglass_empty"), material::kOrange500},
        {"running", "Sedang Backup…", toolkit::Icon("sync"), material::kBlue500},
        {"success", "Berhasil", toolkit::Icon("check_circle"), material::kGreen500},
        {"failed", "Gagal", toolkit::Icon("error"), material::kRed500},
    };
    for (const Look& look : looks)
        if (status == QLatin1String(look.status))
            return {QString::fromUtf8(look.label), look.icon, look.color};
    // An unlisted status stays visible under its raw text: "queued" would give the label "queued"
    // with a grey help icon.
    return {status, toolkit::Icon("help"), material::kGrey500};
}

// ---- The fading status icon ----------------------------------------------------------------------

StatusIcon::StatusIcon(toolkit::Icon icon, const QColor& color, QWidget* parent)
    : QWidget(parent)
    , m_icon(icon)
    , m_color(color)
    , m_fade(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("statusIcon"));
    setFixedSize(24, 24);
    m_fade->setDuration(300);
    m_fade->setStartValue(0.0);
    m_fade->setEndValue(1.0);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void StatusIcon::setIcon(toolkit::Icon icon, const QColor& color)
{
    // Without this return, setting the icon already shown would restart the fade and make it
    // flicker.
    if (icon == m_icon && color == m_color)
        return;
    // The old pair has to be saved before the next two lines overwrite it, since paintEvent fades
    // it out.
    m_previous = m_icon;
    m_previousColor = m_color;
    m_icon = icon;
    m_color = color;
    // start() does nothing on an animation that is already running, so stop() is needed for a
    // change during a fade to begin again at 0.
    m_fade->stop();
    m_fade->start();
}

void StatusIcon::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Outside a running fade the icon counts as fully shown, so a new StatusIcon paints at once
    // and its unset m_previous is never drawn. The fade is linear: 90 ms into the 300, the new
    // icon has opacity 0.3 and the old one 0.7.
    const qreal shown = m_fade->state() == QAbstractAnimation::Running ? m_fade->currentValue().toReal() : 1.0;
    if (shown < 1.0) {
        painter.setOpacity(1.0 - shown);
        painter.drawPixmap(0, 0, toolkit::iconPixmap(m_previous, m_previousColor, 24, devicePixelRatioF()));
    }
    painter.setOpacity(shown);
    painter.drawPixmap(0, 0, toolkit::iconPixmap(m_icon, m_color, 24, devicePixelRatioF()));
}

// ---- Result dialogs ------------------------------------------------------------------------------

QWidget* connRowView(const ConnRow& row)
{
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("connRow"));
    auto* line = new QHBoxLayout(view);
    line->setContentsMargins(0, 6, 0, 6);
    line->setSpacing(10);
    line->addWidget(new IconView(row.icon, 20, row.color), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(styledLabel(row.title, toolkit::TextStyle::TitleSmall, QStringLiteral("connTitle")));
    auto* message = styledLabel(row.message, toolkit::TextStyle::BodySmall, QStringLiteral("connMessage"),
                                AppTheme::secondaryText());
    message->setWordWrap(true);
    texts->addWidget(message);
    line->addLayout(texts, 1);
    return view;
}

// The texts and rows are taken by value because a coroutine keeps its parameters in its own frame;
// references could dangle while the dialog is awaited.
QCoro::Task<> showConnDialog(QWidget* context, QString title, QString objectName, QList<ConnRow> rows, QString text)
{
    auto* dialog = new QDialog;
    dialog->setObjectName(objectName);
    dialog->setMinimumWidth(340);
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(8);
    column->addWidget(styledLabel(title, toolkit::TextStyle::TitleLarge, QStringLiteral("dialogTitle")));
    for (const ConnRow& row : rows)
        column->addWidget(connRowView(row));
    if (!text.isEmpty()) {
        auto* plain = styledLabel(text, toolkit::TextStyle::BodySmall, QStringLiteral("dialogText"));
        plain->setWordWrap(true);
        plain->setTextInteractionFlags(Qt::TextSelectableByMouse);
        column->addWidget(plain);
    }
    toolkit::addCloseAnswer(column, dialog);
    co_await toolkit::showDialog(context, dialog);
}
