// A long project list and a long media-link answer fetched through the web client's own path
// (communicator, request handle, its transfer limits as the program sets them), each beside curl
// fetching the same answer with the same headers from the web-service simulator. Run on a slow
// link the answers take about a minute each; both sides must receive them whole. The program
// reads its answer into its list as it comes, which curl does not: the second baseline is curl's
// time and then the program's own reader over curl's file, so the ratio to it is the transport's.
//
// Usage: bench_WebLists [--projects N] [--photos M] [--rounds R]   (default 2800 projects,
// ~800 KB, and 4300 photos, ~1 MB, of media links; 9 rounds)
// A slow link for it, as root: unshare -n sh -c 'ip link set lo up; ip link set lo mtu 1500;
//   tc qdisc add dev lo root tbf rate 120kbit burst 16kbit latency 400ms; bench_WebLists'

#include "libraries/web/WebTestSupport.h"
#include "support/SpinUntil.h"

#include "ApplicationUrls.h"
#include "CLogger.h"
#include "ProjectResponses.h"
#include "TovrinWebLibrary.h"
#include "WebCommunicator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <algorithm>
#include <cstdio>

using namespace Tovrin::Web;

namespace {

const int kWaitMs = 600000;

struct Run
{
    double seconds = 0;
    qint64 bytes = 0;
    bool ok = false;
};

bool waitFor(const std::function<bool()>& done)
{
    return spinUntil(done, kWaitMs);
}

// Fetches the address with curl, with the headers the program sends for it; the time is curl's
// own, from its first connect to the answer's last byte, so that starting a process is not
// counted.
Run curlRun(const QString& url, const QStringList& headers, const QString& output)
{
    QStringList arguments{QStringLiteral("-s"), QStringLiteral("-f"), QStringLiteral("-o"), output,
                          QStringLiteral("-w"), QStringLiteral("%{time_total}")};
    for (const QString& header : headers)
        arguments << QStringLiteral("-H") << header;
    arguments << url;
    QProcess curl;
    curl.start(QStringLiteral("curl"), arguments);
    Run run;
    run.ok = curl.waitForFinished(kWaitMs) && curl.exitStatus() == QProcess::NormalExit && curl.exitCode() == 0;
    run.seconds = curl.readAllStandardOutput().trimmed().toDouble(&run.ok) * (run.ok ? 1 : 0);
    run.bytes = QFileInfo(output).size();
    return run;
}

// Seconds the program's reader takes over the answer curl stored, in the pieces a socket gives;
// negative when the reader does not take it as the list expected.
template <class Reader, class Response, class Check>
double readingSeconds(const QString& path, Check isWhole)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray answer = file.readAll();
    QElapsedTimer clock;
    clock.start();
    Reader reader;
    for (int at = 0; at < answer.size(); at += 64 * 1024)
        reader.addData(answer.mid(at, 64 * 1024));
    Response response;
    reader.finishInto(response);
    const double seconds = clock.nsecsElapsed() / 1e9;
    return isWhole(response) ? seconds : -1;
}

double median(QVector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

template <class Handle, class Check>
Run programRun(Handle* handle, Check isWhole)
{
    Run run;
    QElapsedTimer clock;
    clock.start();
    bool done = false;
    QObject::connect(handle, &Handle::requestFinished, handle, [&]() { done = true; });
    run.ok = waitFor([&]() { return done; }) && isWhole();
    run.seconds = clock.nsecsElapsed() / 1e9;
    return run;
}

// Rounds of the program and curl in turn; medians of both, and of the ratio within each round.
struct Rounds
{
    QVector<double> program;
    QVector<double> curl;
    QVector<double> curlAndReading;
    QVector<double> ratio;
    QVector<double> readingRatio;
    qint64 bytes = 0;
    bool ok = true;

    void add(const Run& programRun, const Run& curlRun, double reading)
    {
        ok = ok && programRun.ok && curlRun.ok && reading >= 0;
        bytes = curlRun.bytes;
        program.append(programRun.seconds);
        curl.append(curlRun.seconds);
        curlAndReading.append(curlRun.seconds + reading);
        ratio.append(curlRun.seconds > 0 ? programRun.seconds / curlRun.seconds : 0.0);
        readingRatio.append(curlRun.seconds > 0 ? programRun.seconds / (curlRun.seconds + reading) : 0.0);
    }
};

void printRow(const char* answer, const Rounds& rounds)
{
    std::printf("%-14s %9lld B  program %6.3f s  curl %6.3f s  ratio %.2f  curl and reading %6.3f s  ratio %.2f"
                "  (medians of %d rounds)%s\n",
                answer, qlonglong(rounds.bytes), median(rounds.program), median(rounds.curl), median(rounds.ratio),
                median(rounds.curlAndReading), median(rounds.readingRatio), int(rounds.ratio.size()),
                rounds.ok ? "" : "  FAILED");
}

int argument(const QStringList& arguments, const QString& name, int fallback)
{
    const int at = arguments.indexOf(name);
    return at >= 0 && at + 1 < arguments.size() ? arguments.at(at + 1).toInt() : fallback;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int projectCount = argument(app.arguments(), QStringLiteral("--projects"), 2800);
    const int photoCount = argument(app.arguments(), QStringLiteral("--photos"), 4300);
    const int rounds = qMax(1, argument(app.arguments(), QStringLiteral("--rounds"), 9));
    TovrinWebLibrary::initialize();
    Tovrin::Logging::CLogger::setPrintToConsole(false);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;

    QJsonObject scenario = WebTestSupport::scenarioWithProjects(projectCount);
    QJsonArray projects = scenario.value(QStringLiteral("projects")).toArray();
    QJsonArray media;
    for (int i = 0; i < photoCount; ++i)
        media.append(QJsonObject{{QStringLiteral("type"), QStringLiteral("Photos")},
                                 {QStringLiteral("name"), QStringLiteral("IMG_%1.JPG").arg(i, 5, 10, QLatin1Char('0'))}});
    projects.append(QJsonObject{{QStringLiteral("projectName"), QStringLiteral("Photos")},
                                {QStringLiteral("projectId"), QStringLiteral("p-media")},
                                {QStringLiteral("media"), media}});
    scenario.insert(QStringLiteral("projects"), projects);
    WebServiceSimulator sim;
    if (!sim.start(scenario)) {
        std::fprintf(stderr, "cannot start the web-service simulator (python3)\n");
        return 1;
    }
    Tovrin::Shared::ApplicationUrls::setRootUrl(sim.rootUrl());
    WebCommunicator communicator;
    if (!WebTestSupport::loginCommunicator(communicator, QStringLiteral("alice"), QString::fromLatin1(WebTestSupport::alicePassword()))) {
        std::fprintf(stderr, "cannot log in at the simulator\n");
        return 1;
    }
    const QString bearer = QStringLiteral("Authorization: Bearer ") + communicator.loginData().accessToken();

    Rounds listRounds;
    Rounds linkRounds;
    for (int round = 0; round < rounds; ++round) {
        std::unique_ptr<UserProjectsRequestHandle> list(communicator.queryUserProjects());
        int listed = -1;
        QObject::connect(list.get(), &UserProjectsRequestHandle::requestFinished, list.get(),
                         [&](const UserProjectsResponse& response, Error error) {
                             listed = error == ErrorNone ? response.projects().size() : -1;
                         });
        // The program's run ends before curl's starts: its transfer would otherwise go on during
        // curl's and be timed only in part.
        const Run listRun = programRun(list.get(), [&]() { return listed == projectCount + 1; });
        const Run listCurl = curlRun(sim.rootUrl() + QStringLiteral("api/Projects?pageSize=1000000"),
                                     {bearer, QStringLiteral("Accept: application/json"),
                                      QStringLiteral("Content-Type: application/json")},
                                     dir.filePath(QStringLiteral("projects.json")));
        listRounds.add(listRun, listCurl,
                       readingSeconds<UserProjectListReader, UserProjectsResponse>(
                           dir.filePath(QStringLiteral("projects.json")),
                           [&](const UserProjectsResponse& response) { return response.projects().size() == projectCount + 1; }));

        std::unique_ptr<SingleProjectFileDownloadRequestHandle> links(communicator.requestAllMediaLinks(QStringLiteral("p-media")));
        int linkCount = -1;
        QObject::connect(links.get(), &SingleProjectFileDownloadRequestHandle::requestFinished, links.get(),
                         [&](const SingleProjectFileDownloadResponse& response) {
                             linkCount = response.error() == ErrorNone ? response.links().size() : -1;
                         });
        const Run linkRun = programRun(links.get(), [&]() { return linkCount == photoCount; });
        const Run linkCurl = curlRun(sim.rootUrl() + QStringLiteral("api/Projects/p-media/Zephira/Media/Download"),
                                     {bearer, QStringLiteral("Accept: application/xml")},
                                     dir.filePath(QStringLiteral("media.xml")));
        linkRounds.add(linkRun, linkCurl,
                       readingSeconds<MediaLinkListReader, SingleProjectFileDownloadResponse>(
                           dir.filePath(QStringLiteral("media.xml")),
                           [&](const SingleProjectFileDownloadResponse& response) { return response.links().size() == photoCount; }));
    }

    const TransferLimits limits = communicator.timeouts().transfer;
    std::printf("%s; limits: head %d ms, stall %d ms, at least %d B/s over %d ms\n",
                qPrintable(QCoreApplication::applicationFilePath()), limits.headMs, limits.stallMs,
                limits.lowSpeedBytesPerSecond, limits.lowSpeedWindowMs);
    std::printf("baselines: curl over the same addresses with the same headers (its own transfer time); that and the "
                "program's reader over curl's file\n");
    printRow("project list", listRounds);
    printRow("media links", linkRounds);
    return listRounds.ok && linkRounds.ok ? 0 : 1;
}
