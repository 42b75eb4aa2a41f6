#pragma once
// The class label of the counselling screens' class choosers and the suspension form.
#include "models/class_model.h"

#include <QString>

// The class name, then " (" + code + ")" when the code is not empty.
inline QString bkClassLabel(const ClassModel& klass)
{
    return klass.code.isEmpty() ? klass.name : klass.name + QStringLiteral(" (") + klass.code + QStringLiteral(")");
}
