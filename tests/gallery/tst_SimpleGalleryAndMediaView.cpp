// The simple gallery and media view screens in the whole application: a generated folder is
// browsed with real thumbnails, items are ticked and deleted through the screen, a video
// is opened, played and deleted from the media view, and a camera's photo is drawn in it. With CX_SHOTS_DIR set, screenshots are
// written there (run under xvfb-run with QT_QPA_PLATFORM=xcb and QT_QUICK_BACKEND=opengl to see
// the video itself: the software scene graph paints no video).
#include "gallery/CSimpleGalleryScreenController.h"
#include "gallery/CThumbnailManager.h"
#include "inspection/CMediaViewScreenController.h"
#include "inspection/CVideoPlayer.h"

#include "application/CAppRuntimeData.h"
#include "application/CApplication.h"
#include "uiengine/CUiEngine.h"

#include "support/ApplicationScreenTest.h"
#include "support/GiantImages.h"
#include "support/LogText.h"
#include "support/PeakMemory.h"
#include "support/QmlWarningGuard.h"
#include "support/QuickScreenDriver.h"

#include "CameraSimulator.h"
#include "FileReplacement.h"

#include <QBuffer>
#include <QDir>
#include <QPainter>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSemaphore>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The one timeout for every QTRY wait in this file, for the main window to appear and for how long
// the storing thread may be held; sixty seconds.
constexpr int WaitMs = 60000;

// Fills a width by height RGB32 image with the colour and paints a centred rectangle half its size
// in the colour at half brightness. For example, 1600 by 1200 gets an 800 by 600 block at (400,
// 300). The format follows the suffix, so ".png" gives PNG and ".jpg" gives JPEG. Returns whether
// the save worked.
bool writePhoto(const QString& path, QColor colour, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QPainter painter(&image);
    painter.fillRect(width / 4, height / 4, width / 2, height / 2, colour.darker(200));
    painter.end();
    // QImage::save creates no folders, and "Inspection 7/Haltung 2/inner.jpg" needs two nested
    // ones made first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    return image.save(path);
}

// Returns false at once when gst-launch-1.0 is not on the PATH, so a machine without GStreamer
// only skips the video checks instead of failing setup.
bool writeVideo(const QString& path)
{
    const QString launcher = QStandardPaths::findExecutable(QStringLiteral("gst-launch-1.0"));
    if (launcher.isEmpty())
        return false;
    QProcess process;
    // 150 buffers at 25 frames per second make six seconds of video, which is where the media
    // view's "00:06" comes from. key-int-max=25 puts a keyframe every second.
    process.start(launcher, {QStringLiteral("-q"), QStringLiteral("videotestsrc"), QStringLiteral("num-buffers=150"),
                             QStringLiteral("!"), QStringLiteral("video/x-raw,framerate=25/1,width=640,height=360"),
                             QStringLiteral("!"), QStringLiteral("x264enc"), QStringLiteral("speed-preset=ultrafast"),
                             QStringLiteral("key-int-max=25"), QStringLiteral("!"), QStringLiteral("mp4mux"),
                             QStringLiteral("!"), QStringLiteral("filesink"), QStringLiteral("location=") + path});
    // Succeeds only if the pipeline finished within sixty seconds, exited with 0 and left a
    // non-empty file. A missing encoder or muxer plugin makes the pipeline fail, so this returns
    // false.
    return process.waitForFinished(60000) && process.exitCode() == 0 && QFileInfo(path).size() > 0;
}

} // namespace

// The test functions run in declaration order and share one temporary folder, so each depends on
// what the one before left. The screen calls used unqualified below (item, click, evaluate, shoot,
// answerMessage, waitForFrame) come through the private QuickScreenDriver base.
class tst_SimpleGalleryAndMediaView : public QObject, private QuickScreenDriver
{
    Q_OBJECT

private:
    // All generated photos, the video, logs and photo folders live under this folder and go with
    // it.
    QTemporaryDir m_dir;
    // Set once in initTestCase. It decides how many media rows are expected and whether the video
    // test is skipped.
    bool m_hasVideo = false;

    QString path(const QString& relative) const { return m_dir.filePath(relative); }

    // Finds the screen item by name, then the first child of type T under it. Returns null when
    // the screen is not shown, which is why callers QVERIFY the result.
    template <typename T>
    T* controllerOf(const QString& screenName)
    {
        QQuickItem* screen = item(screenName);
        return screen ? screen->findChild<T*>() : nullptr;
    }

    static QString urlOf(const QString& file) { return QUrl::fromLocalFile(file).toString(); }

    // The thumbnail image of a gallery tile, once the tile is there.
    QQuickItem* thumbnailOf(const QString& tileName)
    {
        QQuickItem* tile = item(tileName);
        if (!tile)
            return nullptr;
        const auto children = tile->findChildren<QQuickItem*>();
        for (QQuickItem* child : children) {
            // The image is recognised by carrying both a fileUrl and a status property, not by its
            // name. The first such descendant found is returned.
            if (child->property("fileUrl").isValid() && child->property("status").isValid())
                return child;
        }
        return nullptr;
    }

private slots:
    // Runs once before every test function. It waits until at least one screen is on the stack,
    // returns to the start screen, then builds the folder tree the tests browse.
    void initTestCase()
    {
        QmlWarningGuard::install();
        QVERIFY(m_dir.isValid());
        setWindow(ApplicationScreenTest::waitForMainWindow(WaitMs));
        QVERIFY2(window(), "the main window did not load");
        window()->resize(1280, 800);
        QTRY_VERIFY_WITH_TIMEOUT(depth() >= 1, WaitMs);
        closeToStartScreen();

        QVERIFY(writePhoto(path("Inspection 7/Schacht 1.jpg"), QColor(40, 120, 200), 1600, 1200));
        // A non-ASCII name has to survive the QML string, the URL and the file system unchanged.
        QVERIFY(writePhoto(path("Inspection 7/Rohr ä.png"), QColor(200, 120, 40), 800, 600));
        QVERIFY(writePhoto(path("Inspection 7/Abzweig.jpg"), QColor(60, 160, 90), 1200, 900));
        // Gives "Haltung 2" content, so deleting that folder later has to remove a non-empty
        // folder.
        QVERIFY(writePhoto(path("Inspection 7/Haltung 2/inner.jpg"), Qt::gray, 64, 48));
        QVERIFY(QDir().mkpath(path("Inspection 7/Leer")));
        // A failed video is not an error here; it only lowers the expected media count and skips
        // the video test.
        m_hasVideo = writeVideo(path("Inspection 7/Befahrung.mp4"));
    }

    // init and cleanup run around each test function, so QML warnings are checked per function.
    void init() { QmlWarningGuard::skipAfterAFailure(); }
    void cleanup() { QmlWarningGuard::checkFunction(); }

    void browseTickAndDeleteInTheSimpleGallery()
    {
        const QString root = path("Inspection 7");
        // The gallery starts inside the subfolder, with the temporary folder given as
        // topLevelDirectory.
        evaluate(QStringLiteral("ScreenManager.show('SimpleGalleryScreen', { 'directory': '%1', "
                                "'topLevelDirectory': '%2' })")
                     .arg(root + QStringLiteral("/Haltung 2"), m_dir.path()));
        auto* controller = controllerOf<CSimpleGalleryScreenController>(QStringLiteral("SimpleGalleryScreen"));
        QVERIFY(controller);
        // The controller reports folders with a trailing slash, so the expected value adds "/".
        QCOMPARE(controller->directory(), root + QStringLiteral("/Haltung 2/"));

        // The link-up tile leads up, also in selection mode.
        click(QStringLiteral("simpleGallerySelectMode"));
        click(QStringLiteral("simpleGalleryTile_.."));
        QCOMPARE(controller->directory(), root + QLatin1Char('/'));
        QCOMPARE(controller->selectionCount(), 0);
        click(QStringLiteral("simpleGallerySelectMode"));

        const int media = m_hasVideo ? 4 : 3;
        // The three non-media rows are "..", "Haltung 2" and "Leer". With the video, media is 4
        // and seven rows are expected; without it, six.
        QTRY_COMPARE_WITH_TIMEOUT(controller->galleryModel()->rowCount(), 3 + media, WaitMs);
        CThumbnailManager* thumbnails = CUiEngine::instance()->thumbnailManager();
        // The screenshot should show real thumbnails, so each photo's thumbnail must be in the
        // cache first.
        for (const char* name : {"Schacht 1.jpg", "Rohr ä.png", "Abzweig.jpg"})
            QTRY_VERIFY_WITH_TIMEOUT(thumbnails->isCached(urlOf(root + QLatin1Char('/') + QString::fromUtf8(name))),
                                     WaitMs);
        if (m_hasVideo)
            QTRY_VERIFY_WITH_TIMEOUT(thumbnails->isCached(urlOf(root + QStringLiteral("/Befahrung.mp4"))), WaitMs);
        // Waits for a rendered frame so the screenshot shows the current state, not an older one.
        QVERIFY(waitForFrame());
        shoot(QStringLiteral("simple-gallery"));

        // Tick a folder and a photo, confirm, and only those go.
        click(QStringLiteral("simpleGallerySelectMode"));
        click(QStringLiteral("simpleGalleryTile_Haltung 2"));
        click(QStringLiteral("simpleGalleryTile_Rohr ä.png"));
        QCOMPARE(controller->selectionCount(), 2);
        QVERIFY(waitForFrame());
        shoot(QStringLiteral("simple-gallery-selection"));
        // The spy exists before the delete click so it sees both changes of processing, on and
        // then off. That is why the wait below needs a count of 2.
        QSignalSpy processing(controller, &CSimpleGalleryScreenController::processingChanged);
        click(QStringLiteral("simpleGalleryDelete"));
        answerMessage(true);
        QTRY_VERIFY_WITH_TIMEOUT(processing.count() == 2 && !controller->processing(), WaitMs);
        // "Haltung 2" is gone even though it held inner.jpg, while the unticked photo and the
        // empty folder remain.
        QVERIFY(!QFileInfo::exists(root + QStringLiteral("/Haltung 2")));
        QVERIFY(!QFileInfo::exists(root + QStringLiteral("/Rohr ä.png")));
        QVERIFY(QFileInfo::exists(root + QStringLiteral("/Schacht 1.jpg")));
        QVERIFY(QFileInfo::exists(root + QStringLiteral("/Leer")));
        // One folder and one photo went, so 3 + media becomes 1 + media. With the video that is 7
        // rows down to 5.
        QCOMPARE(controller->galleryModel()->rowCount(), 1 + media);
        QCOMPARE(controller->selectionCount(), 0);
        // Select mode is left off, so in the next test a tile click opens the file instead of
        // ticking it.
        click(QStringLiteral("simpleGallerySelectMode"));
    }

    void playAndDeleteAVideoInTheMediaView()
    {
        if (!m_hasVideo)
            QSKIP("gst-launch-1.0 with x264enc and mp4mux is needed to make a video");
        // The gallery the check before left open, or the folder's.
        if (!item(QStringLiteral("SimpleGalleryScreen")))
            evaluate(QStringLiteral("ScreenManager.show('SimpleGalleryScreen', { 'directory': '%1', "
                                    "'topLevelDirectory': '%2' })")
                         .arg(path("Inspection 7"), m_dir.path()));
        auto* gallery = controllerOf<CSimpleGalleryScreenController>(QStringLiteral("SimpleGalleryScreen"));
        QVERIFY(gallery);
        QTRY_VERIFY_WITH_TIMEOUT(item(QStringLiteral("simpleGalleryTile_Befahrung.mp4")), WaitMs);
        // Remembered so the row count can be checked to drop by exactly one after the video is
        // deleted.
        const int rows = gallery->galleryModel()->rowCount();

        click(QStringLiteral("simpleGalleryTile_Befahrung.mp4"));
        auto* view = controllerOf<CMediaViewScreenController>(QStringLiteral("MediaViewScreen"));
        QVERIFY(view);
        QCOMPARE(view->videoUrl(), QUrl::fromLocalFile(path("Inspection 7/Befahrung.mp4")));
        QVERIFY(!view->remoteMediaDisplayed());
        QVERIFY(view->photoCaptureAllowed());
        CVideoPlayer* player = CApplication::instance()->videoPlayer();
        QVERIFY(player);
        // 150 frames at 25 fps give six seconds.
        QTRY_COMPARE_WITH_TIMEOUT(view->videoDurationText(), QStringLiteral("00:06"), WaitMs);
        // A position of at least 1500 ms shows the video actually plays, not only that it loaded.
        QTRY_VERIFY_WITH_TIMEOUT(player->position() >= 1500, WaitMs);
        QVERIFY(item(QStringLiteral("mediaViewVideo"))->isVisible());
        QVERIFY(waitForFrame());
        shoot(QStringLiteral("media-view-video"));

        // A photo from the video is stored off the GUI thread: until it is, the button says so
        // and takes no tap.
        CAppRuntimeData* runtime = CApplication::instance()->appRuntimeData();
        // The application's photo folder is saved here and set back after the failed-write check.
        const QString photoFolder = runtime->photoDirectory();
        QVERIFY(QDir().mkpath(path("stills")));
        runtime->setPhotoDirectory(path("stills") + QLatin1Char('/'));
        {
            // The semaphore starts with no permits, so the observer's tryAcquire blocks the
            // storing thread until the test releases it or WaitMs passes.
            QSemaphore held;
            QAtomicInt syncs;
            // The photo's new copy (".<name>.replacing.<six>"), not its folder.
            FileReplacement::setSyncObserver([&](const QString& path) {
                if (path.contains(QLatin1String(".replacing.")) && syncs.fetchAndAddOrdered(1) == 0)
                    held.tryAcquire(1, WaitMs);
            });
            // Runs on every exit, including an early return from a failed QVERIFY. It frees the
            // storing thread with spare permits and removes the observer so later tests are not
            // held.
            const auto release = qScopeGuard([&held] {
                held.release(10);
                FileReplacement::setSyncObserver(nullptr);
            });
            QQuickItem* takePhoto = item(QStringLiteral("mediaViewTakePhoto"));
            QCOMPARE(takePhoto->property("text").toString(), QStringLiteral("Take photo"));
            click(QStringLiteral("mediaViewTakePhoto"));
            // A count of 1 proves the store reached the sync of its new copy and is now held
            // there.
            QTRY_COMPARE_WITH_TIMEOUT(syncs.loadAcquire(), 1, WaitMs);
            QTRY_VERIFY(!takePhoto->isEnabled());
            QCOMPARE(takePhoto->property("text").toString(), QStringLiteral("Storing photo..."));
            // A second capture while the first is still storing. Later only one file, hidden ones
            // included, is allowed in "stills", so this capture must leave nothing behind.
            player->captureImage(path("stills/refused.png"));
            // One permit lets the held store finish, which then shows the saved message.
            held.release();
            QTRY_VERIFY_WITH_TIMEOUT(messageOpen(), WaitMs);
            QVERIFY2(messageText().startsWith(QStringLiteral("Saved photo to: ")), qPrintable(messageText()));
            answerMessage(true);
            QVERIFY(takePhoto->isEnabled());
            QCOMPARE(takePhoto->property("text").toString(), QStringLiteral("Take photo"));
            QCOMPARE(QDir(path("stills")).entryList(QDir::Files | QDir::Hidden).size(), 1);
            // Still 1: the capture made while storing never reached a sync of a new copy.
            QCOMPARE(syncs.loadAcquire(), 1);
        }

        // A photo from the video that cannot be written (its folder is a file) is said, and
        // no file appears.
        QFile blocker(path("blocker"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        runtime->setPhotoDirectory(path("blocker") + QLatin1Char('/'));
        click(QStringLiteral("mediaViewTakePhoto"));
        QTRY_VERIFY_WITH_TIMEOUT(messageOpen(), WaitMs);
        // Either message is accepted; both report that the capture could not be written.
        QVERIFY2(messageText().contains(QStringLiteral("capture an image"))
                     || messageText().contains(QStringLiteral("could not write to the image output file")),
                 qPrintable(messageText()));
        shoot(QStringLiteral("media-view-photo-from-video-failed"));
        answerMessage(true);
        runtime->setPhotoDirectory(photoFolder);
        // The size is still 0, so nothing was written into or over the blocking file.
        QCOMPARE(QFileInfo(path("blocker")).size(), 0);

        // Deleting the only file of a plain folder view ends the view; the folder is read again.
        click(QStringLiteral("mediaViewDelete"));
        answerMessage(true);
        // The media view closes by itself, because the deleted video was the only file it showed.
        QTRY_VERIFY_WITH_TIMEOUT(!item(QStringLiteral("MediaViewScreen")), WaitMs);
        QVERIFY(!QFileInfo::exists(path("Inspection 7/Befahrung.mp4")));
        QCOMPARE(gallery->galleryModel()->rowCount(), rows - 1);

        // A photo opens as a photo.
        click(QStringLiteral("simpleGalleryTile_Schacht 1.jpg"));
        // The earlier controller belonged to the closed screen, so the new screen's controller is
        // looked up again.
        view = controllerOf<CMediaViewScreenController>(QStringLiteral("MediaViewScreen"));
        QVERIFY(view);
        QVERIFY(view->videoUrl().isEmpty());
        // A status of 1 is Image.Ready in Qt Quick's Image status values, so the photo has
        // finished loading.
        QTRY_VERIFY_WITH_TIMEOUT(item(QStringLiteral("mediaViewPhoto"))->property("status").toInt() == 1, WaitMs);
        QVERIFY(item(QStringLiteral("mediaViewEdit"))->isVisible());
        QVERIFY(waitForFrame());
        shoot(QStringLiteral("media-view-photo"));

        // The photo changes while it is open (as the photo editor writes it): back in the
        // gallery its thumbnail is made again from the new content.
        const QString photo = path("Inspection 7/Schacht 1.jpg");
        QVERIFY(writePhoto(path("Inspection 7/edited.tmp.jpg"), QColor(220, 30, 30), 1600, 1200));
        QFile edited(path("Inspection 7/edited.tmp.jpg"));
        QVERIFY(edited.open(QIODevice::ReadWrite));
        // The new file's modification time is set two seconds after the old one's, so the replaced
        // photo never carries the same time as before.
        QVERIFY(edited.setFileTime(QFileInfo(photo).lastModified().addSecs(2), QFileDevice::FileModificationTime));
        edited.close();
        // QFile::rename fails when the target exists, so the old photo is removed first.
        QVERIFY(QFile::remove(photo) && QFile::rename(edited.fileName(), photo));
        CThumbnailManager* thumbnails = CUiEngine::instance()->thumbnailManager();
        // The spy starts before the close, so it catches the thumbnail request made when the
        // gallery is shown again.
        QSignalSpy asked(thumbnails, &CThumbnailManager::thumbnailRequested);
        evaluate(QStringLiteral("ScreenManager.close()"));
        QTRY_VERIFY_WITH_TIMEOUT(asked.contains(QVariantList{CThumbnailManager::normalizedUrl(urlOf(photo))}), WaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(thumbnails->isCached(urlOf(photo)), WaitMs);
        // The second close also leaves the gallery, so the next test starts from a known screen.
        evaluate(QStringLiteral("ScreenManager.close()"));
    }

    // A camera photo of megabytes is drawn through the program's own engine (its pixels read
    // back from the window are the photo's), and viewing it adds a line or two to the log,
    // never the photo.
    void cameraPhotoIsDrawnAndTheLogStaysSmall()
    {
        CameraSimulator camera;
        QVERIFY(camera.start());
        // Left half red, right half blue; a band of noise below makes it megabytes.
        QImage picture(2400, 1800, QImage::Format_RGB32);
        QPainter painter(&picture);
        painter.fillRect(0, 0, 1200, 900, QColor(220, 30, 30));
        painter.fillRect(1200, 0, 1200, 900, QColor(30, 60, 220));
        painter.end();
        // A fixed seed gives the same noise, and so about the same JPEG size, on every run.
        QRandomGenerator random(92);
        for (int y = 900; y < 1800; ++y) {
            auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
            for (int x = 0; x < picture.width(); ++x)
                line[x] = random.generate() | 0xFF000000;
        }
        QBuffer jpeg;
        QVERIFY(jpeg.open(QIODevice::WriteOnly));
        QVERIFY(picture.save(&jpeg, "JPEG", 100));
        // Noise barely compresses, so at quality 100 the JPEG lands between 3 and 8 MiB. The
        // number printed on failure is the actual size.
        QVERIFY2(jpeg.size() > 3 * 1024 * 1024 && jpeg.size() < 8 * 1024 * 1024, qPrintable(QString::number(jpeg.size())));
        const QString cameraPath = QStringLiteral("/SD/DCIM/100MEDIA/IMG_0092.JPG");
        QVERIFY(camera.addFile({{QStringLiteral("path"), cameraPath},
                                {QStringLiteral("contentBase64"), QString::fromLatin1(jpeg.data().toBase64())}}));

        const QString logPath = path("camera-view.log");
        Tovrin::Logging::CLogger::setOutputFileName(logPath);
        const auto restoreLog = qScopeGuard([] { Tovrin::Logging::CLogger::setOutputFileName(QString()); });
        // QFileInfo reports 0 for a file that does not exist yet, so the growth check works on a
        // fresh log too.
        const qint64 logBefore = QFileInfo(logPath).size();
        evaluate(QStringLiteral("ScreenManager.show('MediaViewScreen', { 'fileUrl': '%1' })")
                     .arg(camera.baseUrl() + cameraPath));
        QQuickItem* photo = nullptr;
        // The assignment inside the wait keeps the found item in photo once it appears.
        QTRY_VERIFY_WITH_TIMEOUT((photo = item(QStringLiteral("mediaViewPhoto"))), WaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(photo->property("status").toInt(), 1, WaitMs);
        QVERIFY(photo->isVisible());
        QVERIFY(!item(QStringLiteral("mediaViewNoPreview"))->isVisible());
        QVERIFY(waitForFrame());
        // Rendered whole where the scene graph renders into an image, else as the platform shows it.
        QImage shown = window()->grabWindow();
        if (shown.isNull())
            shown = grab();
        QVERIFY(!shown.isNull());
        // The photo is fitted into its item, centred; the screens are scaled to the window.
        const qreal paintedWidth = photo->property("paintedWidth").toReal();
        const qreal paintedHeight = photo->property("paintedHeight").toReal();
        QVERIFY(paintedWidth > 100 && paintedHeight > 100);
        const qreal ratio = qreal(shown.width()) / window()->width();
        // Maps a fraction of the painted picture to a pixel of the grab. The picture is centred in
        // its item, the point is taken into scene coordinates, and then scaled by grab width over
        // window width. For example, an item 1000 by 700 fits the 4:3 picture as about 933 by 700,
        // so x 0.25 becomes 33 + 233 = 266.
        const auto colourAt = [&](qreal x, qreal y) {
            const QPointF inItem((photo->width() - paintedWidth) / 2 + paintedWidth * x,
                                 (photo->height() - paintedHeight) / 2 + paintedHeight * y);
            return shown.pixelColor((photo->mapToScene(inItem) * ratio).toPoint());
        };
        // Both points lie in the top half at y 0.25, one in the red and one in the blue quarter.
        // Each channel may be off by under 24 to allow for JPEG loss and scaling.
        const QColor left = colourAt(0.25, 0.25);
        const QColor right = colourAt(0.75, 0.25);
        QVERIFY2(qAbs(left.red() - 220) < 24 && qAbs(left.green() - 30) < 24 && qAbs(left.blue() - 30) < 24,
                 qPrintable(left.name()));
        QVERIFY2(qAbs(right.red() - 30) < 24 && qAbs(right.green() - 60) < 24 && qAbs(right.blue() - 220) < 24,
                 qPrintable(right.name()));
        const qint64 grown = QFileInfo(logPath).size() - logBefore;
        // The photo's base64 alone is megabytes, so growth under 16 KiB means the picture data
        // never reached the log.
        QVERIFY2(grown < 16 * 1024, qPrintable(QStringLiteral("the log grew by %1 bytes").arg(grown)));
        evaluate(QStringLiteral("ScreenManager.close()"));
        QTRY_VERIFY_WITH_TIMEOUT(!item(QStringLiteral("MediaViewScreen")), WaitMs);

        // Each view's download and decoded picture go with the view: the process's memory after
        // many more views stays where it was after the first few, not a picture larger each time.
        const qint64 pictureBytes = qint64(picture.width()) * picture.height() * 4;
        qint64 settled = 0;
        for (int view = 1; view <= 12; ++view) {
            evaluate(QStringLiteral("ScreenManager.show('MediaViewScreen', { 'fileUrl': '%1' })")
                         .arg(camera.baseUrl() + cameraPath));
            QTRY_VERIFY_WITH_TIMEOUT((photo = item(QStringLiteral("mediaViewPhoto"))), WaitMs);
            QTRY_COMPARE_WITH_TIMEOUT(photo->property("status").toInt(), 1, WaitMs);
            evaluate(QStringLiteral("ScreenManager.close()"));
            QTRY_VERIFY_WITH_TIMEOUT(!item(QStringLiteral("MediaViewScreen")), WaitMs);
            QVERIFY(waitForFrame());
            // Measured after the third view, once caches and buffers have reached a steady size.
            // Views 4 to 12 then may add less than three pictures, about 49 MiB in all.
            if (view == 3)
                settled = PeakMemory::residentBytes();
        }
        const qint64 after = PeakMemory::residentBytes();
        // A zero reading would mean resident memory could not be measured, and the comparison
        // below would tell nothing.
        QVERIFY(settled > 0);
        QVERIFY2(after - settled < 3 * pictureBytes,
                 qPrintable(QStringLiteral("%1 MiB more after nine more views (a picture is %2 MiB)")
                                .arg((after - settled) / 1048576)
                                .arg(pictureBytes / 1048576)));
    }

    // Files named as photos that hold a giant PNG in an icon, a top-down bitmap or a 16-bit PNG
    // show as refused (the photo placeholder) with a log line, when the gallery opens and when
    // it opens again, and none is decoded: the process's peak stays low.
    void refusedPhotosInTheSimpleGallery()
    {
        const QString folder = path("Fremd");
        QVERIFY(QDir().mkpath(folder));
        const auto containers = GiantImages::containers();
        QStringList names;
        // "ico-png.jpg" holds the same content as "ico-png.png" under a photo suffix that does not
        // match it. Each name is also the key of its content in containers.
        for (const char* name : {"ico-png.png", "ico-png.jpg", "bmp-top-down.png", "png-16-bit.png"}) {
            names.append(QLatin1String(name));
            QVERIFY(GiantImages::write(folder + QLatin1Char('/') + names.last(), containers.value(names.last())));
        }
        const QString logPath = path("gallery.log");
        Tovrin::Logging::CLogger::setOutputFileName(logPath);
        const auto restoreLog = qScopeGuard([] { Tovrin::Logging::CLogger::setOutputFileName(QString()); });
        CThumbnailManager* thumbnails = CUiEngine::instance()->thumbnailManager();
        // A refused photo is shown with this placeholder, so its width identifies a refusal on the
        // tile.
        const int placeholderWidth = thumbnails->missingPhotoImage().width();
        QVERIFY(placeholderWidth > 0);
        // When the peak cannot be reset or read, peakKnown is false and only the memory check is
        // skipped.
        const bool peakKnown = PeakMemory::resetPeak() && PeakMemory::peakBytes() > 0;
        const qint64 before = PeakMemory::residentBytes();
        // The second opening shows that a refusal is made again each time and not served from a
        // cache.
        for (int opening = 0; opening < 2; ++opening) {
            evaluate(QStringLiteral("ScreenManager.show('SimpleGalleryScreen', { 'directory': '%1', "
                                    "'topLevelDirectory': '%2' })")
                         .arg(folder, m_dir.path()));
            for (const QString& name : qAsConst(names)) {
                const QString file = folder + QLatin1Char('/') + name;
                QQuickItem* image = nullptr;
                QTRY_VERIFY_WITH_TIMEOUT((image = thumbnailOf(QStringLiteral("simpleGalleryTile_") + name)), WaitMs);
                // Status Ready with the placeholder's implicit width shows the tile loaded the
                // placeholder, not the file's own pixels.
                QTRY_COMPARE_WITH_TIMEOUT(image->property("status").toInt(), 1, WaitMs);
                QCOMPARE(image->property("implicitWidth").toInt(), placeholderWidth);
                QTRY_VERIFY_WITH_TIMEOUT(
                    readLogText(logPath).contains(QStringLiteral("No thumbnail for photo %1: it").arg(file)), WaitMs);
                QVERIFY(!thumbnails->isCached(urlOf(file)));
            }
            takeLogText(logPath);
            // The gallery is closed between openings so the second opening builds its tiles anew.
            closeToStartScreen();
        }
        if (peakKnown) {
            const qint64 grown = PeakMemory::peakBytes() - before;
            qInfo("peak %lld KiB above the start", grown / 1024);
            // A 128 MiB limit on peak growth; decoding any of the giant images would go well past
            // it.
            QVERIFY2(grown < 128 * 1024 * 1024,
                     qPrintable(QStringLiteral("peak %1 MiB above the start").arg(grown >> 20)));
        }
    }
};

int main(int argc, char** argv)
{
    // Runs the test object inside the running application, so the screens, the thumbnail manager
    // and the video player are the program's own.
    return ApplicationScreenTest::runInApplication<tst_SimpleGalleryAndMediaView>(argc, argv);
}

#include "tst_SimpleGalleryAndMediaView.moc"
