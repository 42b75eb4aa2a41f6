#pragma once
// Modal dialogs and bottom sheets drawn inside the window above a dimming barrier, awaited
// without a nested event loop:  int r = co_await showDialog(this, new MyDialog);
// While one is open, input to everything beneath it is blocked. The dialog is deleted after the
// awaiting code has run up to its next wait, so it can read the dialog's fields right after.
#include "toolkit/future.h"

class QDialog;
class QWidget;

namespace toolkit {

struct DialogOptions {
    // A press on the barrier outside the dialog rejects it.
    bool barrierDismissible = true;
};

Future<int> showDialog(QWidget* context, QDialog* dialog, DialogOptions options = {});
// The same, anchored to the bottom edge of the window.
Future<int> showBottomSheet(QWidget* context, QDialog* sheet, DialogOptions options = {});

// The dialog that is open on top in the window of `context`, if any.
QDialog* topDialog(const QWidget* context);

} // namespace toolkit
