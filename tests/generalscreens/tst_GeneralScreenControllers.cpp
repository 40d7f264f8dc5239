// The native side of the settings, overlay, licence and error log screens.
#include "application/CAppRuntimeData.h"
#include "application/CSettings.h"
#include "errorlog/CErrorLogModel.h"
#include "license/CLicenseScreenController.h"
#include "settings/CDateFormatModel.h"
#include "settings/COverlayConfigScreenController.h"
#include "settings/CSettingsScreenController.h"
#include "surveyprojects/CSurvey.h"
#include "surveyprojects/CSurveyProject.h"

#include "CLogger.h"

#include <QSettings>
#include <QtTest>

using Ulx::SystemTypes;

// Runs each private slot below as a separate check; every slot builds its own controllers and
// models and shares no state with the others.
class tst_GeneralScreenControllers : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the first check and keeps log output off the console so that only QtTest
    // results are printed.
    void initTestCase() { Tovrin::Logging::CLogger::setPrintToConsole(false); }

    void localeCodesAndIndexes()
    {
        // Built with null settings and runtime data, so this check touches only the fixed locale
        // table and the Wi-Fi queries, which must cope without those objects.
        CSettingsScreenController controller(nullptr, nullptr);
        QCOMPARE(controller.availableTranslations().size(), 15);
        QVERIFY(controller.wifiInterfaceChangeSupported());
        // The table has 15 entries at indexes 0 to 14; here index 8 maps to "hu_HU".
        QCOMPARE(controller.localeCodeFromIndex(8), QStringLiteral("hu_HU"));
        QCOMPARE(controller.localeCodeFromIndex(0), QStringLiteral("cs_CZ"));
        QCOMPARE(controller.localeCodeFromIndex(14), QStringLiteral("tr_TR"));
        // One past the end, like -1 below, gives an empty string rather than failing.
        QCOMPARE(controller.localeCodeFromIndex(15), QString());
        QCOMPARE(controller.localeCodeFromIndex(-1), QString());
        QCOMPARE(controller.indexFromLocaleCode(QStringLiteral("en_US")), 3);
        // The lookup is case-sensitive: "en_us" does not match "en_US" and gives -1.
        QCOMPARE(controller.indexFromLocaleCode(QStringLiteral("en_us")), -1);
        QCOMPARE(controller.indexFromLocaleCode(QString()), -1);
        // Every name's code leads back to the name.
        for (int i = 0; i < 15; ++i)
            QCOMPARE(controller.indexFromLocaleCode(controller.localeCodeFromIndex(i)), i);
        // Without a session manager there are no interfaces to offer.
        QVERIFY(controller.queryWifiInterfaces().isEmpty());
    }

    void resetProjectsInfoClearsInOrderAndSaveWritesTheStore()
    {
        CSettings settings;
        CAppRuntimeData runtimeData;
        const QString folder = QDir::tempPath();
        // The last project is set as well as the current one, so the reset has both the
        // last-project and current-project state to clear.
        runtimeData.setLastProject(QStringLiteral("North"), folder);
        auto project = std::make_shared<CSurveyProject>(QStringLiteral("North"), QStringLiteral("en_US"),
                                                        ProjectTypes::DistanceUnitMetric);
        auto survey = std::make_shared<CSurvey>();
        runtimeData.setCurrentProject(project, folder);
        runtimeData.setCurrentSurvey(survey);

        QStringList order;
        // Returns a slot lambda that appends its name to order; name points to a string literal,
        // so the pointer stays valid for as long as the connection exists.
        auto note = [&order](const char* name) { return [&order, name] { order.append(QLatin1String(name)); }; };
        connect(&runtimeData, &CAppRuntimeData::lastProjectNameChanged, this, note("lastProject"));
        connect(&runtimeData, &CAppRuntimeData::currentSurveyChanged, this, note("survey"));
        connect(&runtimeData, &CAppRuntimeData::surveySelectedChanged, this, note("surveySelected"));
        connect(&runtimeData, &CAppRuntimeData::currentProjectChanged, this, note("project"));
        connect(&runtimeData, &CAppRuntimeData::projectSelectedChanged, this, note("projectSelected"));

        // The controller gets the same runtime data whose signals were connected above, so the
        // reset's signals land in order.
        CSettingsScreenController controller(&settings, &runtimeData);
        controller.resetProjectsInfo();
        // The survey is cleared before the project, and each "selected" signal follows its own
        // change.
        QCOMPARE(order, (QStringList{QStringLiteral("lastProject"), QStringLiteral("survey"),
                                     QStringLiteral("surveySelected"), QStringLiteral("project"),
                                     QStringLiteral("projectSelected")}));
        QVERIFY(runtimeData.lastProjectName().isEmpty());
        QVERIFY(runtimeData.lastProjectPath().isEmpty());
        QVERIFY(!runtimeData.currentProject());
        QVERIFY(!runtimeData.currentSurvey());
        QVERIFY(runtimeData.currentProjectPath().isEmpty());

        // Saving writes the settings group; the runtime data is not saved here.
        settings.setDefaultOperatorName(QStringLiteral("Ann"));
        // The spy is created before saveSettings so that an emission from the save is recorded.
        QSignalSpy saved(&controller, &CSettingsScreenController::saveFinished);
        controller.saveSettings();
        // saving() is still true straight after the call, so saveFinished is awaited with
        // QTRY_COMPARE, which keeps the event loop running until it arrives or the default timeout
        // ends.
        QVERIFY(controller.saving());
        QTRY_COMPARE(saved.count(), 1);
        // The first argument of the single emission is the success flag.
        QCOMPARE(saved.first().first().toBool(), true);
        QVERIFY(!controller.saving() && controller.saveErrorMessage().isEmpty());
        // Opens the settings store by its organisation and application name to read back what was
        // written to disk.
        QSettings store(QStringLiteral("Tovrin"), QStringLiteral("Culvertix"));
        QCOMPARE(store.value(QStringLiteral("Settings/Version")).toInt(), 1);
        QCOMPARE(store.value(QStringLiteral("Settings/DefaultOperatorName")).toString(), QStringLiteral("Ann"));
        QVERIFY(!store.contains(QStringLiteral("RuntimeData/Version")));
        // After a save, freshStart() reports false.
        QVERIFY(!settings.freshStart());
    }

    void dateFormatModelAndCoordinateSamples()
    {
        COverlayConfigScreenController controller;
        QAbstractListModel* model = controller.dateFormatModel();
        // Six date formats, each with a raw pattern and an example rendered for 31 December 2015.
        QCOMPARE(model->rowCount(), 6);
        QStringList examples;
        for (int row = 0; row < model->rowCount(); ++row)
            examples.append(model->data(model->index(row), 257).toString());
        QCOMPARE(examples, (QStringList{QStringLiteral("31/12/2015"), QStringLiteral("31-12-2015"),
                                        QStringLiteral("31.12.2015"), QStringLiteral("12/31/2015"),
                                        QStringLiteral("2015-12-31"), QStringLiteral("2015.12.31")}));
        QCOMPARE(model->data(model->index(5), 256).toString(), QStringLiteral("yyyy.MM.dd"));
        QCOMPARE(model->roleNames(), (QHash<int, QByteArray>{{256, "modelData_RawDateFormat"},
                                                             {257, "modelData_DateFormatExample"}}));
        // 161 is Qt::ItemIsSelectable (1) plus Qt::ItemIsEnabled (32) plus
        // Qt::ItemNeverHasChildren (128).
        QCOMPARE(int(model->flags(model->index(0))), 161);
        // Only the two user roles are served, so the display role gives an invalid variant.
        QVERIFY(!model->data(model->index(0), Qt::DisplayRole).isValid());
        // Row 6 is one past the last row and gives an invalid variant.
        QVERIFY(!model->data(model->index(6), 256).isValid());
        QCOMPARE(controller.queryDateFormatIndex(QStringLiteral("yyyy.MM.dd")), 5);
        QCOMPARE(controller.queryDateFormatIndex(QStringLiteral("yyyy/MM/dd")), -1);
        QCOMPARE(controller.queryDateFormat(3), QStringLiteral("MM/dd/yyyy"));
        // An index outside 0 to 5 gives an empty format string.
        QCOMPARE(controller.queryDateFormat(6), QString());
        QCOMPARE(controller.queryDateFormat(-1), QString());

        CDateFormatModel resettable;
        QSignalSpy reset(&resettable, &QAbstractItemModel::modelReset);
        // Replacing the formats resets the model exactly once; the single "yyyy" pattern then
        // renders as "2015".
        resettable.setFormats({QStringLiteral("yyyy")});
        QCOMPARE(reset.count(), 1);
        QCOMPARE(resettable.data(resettable.index(0), 257).toString(), QStringLiteral("2015"));

        // Six samples, one per coordinate format, each naming the southern latitude first.
        const QStringList samples = controller.coordinateFormatModel();
        QCOMPARE(samples.size(), 6);
        // Putting the samples into a set removes duplicates, so a size of 6 proves all six samples
        // differ.
        QCOMPARE(QSet<QString>(samples.begin(), samples.end()).size(), 6);
        for (const QString& sample : samples) {
            QVERIFY2(sample.contains(QStringLiteral(", ")), qPrintable(sample));
            // Each sample contains both "41" and "12", and a ", " between its two coordinates.
            QVERIFY2(sample.contains(QStringLiteral("41")) && sample.contains(QStringLiteral("12")), qPrintable(sample));
        }
    }

    void licencesAlwaysFour()
    {
        CLicenseScreenController controller;
        QCOMPARE(controller.licenseNames(), (QStringList{QStringLiteral("App"), QStringLiteral("GStreamer"),
                                                         QStringLiteral("OpenSSL"), QStringLiteral("libcurl")}));
        // One text per name, in the same order, so an index picks the matching name and text.
        QCOMPARE(controller.licenseTexts().size(), 4);
        // This test links no resources: every text is empty, the lists still line up.
        for (const QString& text : controller.licenseTexts())
            QVERIFY(text.isEmpty());
    }

    void errorLogModelRows()
    {
        CErrorLogModel model;
        QCOMPARE(model.roleNames(), (QHash<int, QByteArray>{{256, "modelData_ErrorTime"},
                                                            {257, "modelData_ErrorCode"},
                                                            {258, "modelData_ErrorMessage"}}));
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        // Each record holds a time value and an error code; 42 is cast to the enum to stand for a
        // code with no message.
        const SystemTypes::ErrorRecordList records{{65535, SystemTypes::LoggedErrorPressureLow},
                                                   {12, static_cast<SystemTypes::LoggedError>(42)},
                                                   {7, SystemTypes::LoggedErrorCommunicationUart4}};
        model.setErrorLog(records);
        model.setErrorLog(records);
        // Setting the same list twice still resets twice: equal input is not skipped.
        QCOMPARE(reset.count(), 2);
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.data(model.index(0), 256).toInt(), 65535);
        // The code role returns the error enum as an integer.
        QCOMPARE(model.data(model.index(0), 257).toInt(), 2);
        QCOMPARE(model.data(model.index(0), 258).toString(), QStringLiteral("Pressure Too Low"));
        // An unknown code still has its row, with an empty text.
        QCOMPARE(model.data(model.index(1), 257).toInt(), 42);
        QCOMPARE(model.data(model.index(1), 258).toString(), QString());
        QCOMPARE(model.data(model.index(2), 258).toString(), QStringLiteral("Uart Communication Error 4"));
        // Row 3 is past the three records, and role 259 below is outside the three roles; both
        // give invalid variants.
        QVERIFY(!model.data(model.index(3), 256).isValid());
        QVERIFY(!model.data(model.index(0), 259).isValid());
        // An empty list clears every row and still counts as a reset.
        model.setErrorLog({});
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(reset.count(), 3);
    }
};

// Generates main() with a non-GUI application object, enough for these models and controllers.
QTEST_GUILESS_MAIN(tst_GeneralScreenControllers)
#include "tst_GeneralScreenControllers.moc"
