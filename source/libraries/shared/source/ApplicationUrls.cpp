/*
 * Keeps three base addresses behind one mutex, worked out on first use from CX_WEB_ROOT_URL or the
 * built-in default: web equals the root, and service is the root plus "tovrinservice/". Each
 * getter locks, fills them in if the root is still empty, and returns a copy. setRootUrl replaces
 * all three at once.
 */
#include "ApplicationUrls.h"

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>

namespace Tovrin {
namespace Shared {

namespace {

const char kDefaultRootUrl[] = "https://web.culvertix.example/";

struct Urls
{
    QMutex mutex;
    QString root;
    QString web;
    QString service;
};

Urls& urls()
{
    // A function-local static is built once and thread-safely, so every caller shares this one
    // mutex.
    static Urls instance;
    return instance;
}

QString withTrailingSlash(QString url)
{
    if (!url.isEmpty() && !url.endsWith(QLatin1Char('/')))
        url += QLatin1Char('/');
    return url;
}

void ensureComputed(Urls& u)
{
    // An empty root means nothing has been computed yet, which is also the state setRootUrl leaves
    // on an empty argument.
    if (!u.root.isEmpty())
        return;
    const QString fromEnvironment = qEnvironmentVariable("CX_WEB_ROOT_URL");
    u.root = withTrailingSlash(fromEnvironment.isEmpty() ? QString::fromLatin1(kDefaultRootUrl) : fromEnvironment);
    u.web = u.root;
    u.service = u.root + QStringLiteral("tovrinservice/");
}

} // namespace

QString ApplicationUrls::rootUrl()
{
    Urls& u = urls();
    QMutexLocker lock(&u.mutex);
    ensureComputed(u);
    return u.root;
}

QString ApplicationUrls::webUrl()
{
    Urls& u = urls();
    QMutexLocker lock(&u.mutex);
    ensureComputed(u);
    return u.web;
}

QString ApplicationUrls::serviceUrl()
{
    Urls& u = urls();
    QMutexLocker lock(&u.mutex);
    ensureComputed(u);
    return u.service;
}

bool ApplicationUrls::isWebAddress(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

void ApplicationUrls::setRootUrl(const QString& rootUrl)
{
    Urls& u = urls();
    QMutexLocker lock(&u.mutex);
    // Clearing first lets an empty argument fall back to the environment or default through
    // ensureComputed.
    u.root.clear();
    if (rootUrl.isEmpty()) {
        ensureComputed(u);
        return;
    }
    u.root = withTrailingSlash(rootUrl);
    u.web = u.root;
    u.service = u.root + QStringLiteral("tovrinservice/");
}

QDir applicationDirectory()
{
    if (QCoreApplication::instance())
        return QDir(QCoreApplication::applicationDirPath());
    // A QDir with an empty path refers to the current folder.
    return QDir(QString());
}

} // namespace Shared
} // namespace Tovrin
