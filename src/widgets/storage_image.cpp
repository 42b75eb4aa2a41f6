#include "widgets/storage_image.h"

#include "services/storage_service.h"
#include "supabase/supabase_client.h"

#include <QCoreApplication>
#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <exception>

namespace {

// The bytes of `text` when it is valid Base64.
std::optional<QByteArray> decodeBase64(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    auto result = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (result.decodingStatus != QByteArray::Base64DecodingStatus::Ok)
        return std::nullopt;
    return std::move(result.decoded);
}

// Links are loaded only from the backend's own origin: a row's reference must not make every
// screen that shows it fetch from a host of the writer's choosing.
bool fromBackend(const QUrl& link)
{
    const QUrl backend = supabase::SupabaseClient::instance().serviceUrl(QString());
    return link.isValid() && link.scheme() == backend.scheme()
           && link.host().compare(backend.host(), Qt::CaseInsensitive) == 0
           && link.port(link.scheme() == QLatin1String("https") ? 443 : 80)
                  == backend.port(backend.scheme() == QLatin1String("https") ? 443 : 80);
}

bool sameText(const std::optional<QString>& a, const std::optional<QString>& b)
{
    return a.has_value() == b.has_value() && a.value_or(QString()) == b.value_or(QString());
}

} // namespace

StorageImage::StorageImage(QWidget* parent) : QWidget(parent) { setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed); }

bool StorageImage::isUrl(const std::optional<QString>& text)
{
    return text && !text->isEmpty() && text->startsWith(QLatin1String("http"));
}

QNetworkAccessManager* StorageImage::network()
{
    static QPointer<QNetworkAccessManager> manager;
    if (!manager)
        manager = new QNetworkAccessManager(QCoreApplication::instance());
    return manager;
}

void StorageImage::setReference(const std::optional<QString>& url, const QString& bucket,
                                const std::optional<QString>& path, int expiresIn)
{
    const bool changed = !m_hasReference || !sameText(url, m_url) || bucket != m_bucket || !sameText(path, m_path);
    m_hasReference = true;
    m_url = url;
    m_bucket = bucket;
    m_path = path;
    m_expiresIn = expiresIn;
    if (changed)
        resolve();
}

void StorageImage::setImageSize(std::optional<int> width, std::optional<int> height)
{
    m_width = width;
    m_height = height;
    updateGeometry();
    update();
}

void StorageImage::setFit(Fit fit)
{
    m_fit = fit;
    update();
}

void StorageImage::setCornerRadius(int radius)
{
    m_cornerRadius = radius;
    update();
}

void StorageImage::resolve()
{
    const int generation = ++m_resolveGeneration;
    if (m_loading)
        setLoading(false); // the fetch of the previous reference no longer counts
    const std::optional<QString> source = m_url;
    // A link or Base64 text is drawn as it is, after the current frame.
    if (isUrl(source) || (source && decodeBase64(*source))) {
        QTimer::singleShot(0, this, [this, generation, text = *source] {
            if (generation == m_resolveGeneration)
                setResolved(text);
        });
        return;
    }
    const QString objectPath = m_path.value_or(source.value_or(QString()));
    if (objectPath.isEmpty())
        return; // nothing to fetch: what is drawn stays
    QTimer::singleShot(0, this, [this, generation, bucket = m_bucket, objectPath, expiresIn = m_expiresIn] {
        if (generation != m_resolveGeneration)
            return;
        setLoading(true);
        fetchSignedUrl(bucket, objectPath, expiresIn, generation);
    });
}

QCoro::Task<> StorageImage::fetchSignedUrl(QString bucket, QString path, int expiresIn, int generation)
{
    QPointer<StorageImage> self(this);
    std::optional<QString> link;
    try {
        StorageService storage;
        link = co_await storage.getSignedUrl(std::move(bucket), std::move(path), expiresIn);
    } catch (const std::exception&) {
        // A missing object or a refused link draws nothing; the previous source stays.
    }
    if (!self || generation != m_resolveGeneration)
        co_return;
    QTimer::singleShot(0, this, [this, generation, link] {
        if (generation != m_resolveGeneration)
            return;
        setLoading(false);
        if (link)
            setResolved(*link);
    });
}

void StorageImage::setLoading(bool loading)
{
    m_loading = loading;
    updateGeometry();
    update();
    emit loadingChanged(loading);
}

void StorageImage::setResolved(const QString& source)
{
    m_resolvedUrl = source;
    const int generation = ++m_imageGeneration;
    if (isUrl(source)) {
        m_image = QImage(); // nothing while the link loads
        loadNetworkImage(source, generation);
    } else {
        const std::optional<QByteArray> bytes = decodeBase64(source);
        m_image = bytes ? QImage::fromData(*bytes) : QImage();
    }
    updateGeometry();
    update();
    emit imageChanged();
}

QCoro::Task<> StorageImage::loadNetworkImage(QString url, int generation)
{
    QPointer<StorageImage> self(this);
    const QUrl link(url);
    if (!fromBackend(link))
        co_return; // another host's link draws nothing
    QNetworkRequest request{link};
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    request.setTransferTimeout(30000);
    QNetworkReply* reply = network()->get(request);
    co_await qCoro(reply).waitForFinished();
    const bool ok = reply->error() == QNetworkReply::NoError;
    const QByteArray bytes = ok ? reply->readAll() : QByteArray();
    reply->deleteLater();
    if (!self || generation != m_imageGeneration)
        co_return;
    showImage(QImage::fromData(bytes));
}

void StorageImage::showImage(QImage image)
{
    m_image = std::move(image);
    updateGeometry();
    update();
    emit imageChanged();
}

QSize StorageImage::sizeHint() const
{
    if (m_loading || m_image.isNull())
        return QSize(0, 0); // nothing drawn takes no room
    const QSizeF natural = m_image.deviceIndependentSize();
    if (m_width && m_height)
        return QSize(*m_width, *m_height);
    if (m_width)
        return QSize(*m_width, qRound(natural.height() * *m_width / qMax<qreal>(1, natural.width())));
    if (m_height)
        return QSize(qRound(natural.width() * *m_height / qMax<qreal>(1, natural.height())), *m_height);
    return natural.toSize();
}

void StorageImage::paintEvent(QPaintEvent*)
{
    if (m_loading || m_image.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box = rect();
    const QSizeF natural = m_image.deviceIndependentSize();
    QSizeF drawn = box.size();
    if (m_fit == Fit::Contain)
        drawn = natural.scaled(box.size(), Qt::KeepAspectRatio);
    else if (m_fit == Fit::Cover)
        drawn = natural.scaled(box.size(), Qt::KeepAspectRatioByExpanding);
    QRectF target(QPointF(), drawn);
    target.moveCenter(box.center());
    if (m_cornerRadius > 0) {
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath frame;
        frame.addRoundedRect(box, m_cornerRadius, m_cornerRadius);
        p.setClipPath(frame);
    } else {
        p.setClipRect(box);
    }
    p.drawImage(target, m_image);
}
