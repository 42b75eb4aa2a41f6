/*
 * Collects a form's fields in a column, then finish() wraps that column in a scroll area above a
 * fixed button bar. Call finish() once, last: until then the content widget has no parent to own
 * it.
 */
#include "widgets/scrolling_form.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QWidget>

ScrollingForm::ScrollingForm(int spacing) : m_content(new QWidget), m_column(new QVBoxLayout(m_content))
{
    m_column->setContentsMargins(16, 12, 16, 16);
    m_column->setSpacing(spacing);
}

QWidget* ScrollingForm::finish(QPushButton* button)
{
    // Takes up the spare height, so a short form's fields stay together at the top.
    m_column->addStretch(1);
    auto* body = new QWidget;
    auto* outer = new QVBoxLayout(body);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("formScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(m_content);
    outer->addWidget(scroll, 1);
    auto* bar = new QWidget;
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 8, 16, 12);
    row->addWidget(button, 1);
    outer->addWidget(bar);
    return body;
}
