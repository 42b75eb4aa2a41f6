/*
 * A text field whose optional clear button follows the text through textChanged, so typing,
 * setText() and the button itself all keep its visibility right.
 */
#include "widgets/search_field.h"

#include "toolkit/widgets/icon_button.h"

SearchField::SearchField(const QString& hint, const QString& clearToolTip, QWidget* parent)
    : toolkit::TextField(QString(), parent)
{
    setHint(hint);
    setPrefixIcon(toolkit::Icon("search"));
    if (clearToolTip.isEmpty())
        return;
    m_clear = new toolkit::IconButton(toolkit::Icon("clear"), clearToolTip);
    m_clear->setObjectName(QStringLiteral("clearSearchButton"));
    // Clicking the button leaves the focus where it was, so typing can go on.
    m_clear->setFocusPolicy(Qt::NoFocus);
    setSuffixWidget(m_clear);
    m_clear->hide();
    connect(m_clear, &QToolButton::clicked, this, [this] { setText(QString()); });
    connect(this, &toolkit::TextField::textChanged, this,
            [this](const QString& text) { m_clear->setVisible(!text.isEmpty()); });
}
