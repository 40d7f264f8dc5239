// The project list: size texts, model updates, the sorting proxy, and the screen controller
// against a real project service on a temporary project root.
#include "surveyprojects/CProjectFilterProxyModel.h"
#include "surveyprojects/CProjectListModel.h"
#include "surveyprojects/CProjectListScreenController.h"
#include "surveyprojects/CProjectService.h"

#include "application/CAppRuntimeData.h"
#include "application/CSettings.h"
#include "managers/CMediaDirectoryHandler.h"

#include "ProjectScreenFixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Each call makes a new random id, so two infos with the same name and path still differ in id; a
// missing or invalid date becomes the current UTC time.
CLocalProjectInfo info(const QString& name, const QString& path, qint64 size, const QDateTime& date = QDateTime())
{
    return CLocalProjectInfo(QUuid::createUuid(), name, path, date.isValid() ? date : QDateTime::currentDateTimeUtc(),
                             size);
}

// Reads the name role of column 0 row by row, giving the order the proxy shows, which the sort and
// filter checks compare with whole lists.
QStringList proxyNames(const QAbstractItemModel* proxy)
{
    QStringList names;
    for (int row = 0; row < proxy->rowCount(); ++row)
        names << proxy->index(row, 0).data(CProjectItemRolesModel::RoleProjectName).toString();
    return names;
}

// Copies recursively and stops at the first entry that fails, leaving what was already copied in
// place; the result of mkpath is not checked, so a folder that cannot be made shows up as a failed
// copy inside it.
bool copyFolder(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    const QFileInfoList entries = QDir(from).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        const QString target = to + QLatin1Char('/') + entry.fileName();
        if (entry.isDir() ? !copyFolder(entry.filePath(), target) : !QFile::copy(entry.filePath(), target))
            return false;
    }
    return true;
}

} // namespace

// init gives each test fresh settings and services, and cleanup stops them, so projects created in
// one test are not seen by the next.
class tst_ProjectListScreen : public QObject, private ProjectScreenFixture
{
    Q_OBJECT

private:
    // Creates a project through the controller and waits for it to be open and listed.
    bool createThrough(CProjectListScreenController& controller, const QString& name)
    {
        // The spy is set up before the request so that an answer arriving at once is not missed.
        QSignalSpy opened(&controller, &CProjectListScreenController::projectOpened);
        controller.createProject(name);
        if (!opened.wait(10000))
            return false;
        // projectOpened can come before the list shows the new project, so the proxy is polled for
        // the name for up to ten seconds.
        return QTest::qWaitFor([&] { return controller.queryProjectProxyIndex(name) >= 0; }, 10000);
    }

private slots:
    // New projects take their locale and unit from these settings (de_CH, metric, checked later),
    // while texts such as sizes and lock times are formatted with the process default, en_US.
    void init()
    {
        QVERIFY(makeSettings());
        m_settings->setLocaleName("de_CH");
        m_settings->setUseImperialUnits(false);
        QVERIFY(startServices());
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    void cleanup()
    {
        stopServices();
        // sizeTexts changes the default locale per row, so it is put back for the tests that
        // follow.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    void sizeTexts_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("text");
        // -1 marks a size not yet measured.
        QTest::newRow("unknown") << "en_US" << qint64(-1) << "...";
        QTest::newRow("empty") << "en_US" << qint64(0) << "0 kB";
        QTest::newRow("half") << "en_US" << qint64(512) << "0.5 kB";
        // 1000 / 1024 = 0.9765625, shown with three decimals as 0.977.
        QTest::newRow("1000") << "en_US" << qint64(1000) << "0.977 kB";
        QTest::newRow("four digits") << "en_US" << qint64(150000) << "146.5 kB";
        // 1048575 bytes is one byte under 1 MiB, so it stays in kB: 1023.999 is shown as 1024.
        QTest::newRow("just under") << "en_US" << qint64(1048575) << "1024 kB";
        QTest::newRow("one MB") << "en_US" << qint64(1048576) << "1 MB";
        // 2096128 bytes is 1.999 MiB, yet the text is 1 MB: whole MB are cut down, not rounded.
        QTest::newRow("still one") << "en_US" << qint64(2047 * 1024) << "1 MB";
        // 5767168 bytes is 5.5 MiB, cut down to 5 MB.
        QTest::newRow("five") << "en_US" << qint64(5767168) << "5 MB";
        // kB always with a point; MB with the operator's digit grouping.
        QTest::newRow("german kB") << "de_DE" << qint64(150000) << "146.5 kB";
        // 1500 MiB in de_DE groups its thousands with a point, so 1.500 is fifteen hundred, not
        // one and a half.
        QTest::newRow("german MB") << "de_DE" << qint64(1500) * 1048576 << "1.500 MB";
    }

    void sizeTexts()
    {
        QFETCH(QString, locale);
        QFETCH(qint64, size);
        QFETCH(QString, text);
        QLocale::setDefault(QLocale(locale));
        // The static helper and the model's size-string role must give the same text, while the
        // raw size role returns the bytes unchanged, -1 included.
        QCOMPARE(CProjectListModel::sizeText(size), text);
        CProjectListModel model;
        model.setProjectList({info("P", "/p/", size)});
        QCOMPARE(model.index(0).data(CProjectItemRolesModel::RoleProjectSizeString).toString(), text);
        QCOMPARE(model.index(0).data(CProjectItemRolesModel::RoleProjectSize).toLongLong(), size);
    }

    void modelResetsOnlyWhenRowsChange()
    {
        CProjectListModel model;
        // Role 257 is Qt::UserRole + 1, the first of the three roles the model exposes to QML.
        QCOMPARE(model.roleNames().size(), 3);
        QCOMPARE(model.roleNames().value(257), QByteArray("modelData_ProjectSize"));
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        // Filling an empty model is a reset.
        model.setProjectList({info("A", "/a/", -1), info("B", "/b/", -1)});
        QCOMPARE(reset.count(), 1);

        // Sizes measured: same folders in the same places, values only.
        model.setProjectList({info("A", "/a/", 10), info("B", "/b/", 20)});
        // info() gave new ids here, yet there is no reset, so ids take no part in deciding whether
        // rows changed; a single dataChanged spans rows 0 to 1, with an empty role list meaning
        // every role.
        QCOMPARE(reset.count(), 1);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).value<QModelIndex>().row(), 0);
        QCOMPARE(changed.at(0).at(1).value<QModelIndex>().row(), 1);
        QVERIFY(changed.at(0).at(2).value<QVector<int>>().isEmpty());

        // Reordered, added, removed: a reset each.
        model.setProjectList({info("B", "/b/", 20), info("A", "/a/", 10)});
        model.setProjectList({info("B", "/b/", 20), info("A", "/a/", 10), info("C", "/c/", 1)});
        model.setProjectList({info("C", "/c/", 1)});
        // One reset from the first fill plus one each for the reorder, the addition and the
        // removal.
        QCOMPARE(reset.count(), 4);
        QCOMPARE(changed.count(), 1);
        // A plain local project gives no value for the web-import role, and a row past the end
        // gives an invalid value instead of failing.
        QVERIFY(!model.index(0).data(CProjectItemRolesModel::RoleIsImportedByWeb).isValid());
        QVERIFY(!model.index(5).data(CProjectItemRolesModel::RoleProjectName).isValid());
    }

    void proxyFlipsOrderAndFilters()
    {
        CProjectListModel model;
        const QDateTime now = QDateTime::currentDateTimeUtc();
        model.setProjectList({info("beta", "/b/", 300, now.addDays(-1)), info("Alpha", "/a/", -1, now),
                              info("gamma", "/g/", 5, now.addDays(-3))});
        CProjectFilterProxyModel proxy;
        proxy.setSourceModel(&model);

        // The first choice of a role sorts ascending; choosing the same role again flips the
        // direction.
        proxy.setSortFilterRole(CProjectItemRolesModel::RoleProjectName);
        QCOMPARE(proxyNames(&proxy), QStringList({"Alpha", "beta", "gamma"}));
        proxy.setSortFilterRole(CProjectItemRolesModel::RoleProjectName);
        QCOMPARE(proxyNames(&proxy), QStringList({"gamma", "beta", "Alpha"}));
        // A new role starts ascending again; an unknown size sorts as -1.
        proxy.setSortFilterRole(CProjectItemRolesModel::RoleProjectSize);
        // Sizes -1, 5 and 300 give Alpha, gamma, beta.
        QCOMPARE(proxyNames(&proxy), QStringList({"Alpha", "gamma", "beta"}));
        proxy.setSortFilterRole(CProjectItemRolesModel::RoleProjectCreationDate);
        // Creation dates three days ago, one day ago and now give gamma, beta, Alpha.
        QCOMPARE(proxyNames(&proxy), QStringList({"gamma", "beta", "Alpha"}));
        proxy.setSortFilterRole(CProjectItemRolesModel::RoleProjectCreationDate);
        QCOMPARE(proxyNames(&proxy), QStringList({"Alpha", "beta", "gamma"}));

        proxy.setFilterString("A");
        // "A" keeps all three, though beta and gamma hold only a lowercase a, so matching ignores
        // case; the descending date order set above is kept while filtering.
        QCOMPARE(proxyNames(&proxy), QStringList({"Alpha", "beta", "gamma"}));
        proxy.setFilterString("ALP");
        QCOMPARE(proxyNames(&proxy), QStringList({"Alpha"}));
        // Fixed text, not a pattern.
        proxy.setFilterString("a.*");
        QVERIFY(proxyNames(&proxy).isEmpty());
        proxy.setFilterString("");
        // An empty filter shows every row again.
        QCOMPARE(proxy.rowCount(), 3);
    }

    void createOpenRenameDeleteThroughTheService()
    {
        CProjectListScreenController controller(services(), nullptr);
        // A new controller is not loading and has nothing selected, -1 being no selection.
        QVERIFY(!controller.loadingProjectList());
        QCOMPARE(controller.currentProjectProxyIndex(), -1);

        // Without a selection nothing is asked and nothing is processing.
        controller.openProject();
        controller.deleteProject();
        controller.renameProject("x");
        // A task id of 0 means no request went to the service.
        QCOMPARE(controller.pendingTaskId(), 0u);
        QVERIFY(!controller.processing());

        QSignalSpy opened(&controller, &CProjectListScreenController::projectOpened);
        QSignalSpy errors(&controller, &CProjectListScreenController::projectErrorOccurred);
        controller.createProject("Main Street");
        // processing is true from the request until its answer opens the project.
        QVERIFY(controller.processing());
        QVERIFY(opened.wait(10000));
        QVERIFY(!controller.processing());
        // The current path ends with a separator, as the checks join names to it directly.
        const QString path = m_runtimeData->currentProjectPath();
        QVERIFY(QDir(path).exists("Photos"));
        QVERIFY(QDir(path).exists("Videos"));
        QVERIFY(QFile::exists(path + "project.xml"));
        QCOMPARE(m_runtimeData->currentProject()->name(), QString("Main Street"));
        // Locale and unit come from the settings made in init.
        QCOMPARE(m_runtimeData->currentProject()->locale(), QString("de_CH"));
        QCOMPARE(m_runtimeData->currentProject()->distanceUnit(), ProjectTypes::DistanceUnitMetric);
        QCOMPARE(m_runtimeData->lastProjectPath(), path);
        QCOMPARE(m_runtimeData->photoDirectory(), path + "Photos/");
        // The controller's current name follows the list, which updates later, hence the polling.
        QTRY_COMPARE_WITH_TIMEOUT(controller.queryCurrentProjectName(), QString("Main Street"), 10000);
        // xmllint is optional; without it only the reader has checked the written file.
        if (QStandardPaths::findExecutable("xmllint").isEmpty())
            qWarning("xmllint not installed: project.xml only checked by the reader");
        else
            QCOMPARE(QProcess::execute("xmllint", {"--noout", path + "project.xml"}), 0);

        // Close it, so that it can be renamed.
        QSignalSpy closed(m_service.get(), &CProjectService::projectClosed);
        m_service->closeProject(m_runtimeData->currentProject());
        QVERIFY(closed.wait(10000));
        // The id is read before the current project is cleared, to compare with the renamed
        // project once reopened.
        const QUuid oldId = m_runtimeData->currentProject()->id();
        m_runtimeData->setCurrentProject(SurveyProjectPtr(), QString());

        QSignalSpy renamed(m_service.get(), &CProjectService::projectRenamed);
        // Unlike the rename with no selection above, this one is answered, so the created project
        // is still the selection; afterwards the selection is cleared.
        controller.renameProject("Side Street");
        QVERIFY(renamed.wait(10000));
        QCOMPARE(errors.count(), 0);
        QCOMPARE(controller.currentProjectProxyIndex(), -1);
        // The old folder is gone, and the last-project path, which named it, is cleared.
        QVERIFY(!QDir(path).exists());
        QVERIFY(m_runtimeData->lastProjectPath().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(controller.queryProjectProxyIndex("Side Street") >= 0, 10000);

        controller.setCurrentProjectProxyIndex(controller.queryProjectProxyIndex("Side Street"));
        controller.openProject();
        QVERIFY(opened.wait(10000));
        QCOMPARE(m_runtimeData->currentProject()->name(), QString("Side Street"));
        // The renamed project has a new id once opened again.
        QVERIFY(m_runtimeData->currentProject()->id() != oldId);
        const QString newPath = m_runtimeData->currentProjectPath();
        QVERIFY(newPath.endsWith("/Side Street/"));
        // A non-zero return is the id of the close request.
        QVERIFY(m_service->closeProject(m_runtimeData->currentProject()) != 0);
        QVERIFY(closed.wait(10000));
        m_runtimeData->setCurrentProject(SurveyProjectPtr(), QString());

        QSignalSpy deleted(m_service.get(), &CProjectService::projectDeleted);
        // Deletes the project selected by name above.
        controller.deleteProject();
        QVERIFY(deleted.wait(10000));
        QCOMPARE(errors.count(), 0);
        QVERIFY(!QDir(newPath).exists());
        QVERIFY(m_runtimeData->lastProjectPath().isEmpty());
        QCOMPARE(controller.currentProjectProxyIndex(), -1);
    }

    void answersOfOtherRequestsAreIgnored()
    {
        // Two controllers share one service; each acts only on answers to its own requests.
        CProjectListScreenController first(services(), nullptr);
        CProjectListScreenController second(services(), nullptr);
        QSignalSpy firstOpened(&first, &CProjectListScreenController::projectOpened);
        QSignalSpy secondOpened(&second, &CProjectListScreenController::projectOpened);
        QSignalSpy created(m_service.get(), &CProjectService::projectCreated);
        first.createProject("One");
        QVERIFY(created.wait(10000));
        QCOMPARE(firstOpened.count(), 1);
        QCOMPARE(secondOpened.count(), 0);
        QVERIFY(!second.processing());

        // Only the latest request counts: the earlier answer is dropped.
        second.createProject("Two");
        // Changed between the two requests: "Three" gets US units, so settings are read when a
        // request is made, not when the controller was built.
        m_settings->setUseImperialUnits(true);
        second.createProject("Three");
        // The service carries out all three creations, but the second controller opens only its
        // latest, "Three", and the first controller sees none of them.
        QTRY_COMPARE_WITH_TIMEOUT(created.count(), 3, 10000);
        QCOMPARE(secondOpened.count(), 1);
        QVERIFY(m_runtimeData->currentProjectPath().endsWith("/Three/"));
        QCOMPARE(m_runtimeData->currentProject()->distanceUnit(), ProjectTypes::DistanceUnitUS);
        QCOMPARE(firstOpened.count(), 1);
    }

    void badNamesAndFilesGiveTheirMessages()
    {
        CProjectListScreenController controller(services(), nullptr);
        QSignalSpy errors(&controller, &CProjectListScreenController::projectErrorOccurred);
        QSignalSpy opened(&controller, &CProjectListScreenController::projectOpened);

        controller.createProject("   ");
        QVERIFY(errors.wait(10000));
        // A name of spaces only gives 0x60007.
        QVERIFY(errors.last().at(0).toString().contains("0x60007"));
        QVERIFY(createThrough(controller, "Taken"));
        controller.createProject("taken");
        QVERIFY(errors.wait(10000));
        // A name that differs from an existing one only in case counts as taken: 0x60008.
        QVERIFY(errors.last().at(0).toString().contains("0x60008"));
        QDir().mkpath(m_root + "Plain folder");
        controller.createProject("Plain folder");
        QVERIFY(errors.wait(10000));
        // A folder without a project file in the root blocks the name: 0x60009.
        QVERIFY(errors.last().at(0).toString().contains("0x60009"));
        QVERIFY(!controller.processing());
        // The only opened signal is the one from createThrough.
        QCOMPARE(opened.count(), 1);

        // A project file damaged after it was listed: its message, and nothing opens.
        QSignalSpy closed(m_service.get(), &CProjectService::projectClosed);
        m_service->closeProject(m_runtimeData->currentProject());
        QVERIFY(closed.wait(10000));
        m_runtimeData->setCurrentProject(SurveyProjectPtr(), QString());
        QFile broken(m_root + "Taken/project.xml");
        QVERIFY(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // An unclosed document, so reading it fails with 0x60005 on opening.
        broken.write("<project version=\"2\"><name>Taken</name><surveys><survey>");
        broken.close();
        controller.setCurrentProjectProxyIndex(controller.queryProjectProxyIndex("Taken"));
        controller.openProject();
        QVERIFY(errors.wait(10000));
        QVERIFY(errors.last().at(0).toString().contains("0x60005"));
        QVERIFY(!m_runtimeData->currentProject());
        QCOMPARE(opened.count(), 1);
    }

    void newerProjectOpensWithWarning()
    {
        QDir().mkpath(m_root + "Future/Photos");
        QDir().mkpath(m_root + "Future/Videos");
        QFile file(m_root + "Future/project.xml");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<project version=\"9\"><name>Future</name>"
                   "<date>2024-03-01T08:15:30Z</date><locale>en</locale><distance-unit>m</distance-unit>"
                   "<surveys/></project>\n");
        file.close();
        CProjectListScreenController controller(services(), nullptr);
        // The folder is made by hand, so it is added to the list explicitly.
        m_service->addProjectAtPathToTheProjectList(m_root + "Future/");
        QTRY_VERIFY_WITH_TIMEOUT(controller.queryProjectProxyIndex("Future") >= 0, 10000);
        controller.setCurrentProjectProxyIndex(controller.queryProjectProxyIndex("Future"));

        QStringList order;
        connect(&controller, &CProjectListScreenController::projectOpened, this, [&] { order << "opened"; });
        connect(&controller, &CProjectListScreenController::projectErrorOccurred, this,
                [&](const QString& message) { order << message; });
        controller.openProject();
        // The open is reported first and the warning about the newer version second, and the
        // project stays open.
        QTRY_COMPARE_WITH_TIMEOUT(order.size(), 2, 10000);
        QCOMPARE(order.at(0), QString("opened"));
        QVERIFY(order.at(1).startsWith("Some of the project's details might be lost"));
        QVERIFY(order.at(1).contains("0x60006"));
        QVERIFY(m_runtimeData->currentProject());
    }

    // A project that another tablet left locked (its stick moved here) is named with that tablet
    // and the lock's time; opening, renaming and deleting each take it over only after the
    // operator has said so.
    void aLockOfAnotherTabletIsTakenOverOnlyWhenTheOperatorSays()
    {
        CProjectListScreenController controller(services(), nullptr);
        QVERIFY(createThrough(controller, "Quay"));
        const QString path = m_runtimeData->currentProjectPath();
        QSignalSpy closed(m_service.get(), &CProjectService::projectClosed);
        m_service->closeProject(m_runtimeData->currentProject());
        QVERIFY(closed.wait(10000));
        m_runtimeData->setCurrentProject(SurveyProjectPtr(), QString());
        const QString lock = ".culvertix-project.lock";
        // The lock file's modification time is set to this moment, which the question shows in the
        // en_US short format.
        const QDateTime since(QDate(2026, 3, 5), QTime(7, 45));
        const auto lockAsTabletA = [&](const QString& folder) {
            QFile file(folder + lock);
            return file.open(QIODevice::WriteOnly)
                && file.write("1\nculvertix\ntablet-a\n0123456789abcdef0123456789abcdef\nb00t\n") > 0
                && file.flush() && file.setFileTime(since, QFileDevice::FileModificationTime);
        };

        QSignalSpy questions(&controller, &CProjectListScreenController::projectLockQuestion);
        QSignalSpy errors(&controller, &CProjectListScreenController::projectErrorOccurred);
        QSignalSpy opened(&controller, &CProjectListScreenController::projectOpened);
        QSignalSpy renamed(m_service.get(), &CProjectService::projectRenamed);
        QSignalSpy deleted(m_service.get(), &CProjectService::projectDeleted);
        QVERIFY(lockAsTabletA(path));
        controller.openProject();
        // Opening a locked project asks first and opens nothing until takeOverProject.
        QTRY_COMPARE_WITH_TIMEOUT(questions.size(), 1, 10000);
        const QString question = questions.last().at(0).toString();
        QVERIFY2(question.startsWith("The project is locked by the tablet \"tablet-a\" since 3/5/26 7:45 AM."),
                 qPrintable(question));
        QVERIFY(!m_runtimeData->currentProject());
        controller.takeOverProject();
        QTRY_COMPARE_WITH_TIMEOUT(opened.size(), 1, 10000);
        QCOMPARE(m_runtimeData->currentProjectPath(), path);
        m_service->closeProject(m_runtimeData->currentProject());
        QVERIFY(closed.wait(10000));
        m_runtimeData->setCurrentProject(SurveyProjectPtr(), QString());

        QVERIFY(lockAsTabletA(path));
        controller.setCurrentProjectProxyIndex(controller.queryProjectProxyIndex("Quay"));
        controller.renameProject("Wharf");
        QTRY_COMPARE_WITH_TIMEOUT(questions.size(), 2, 10000);
        QVERIFY(QDir(path).exists());
        controller.takeOverProject();
        // Two answers to one rename: the one that led to the question, then the one after the
        // take-over, which must carry no error; the lock answer raises no error message.
        QTRY_COMPARE_WITH_TIMEOUT(renamed.size(), 2, 10000);
        QCOMPARE(renamed.last().at(3).value<ProjectTypes::ProjectError>(), ProjectTypes::ProjectErrorNone);
        // Argument 2 of projectRenamed is the new folder's path.
        const QString renamedPath = renamed.last().at(2).toString();
        QVERIFY(QFile::exists(renamedPath + "project.xml"));
        // The lock went with the folder and was let go there.
        QVERIFY(!QFile::exists(renamedPath + lock));

        // The renamed folder is locked again, this time to test deleting.
        QVERIFY(lockAsTabletA(renamedPath));
        QTRY_VERIFY_WITH_TIMEOUT(controller.queryProjectProxyIndex("Wharf") >= 0, 10000);
        controller.setCurrentProjectProxyIndex(controller.queryProjectProxyIndex("Wharf"));
        controller.deleteProject();
        QTRY_COMPARE_WITH_TIMEOUT(questions.size(), 3, 10000);
        QVERIFY(QDir(renamedPath).exists());
        controller.takeOverProject();
        // As with renaming, two deletion answers, the last of them without error.
        QTRY_COMPARE_WITH_TIMEOUT(deleted.size(), 2, 10000);
        QCOMPARE(deleted.last().at(2).value<ProjectTypes::ProjectError>(), ProjectTypes::ProjectErrorNone);
        QVERIFY(!QDir(renamedPath).exists());
        // Three questions in all, one per locked action, and no error messages.
        QCOMPARE(questions.size(), 3);
        QCOMPARE(errors.size(), 0);
    }

    void selectionStaysOnItsProjectAcrossListUpdates()
    {
        CProjectListScreenController controller(services(), nullptr);
        QVERIFY(createThrough(controller, "Bravo"));
        QVERIFY(createThrough(controller, "Delta"));
        QSignalSpy closed(m_service.get(), &CProjectService::projectClosed);
        m_service->closeProject(m_runtimeData->currentProject());
        QVERIFY(closed.wait(10000));
        m_runtimeData->setCurrentProject(SurveyProjectPtr(), QString());

        controller.setCurrentProjectProxyIndex(controller.queryProjectProxyIndex("Delta"));
        // Delta, created second, is row 1 of the two.
        QCOMPARE(controller.currentProjectProxyIndex(), 1);

        // Another project folder, made ready elsewhere, lands in the root before the selected one.
        const QString staging = m_dir->path() + "/staging/Alpha";
        QVERIFY(copyFolder(m_root + "Bravo", staging));
        QFile xml(staging + "/project.xml");
        QVERIFY(xml.open(QIODevice::ReadOnly));
        QByteArray content = xml.readAll();
        xml.close();
        content.replace("<name>Bravo</name>", "<name>Alpha</name>");
        // A project of its own, not a second copy of the same one.
        const int idStart = content.indexOf("<project-id>") + 12;
        content.replace(idStart, 36, QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1());
        QVERIFY(xml.open(QIODevice::WriteOnly | QIODevice::Truncate));
        xml.write(content);
        xml.close();
        // Renaming the finished folder into the root makes it appear there complete and in one
        // step, with no further call from the test.
        QVERIFY(QDir().rename(staging, m_root + "Alpha"));
        QTRY_VERIFY_WITH_TIMEOUT(controller.queryProjectProxyIndex("Alpha") >= 0, 15000);
        // Alpha comes before Delta, so the selection moves from row 1 to row 2 and stays on Delta.
        QCOMPARE(controller.currentProjectProxyIndex(), 2);
        QCOMPARE(controller.queryCurrentProjectName(), QString("Delta"));

        // Re-sorting keeps it as well.
        controller.changeFilterRole(CProjectItemRolesModel::RoleProjectName);
        // Delta is now row 0 of Alpha, Bravo and Delta, so the order is descending by name and the
        // selection followed it.
        QCOMPARE(controller.currentProjectProxyIndex(), 0);
        QCOMPARE(controller.queryCurrentProjectName(), QString("Delta"));

        QSignalSpy deleted(m_service.get(), &CProjectService::projectDeleted);
        // Only the selected project, Delta, is deleted; Alpha and Bravo remain.
        controller.deleteProject();
        QVERIFY(deleted.wait(10000));
        QVERIFY(!QDir(m_root + "Delta").exists());
        QVERIFY(QDir(m_root + "Alpha").exists());
        QVERIFY(QDir(m_root + "Bravo").exists());
    }
};

// The test needs no GUI application, only the event loop for the service's answers.
QTEST_GUILESS_MAIN(tst_ProjectListScreen)
#include "tst_ProjectListScreen.moc"
