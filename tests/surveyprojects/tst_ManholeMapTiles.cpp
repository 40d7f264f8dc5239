// The manhole map in the real QML world against tile peers that misbehave: answers without
// end, a small PNG that claims a giant size, gzip bombs and a head without end. Each is
// measured as the process's peak and by the connections the peer still sees once the map has
// closed. A tile cache that a bad server once filled must not keep the map from opening.
#include "surveyprojects/MapTileCache.h"
#include "surveyprojects/ProjectScreenServices.h"

#include "application/CAppRuntimeData.h"
#include "uiengine/CUiEngine.h"

#include "peers/tile-server/TilePeer.h"
#include "support/PeakMemory.h"
#include "support/QmlWarningCollector.h"
#include "support/QuickScreenDriver.h"

#include "ProjectScreenFixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QtTest>

namespace {

const QGeoCoordinate Here(47.5, 8.25);
constexpr qint64 MiB = 1024 * 1024;
// The map with a screen of tiles takes some tens of MiB; one giant tile decoded or one bomb
// unpacked would take hundreds.
constexpr qint64 AllowedGrowth = 160 * MiB;
// Claimed by the giant tile: decoded, 550 MiB.
constexpr int GiantSide = 12000;

} // namespace

class tst_ManholeMapTiles : public QObject, private ProjectScreenFixture, private QuickScreenDriver
{
    Q_OBJECT

public:
    tst_ManholeMapTiles() : QuickScreenDriver(Lookup::VisibleItems) {}

private:
    bool showMap(const TilePeer& peer)
    {
        qputenv("CX_MAP_TILE_URL", peer.url().toUtf8());
        evaluate("ScreenManager.show('ManholeMapScreen', { manholeName: 'MH 40' })");
        return topScreenName() == QLatin1String("ManholeMapScreen");
    }

    // The giant tile as the peer makes it.
    static QByteArray giantTile()
    {
        QProcess python;
        python.start(QStringLiteral(CX_PYTHON3),
                     {QStringLiteral("-c"),
                      QStringLiteral("import sys; sys.path.insert(0, '" CX_SOURCE_ROOT "/tests/peers/tile-server'); "
                                     "import tile_peer; sys.stdout.buffer.write(tile_peer.giant_png(%1))")
                          .arg(GiantSide)});
        if (!python.waitForFinished(60000))
            return QByteArray();
        return python.readAllStandardOutput();
    }

private slots:
    void initTestCase()
    {
        if (!PeakMemory::resetPeak() || PeakMemory::peakBytes() <= 0)
            QSKIP("this kernel offers no resettable peak of a process's resident memory");
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QVERIFY(makeSettings());
        QVERIFY(startServices());
        ProjectScreenServices::install(services());
        m_runtimeData->setManholeList(std::make_shared<ManholeList>(
            ManholeList{CGeoManhole("MH 40", Here), CGeoManhole("MH 75", Here.atDistanceAndAzimuth(75, 300))}));

        QmlWarningCollector::install();
        CUiEngine::create();
        QTRY_VERIFY_WITH_TIMEOUT(!CUiEngine::instance()->qmlEngine()->rootObjects().isEmpty(), 20000);
        setWindow(qobject_cast<QQuickWindow*>(CUiEngine::instance()->qmlEngine()->rootObjects().first()));
        QVERIFY(window());
        window()->resize(1280, 800);
        QQmlContext* root = CUiEngine::instance()->qmlEngine()->rootContext();
        root->setContextProperty("appRuntimeData", m_runtimeData.get());
        root->setContextProperty("settings", m_settings.get());
        QVERIFY(QTest::qWaitForWindowExposed(window(), 20000));
        closeToStartScreen();
    }

    void cleanupTestCase()
    {
        CUiEngine::destroy();
        ProjectScreenServices::uninstall();
        QmlWarningCollector::uninstall();
        stopServices();
    }

    void cleanup() { closeToStartScreen(); }

    void hostileTileServersNeitherFillMemoryNorOutliveTheMap_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("measured");
        QTest::newRow("answers without end") << "endless" << true;
        QTest::newRow("giant PNG") << "giant" << true;
        QTest::newRow("gzip bombs") << "bomb" << true;
        // A head is bounded by the transfer watchdog; here only its end with the map counts.
        QTest::newRow("head without end") << "endless-head" << false;
    }

    void hostileTileServersNeitherFillMemoryNorOutliveTheMap()
    {
        QFETCH(QString, mode);
        QFETCH(bool, measured);
        TilePeer peer;
        QVERIFY(peer.start(mode, GiantSide));
        QVERIFY(waitForFrame());
        QVERIFY(PeakMemory::resetPeak());
        const qint64 before = PeakMemory::residentBytes();

        QVERIFY(showMap(peer));
        // Six answers at a time come from one server; a seventh and more are asked only once
        // earlier ones were dealt with. A head without end holds the one network thread of the
        // map's tiles from its first request on, until the head is given up: how many of the six
        // left before that depends on the load, and one is all that row needs.
        const int asked = measured ? 13 : 1;
        QTRY_VERIFY_WITH_TIMEOUT(peer.log().size() >= asked, 60000);
        QVERIFY(waitForFrame());
        const qint64 grown = PeakMemory::peakBytes() - before;
        qInfo("%s: peak %lld MiB above the start", qPrintable(mode), grown / MiB);
        if (measured)
            QVERIFY2(grown < AllowedGrowth, qPrintable(QStringLiteral("peak %1 MiB above the start").arg(grown / MiB)));
        QCOMPARE(evaluate("ScreenManager.currentScreen.controller.mapTileModel.complete").toBool(), false);

        const QPointer<QObject> model = evaluate("ScreenManager.currentScreen.controller.mapTileModel").value<QObject*>();
        QVERIFY(model);
        closeToStartScreen();
        // The peer's count may touch zero between two of the map's requests, or before it takes
        // in a connection waiting to be accepted: only once the map's tiles are gone can nothing
        // ask again, and only once the kernel holds none of their connections is the count final.
        QTRY_VERIFY_WITH_TIMEOUT(model.isNull(), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(peer.connectionsLeft(), 0, 20000);
        QCOMPARE(peer.openConnections(), 0);
    }

    void giantTileInTheCacheDoesNotStopTheMap()
    {
        TilePeer peer;
        QVERIFY(peer.start());
        const QByteArray giant = giantTile();
        QVERIFY(giant.size() > 1000);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString giantPath = dir.filePath("giant.png");
        QFile file(giantPath);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(giant) == giant.size());
        file.close();

        // Every tile around the manhole, at the map's zoom level, in the program's cache and in
        // the map plugin's default one, is the giant.
        const int tiles = 1 << 18;
        const double radians = qDegreesToRadians(Here.latitude());
        const int centreX = static_cast<int>((Here.longitude() + 180.0) / 360.0 * tiles);
        const int centreY = static_cast<int>((1.0 - std::log(std::tan(radians) + 1.0 / std::cos(radians)) / M_PI) / 2.0 * tiles);
        const QString ours = MapTileCache::rootFolder() + MapTileCache::serverKey(peer.url());
        const QString plugins = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
                                + "/QtLocation/5.8/tiles/osm/";
        QVERIFY(QDir().mkpath(plugins));
        for (int x = centreX - 4; x <= centreX + 4; ++x) {
            QVERIFY(QDir().mkpath(QStringLiteral("%1/18/%2").arg(ours).arg(x)));
            for (int y = centreY - 3; y <= centreY + 3; ++y) {
                QVERIFY(QFile::link(giantPath, QStringLiteral("%1/18/%2/%3").arg(ours).arg(x).arg(y)));
                QVERIFY(QFile::link(giantPath, QStringLiteral("%1osm_100-l-8-18-%2-%3.png").arg(plugins).arg(x).arg(y)));
            }
        }

        QVERIFY(waitForFrame());
        QVERIFY(PeakMemory::resetPeak());
        const qint64 before = PeakMemory::residentBytes();
        QVERIFY(showMap(peer));
        // Each giant is refused and removed, fetched again and shown.
        const QString centre = QStringLiteral("/18/%1/%2.png").arg(centreX).arg(centreY);
        const auto centreAsked = [&] {
            const QList<QJsonObject> log = peer.log();
            return std::any_of(log.cbegin(), log.cend(), [&](const QJsonObject& entry) { return entry.value("path").toString() == centre; });
        };
        QTRY_VERIFY_WITH_TIMEOUT(centreAsked(), 60000);
        const QFileInfo cached(QStringLiteral("%1/18/%2/%3").arg(ours).arg(centreX).arg(centreY));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(cached.filePath()).isFile() && !QFileInfo(cached.filePath()).isSymLink(), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(evaluate("ScreenManager.currentScreen.localTiles").toBool(), 60000);
        QVERIFY(waitForFrame());
        const qint64 grown = PeakMemory::peakBytes() - before;
        qInfo("cached giant: peak %lld MiB above the start", grown / MiB);
        QVERIFY2(grown < AllowedGrowth, qPrintable(QStringLiteral("peak %1 MiB above the start").arg(grown / MiB)));
        QVERIFY(QFileInfo(cached.filePath()).size() < 100000);
    }
};

QTEST_MAIN(tst_ManholeMapTiles)
#include "tst_ManholeMapTiles.moc"
