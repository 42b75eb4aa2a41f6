#pragma once
// The text a screen shows for a failed call: the failure's own message.
#include <QString>

#include <exception>

inline QString failureText(const std::exception& failure) { return QString::fromUtf8(failure.what()); }
