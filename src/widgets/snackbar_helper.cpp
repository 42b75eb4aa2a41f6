#include "widgets/snackbar_helper.h"

#include "toolkit/notice_host.h"
#include "toolkit/widgets/icons.h"
#include "toolkit/widgets/shadow.h"

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <limits>

namespace {

// The bar's measures: 12-pixel medium-weight text beside a 16-pixel icon, corners of radius 10
// (the host keeps it 16 from the window's left, right and bottom edges).
constexpr int kSnackbarRadius = 10;
constexpr int kSnackbarIconSize = 16;
constexpr int kTextPixelSize = 12;
// A message longer than this many lines scrolls inside the bar instead of covering the window.
constexpr int kMaxShownLines = 8;

struct Look {
    QColor background;
    toolkit::Icon icon;
    const char* name;
};

// The message of the bar: the wrapped text as high as it needs, up to kMaxShownLines lines; a longer
// one (a list of what a form lacks) scrolls inside that height, with the wheel or its scroll bar.
class BoundedMessage : public QScrollArea {
public:
    explicit BoundedMessage(QLabel* text) : m_text(text)
    {
        setObjectName(QStringLiteral("snackBarScroll"));
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setWidget(text);
        // The bar's colour shows through: setWidget() makes the text paint the window colour.
        text->setAutoFillBackground(false);
        viewport()->setAutoFillBackground(false);
        setAutoFillBackground(false);
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    int maxHeight() const { return m_text->fontMetrics().lineSpacing() * kMaxShownLines; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        const int needed = m_text->heightForWidth(width);
        return needed > maxHeight() ? maxHeight() : needed;
    }
    QSize sizeHint() const override
    {
        const QSize text = m_text->sizeHint();
        return QSize(text.width(), qMin(text.height(), maxHeight()));
    }
    QSize minimumSizeHint() const override { return QSize(0, m_text->minimumHeight()); }

private:
    QLabel* m_text;
};

// The notice bar: the kind's colour as a rounded rectangle, the icon at the left centred on the
// message's height, the message wrapping over as many lines as it needs, up to a bounded height.
class SnackBar : public QWidget {
public:
    SnackBar(const QString& message, const Look& look) : m_background(look.background)
    {
        setObjectName(QStringLiteral("snackBar"));
        setProperty("kind", QString::fromLatin1(look.name));
        setAttribute(Qt::WA_TransparentForMouseEvents, false);

        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(16, 12, 16, 12);
        row->setSpacing(12);

        if (!look.icon.isNull()) {
            auto* icon = new QLabel(this);
            icon->setObjectName(QStringLiteral("snackBarIcon"));
            icon->setFixedSize(kSnackbarIconSize, kSnackbarIconSize);
            icon->setPixmap(toolkit::iconPixmap(look.icon, Qt::white, kSnackbarIconSize, devicePixelRatioF()));
            row->addWidget(icon, 0, Qt::AlignVCenter);
        }

        auto* text = new QLabel(message, this);
        text->setObjectName(QStringLiteral("snackBarMessage"));
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        text->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        text->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        // An empty message still gives the bar one line's height.
        QFont font = text->font();
        font.setPixelSize(kTextPixelSize);
        font.setWeight(QFont::Medium);
        text->setFont(font);
        text->setMinimumHeight(QFontMetrics(font).height());
        QPalette palette = text->palette();
        palette.setColor(QPalette::WindowText, Qt::white);
        text->setPalette(palette);
        row->addWidget(new BoundedMessage(text), 1);
    }

    QColor background() const { return m_background; }

    // A white text button at the bar's end.
    QPushButton* addButton(const QString& text, const QString& name)
    {
        auto* button = new QPushButton(text, this);
        button->setObjectName(name);
        button->setFlat(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(
            QStringLiteral("QPushButton { color: white; font-weight: bold; border: none; padding: 0 4px; }"));
        static_cast<QHBoxLayout*>(layout())->addWidget(button, 0, Qt::AlignVCenter);
        return button;
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(toolkit::roundedPath(rect(), toolkit::CornerRadii::all(kSnackbarRadius)), m_background);
    }

private:
    QColor m_background;
};

} // namespace

void SnackBarHelper::error(QWidget* context, const QString& message) { show(context, message, Kind::Error); }
void SnackBarHelper::error(QWidget* context, const QString& message, int durationMs)
{
    show(context, message, Kind::Error, durationMs);
}

void SnackBarHelper::success(QWidget* context, const QString& message) { show(context, message, Kind::Success); }
void SnackBarHelper::warning(QWidget* context, const QString& message) { show(context, message, Kind::Warning); }
void SnackBarHelper::info(QWidget* context, const QString& message) { show(context, message, Kind::Info); }
void SnackBarHelper::plain(QWidget* context, const QString& message) { show(context, message, Kind::Plain); }
void SnackBarHelper::plain(QWidget* context, const QString& message, int durationMs)
{
    show(context, message, Kind::Plain, durationMs);
}

void SnackBarHelper::show(QWidget* context, const QString& message, Kind kind, int durationMs)
{
    static const Look looks[] = {
        {QColor(0xC6, 0x28, 0x28), "error", "error"},     {QColor(0x2E, 0x7D, 0x32), "check_circle", "success"},
        {QColor(0xE6, 0x51, 0x00), "warning", "warning"}, {QColor(0x15, 0x65, 0xC0), "info", "info"},
        {QColor(0x32, 0x32, 0x32), {}, "plain"},
    };
    if (!context)
        return;
    const Look& look = looks[int(kind)];
    toolkit::NoticeHost::show(context, new SnackBar(message, look), readingTimeMs(message, kind, durationMs),
                              {message, QString::fromLatin1(look.name)});
}

int SnackBarHelper::readingTimeMs(const QString& message, Kind kind, int durationMs)
{
    // Long enough to read the words: a second and a half to notice the bar, then about fifteen
    // characters a second; a failure stays at least four seconds, and no notice longer than twelve.
    const int reading = 1500 + int(message.size()) * 1000 / 15;
    const int least = kind == Kind::Error ? kFailureLeastMs : 0;
    return std::clamp(std::max({durationMs, reading, least}), 0, std::max(durationMs, kLongestMs));
}

void SnackBarHelper::lasting(QWidget* context, const QString& message, const QString& actionText,
                             std::function<void()> onAction)
{
    if (!context)
        return;
    auto* bar = new SnackBar(message, {QColor(0x2E, 0x7D, 0x32), "check_circle", "success"});
    QPointer<QWidget> window(context->window());
    QObject::connect(bar->addButton(actionText, QStringLiteral("snackBarAction")), &QPushButton::clicked, bar,
                     [window, onAction] {
                         if (window)
                             toolkit::NoticeHost::hideCurrent(window);
                         if (onAction)
                             onAction();
                     });
    QObject::connect(bar->addButton(QStringLiteral("✕"), QStringLiteral("snackBarClose")), &QPushButton::clicked, bar,
                     [window] {
                         if (window)
                             toolkit::NoticeHost::hideCurrent(window);
                     });
    toolkit::NoticeHost::show(context, bar, std::numeric_limits<int>::max(), {message, QStringLiteral("success")});
}
