#pragma once
// The text a screen shows for a failed call, in one of two forms so that a failure reads with one
// prefix:
// - failureText: the reason's own words, for a line that puts its own prefix before it
//   ("Gagal menyimpan: " + failureText(e)). A data service's failure gives its reason without the
//   service's prefix and without the "Exception: " of its what(); the backend client's gives its
//   message, which is Indonesian for the database's and the network's technical failures (and the
//   database's own refusal as it stands); a spreadsheet that cannot be read says so in Indonesian
//   instead of the reader's English; any other failure reads as its own text.
// - failureMessage: the same for a line that shows the failure by itself, where a data service's
//   failure keeps its prefix ("Gagal menyimpan data: …"), so that it still names what failed.
#include <QString>

#include <exception>

QString failureText(const std::exception& failure);
QString failureMessage(const std::exception& failure);
// A line that shows a failure after `prefix`: the prefix and failureText, or failureMessage alone
// when the line has no prefix of its own.
QString failureLine(const QString& prefix, const std::exception& failure);

class AppException;
// A failure kept to be shown later: a data service's as it is, any other as a failure in its own
// words without a prefix, so that both texts above read it as they would the failure itself.
AppException keptFailure(const std::exception& failure);
