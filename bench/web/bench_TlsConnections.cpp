// New HTTPS connections, one after another, to the web-service simulator in its TLS mode (a
// throw-away CA, which the client adds to the system's trust; every answer closes its
// connection), side by side: the program's network access (one manager, as a client keeps it)
// and curl (one process for all the connections, given the system's certificates and the CA).
// Prints the CPU time and the time each takes per connection and the program's ratio to curl;
// the rounds alternate and the fastest counts, since the machine may be busy.
//   bench_TlsConnections [connections per round; default 100] [rounds; default 5]

#include "TrustedSimulator.h"
#include "support/BenchFigures.h"

#include "CurlNetworkAccess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {
const char kSystemBundle[] = "/etc/ssl/certs/ca-certificates.crt";

struct Figures
{
    double cpu = -1; // seconds per connection
    double wall = -1;
};

// Every request on a new connection (the simulator closes each after its 404).
Figures runProgram(QNetworkAccessManager* manager, const QUrl& url, int connections)
{
    QElapsedTimer timer;
    timer.start();
    const double cpuBefore = ownCpuSeconds();
    for (int i = 0; i < connections; ++i) {
        QNetworkReply* reply = manager->get(QNetworkRequest(url));
        if (!reply->isFinished()) {
            QEventLoop loop;
            QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
            QTimer::singleShot(30000, &loop, &QEventLoop::quit);
            loop.exec();
        }
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (!reply->isFinished() || status != 404) {
            std::fprintf(stderr, "program: %s\n", qPrintable(reply->errorString()));
            delete reply;
            return Figures();
        }
        delete reply;
    }
    return {(ownCpuSeconds() - cpuBefore) / connections, timer.nsecsElapsed() / 1e9 / connections};
}

Figures runCurl(const QString& bundle, const QUrl& url, int connections)
{
    QList<QByteArray> storage{"curl", "-s", "--cacert", bundle.toLocal8Bit()};
    for (int i = 0; i < connections; ++i)
        storage << "-o" << "/dev/null" << url.toEncoded();
    const ChildRun run = runChild(storage);
    if (!run.ok) {
        std::fprintf(stderr, "curl failed\n");
        return Figures();
    }
    return {cpuSecondsOf(run.usage) / connections, run.seconds / connections};
}

void keepFastest(Figures* best, const Figures& figures)
{
    if (figures.cpu < 0)
        return;
    if (best->cpu < 0 || figures.cpu < best->cpu)
        best->cpu = figures.cpu;
    if (best->wall < 0 || figures.wall < best->wall)
        best->wall = figures.wall;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int connections = argc > 1 ? qMax(1, std::atoi(argv[1])) : 100;
    const int rounds = argc > 2 ? qMax(1, std::atoi(argv[2])) : 5;

    QTemporaryDir dir;
    WebServiceSimulator::Tls tls;
    WebServiceSimulator sim;
    if (!dir.isValid() || !startTrustedSimulator(sim, dir.path(), tls))
        return 1;
    // curl is given the same certificates the program trusts.
    const QString bundle = dir.filePath(QStringLiteral("bundle.pem"));
    QFile system(QString::fromLatin1(kSystemBundle));
    QFile ca(tls.caFile);
    QFile combined(bundle);
    if (!system.open(QIODevice::ReadOnly) || !ca.open(QIODevice::ReadOnly) || !combined.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "cannot read %s\n", kSystemBundle);
        return 1;
    }
    const QByteArray systemCertificates = system.readAll();
    combined.write(systemCertificates + ca.readAll());
    combined.close();
    const QUrl url(sim.rootUrl() + QStringLiteral("bench/nothing-here"));
    Tovrin::Shared::CurlNetworkAccess manager;

#if defined(__SANITIZE_ADDRESS__)
    std::printf("Built with AddressSanitizer: figures are not representative; use a Release build.\n");
#endif
    std::printf("%s: %d new HTTPS connections to 127.0.0.1 (system trust %d certificates and the test CA), "
                "fastest of %d alternating rounds\n",
                argv[0], connections, int(systemCertificates.count("BEGIN CERTIFICATE")), rounds);
    Figures program;
    Figures curl;
    for (int round = 0; round < rounds; ++round) {
        keepFastest(&program, runProgram(&manager, url, connections));
        keepFastest(&curl, runCurl(bundle, url, connections));
    }
    if (program.cpu < 0 || curl.cpu < 0)
        return 1;
    std::printf("program  %7.2f ms CPU  %7.2f ms each  CPU ratio to curl %.2f  time ratio %.2f\n", program.cpu * 1e3,
                program.wall * 1e3, program.cpu / curl.cpu, program.wall / curl.wall);
    std::printf("curl     %7.2f ms CPU  %7.2f ms each\n", curl.cpu * 1e3, curl.wall * 1e3);
    return 0;
}
