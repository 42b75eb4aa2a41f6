#pragma once
// The text a screen shows for a failed call. A data service's failure reads as it says itself
// ("Exception: " and its Indonesian message); the backend client's reads as its message, which is
// Indonesian for the database's and the network's technical failures; a spreadsheet that cannot
// be read says so in Indonesian instead of the reader's English; any other failure reads as its
// own text (the services wrap a program error as "Terjadi kesalahan: " themselves, and screens
// pass a state's stored failure text on as one).
#include <QString>

#include <exception>

QString failureText(const std::exception& failure);
// The same without the "Exception: " that a data service's failure reads with: its own message,
// for a text that names the failure after a prefix of its own ("Gagal menyimpan: " …).
QString failureMessage(const std::exception& failure);
