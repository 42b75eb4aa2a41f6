#pragma once
// Modal dialogs and bottom sheets drawn inside the window above a dimming barrier, awaited
// without a nested event loop:  int r = co_await showDialog(this, new MyDialog);
// While one is open, input to everything beneath it is blocked. The dialog is deleted after the
// awaiting code has run up to its next wait, so it can read the dialog's fields right after.
#include "toolkit/future.h"

#include <optional>

class QDialog;
class QWidget;

namespace toolkit {

// A bottom sheet whose height is a share of the window's height: it opens at `initial`, and a
// vertical drag on the sheet (on its handle, or wherever its content leaves the press to the
// sheet) makes it taller or shorter between `minimum` and `maximum`.
struct SheetExtent {
    double initial = 0.5;
    double minimum = 0.25;
    double maximum = 1.0;
};

// A dialog sized by the window it opens in rather than by its content: the window's width less
// `widthLess` and `heightShare` of its height, following the window when it is resized.
struct WindowShare {
    int widthLess = 16;
    double heightShare = 0.92;
};

// A dialog whose property of this name is true (a form while its write runs) is not dismissed by
// a press on the barrier or a back action; it closes itself when the write has ended.
inline constexpr char kHoldsOpenProperty[] = "holdsOpen";

struct DialogOptions {
    // A press on the barrier outside the dialog rejects it.
    bool barrierDismissible = true;
    // Dialogs only: a size from the window's (centred in it) instead of the content's.
    std::optional<WindowShare> windowShare;
    // Bottom sheets only: a draggable height instead of the height the content asks for.
    std::optional<SheetExtent> sheetExtent;
};

Future<int> showDialog(QWidget* context, QDialog* dialog, DialogOptions options = {});
// The same, anchored to the bottom edge of the window.
Future<int> showBottomSheet(QWidget* context, QDialog* sheet, DialogOptions options = {});

// The dialog that is open on top in the window of `context`, if any.
QDialog* topDialog(const QWidget* context);

} // namespace toolkit
