/*
 * Fills the controller's two parallel lists once, at construction: four fixed licence names and,
 * in the same order, the text read from each matching resource file.
 */
#include "license/CLicenseScreenController.h"

#include <QFile>
#include <QTextStream>

CLicenseScreenController::CLicenseScreenController(QObject* parent)
    : QObject(parent)
{
    m_names << QStringLiteral("App") << QStringLiteral("GStreamer") << QStringLiteral("OpenSSL") << QStringLiteral("libcurl");
    // The order here must match m_names, because the screen pairs a name and a text by their
    // index.
    const QStringList resources = {QStringLiteral(":/license/App.txt"), QStringLiteral(":/license/GStreamer.txt"),
                                   QStringLiteral(":/license/OpenSSL.txt"), QStringLiteral(":/license/libcurl.txt")};
    for (const QString& path : resources) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            m_texts.append(QString());
            continue;
        }
        QTextStream stream(&file);
        m_texts.append(stream.readAll());
    }
}
