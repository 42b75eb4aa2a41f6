#pragma once
// The dimmed layer a screen lays over its body while a long action runs (a report being made and
// handed on): a card in the middle with a progress circle and the action's step, "Memproses..."
// when it names none. It takes every tap, so nothing beneath it starts meanwhile. Put it in a
// stacked layout of StackAll mode above the body and show it with setBusy.
#include <QString>
#include <QWidget>

class QLabel;

class BusyLayer : public QWidget {
    Q_OBJECT
public:
    explicit BusyLayer(QWidget* parent = nullptr);

    // Shows the layer (on top) with `step`, or hides it.
    void setBusy(bool busy, const QString& step = {});
    QString stepText() const;

private:
    QLabel* m_step;
};
