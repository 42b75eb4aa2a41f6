#pragma once
// "Error Simpan SPP": the whole text of a failed fee save, scrollable, closed with "Tutup".
#include <QCoroTask>
#include <QString>

class QWidget;

QCoro::Task<> showFeeSaveError(QWidget* context, QString text);
