#pragma once
// Draws a stored photo or logo from the reference a row keeps: a full link is loaded directly,
// Base64 image text is decoded, and an object path is drawn through a fresh signed link of its
// bucket. While a link is fetched, and on any failure, nothing is drawn (no size, no message).
#include <QCoroTask>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

class QNetworkAccessManager;

class StorageImage : public QWidget {
    Q_OBJECT
public:
    // How the image fills its box.
    enum class Fit { Contain, Cover, Fill };

    explicit StorageImage(QWidget* parent = nullptr);

    // True when `text` is present, not empty and begins with "http".
    static bool isUrl(const std::optional<QString>& text);

    // The stored reference, its bucket and the object path (none: the reference is the path).
    // Resolution runs again only when one of the three texts changed.
    void setReference(const std::optional<QString>& url, const QString& bucket,
                      const std::optional<QString>& path = std::nullopt, int expiresIn = 3600);
    // The drawn size; none leaves that side to the image (scaled to keep its proportions).
    void setImageSize(std::optional<int> width, std::optional<int> height);
    void setFit(Fit fit);
    // Rounds the corners of what is drawn (a frame that clips the image).
    void setCornerRadius(int radius);

    // The source being drawn (a link or Base64 text), none before any resolution found one.
    const std::optional<QString>& resolvedUrl() const { return m_resolvedUrl; }
    bool isLoading() const { return m_loading; }
    // The decoded image on screen; null while nothing is drawn.
    const QImage& image() const { return m_image; }

    QSize sizeHint() const override;

signals:
    // The resolved source or the drawn image changed (also when a load ended without an image).
    void imageChanged();
    // A signed link began or ended being fetched.
    void loadingChanged(bool loading);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void resolve();
    QCoro::Task<> fetchSignedUrl(QString bucket, QString path, int expiresIn, int generation);
    QCoro::Task<> loadNetworkImage(QString url, int generation);
    void setResolved(const QString& source);
    void setLoading(bool loading);
    void showImage(QImage image);
    static QNetworkAccessManager* network();

    std::optional<QString> m_url;
    QString m_bucket;
    std::optional<QString> m_path;
    int m_expiresIn = 3600;
    std::optional<int> m_width;
    std::optional<int> m_height;
    Fit m_fit = Fit::Contain;
    int m_cornerRadius = 0;

    std::optional<QString> m_resolvedUrl;
    bool m_loading = false;
    QImage m_image;
    // Results of a resolution or an image load that a newer one overtook are dropped.
    int m_resolveGeneration = 0;
    int m_imageGeneration = 0;
    // The first reference always resolves, whatever it is.
    bool m_hasReference = false;
};
