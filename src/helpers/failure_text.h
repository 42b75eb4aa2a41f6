#pragma once
// The text a screen shows for a failed call. A data service's failure reads as it says itself
// ("Exception: " and its Indonesian message); the backend client's reads as its message, which is
// Indonesian for the database's and the network's technical failures; a spreadsheet that cannot
// be read says so; anything else is a failure of the program and reads "Terjadi kesalahan: "
// followed by its own text.
#include <QString>

#include <exception>

QString failureText(const std::exception& failure);
