#pragma once
// The school calendar: an academic year runs from July to June and is written as its two calendar
// years joined by a slash ("2025/2026"); its first semester is July to December, the second
// January to June.
#include <QDate>
#include <QString>

// The academic year a date belongs to: January to June count to the year that began the previous
// July (March 2025 is "2024/2025"), July to December to the year that begins then (July 2025 is
// "2025/2026").
QString academicYearOf(const QDate& date);
// The semester of a date: 1 for July to December, 2 for January to June.
int semesterOf(const QDate& date);
// Whether `text` names an academic year: two four-digit years joined by a slash, the second the one
// after the first ("2025/2026"; not "abc", "2025", "2025/2027").
bool isAcademicYear(const QString& text);
