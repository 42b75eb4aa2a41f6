#pragma once
// Times of day as the database and the forms write them ("07:30", "07:30:00").
#include <QString>
#include <optional>

// Seconds since midnight of "HH:MM" or "HH:MM:SS" (hours 00–23, minutes and seconds 00–59); none
// for any other text.
std::optional<int> secondsOfDay(const QString& time);
