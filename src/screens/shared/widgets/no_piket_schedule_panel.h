#pragma once
// What a duty screen shows to a user who is not on the duty roster of its day: centred, a calendar
// icon in a pale error colour, the bold title "Tidak Ada Jadwal Piket" and two dimmed lines telling
// whom to ask. Object names "noScheduleIcon", "noScheduleTitle", "noScheduleMessage".
class QWidget;

// The screens of today say "hari ini"; those of a chosen date (report, notes, absent teachers)
// "pada tanggal ini".
enum class NoScheduleDay { Today, ChosenDate };
QWidget* noPiketSchedulePanel(NoScheduleDay day = NoScheduleDay::Today);
