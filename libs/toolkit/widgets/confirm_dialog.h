#pragma once
// A yes/no question: an optional icon beside the title, the message, a text button that answers
// no and a filled button that answers yes (red for a destructive answer). Shown with showDialog;
// closing it any other way (Escape, the barrier, a back action) answers no.
#include "toolkit/widgets/icons.h"

#include <QColor>
#include <QCoroTask>
#include <QDialog>
#include <QString>

class QBoxLayout;
class QPushButton;

namespace toolkit {

struct ConfirmOptions {
    QString title;
    QString message;
    QString cancelText = QStringLiteral("Batal");
    QString confirmText = QStringLiteral("Ya");
    Icon icon;
    QColor iconColor;
    bool destructive = false;
};

class ConfirmDialog : public QDialog {
    Q_OBJECT
public:
    explicit ConfirmDialog(const ConfirmOptions& options, QWidget* parent = nullptr);
};

// The answers at the end of a dialog: a text button "cancelButton" that rejects it and a filled
// button "confirmButton" that accepts it, right-aligned in a row added to `layout`. Returns the
// accepting button.
QPushButton* addDialogAnswers(QBoxLayout* layout, QDialog* dialog, const QString& cancelText,
                              const QString& confirmText);

// The one answer of a dialog that only shows something: a text button "closeButton" reading
// "Tutup", right-aligned in a row added to `layout`, that accepts the dialog (rejects it when
// `accepts` is false). Returns the button.
QPushButton* addCloseAnswer(QBoxLayout* layout, QDialog* dialog, bool accepts = true);

// Opens the question over the window of `context`; true only for the confirming button.
QCoro::Task<bool> confirm(QWidget* context, ConfirmOptions options);

} // namespace toolkit
