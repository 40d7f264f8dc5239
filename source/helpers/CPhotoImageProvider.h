#pragma once

#include <QByteArray>
#include <QQuickImageProvider>
#include <QString>
#include <QUrl>

// The image provider "Photo": the photos of the media view and of the photo editor and the
// editor's pictures. Each is decoded from the very file handle (or held bytes) whose header
// BoundedImageReader checked, so what is drawn is what was checked, never a file swapped in
// after the check; no larger than the Image's sourceSize, always on the engine's image-loading
// thread (one decode at a time), whatever the Image asks. A refused or unreadable image ends
// the Image in its Error status, with a log line.
// Ids: a local file's URL, or "held/<n>" for a photo held in memory (a camera's, downloaded
// within its bound) from hold() until release(). Owned by the QML engine.
class CPhotoImageProvider : public QQuickImageProvider
{
public:
    // The name the engine knows the provider by.
    static QString name();

    CPhotoImageProvider();

    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

    // The Image source that shows the local file at path; empty for an empty path.
    static QUrl sourceOfFile(const QString& path);
    // Keeps the bytes for the returned Image source until it is released. Any thread.
    static QUrl hold(const QByteArray& bytes);
    static void release(const QUrl& source);
};
