/*
 * Tests how CMediaDirectoryHandler fills the photo and video directories of CAppRuntimeData
 * according to the work type set in CSettings. Before each test, init points HOME at a fresh
 * temporary folder, so the project root from queryProjectRootPath lies inside it. Only after that
 * does init create the settings and runtime data. The tests cover custom folders taken unchanged,
 * a fallback to the project when a custom folder is empty, default mode touching nothing, and
 * project mode acting only once a project folder exists and holding it until a reset. They also
 * check that reset and destruction clear the directories and that a folder that cannot be made
 * changes nothing.
 */
#include "application/CAppRuntimeData.h"
#include "application/CSettings.h"
#include "application/PathHelpers.h"
#include "managers/CMediaDirectoryHandler.h"
#include "surveyprojects/CSurveyProject.h"

#include <QtTest>

#include <memory>

// Every slot runs between init and cleanup, so each test starts with new settings, new runtime
// data and a new temporary HOME.
class tst_CMediaDirectoryHandler : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void customDirectoriesAreUsedAsTheyAre();
    void customWorkWithAnEmptyFolderFallsBackToTheProject();
    void defaultDirectoriesLeaveEverything();
    void projectModeWaitsForAProject();
    void projectFoldersStayUntilReset();
    void resetAndDestructionClearTheDirectories();
    void failingFolderCreationChangesNothing();

private:
    // Created only after HOME names the temporary folder, and destroyed in cleanup before HOME is
    // put back.
    std::unique_ptr<CSettings> m_settings;
    std::unique_ptr<CAppRuntimeData> m_runtimeData;
    // Serves as HOME for one test and is removed last in cleanup, together with any folders the
    // handler made in it.
    std::unique_ptr<QTemporaryDir> m_folder;
    // HOME as it was before the test, restored by cleanup.
    QByteArray m_home;
};

void tst_CMediaDirectoryHandler::init()
{
    // qgetenv gives an empty array when HOME is unset, and cleanup then writes back that empty
    // value.
    m_home = qgetenv("HOME");
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    // From here on, the project root that the tests check lies below the temporary folder, so
    // created folders never reach the real home.
    qputenv("HOME", m_folder->path().toUtf8());
    m_settings = std::make_unique<CSettings>();
    m_runtimeData = std::make_unique<CAppRuntimeData>();
}

void tst_CMediaDirectoryHandler::cleanup()
{
    // The runtime data and settings go first, while HOME still names the temporary folder; the
    // folder itself is deleted only after HOME is restored.
    m_runtimeData.reset();
    m_settings.reset();
    qputenv("HOME", m_home);
    m_folder.reset();
}

// In custom mode the configured paths are stored exactly as written. One change signal is sent per
// new value, no folder is created, and the handler does not report itself as set up.
void tst_CMediaDirectoryHandler::customDirectoriesAreUsedAsTheyAre()
{
    const QString photos = m_folder->path() + QStringLiteral("/custom/photos/");
    const QString videos = m_folder->path() + QStringLiteral("/custom/videos/");
    m_settings->setWorkType(CSettings::WorkWithCustomDirectories);
    m_settings->setCustomPhotoFolder(photos);
    m_settings->setCustomVideoFolder(videos);

    CMediaDirectoryHandler handler(m_settings.get(), m_runtimeData.get());
    // The spy is attached after the handler is built, so it counts only what setupMediaDirectories
    // emits.
    QSignalSpy photoChanged(m_runtimeData.get(), &CAppRuntimeData::photoDirectoryChanged);
    handler.setupMediaDirectories();

    QCOMPARE(m_runtimeData->photoDirectory(), photos);
    QCOMPARE(m_runtimeData->videoDirectory(), videos);
    QCOMPARE(photoChanged.count(), 1);
    // Assigning custom folders does not count as set up; only the project path sets this flag in
    // these tests.
    QVERIFY(!handler.mediaDirectoriesSetUp());
    QVERIFY(!QFileInfo::exists(photos)); // the folders are the user's business
    // Custom mode does not create the project root either.
    QVERIFY(!QFileInfo::exists(queryProjectRootPath()));

    // A second call sets the same values: no further change signals.
    handler.setupMediaDirectories();
    QCOMPARE(photoChanged.count(), 1);
}

// With the video folder empty, custom mode switches to the current project: a project at
// ".../Sewer A/" gives ".../Sewer A/Photos/" and ".../Sewer A/Videos/", and the handler then
// reports itself as set up.
void tst_CMediaDirectoryHandler::customWorkWithAnEmptyFolderFallsBackToTheProject()
{
    m_settings->setWorkType(CSettings::WorkWithCustomDirectories);
    m_settings->setCustomPhotoFolder(m_folder->path() + QStringLiteral("/photos/"));
    m_settings->setCustomVideoFolder(QString());
    const QString project = queryProjectRootPath() + QStringLiteral("Sewer A/");
    // The project folder has to exist beforehand; projectModeWaitsForAProject shows that setup
    // leaves a missing project folder alone.
    QVERIFY(QDir().mkpath(project));
    m_runtimeData->setCurrentProject(std::make_shared<CSurveyProject>(QStringLiteral("Sewer A"), QStringLiteral("en_US"),
                                                                      ProjectTypes::DistanceUnitMetric),
                                     project);

    CMediaDirectoryHandler handler(m_settings.get(), m_runtimeData.get());
    handler.setupMediaDirectories();
    QCOMPARE(m_runtimeData->photoDirectory(), project + QStringLiteral("Photos/"));
    QCOMPARE(m_runtimeData->videoDirectory(), project + QStringLiteral("Videos/"));
    QVERIFY(handler.mediaDirectoriesSetUp());
}

// Default mode keeps whatever directories were already there, even when a project is loaded, and
// creates no folders.
void tst_CMediaDirectoryHandler::defaultDirectoriesLeaveEverything()
{
    m_settings->setWorkType(CSettings::WorkWithDefaultDirectories);
    // A preset value, so the check below can show that the handler did not overwrite it.
    m_runtimeData->setPhotoDirectory(QStringLiteral("/somewhere/"));
    m_runtimeData->setCurrentProject(std::make_shared<CSurveyProject>(QStringLiteral("P"), QStringLiteral("en_US"),
                                                                      ProjectTypes::DistanceUnitMetric),
                                     queryProjectRootPath() + QStringLiteral("P/"));

    CMediaDirectoryHandler handler(m_settings.get(), m_runtimeData.get());
    handler.setupMediaDirectories();
    QCOMPARE(m_runtimeData->photoDirectory(), QStringLiteral("/somewhere/"));
    QVERIFY(m_runtimeData->videoDirectory().isEmpty());
    QVERIFY(!handler.mediaDirectoriesSetUp());
    QVERIFY(!QFileInfo::exists(queryProjectRootPath()));
}

// Project mode does nothing while there is no project or while the project folder is missing, and
// acts on the first call after the folder appears.
void tst_CMediaDirectoryHandler::projectModeWaitsForAProject()
{
    m_settings->setWorkType(CSettings::WorkWithProjects);
    m_runtimeData->setPhotoDirectory(QStringLiteral("/before/"));
    CMediaDirectoryHandler handler(m_settings.get(), m_runtimeData.get());

    // There is no current project yet, so the earlier photo directory "/before/" stays.
    handler.setupMediaDirectories();
    QCOMPARE(m_runtimeData->photoDirectory(), QStringLiteral("/before/"));
    QVERIFY(!handler.mediaDirectoriesSetUp());

    // A project whose folder went with its drive: its folder is not made again.
    const QString project = queryProjectRootPath() + QStringLiteral("North/");
    m_runtimeData->setCurrentProject(std::make_shared<CSurveyProject>(QStringLiteral("North"), QStringLiteral("en_US"),
                                                                      ProjectTypes::DistanceUnitMetric),
                                     project);
    // The project is known but its folder does not exist: setup neither creates it nor changes the
    // directories.
    handler.setupMediaDirectories();
    QCOMPARE(m_runtimeData->photoDirectory(), QStringLiteral("/before/"));
    QVERIFY(!QFileInfo::exists(project));
    QVERIFY(!handler.mediaDirectoriesSetUp());

    // Once the folder exists, setup creates the Photos and Videos subfolders and stores their
    // paths with a trailing slash.
    QVERIFY(QDir().mkpath(project));
    handler.setupMediaDirectories();
    QCOMPARE(m_runtimeData->photoDirectory(), project + QStringLiteral("Photos/"));
    QCOMPARE(m_runtimeData->videoDirectory(), project + QStringLiteral("Videos/"));
    QVERIFY(QFileInfo(project + QStringLiteral("Photos")).isDir());
    QVERIFY(QFileInfo(project + QStringLiteral("Videos")).isDir());
    QVERIFY(handler.mediaDirectoriesSetUp());
}

// Once project mode is set up, changing the current project does not move the directories; only
// resetMediaDirectories followed by a new setup picks up the new project.
void tst_CMediaDirectoryHandler::projectFoldersStayUntilReset()
{
    m_settings->setWorkType(CSettings::WorkWithProjects);
    const QString first = queryProjectRootPath() + QStringLiteral("First/");
    const QString second = queryProjectRootPath() + QStringLiteral("Second/");
    QVERIFY(QDir().mkpath(first));
    QVERIFY(QDir().mkpath(second));
    m_runtimeData->setCurrentProject(std::make_shared<CSurveyProject>(QStringLiteral("First"), QStringLiteral("en_US"),
                                                                      ProjectTypes::DistanceUnitMetric),
                                     first);
    CMediaDirectoryHandler handler(m_settings.get(), m_runtimeData.get());
    handler.setupMediaDirectories();
    QCOMPARE(m_runtimeData->photoDirectory(), first + QStringLiteral("Photos/"));

    m_runtimeData->setCurrentProject(std::make_shared<CSurveyProject>(QStringLiteral("Second"), QStringLiteral("en_US"),
                                                                      ProjectTypes::DistanceUnitMetric),
                                     second);
    // The second project's folder exists, yet the directories stay on the first project and no
    // Photos folder is made in the second.
    handler.setupMediaDirectories();
    QCOMPARE(m_runtimeData->photoDirectory(), first + QStringLiteral("Photos/"));
    QVERIFY(!QFileInfo::exists(second + QStringLiteral("Photos")));

    // Reset empties the directories and clears the set-up state, so the next setup reads the
    // current project again.
    handler.resetMediaDirectories();
    QVERIFY(m_runtimeData->photoDirectory().isEmpty());
    handler.setupMediaDirectories();
    QCOMPARE(m_runtimeData->photoDirectory(), second + QStringLiteral("Photos/"));
    QCOMPARE(m_runtimeData->videoDirectory(), second + QStringLiteral("Videos/"));
}

// Reset clears the directories with one change signal each, destroying a handler that has set them
// up clears them too, and a handler built without settings or runtime data does nothing.
void tst_CMediaDirectoryHandler::resetAndDestructionClearTheDirectories()
{
    m_settings->setWorkType(CSettings::WorkWithCustomDirectories);
    m_settings->setCustomPhotoFolder(QStringLiteral("/p/"));
    m_settings->setCustomVideoFolder(QStringLiteral("/v/"));
    {
        CMediaDirectoryHandler handler(m_settings.get(), m_runtimeData.get());
        handler.setupMediaDirectories();
        QCOMPARE(m_runtimeData->videoDirectory(), QStringLiteral("/v/"));
        QSignalSpy videoChanged(m_runtimeData.get(), &CAppRuntimeData::videoDirectoryChanged);
        handler.resetMediaDirectories();
        // Exactly one videoDirectoryChanged signal, for "/v/" becoming empty.
        QCOMPARE(videoChanged.count(), 1);
        QVERIFY(m_runtimeData->videoDirectory().isEmpty());
        // The directories are set once more, so the checks after the block can only pass if
        // destruction clears them.
        handler.setupMediaDirectories();
    }
    QVERIFY(m_runtimeData->photoDirectory().isEmpty());
    QVERIFY(m_runtimeData->videoDirectory().isEmpty());

    // Without settings or runtime data there is nothing to do, and nothing fails.
    CMediaDirectoryHandler orphan;
    orphan.setupMediaDirectories();
    orphan.resetMediaDirectories();
    // Without runtime data there is no state to report as set up.
    QVERIFY(!orphan.mediaDirectoriesSetUp());
}

// When the project folders cannot be made, the directories stay empty and the handler is not set
// up; this holds both for a project below a file and for a project root that cannot be created.
void tst_CMediaDirectoryHandler::failingFolderCreationChangesNothing()
{
    m_settings->setWorkType(CSettings::WorkWithProjects);
    // A project path below a plain file cannot be created.
    QFile blocker(m_folder->path() + QStringLiteral("/blocker"));
    // An empty plain file whose path is then used as a folder, so nothing can be created below it.
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    m_runtimeData->setCurrentProject(std::make_shared<CSurveyProject>(QStringLiteral("X"), QStringLiteral("en_US"),
                                                                      ProjectTypes::DistanceUnitMetric),
                                     blocker.fileName() + QStringLiteral("/X/"));
    CMediaDirectoryHandler handler(m_settings.get(), m_runtimeData.get());
    // The project path "blocker/X/" cannot exist, so no directory is set.
    handler.setupMediaDirectories();
    QVERIFY(m_runtimeData->photoDirectory().isEmpty());
    QVERIFY(!handler.mediaDirectoriesSetUp());

    // The same when the project root itself cannot be made.
    qputenv("HOME", blocker.fileName().toUtf8());
    m_runtimeData->setCurrentProject(std::make_shared<CSurveyProject>(QStringLiteral("Y"), QStringLiteral("en_US"),
                                                                      ProjectTypes::DistanceUnitMetric),
                                     m_folder->path() + QStringLiteral("/Y/"));
    handler.setupMediaDirectories();
    QVERIFY(m_runtimeData->photoDirectory().isEmpty());
    // The handler did not create the project folder either.
    QVERIFY(!QFileInfo::exists(m_folder->path() + QStringLiteral("/Y")));
}

QTEST_GUILESS_MAIN(tst_CMediaDirectoryHandler)
#include "tst_CMediaDirectoryHandler.moc"
