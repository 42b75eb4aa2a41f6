#pragma once
// Student affairs' suspensions on "/kesiswaan/skorsing" ("Persetujuan Skorsing"): the shared
// suspension list whose proposals are approved here ("Setujui"), with returns and deletes; the
// proposal form only while the signed-in user also holds "bk".
#include "screens/shared/skorsing_list_screen.h"

class KesiswaanSkorsingScreen : public SkorsingListScreen {
    Q_OBJECT
public:
    explicit KesiswaanSkorsingScreen(QWidget* parent = nullptr);
};
