#pragma once
// Plain views of the backup screen; they hold no state of the screen.
// - backupStatusLook: the label, icon and colour of a request's status.
// - StatusIcon: a status icon that cross-fades to the next one in 300 ms.
// - ConnRow: one line of the result dialogs (an icon in a colour, its title and message).
// - showConnDialog: a result dialog of such lines, an optional text under them, and "Tutup".
#include "toolkit/widgets/icons.h"

#include <QColor>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>

class QVariantAnimation;

struct BackupStatusLook {
    QString label;
    toolkit::Icon icon;
    QColor color;
};
BackupStatusLook backupStatusLook(const QString& status);

class StatusIcon : public QWidget {
    Q_OBJECT
public:
    StatusIcon(toolkit::Icon icon, const QColor& color, QWidget* parent = nullptr);
    // Fades from the icon shown to this one; the same icon and colour change nothing.
    void setIcon(toolkit::Icon icon, const QColor& color);
    toolkit::Icon icon() const { return m_icon; }
    QColor color() const { return m_color; }
    QSize sizeHint() const override { return QSize(24, 24); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    toolkit::Icon m_icon;
    QColor m_color;
    toolkit::Icon m_previous;
    QColor m_previousColor;
    QVariantAnimation* m_fade;
};

// A line of a result dialog, fields in this order: icon, colour, title, message.
struct ConnRow {
    toolkit::Icon icon;
    QColor color;
    QString title;
    QString message;
};
// The row as a widget ("connRow", its texts "connTitle" and "connMessage").
QWidget* connRowView(const ConnRow& row);

// The dialog titled `title` (named `objectName`) with `rows`, then `text` as plain text when given,
// closed by "Tutup" ("closeButton").
QCoro::Task<> showConnDialog(QWidget* context, QString title, QString objectName, QList<ConnRow> rows,
                             QString text = {});
