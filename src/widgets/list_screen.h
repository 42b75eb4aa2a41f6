#pragma once
// A screen that lists records as cards, on the screen frame (`ScreenFrame`) with a body of cards:
// the title bar with its refresh action, the role's drawer, an optional header above the list (a
// search field, a filter), the list body (`CardList`) and the load cycle (`LoadCycle`) that the
// refresh action, the retry and the first frame run. A list screen is then its records, its load,
// its render and its card:
//
//     AdminManageRoomsScreen::AdminManageRoomsScreen(QWidget* parent)
//         : ListScreen({.objectName = "manageRoomsScreen", .title = "Kelola Kamar", .listName = "roomList",
//                       .emptyText = "Belum ada kamar."}, parent) { … }
//     QCoro::Task<> _load() override;   // one read through loads()->read(…), then render()
//     void render() override;           // cards()->setRecords(m_rooms.size(), card factory)
//
// The load starts after the first frame.
#include "toolkit/widgets/confirm_dialog.h"
#include "toolkit/widgets/icons.h"
#include "toolkit/widgets/scaffold.h"

#include <QCoroTask>
#include <QString>
#include <functional>
#include <memory>

class CardList;
class QLabel;
class LoadCycle;
class ScreenFrame;

namespace toolkit {
class FloatingActionButton;
class IconButton;
} // namespace toolkit

struct ListScreenSetup {
    QString objectName;
    QString title;
    // The scroller's name (tests find the list by it).
    QString listName;
    // The empty list's text, centred and secondary ("emptyText"), unless `emptyView` is given.
    QString emptyText;
    QWidget* emptyView = nullptr;
    QString refreshName = QStringLiteral("refreshButton");
    // Off: the title bar has no refresh action; a failed load that leaves nothing to show offers
    // "Coba Lagi" in the list instead.
    bool refreshAction = true;
    // F5 reloads as well (the wheel never does).
    bool refreshKey = false;
};

class ListScreen : public toolkit::Scaffold {
    Q_OBJECT
public:
    ~ListScreen() override;

    CardList* cards() const;
    LoadCycle* loads() const;
    // The title bar's refresh action; null when the screen has none.
    toolkit::IconButton* refreshAction() const;

protected:
    explicit ListScreen(const ListScreenSetup& setup, QWidget* parent = nullptr);

    ScreenFrame& frame() const { return *m_frame; }

    // Reads the records through loads()->read and draws them.
    virtual QCoro::Task<> _load() = 0;
    // Draws the records the screen holds into cards().
    virtual void render() = 0;

    // The floating action button; off while a load runs when `offWhileLoading`.
    toolkit::FloatingActionButton* addFloatingAction(toolkit::Icon icon, const QString& toolTip, const QString& name,
                                                     std::function<void()> onClick, bool offWhileLoading = false);
    // A widget above the list (a search field, a filter row).
    void setListHeader(QWidget* header);

    // The flows after a user's action, read top to bottom: the write, a notice of its failure
    // (`failurePrefix` and the failure's text) or else the reload. False when the write failed
    // or the screen closed meanwhile.
    QCoro::Task<bool> writeThenReload(std::function<QCoro::Task<>()> write,
                                      QString failurePrefix = QStringLiteral("Gagal: "));
    // The same after asking first (a delete, say); nothing happens when the user declines.
    QCoro::Task<bool> confirmThenWrite(toolkit::ConfirmOptions question, std::function<QCoro::Task<>()> write,
                                       QString failurePrefix = QStringLiteral("Gagal: "));

private:
    std::unique_ptr<ScreenFrame> m_frame;
};

// The centred secondary text of an empty list, named "emptyText".
QWidget* emptyListText(const QString& text);
// An empty list's page: a large grey icon over the text ("emptyText") and, when given, a smaller
// hint under it ("emptyHint"), centred.
QWidget* emptyListView(toolkit::Icon icon, const QString& text, const QString& hint = {});
// A centred wrapping text named `objectName`, for an empty or no-match page whose text the screen
// sets as its state changes; muted in the secondary colour when `secondary`.
QLabel* centredListText(const QString& objectName, bool secondary);
