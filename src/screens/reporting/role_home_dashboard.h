#pragma once
// What the homes of the roles that only watch the school share (the foundation, the boarding
// head, student affairs, the administrative office): the title bar with the role's drawer, and one
// scrolling list that opens with the greeting (the signed-in user's name and the effective role's
// label as badge) followed by the home's own sections. The home holds no data: its summary blocks
// load their own figures once, when the home is made, and keep them while it stays open; a change
// of the signed-in user redraws only the greeting.
#include "widgets/dashboard_widgets.h"

#include "toolkit/widgets/scaffold.h"

#include <QString>
#include <memory>
#include <span>

class ScreenFrame;

class QVBoxLayout;

class RoleHomeDashboard : public toolkit::Scaffold {
    Q_OBJECT
public:
    ~RoleHomeDashboard() override;

protected:
    RoleHomeDashboard(const QString& objectName, const QString& title, QWidget* parent = nullptr);

    // The list under the greeting, to add the sections to.
    QVBoxLayout* sections() const { return m_sections; }
    // A section title with `spaceAbove` pixels above it.
    void addSectionTitle(const QString& title, int spaceAbove);
    // The tiles in a wrapping row, 12 pixels apart, 16 from the sides.
    void addTiles(std::span<const QuickActionEntry> tiles);
    // Ends the list with `spaceBelow` pixels and shows it.
    void finish(int spaceBelow);
    // The sections of a home that watches: "Ringkasan" with the figures of `role`, then
    // "Rekap & Monitoring" with `tiles`, and 32 pixels below.
    void addWatchingSections(const QString& role, std::span<const QuickActionEntry> tiles);
    // The four tiles of the foundation and the boarding head.
    static std::span<const QuickActionEntry> recapTiles();

private:
    QWidget* buildHeader() const;

    std::unique_ptr<ScreenFrame> m_frame; // the bar and the dashboard with its reads
    QVBoxLayout* m_sections = nullptr;
    QWidget* m_header = nullptr;
};
