// A large file downloaded from the camera simulator through the camera download (the program's
// network access, its temporary file, the durable publish) beside curl fetching the same address
// and syncing its copy to the disk, as the download does before the file takes its name. Runs
// alternate; prints throughput, processor seconds per 100 MiB and their ratios to curl. Both
// copies must hold the same bytes.
//
// Usage: bench_CameraDownload [MiB (default 1024)] [runs of each (default 3)]
// On a camera's link, for example 4 MiB/s:
//   unshare -n sh -c 'ip link set lo up && tc qdisc add dev lo root tbf rate 32mibit
//       burst 256kb latency 100ms && bench_CameraDownload 64 3'   (on one line)

#include "CameraSimulator.h"
#include "support/BenchFigures.h"

#include "hx/CHXMediaDownload.h"
#include "hx/TetronCameraUrls.h"

#include "CLogger.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

using namespace Ulx;
using namespace Ulx::Multimedia;

namespace {
const int kTransferLimitMs = 900000;
const char* kPath = "/SD/DCIM/100MEDIA/MOV0900.MP4";

struct Figures
{
    double seconds = 0;
    double cpuSeconds = 0;
    QByteArray md5;
    bool ok = false;
};

bool syncFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && ::fsync(file.handle()) == 0;
}

Figures clientDownload(const QString& url, qint64 size, const QString& target)
{
    Figures figures;
    const double cpuBefore = ownCpuSeconds();
    QElapsedTimer timer;
    timer.start();
    {
        CHXMediaDownload download({CRemoteFileInfo(QStringLiteral("MOV0900.MP4"), url, QDateTime::currentDateTime(), size,
                                                   RemoteMediaTypes::FileTypeVideo)},
                                  {target});
        QEventLoop loop;
        QObject::connect(&download, &CAbstractMediaDownload::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(kTransferLimitMs, &loop, &QEventLoop::quit);
        download.start();
        loop.exec();
        figures.ok = download.result() == CHXMediaDownload::ResultCompleted;
    }
    figures.seconds = timer.nsecsElapsed() / 1e9;
    figures.cpuSeconds = ownCpuSeconds() - cpuBefore;
    figures.md5 = md5Of(target);
    QFile::remove(target);
    return figures;
}

Figures curlDownload(const QString& url, const QString& target)
{
    Figures figures;
    QElapsedTimer timer;
    timer.start();
    const pid_t pid = fork();
    if (pid == 0) {
        const QByteArray output = target.toLocal8Bit();
        const QByteArray address = url.toLocal8Bit();
        execlp("curl", "curl", "-sS", "-o", output.constData(), address.constData(), static_cast<char*>(nullptr));
        _exit(127);
    }
    if (pid < 0)
        return figures;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid)
        return figures;
    const double cpuBefore = ownCpuSeconds();
    figures.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && syncFile(target);
    figures.seconds = timer.nsecsElapsed() / 1e9;
    figures.cpuSeconds = cpuSecondsOf(usage) + ownCpuSeconds() - cpuBefore;
    figures.md5 = md5Of(target);
    QFile::remove(target);
    return figures;
}

void keepBest(Figures& best, const Figures& run)
{
    if (best.seconds == 0 || run.seconds < best.seconds) {
        best.seconds = run.seconds;
        best.cpuSeconds = run.cpuSeconds;
    }
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const qint64 mib = arguments.size() > 1 && arguments.at(1).toLongLong() > 0 ? arguments.at(1).toLongLong() : 1024;
    const int rounds = arguments.size() > 2 && arguments.at(2).toInt() > 0 ? arguments.at(2).toInt() : 3;
    const qint64 size = mib * 1024 * 1024;
    Tovrin::Logging::CLogger::setPrintToConsole(false);

    QTemporaryDir dir;
    CameraSimulator sim;
    if (!dir.isValid() || !sim.start()) {
        std::fprintf(stderr, "cannot start the camera simulator\n");
        return 1;
    }
    if (!sim.addFile(QJsonObject{{"path", kPath}, {"format", "MP4"}, {"size", double(size)}})) {
        std::fprintf(stderr, "the camera simulator took no file\n");
        return 1;
    }
    const QString url = Communication::cameraFileUrl(QString::fromLatin1(kPath));

    // Busy machines vary: the fastest of the alternating runs counts for each side.
    Figures client, curl;
    QByteArray md5;
    bool allOk = true;
    auto check = [&](const Figures& run) {
        if (md5.isEmpty())
            md5 = run.md5;
        allOk = allOk && run.ok && run.md5 == md5;
        return run;
    };
    // The order turns each round, so that neither side always finds the disk as the other left it.
    for (int round = 0; round < rounds; ++round) {
        const QString clientTarget = dir.filePath(QStringLiteral("client.mp4"));
        const QString curlTarget = dir.filePath(QStringLiteral("curl.mp4"));
        if (round % 2 == 0)
            keepBest(client, check(clientDownload(url, size, clientTarget)));
        keepBest(curl, check(curlDownload(url, curlTarget)));
        if (round % 2 == 1)
            keepBest(client, check(clientDownload(url, size, clientTarget)));
    }

#if defined(__SANITIZE_ADDRESS__)
    std::printf("Built with AddressSanitizer: figures are not representative; use a Release build.\n");
#endif
    const double perHundred = 100.0 / double(mib);
    const double clientRate = client.seconds > 0 ? mib / client.seconds : 0;
    const double curlRate = curl.seconds > 0 ? mib / curl.seconds : 0;
    std::printf("%lld MiB from the camera simulator on 127.0.0.1, fastest of %d runs each (curl's copy synced too)\n",
                static_cast<long long>(mib), rounds);
    std::printf("download client %8.2f MiB/s (%6.1f s)  cpu %5.2f s/100 MiB | curl %8.2f MiB/s (%6.1f s)  cpu %5.2f s/100 MiB "
                "| ratio %.2f  time ratio %.2f %s\n",
                clientRate, client.seconds, client.cpuSeconds * perHundred, curlRate, curl.seconds, curl.cpuSeconds * perHundred,
                curlRate > 0 ? clientRate / curlRate : 0.0, curl.seconds > 0 ? client.seconds / curl.seconds : 0.0,
                allOk ? "" : "(FAILED)");
    return allOk ? 0 : 1;
}
