// The project, survey and manhole screens in the real QML world: the UI engine with its main
// window, real services on a temporary project root, a simulated NMEA position and the local
// tile peer. Each screen's main path is driven through its buttons. With CX_SHOTS_DIR set
// (by hand, under Xvfb) every step leaves a screenshot there.
#include "surveyprojects/CManholeXmlWriter.h"
#include "surveyprojects/CProjectService.h"
#include "surveyprojects/ProjectScreenServices.h"

#include "application/CAppRuntimeData.h"
#include "application/CSettings.h"
#include "managers/CGeoPositionSourceManager.h"
#include "managers/CMediaDirectoryHandler.h"
#include "uiengine/CUiEngine.h"

#include "peers/tile-server/TilePeer.h"
#include "support/QmlWarningCollector.h"
#include "support/QmlWarningGuard.h"
#include "support/QuickScreenDriver.h"

#include "ProjectScreenFixture.h"

#include <QDir>
#include <QNmeaPositionInfoSource>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QtTest>

namespace {

// Frames one NMEA sentence: the checksum is the XOR of every byte between "$" and "*", written as
// two uppercase hex digits. For a body "AB" it is 0x41 ^ 0x42 = 0x03, which rightJustified pads to
// "03".
QByteArray nmea(const QByteArray& body)
{
    quint8 checksum = 0;
    for (char c : body)
        checksum ^= static_cast<quint8>(c);
    return "$" + body + "*" + QByteArray::number(checksum, 16).rightJustified(2, '0').toUpper() + "\r\n";
}

// The simulated receiver stands at 47 deg 30' N, 8 deg 15' E.
const QGeoCoordinate Here(47.5, 8.25);

} // namespace

// The fixture supplies the settings, the services, the runtime data and the temporary project root
// m_root. The driver supplies the screen lookups, the clicks, the script evaluation and the
// screenshots used by every check below.
class tst_ProjectScreensQml : public QObject, private ProjectScreenFixture, private QuickScreenDriver
{
    Q_OBJECT

public:
    tst_ProjectScreensQml() : QuickScreenDriver(Lookup::VisibleItems) {}

private:
    // NMEA log that initTestCase writes and rewinds. It is then handed to the simulated position
    // source as its device, so it must outlive m_positions.
    QTemporaryFile m_nmea;
    // Local tile server; its request log is inspected by the map check.
    TilePeer m_tiles;
    std::unique_ptr<CGeoPositionSourceManager> m_positions;
    // Counter that numbers the screenshots in the order they are taken.
    int m_shot = 0;

    // Clicks the list row that shows the text (rows are ListRow items of the top screen).
    bool clickRow(const QString& text)
    {
        // Returns false without searching when waitForFrame fails.
        if (!waitForFrame())
            return false;
        return tryClick(findRow(topScreen(), text));
    }

    // Depth-first search in child order that returns the first match. A hidden item prunes its
    // whole subtree. A row is any item with a tapped() signal and a text property equal to the
    // given text.
    static QQuickItem* findRow(QQuickItem* item, const QString& text)
    {
        if (!item || !item->isVisible())
            return nullptr;
        // indexOfSignal needs the normalized signature, so "tapped()" must be written exactly like
        // this.
        if (item->metaObject()->indexOfSignal("tapped()") >= 0) {
            if (item->property("text").toString() == text)
                return item;
        }
        const QList<QQuickItem*> children = item->childItems();
        for (QQuickItem* child : children) {
            if (QQuickItem* found = findRow(child, text))
                return found;
        }
        return nullptr;
    }

    // Prefixes the name with a two-digit running number. The first call with "project-empty-name"
    // shoots "01-project-empty-name", which keeps the files sorted in step order.
    void shot(const QString& name) { shoot(QStringLiteral("%1-%2").arg(++m_shot, 2, 10, QLatin1Char('0')).arg(name)); }

    // Types a value into the value input screen on top and applies it.
    bool enterValue(const QString& text)
    {
        // Refuses rather than typing into whatever screen is on top; callers then fail their
        // QVERIFY at the step that went wrong.
        if (topScreenName() != QLatin1String("ValueInputScreen"))
            return false;
        QQuickItem* field = topScreenItem("valueInputField");
        if (!field)
            return false;
        // Sets the text property directly, so the key filter that the first check exercises with
        // '<' is not involved here.
        field->setProperty("text", text);
        return tryClick("valueInputApply");
    }

    // A project the earlier checks made through the screens, made here when a check runs alone.
    bool ensureProject(const QString& name)
    {
        // A project counts as present once its project.xml exists, whichever check made it.
        if (QFile::exists(m_root + name + "/project.xml"))
            return true;
        QSignalSpy created(m_service.get(), &CProjectService::projectCreated);
        m_service->createProject(name, "en_US", ProjectTypes::DistanceUnitMetric, m_root);
        // qWaitFor short-circuits when it times out, so at(0) is read only once a signal has
        // arrived. Argument 3 of projectCreated carries the error, and only ProjectErrorNone
        // counts as success.
        return QTest::qWaitFor([&created] { return !created.isEmpty(); }, 10000) && created.at(0).at(3).value<ProjectTypes::ProjectError>() == ProjectTypes::ProjectErrorNone;
    }

    QByteArray projectFile(const QString& name) const
    {
        QFile file(m_root + name + "/project.xml");
        // An unreadable or missing file gives an empty array, so the contains() checks fail
        // instead of crashing.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private slots:
    void initTestCase()
    {
        // Fixes the default locale so that formatted texts such as "40.00m" compare against the
        // English strings below.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

        QVERIFY(m_tiles.start());
        // The tile URL is put into the environment before CUiEngine::create() runs further down.
        qputenv("CX_MAP_TILE_URL", m_tiles.url().toUtf8());

        // Ten minutes of fixes at one place, a second apart.
        QVERIFY(m_nmea.open());
        for (int second = 0; second < 600; ++second) {
            // Builds hhmmss.ss from the running second. Second 125 gives minutes 02 and seconds
            // 05, so the time is "120205.00".
            const QByteArray time = QStringLiteral("12%1%2.00")
                                        .arg(second / 60, 2, 10, QLatin1Char('0'))
                                        .arg(second % 60, 2, 10, QLatin1Char('0'))
                                        .toLatin1();
            // 4730.000,N and 00815.000,E are degrees plus minutes, which gives 47.5 and 8.25: the
            // same place as Here.
            m_nmea.write(nmea("GPRMC," + time + ",A,4730.000,N,00815.000,E,0.0,0.0,050324,,,A"));
        }
        // The data is flushed and the file rewound to its start, because the source reads it
        // through the same QFile.
        m_nmea.flush();
        m_nmea.seek(0);

        QVERIFY(makeSettings());
        m_settings->setDefaultOperatorName("Olga");
        m_settings->setUseImperialUnits(false);
        QVERIFY(startServices());
        // Simulation mode replays the sentences at the pace of their timestamps, so 600 fixes last
        // well beyond the test run.
        auto* source = new QNmeaPositionInfoSource(QNmeaPositionInfoSource::SimulationMode);
        source->setDevice(&m_nmea);
        // The manager takes the source and the settings. It is created only after startServices(),
        // and it is reset in cleanupTestCase before the services stop.
        m_positions = std::make_unique<CGeoPositionSourceManager>(m_settings.get(), source, nullptr);
        QSignalSpy fix(m_positions.get(), &CGeoPositionSourceManager::geoPositionUpdated);
        m_positions->updatePositionSourceActiveStatus();
        // The first fix may already have been emitted during updatePositionSourceActiveStatus, so
        // an existing count is accepted before waiting up to 10 s.
        QVERIFY(fix.count() > 0 || fix.wait(10000));

        // Copies the fixture's service set, swaps in the simulated position manager, and installs
        // the result before the UI engine exists.
        ProjectScreenServices withPositions = services();
        withPositions.geoPositionSourceManager = m_positions.get();
        ProjectScreenServices::install(withPositions);

        // The collector is installed before the engine so that warnings from loading the QML are
        // collected too.
        QmlWarningCollector::install();
        CUiEngine::create();
        // The spy is created right after create() and waits up to 20 s for the root object; its
        // first root object is taken as the main window.
        QSignalSpy created(CUiEngine::instance()->qmlEngine(), &QQmlApplicationEngine::objectCreated);
        QVERIFY(created.wait(20000));
        setWindow(qobject_cast<QQuickWindow*>(CUiEngine::instance()->qmlEngine()->rootObjects().first()));
        QVERIFY(window());
        // The screens read the runtime data and the settings through the QML context.
        window()->resize(1280, 800);
        QQmlContext* root = CUiEngine::instance()->qmlEngine()->rootContext();
        // The context properties are set after the root object exists.
        root->setContextProperty("appRuntimeData", m_runtimeData.get());
        root->setContextProperty("settings", m_settings.get());
        QVERIFY(QTest::qWaitForWindowExposed(window(), 20000));
        window()->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window(), 20000));
        // Each check starts from the start screen, as cleanup() also leaves it.
        closeToStartScreen();
    }

    void cleanupTestCase()
    {
        // Teardown runs in the reverse order of setup: the engine goes first, before the services,
        // the warning collector, the position manager and the fixture services it was given.
        CUiEngine::destroy();
        ProjectScreenServices::uninstall();
        QmlWarningCollector::uninstall();
        m_positions.reset();
        stopServices();
    }

    // After a failed check the rest are skipped: what it left open would fail them too.
    void init() { QmlWarningGuard::skipAfterAFailure(); }

    void cleanup()
    {
        // closeToStartScreen runs before the warnings are read, so warnings raised while closing
        // screens also fail the check.
        QmlWarningGuard::checkFunction();
        closeToStartScreen();
        const QStringList warnings = QmlWarningCollector::warnings();
        // The list is cleared before QVERIFY2 because a failing QVERIFY2 returns from cleanup at
        // once; clearing afterwards would carry the same warnings into the next check.
        QmlWarningCollector::warnings().clear();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
    }

    void projectListCreatesSortsAndFilters()
    {
        evaluate("ScreenManager.show('ProjectListScreen')");
        QCOMPARE(topScreenName(), QString("ProjectListScreen"));

        // Each name goes through the full create path: new, the name input, the survey list, then
        // apply back to the project list with Photos and Videos folders made.
        for (const QString& name : {QString("Harbour Road"), QString("abbey lane"), QString("Mill Street")}) {
            QVERIFY(tryClick("projectNewButton"));
            // The name input refuses markup characters and says why.
            QQuickItem* field = topScreenItem("valueInputField");
            QVERIFY(field);
            field->forceActiveFocus();
            // The key is sent to the window after the field takes focus; the field must stay
            // empty.
            QTest::keyClick(window(), '<');
            QCOMPARE(field->property("text").toString(), QString());
            QVERIFY(evaluate("ScreenManager.currentScreen.description").toString().contains("&, < and >"));
            QVERIFY(enterValue(name));
            // A created project is opened and goes on to its survey list.
            QTRY_COMPARE_WITH_TIMEOUT(topScreenName(), QString("SurveyListScreen"), 10000);
            QVERIFY(tryClick("surveyApplyButton"));
            QTRY_COMPARE_WITH_TIMEOUT(topScreenName(), QString("ProjectListScreen"), 10000);
            QVERIFY(QDir(m_root + name).exists("Photos"));
            QVERIFY(QDir(m_root + name).exists("Videos"));
        }
        // Exactly three rows: the three names created in the loop.
        QTRY_COMPARE_WITH_TIMEOUT(evaluate("ScreenManager.currentScreen.controller.projectListProxyModel.rowCount()").toInt(), 3, 10000);
        // An empty name makes no project, and says so.
        QVERIFY(tryClick("projectNewButton"));
        // A name of spaces only counts as empty.
        QVERIFY(enterValue("  "));
        QTRY_VERIFY(messageOpen());
        QVERIFY2(messageText().contains("needs a name"), qPrintable(messageText()));
        shot("project-empty-name");
        click("messageBoxOk");
        QTRY_VERIFY(!messageOpen());
        QCOMPARE(topScreenName(), QString("ProjectListScreen"));
        // Still three folders under the root, so the refused name left nothing on disk.
        QCOMPARE(QDir(m_root).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 3);
        shot("project-list-by-name");
        QVERIFY(tryClick("projectSortName"));
        // The list starts by name. A second click on the name sort puts "Mill Street" first, ahead
        // of "Harbour Road" and "abbey lane", which shows descending order independent of case.
        QTRY_COMPARE(evaluate("ScreenManager.currentScreen.controller.queryProjectProxyIndex('Mill Street')").toInt(), 0);
        shot("project-list-by-name-descending");
        // The size and date sorts are only photographed, not checked.
        QVERIFY(tryClick("projectSortSize"));
        shot("project-list-by-size");
        QVERIFY(tryClick("projectSortDate"));
        shot("project-list-by-date");

        QQuickItem* search = topScreenItem("projectSearchField");
        QVERIFY(search);
        search->setProperty("text", "STREET");
        // The filter ignores case: "STREET" matches only "Mill Street".
        QCOMPARE(evaluate("ScreenManager.currentScreen.controller.projectListProxyModel.rowCount()").toInt(), 1);
        shot("project-list-filtered");
        // The filter is cleared so that "abbey lane" is listed again for the delete step.
        search->setProperty("text", "");

        // Deleting asks first, then removes the selected project.
        QVERIFY(clickRow("abbey lane"));
        QVERIFY(tryClick("projectDeleteButton"));
        QTRY_VERIFY(evaluate("MessageBox.isOpen").toBool());
        QVERIFY2(messageText().contains("\"abbey lane\""), qPrintable(messageText()));
        shot("project-delete-question");
        evaluate("MessageBox.view.answer(true)");
        // The folder must disappear and the list must drop to two rows.
        QTRY_VERIFY_WITH_TIMEOUT(!QDir(m_root + "abbey lane").exists(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(evaluate("ScreenManager.currentScreen.controller.projectListProxyModel.rowCount()").toInt(), 2, 10000);
    }

    // A project another tablet left locked asks before it is taken over: "No" leaves it as it
    // is, "Yes" opens it here.
    void aProjectLockedByAnotherTabletAsksFirst()
    {
        evaluate("ScreenManager.show('ProjectListScreen')");
        QVERIFY(tryClick("projectNewButton"));
        QVERIFY(enterValue("Dock Lane"));
        QTRY_COMPARE_WITH_TIMEOUT(topScreenName(), QString("SurveyListScreen"), 10000);
        QVERIFY(tryClick("surveyApplyButton"));
        QTRY_COMPARE_WITH_TIMEOUT(topScreenName(), QString("ProjectListScreen"), 10000);
        // The project must be closed, and its lock gone, before another tablet's lock is written.
        QTRY_VERIFY(!m_runtimeData->currentProject());
        const QString lockPath = m_root + "Dock Lane/.culvertix-project.lock";
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(lockPath), 10000);
        // Fixed content for the foreign lock; the "No" answer must leave it byte for byte as
        // written.
        const QByteArray lock = "1\nculvertix\ntablet-a\n0123456789abcdef0123456789abcdef\nb00t\n";
        {
            QFile file(lockPath);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(lock), qint64(lock.size()));
        }

        // Retried until the project list shows the row.
        QTRY_VERIFY(clickRow("Dock Lane"));
        QVERIFY(tryClick("projectOpenButton"));
        QTRY_VERIFY_WITH_TIMEOUT(messageOpen(), 10000);
        QVERIFY2(messageText().contains("locked by the tablet \"tablet-a\" since"), qPrintable(messageText()));
        QCOMPARE(text("messageBoxTitle"), QString("Take the project over?"));
        shot("project-locked-elsewhere-question");
        // "No" keeps the project list, opens no project and keeps the lock unchanged.
        evaluate("MessageBox.view.answer(false)");
        QTRY_VERIFY(!messageOpen());
        QCOMPARE(topScreenName(), QString("ProjectListScreen"));
        QVERIFY(!m_runtimeData->currentProject());
        QFile kept(lockPath);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), lock);

        // The row selected before is still selected, so Open asks again.
        QVERIFY(tryClick("projectOpenButton"));
        QTRY_VERIFY_WITH_TIMEOUT(messageOpen(), 10000);
        evaluate("MessageBox.view.answer(true)");
        QTRY_COMPARE_WITH_TIMEOUT(topScreenName(), QString("SurveyListScreen"), 10000);
        // "Yes" opens the project; its path is the root plus the name with a trailing slash.
        QCOMPARE(m_runtimeData->currentProjectPath(), m_root + "Dock Lane/");
        QVERIFY(tryClick("surveyApplyButton"));
        QTRY_COMPARE_WITH_TIMEOUT(topScreenName(), QString("ProjectListScreen"), 10000);
        // Applying the survey list closes the project and removes the lock.
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(lockPath), 10000);
    }

    void surveyListEditsAreSaved()
    {
        // Manholes at 300, 40, 120, 75 and 2500 m from Here. By distance the order is MH 40, MH
        // 75, MH 120, MH 300, MH far.
        auto manholes = std::make_shared<ManholeList>(ManholeList{
            CGeoManhole("MH 300", Here.atDistanceAndAzimuth(300, 90)), CGeoManhole("MH 40", Here.atDistanceAndAzimuth(40, 0)),
            CGeoManhole("MH 120", Here.atDistanceAndAzimuth(120, 200)), CGeoManhole("MH 75", Here.atDistanceAndAzimuth(75, 300)),
            CGeoManhole("MH far", Here.atDistanceAndAzimuth(2500, 45))});

        evaluate("ScreenManager.show('ProjectListScreen')");
        QVERIFY(tryClick("projectNewButton"));
        QVERIFY(enterValue("Canal Walk"));
        QTRY_COMPARE_WITH_TIMEOUT(topScreenName(), QString("SurveyListScreen"), 10000);
        // Written into the project after it is created and opened, and before any manhole list is
        // shown.
        QVERIFY(CManholeXmlWriter().write(manholes, m_runtimeData->currentProjectPath()));

        // A section survey: upstream manhole picked from the list nearest first.
        QVERIFY(tryClick("surveyNewButton"));
        QVERIFY(clickRow("Remarks"));
        QVERIFY(enterValue("roots at 12 m"));
        QVERIFY(clickRow("Upstream Manhole"));
        QTRY_COMPARE(topScreenName(), QString("ManholeListScreen"));
        QTRY_VERIFY_WITH_TIMEOUT(!evaluate("ScreenManager.currentScreen.controller.loadingManholeList").toBool(), 10000);
        // All five are listed, including the one 2.5 km away.
        QCOMPARE(evaluate("ScreenManager.currentScreen.controller.manholeDistanceModel.rowCount()").toInt(), 5);
        // Roles 256 and 257 are Qt::UserRole and the one after it. Row 0 must hold the nearest
        // manhole, MH 40, with its distance shown as "40.00m".
        QCOMPARE(evaluate("var m = ScreenManager.currentScreen.controller.manholeDistanceModel;"
                          " m.data(m.index(0, 0), 256) + '|' + m.data(m.index(0, 0), 257)").toString(),
                 QString("MH 40|40.00m"));
        shot("manhole-list-by-distance");
        QVERIFY(clickRow("MH 120"));
        QVERIFY(tryClick("manholeApplyButton"));
        QTRY_COMPARE(topScreenName(), QString("SurveyListScreen"));
        shot("survey-list-section");

        // A manhole survey in a second survey.
        QVERIFY(tryClick("surveyNewButton"));
        QVERIFY(clickRow("Survey type"));
        QTRY_COMPARE(topScreenName(), QString("ItemSelectionScreen"));
        // Sets the selection from script, then applies it. The survey then offers a "Manhole Name"
        // row.
        QVERIFY(evaluate("ScreenManager.currentScreen.selectedIndex = 2; true").toBool());
        QVERIFY(tryClick("itemSelectionApply"));
        QTRY_COMPARE(topScreenName(), QString("SurveyListScreen"));
        QVERIFY(clickRow("Manhole Name"));
        QTRY_COMPARE(topScreenName(), QString("ManholeListScreen"));
        QVERIFY(clickRow("MH 75"));
        QVERIFY(tryClick("manholeApplyButton"));
        QTRY_COMPARE(topScreenName(), QString("SurveyListScreen"));
        shot("survey-list-manhole");

        QVERIFY(tryClick("surveyApplyButton"));
        QTRY_COMPARE_WITH_TIMEOUT(topScreenName(), QString("ProjectListScreen"), 10000);
        const QByteArray xml = projectFile("Canal Walk");
        QVERIFY(xml.contains("<upstream-manhole>MH 120</upstream-manhole>"));
        // The manhole survey's name is accepted in either form.
        QVERIFY(xml.contains("<manhole-name>MH 75</manhole-name>") || xml.contains(">MH 75<"));
        QVERIFY(xml.contains("roots at 12 m"));
        // Applying a survey list opened from the project list closes the project.
        QVERIFY(!m_runtimeData->currentProject());
    }

    void closingAModifiedSurveyListAsksFirst()
    {
        // The project may come from the first check, or be made here when this check runs alone.
        QVERIFY(ensureProject("Harbour Road"));
        evaluate("ScreenManager.show('ProjectListScreen')");
        QTRY_VERIFY_WITH_TIMEOUT(clickRow("Harbour Road"), 10000);
        QVERIFY(tryClick("projectOpenButton"));
        QTRY_COMPARE_WITH_TIMEOUT(topScreenName(), QString("SurveyListScreen"), 10000);
        // A new survey makes the list modified, so leaving it asks first.
        QVERIFY(tryClick("surveyNewButton"));
        evaluate("ScreenManager.back()");
        QTRY_VERIFY(evaluate("MessageBox.isOpen").toBool());
        shot("survey-list-discard-question");
        // "No" keeps the survey list open.
        evaluate("MessageBox.view.answer(false)");
        QCOMPARE(topScreenName(), QString("SurveyListScreen"));
        evaluate("ScreenManager.back()");
        QTRY_VERIFY(evaluate("MessageBox.isOpen").toBool());
        // "Yes" discards the change and closes the project without writing any survey to
        // project.xml.
        evaluate("MessageBox.view.answer(true)");
        QTRY_COMPARE_WITH_TIMEOUT(topScreenName(), QString("ProjectListScreen"), 10000);
        QVERIFY(!m_runtimeData->currentProject());
        QVERIFY(!projectFile("Harbour Road").contains("<survey-id>"));
    }

    void mapShowsManholesOnLocalTiles()
    {
        // Sets the manhole list directly in the runtime data, without a project. MH 75 is the
        // second entry, which is why the index below is 1.
        m_runtimeData->setManholeList(std::make_shared<ManholeList>(ManholeList{
            CGeoManhole("MH 40", Here.atDistanceAndAzimuth(40, 0)), CGeoManhole("MH 75", Here.atDistanceAndAzimuth(75, 300)),
            CGeoManhole("MH 120", Here.atDistanceAndAzimuth(120, 200))}));
        // The result callback writes the picked name into the window title, so that C++ can see
        // what the screen returned; "none" stands for no result.
        evaluate("ScreenManager.show('ManholeMapScreen', { manholeName: 'MH 75' }, function(result) {"
                 " mainWindow.title = result ? result.manholeName : 'none' })");
        QCOMPARE(topScreenName(), QString("ManholeMapScreen"));
        QCOMPARE(evaluate("ScreenManager.currentScreen.controller.currentManholeIndex").toInt(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(evaluate("ScreenManager.currentScreen.localTiles").toBool(), 10000);
        // The visible area takes a few dozen tiles; let them arrive and be drawn.
        QTRY_VERIFY_WITH_TIMEOUT(m_tiles.log().size() >= 40, 20000);
        QVERIFY(waitForFrame());
        shot("manhole-map");
        // Every logged request came from the loopback address and asked for a path under /18/.
        for (const QJsonObject& entry : m_tiles.log()) {
            QCOMPARE(entry.value("client").toString(), QString("127.0.0.1"));
            QVERIFY2(entry.value("path").toString().startsWith("/18/"), qPrintable(entry.value("path").toString()));
        }
        QVERIFY(tryClick("manholeMapApplyButton"));
        QTRY_COMPARE(window()->title(), QString("MH 75"));
        // The list is cleared so that later checks see no leftover manholes.
        m_runtimeData->setManholeList(ManholeListPtr());
    }

    void startUpProjectIsCreatedWithItsSurvey()
    {
        StartUpSurveyParameters parameters;
        parameters.text1 = "S 1";
        parameters.text2 = "S 2";
        parameters.text3 = "from the office";
        // The start-up name and parameters are set before the setup screen is shown; the project's
        // upstream, downstream and remarks fields are filled from them.
        m_runtimeData->setStartUpProjectName("Station Square");
        m_runtimeData->setStartUpSurveyParams(parameters);
        evaluate("ScreenManager.show('StartUpProjectSetupScreen')");
        shot("start-up-project");
        QVERIFY(tryClick("startUpProjectOpenButton"));
        QTRY_COMPARE_WITH_TIMEOUT(topScreenName(), QString("SurveyListScreen"), 10000);
        const QByteArray xml = projectFile("Station Square");
        QVERIFY(xml.contains("<upstream-manhole>S 1</upstream-manhole>"));
        QVERIFY(xml.contains("<downstream-manhole>S 2</downstream-manhole>"));
        QVERIFY(xml.contains("from the office"));
        QVERIFY(m_runtimeData->currentSurvey());
        QCOMPARE(m_runtimeData->currentSurvey()->upstreamManhole(), QString("S 1"));
        shot("start-up-survey-list");
        // Not opened from the project list: apply keeps the project open.
        QVERIFY(tryClick("surveyApplyButton"));
        QTRY_COMPARE(topScreenName(), QString("StartScreen"));
        QVERIFY(m_runtimeData->currentProject());
        // The start-up data is reset for the following checks, while the project itself stays
        // open.
        m_runtimeData->setStartUpProjectName(QString());
        m_runtimeData->setStartUpSurveyParams(StartUpSurveyParameters());
    }

    // Runs after the start-up project was left open: its manholes are loaded, then another
    // project (one made on the tablet, without manholes.xml) is opened from the list.
    void manholesFollowTheOpenedProjectAndAreTypedWithoutAList()
    {
        // Without an open project, as when this check runs alone, the start-up check is run to
        // open Station Square.
        if (!m_runtimeData->currentProject())
            startUpProjectIsCreatedWithItsSurvey();
        QVERIFY(ensureProject("Harbour Road"));
        QVERIFY(m_runtimeData->currentProject());
        auto square = std::make_shared<ManholeList>(ManholeList{CGeoManhole("SQ 1", Here.atDistanceAndAzimuth(20, 0)),
                                                                CGeoManhole("SQ 2", Here.atDistanceAndAzimuth(60, 90))});
        // The two manholes go into the open start-up project, not into Harbour Road.
        QVERIFY(CManholeXmlWriter().write(square, m_runtimeData->currentProjectPath()));
        evaluate("ScreenManager.show('ManholeListScreen', { manholeName: '' })");
        QTRY_COMPARE(topScreenName(), QString("ManholeListScreen"));
        QTRY_VERIFY_WITH_TIMEOUT(!evaluate("ScreenManager.currentScreen.controller.loadingManholeList").toBool(), 10000);
        QCOMPARE(evaluate("ScreenManager.currentScreen.controller.manholeDistanceModel.rowCount()").toInt(), 2);
        QVERIFY(!evaluate("ScreenManager.currentScreen.typedName").toBool());
        // Closing with undefined returns no choice. The two manholes loaded from the project stay
        // in the runtime data.
        evaluate("ScreenManager.close(undefined)");
        QVERIFY(m_runtimeData->manholeList() && m_runtimeData->manholeList()->size() == 2);

        evaluate("ScreenManager.show('ProjectListScreen')");
        QTRY_VERIFY_WITH_TIMEOUT(clickRow("Harbour Road"), 10000);
        QVERIFY(tryClick("projectOpenButton"));
        QTRY_COMPARE_WITH_TIMEOUT(topScreenName(), QString("SurveyListScreen"), 10000);
        QVERIFY(tryClick("surveyNewButton"));
        QVERIFY(clickRow("Upstream Manhole"));
        QTRY_COMPARE(topScreenName(), QString("ManholeListScreen"));
        QTRY_VERIFY_WITH_TIMEOUT(!evaluate("ScreenManager.currentScreen.controller.loadingManholeList").toBool(), 10000);
        // Harbour Road has no manholes.xml, so the list is empty and the screen switches to typing
        // a name.
        QCOMPARE(evaluate("ScreenManager.currentScreen.controller.manholeDistanceModel.rowCount()").toInt(), 0);
        QTRY_VERIFY(evaluate("ScreenManager.currentScreen.typedName").toBool());
        QQuickItem* field = topScreenItem("manholeNameField");
        QVERIFY(field);
        // The name is set on the field directly and applied; it must reach Harbour Road's
        // project.xml as the upstream manhole.
        field->setProperty("text", "HR 7");
        shot("manhole-typed");
        QVERIFY(tryClick("manholeApplyButton"));
        QTRY_COMPARE(topScreenName(), QString("SurveyListScreen"));
        QVERIFY(tryClick("surveyApplyButton"));
        QTRY_COMPARE_WITH_TIMEOUT(topScreenName(), QString("ProjectListScreen"), 10000);
        QVERIFY(projectFile("Harbour Road").contains("<upstream-manhole>HR 7</upstream-manhole>"));
    }
};

QTEST_MAIN(tst_ProjectScreensQml)
#include "tst_ProjectScreensQml.moc"
