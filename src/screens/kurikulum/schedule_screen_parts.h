#pragma once
// Parts shared by the timetable editor's source files: the colours of subjects and activities, the
// tappable grid cell, the day names and the built-in rows.
#include "screens/kurikulum/schedule_screen.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>

namespace schedule_parts {

// A subject's pastel fill and its strong text colour, picked by a stable hash of the subject id
// (an entry without subject takes the first pair).
QColor cellFill(const std::optional<QString>& subjectId);
QColor cellText(const std::optional<QString>& subjectId);
// The fill of an activity: the preset's own colour, any other text the first one.
QColor activityColor(const QString& activity);

// "Senin" … "Sabtu" for 1 … 6; "" otherwise.
QString dayName(int day);
// "Sen" … "Sab" for 1 … 6.
QString dayShortName(int day);

// "07:30" of "07:30:00"; a text shorter than five characters as it is.
QString fmt(const QString& time);

// The twelve rows used when a level has no stored periods, and their breaks.
QList<KurikulumScheduleScreen::TimeSlot> builtInSlots();
QSet<int> builtInBreaks();

// A rounded box filled with one colour that runs `onTap` when it is clicked.
class TapBox : public QWidget {
public:
    TapBox(const QColor& fill, qreal radius, QWidget* parent = nullptr);
    void setOnTap(std::function<void()> onTap);
    QColor fill() const { return m_fill; }
    // Runs what a click runs (for keyboard and tests alike).
    void tap();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QColor m_fill;
    qreal m_radius;
    std::function<void()> m_onTap;
};

} // namespace schedule_parts
