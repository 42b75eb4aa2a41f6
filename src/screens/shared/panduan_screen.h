#pragma once
// "/panduan": the user guide. The daily workflow of the role the user works in, as numbered
// steps that each open their feature's screen; redrawn when the active role changes.
#include "toolkit/widgets/scaffold.h"

#include <QPointer>
#include <memory>

class AuthProvider;
class QScrollArea;
class QVariantAnimation;
class EntranceEffect;
class ScreenFrame;

namespace toolkit {
class IconButton;
}

class PanduanScreen : public toolkit::Scaffold {
    Q_OBJECT
public:
    explicit PanduanScreen(QWidget* parent = nullptr);
    ~PanduanScreen() override;

    // The refresh: shows the refresh indicator briefly; the guide is constant, so nothing
    // changes. F5 starts it; the wheel only scrolls the list.
    void refresh();
    bool isRefreshing() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void render();
    void showHelpDialog();
    void applyHeaderAnimation(qreal progress);
    void placeRefreshIndicator();

    AuthProvider& m_auth;
    std::unique_ptr<ScreenFrame> m_frame; // the bar, titled for the role's guide or its absence
    QPointer<toolkit::IconButton> m_help;
    QVariantAnimation* m_headerAnimController;
    EntranceEffect* m_headerEffect = nullptr;
    QScrollArea* m_list = nullptr;
    QWidget* m_refreshIndicator = nullptr;
    QString m_shownRole;
    bool m_built = false;
};
