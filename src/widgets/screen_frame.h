#pragma once
// The frame of a screen that reads its data in a load method: the title bar with a refresh action
// that runs the load, the role's navigation drawer, and a body that stacks the loading indicator
// (shown first) with the views the screen adds. The load also runs once after the first frame.
#include <QString>
#include <functional>

class QStackedLayout;
class QWidget;

namespace toolkit {
class IconButton;
class Scaffold;
} // namespace toolkit

struct ScreenFrame {
    toolkit::IconButton* refreshAction = nullptr; // "refreshAction", tool tip "Muat ulang"
    QStackedLayout* states = nullptr;             // the body's views, the loading indicator first
    QWidget* loadingView = nullptr;               // the LoadingWidget
};

// Gives `screen` its title bar titled `title` with the refresh action (tool tip "Muat ulang",
// named `refreshName`; none, and null returned, when the name is empty) and the role's AppDrawer;
// the list screens' frame starts from it too.
toolkit::IconButton* setUpTitleBar(toolkit::Scaffold* screen, const QString& title, const QString& refreshName);

// Gives `screen` its title bar titled `title`, the AppDrawer and the stacked body; `load` runs
// after the first frame (unless the screen has gone by then) and on every press of the refresh
// action.
ScreenFrame setUpScreenFrame(toolkit::Scaffold* screen, const QString& title, std::function<void()> load);
