#pragma once
// The user guide's content: for each of the thirteen roles, a line about the role's work and the
// ordered steps of its daily workflow, each naming the route its "Buka" button opens.
#include "toolkit/widgets/icons.h"

#include <QHash>
#include <QList>
#include <QString>

struct PortalFlowStep {
    toolkit::Icon icon;
    QString title;
    QString description;
    QString route; // a name of AppRoutes

    friend bool operator==(const PortalFlowStep&, const PortalFlowStep&) = default;
};

struct PortalFlow {
    QString description;
    QList<PortalFlowStep> steps;
};

// Role key → the role's guide. Built once, on first use.
const QHash<QString, PortalFlow>& portalFlows();
