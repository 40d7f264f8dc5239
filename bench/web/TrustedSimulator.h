#pragma once

// What the TLS benches talk to: the web-service simulator on HTTPS, with no accounts nor
// projects, its CA made in a folder of the bench's and trusted by this process's default
// configuration.

#include "peers/webservice/WebServiceSimulator.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSslConfiguration>

#include <cstdio>

inline bool startTrustedSimulator(WebServiceSimulator& sim, const QString& folder, WebServiceSimulator::Tls& tls)
{
    QString error;
    if (!WebServiceSimulator::makeCertificates(folder, &tls, &error)) {
        std::fprintf(stderr, "cannot make certificates: %s\n", qPrintable(error));
        return false;
    }
    QSslConfiguration trusting = QSslConfiguration::defaultConfiguration();
    trusting.addCaCertificates(tls.caFile);
    QSslConfiguration::setDefaultConfiguration(trusting);
    if (!sim.start(QJsonObject{{QStringLiteral("accounts"), QJsonArray()}, {QStringLiteral("projects"), QJsonArray()}},
                   tls)) {
        std::fprintf(stderr, "cannot start the web-service simulator (python3)\n");
        return false;
    }
    return true;
}
