/*
 * Qt Test cases for CErrorMessageHelper and TranslationHelper. They check the hexadecimal
 * error-code suffix built from a category and a value, the English text of each error table, which
 * calls write a log line, and how an installed translator changes both the texts and the suffix.
 * The logger writes to a file in a temporary directory. Before every test function, init clears
 * both translators and drains that file, so each function starts in English and counts only its
 * own log lines. germanTranslator writes a small German translation file at run time, and the
 * tests that install it rely on the next init to remove it.
 */
#include "messages/CErrorMessageHelper.h"
#include "messages/TranslationHelper.h"

#include "CLogger.h"
#include "CTranslator.h"
#include "support/LogText.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using Tovrin::Logging::CLogger;
using Tovrin::Translation::CTranslator;

namespace {

// Column separator for the rows of the generated translation file; every row is joined with it.
const QString Sep = QString(QChar(0x2194));
// Prefix for every translation key written below; a key is this context, then a group such as Msg
// or Txt, then the entry name.
const QString Ctx = QStringLiteral("Ombrastella.Zephira.App.TranslationHelper");
// The English text for streaming error 2, shared by two tests that compare a full message against
// it plus its code suffix.
const QString StreamingError2 =
    QStringLiteral("Failed to get a video stream from the camera.\nPlease try reconnecting to it.");

} // namespace

// Test object run by QTEST_GUILESS_MAIN. Its private slots run in declaration order, each one
// preceded by init.
class tst_CErrorMessageHelper : public QObject
{
    Q_OBJECT

private:
    // Holds the log file and the translation file for the whole run, so test functions never write
    // outside it.
    QTemporaryDir m_dir;
    // Path of the logger's output file, set once in initTestCase and read by takeLogLines.
    QString m_logFile;

    // Lines the logger wrote since the last call.
    QStringList takeLogLines() { return takeLogText(m_logFile).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts); }

    // Writes a translation file with an English and a German column and returns a translator that
    // is loaded from it and set to German. It returns nullptr if the file cannot be written or
    // loaded, which callers check with QVERIFY before they install it.
    std::unique_ptr<CTranslator> germanTranslator()
    {
        // The same path is rewritten on every call, so each translator loads a fresh copy of the
        // file.
        const QString name = m_dir.filePath(QStringLiteral("translation.lng"));
        // Opened write-only, which truncates any earlier copy.
        QFile file(name);
        if (!file.open(QIODevice::WriteOnly))
            return nullptr;
        // The first row names the columns. The English column is left empty in the other rows
        // because the tests only read the German one. The error-code row holds escaped newlines,
        // yet the tests expect them to come out as line breaks, as in "\n\nFehlercode: 0x20001".
        const QStringList lines = {
            QStringList({"Keys", "ENG_USA", "DEU_D"}).join(Sep),
            QStringList({Ctx + ".Msg.ErrorCode", "", "\\n\\nFehlercode: 0x"}).join(Sep),
            QStringList({Ctx + ".Msg.MsgNetworkManagerConnectionFailedError", "", "WLAN-Verbindung fehlgeschlagen."}).join(Sep),
            QStringList({Ctx + ".Msg.MsgMultimediaConnectionError", "", "Kein Videostrom."}).join(Sep),
            QStringList({Ctx + ".Txt.SurveyTypeLateral", "", "Zulauf"}).join(Sep),
            QStringList({Ctx + ".Msg.MediaStorageFull", "", "SD-Karte voll."}).join(Sep),
            QStringList({Ctx + ".Msg.MediaImportErrorFileWriteFailed", "", "Import von {0} fehlgeschlagen."}).join(Sep),
        };
        // Rows are separated by single newlines and encoded as UTF-8, so the German umlauts
        // survive.
        file.write(lines.join(QLatin1Char('\n')).toUtf8());
        // Closed before loading, so the translator reads the complete file.
        file.close();
        auto translator = std::make_unique<CTranslator>();
        // A failed load drops the translator and reports nullptr rather than returning a
        // half-loaded one.
        if (!translator->loadTranslationsFromFile(name))
            return nullptr;
        // Without this locale the lookups would not select the DEU_D column.
        translator->setCurrentLocale(QLocale(QLocale::German, QLocale::Germany));
        return translator;
    }

private slots:
    // Runs once before all test functions. If the temporary directory is not usable, the whole run
    // stops.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_logFile = m_dir.filePath(QStringLiteral("test.log"));
        // Log lines go only to the file, so the tests can count them.
        CLogger::setPrintToConsole(false);
        CLogger::setOutputFileName(m_logFile);
    }

    // Runs before every test function. It resets state left by earlier functions, above all a
    // translator that a test installed and then destroyed.
    void init()
    {
        CErrorMessageHelper::setTranslator(nullptr);
        TranslationHelper::setSurveyTextTranslator(nullptr);
        // Drops earlier log output so counts start at zero.
        takeLogLines();
    }

    // Rows of category, value and expected suffix. The category fills the digits above the low
    // four hex digits, which hold the value: category 5 with value 12 gives 0x5000C. Category 0
    // with value 3 gives 0x3, with no leading zeros. Value -1 with category 5 gives 0x5FFFF, so
    // the value is cut to 16 bits and does not spill into the category.
    void codeDigits_data()
    {
        QTest::addColumn<int>("category");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("application 1") << 10 << 1 << "\n\nError Code: 0xA0001";
        QTest::newRow("web 12") << 5 << 12 << "\n\nError Code: 0x5000C";
        QTest::newRow("none 3") << 0 << 3 << "\n\nError Code: 0x3";
        QTest::newRow("session 1") << 2 << 1 << "\n\nError Code: 0x20001";
        QTest::newRow("negative value keeps category") << 5 << -1 << "\n\nError Code: 0x5FFFF";
    }

    // Builds the code with errorCode and formats it with errorCodeSuffix, so both functions must
    // agree on the layout.
    void codeDigits()
    {
        QFETCH(int, category);
        QFETCH(int, value);
        QFETCH(QString, suffix);
        // Casting a plain int to ErrorCategory lets rows use categories that have no named
        // enumerator.
        const quint32 code = CErrorMessageHelper::errorCode(CErrorMessageHelper::ErrorCategory(category), value);
        QCOMPARE(CErrorMessageHelper::errorCodeSuffix(code), suffix);
    }

    // createErrorMessage appends the suffix and writes exactly one log line. That line holds the
    // category name, the raw value, the suffix and the message, with line breaks written as a
    // backslash and n so the entry stays on one log line.
    void messageAndLogLine()
    {
        const QString result = CErrorMessageHelper::createErrorMessage(
            StreamingError2, CErrorMessageHelper::ErrorCategoryVideoStreamer, 2);
        QCOMPARE(result, StreamingError2 + "\n\nError Code: 0x10002");
        const QStringList lines = takeLogLines();
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().endsWith(
                     "category: ErrorCategoryVideoStreamer ; error: 2 (code: Error Code: 0x10002); message: "
                     "Failed to get a video stream from the camera.\\nPlease try reconnecting to it."),
                 qPrintable(lines.first()));
        // The log line also names the class that wrote it.
        QVERIFY(lines.first().contains("CErrorMessageHelper"));
    }

    // An empty message comes back empty, without a suffix, but it is still logged with its
    // category and code.
    void emptyMessageStillLogs()
    {
        QCOMPARE(CErrorMessageHelper::createErrorMessage(QString(), CErrorMessageHelper::ErrorCategoryWeb, 12), QString());
        const QStringList lines = takeLogLines();
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().endsWith("category: ErrorCategoryWeb ; error: 12 (code: Error Code: 0x5000C); message: "),
                 qPrintable(lines.first()));
    }

    // Category 42 has no enumerator name, so the category field of the log line is empty, while
    // the code still reads 0x2A0001. The "%1" and "%2" in the text come through unchanged, so the
    // message is not passed through argument substitution.
    void unnamedCategoryAndPercentSigns()
    {
        const QString result = CErrorMessageHelper::createErrorMessage(
            "100%1 sure %2", CErrorMessageHelper::ErrorCategory(42), 1);
        QCOMPARE(result, QString("100%1 sure %2\n\nError Code: 0x2A0001"));
        const QStringList lines = takeLogLines();
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().endsWith("category:  ; error: 1 (code: Error Code: 0x2A0001); message: 100%1 sure %2"),
                 qPrintable(lines.first()));
    }

    // Communication errors use category 2, so value N gives 0x2000N.
    void communicationErrors()
    {
        QVERIFY(TranslationHelper::communicationErrorMessage(
                    Ulx::CommunicationTypes::CommunicationErrorNetworkManagerConnectionFailed)
                    .endsWith("Error Code: 0x20001"));
        const QString two = TranslationHelper::communicationErrorMessage(
            Ulx::CommunicationTypes::CommunicationErrorCommunicatorInternal);
        const QString seven = TranslationHelper::communicationErrorMessage(
            Ulx::CommunicationTypes::CommunicationErrorVideoStreamConfigFailed);
        QVERIFY(two.endsWith("0x20002"));
        QVERIFY(seven.endsWith("0x20007"));
        // Errors 2 and 7 differ only in the last digit of the code, so they share one text.
        QCOMPARE(two.chopped(1), seven.chopped(1));
        // CommunicationErrorNone gives an empty message.
        QCOMPARE(TranslationHelper::communicationErrorMessage(Ulx::CommunicationTypes::CommunicationErrorNone), QString());
        // Four calls give four log lines; the empty message for None is logged as well.
        QCOMPARE(takeLogLines().size(), 4);
    }

    // The streamer, recorder and application tables each use their own category: 1, 4 and 10
    // (0xA). Values without a text return an empty string.
    void otherErrorTables()
    {
        QCOMPARE(TranslationHelper::videoStreamerErrorMessage(Ulx::MultimediaTypes::StreamingErrorConnection),
                 StreamingError2 + "\n\nError Code: 0x10002");
        QVERIFY(TranslationHelper::videoRecorderErrorMessage(Ulx::MultimediaTypes::RecordingErrorInternal)
                    .startsWith("An unkown error occurred"));
        QVERIFY(TranslationHelper::videoRecorderErrorMessage(Ulx::MultimediaTypes::RecordingErrorFileAccess)
                    .endsWith("0x40002"));
        QVERIFY(TranslationHelper::videoRecorderErrorMessage(Ulx::MultimediaTypes::RecordingErrorDiskFull)
                    .endsWith("free storage space on your tablet.\nPlease free up some space and try again.\n\nError Code: 0x40003"));
        const QString permissions = TranslationHelper::applicationErrorMessage(ApplicationTypes::MissingPermissionsError);
        QVERIFY(permissions.contains("correctly.\n Please check"));
        QVERIFY(permissions.endsWith("Error Code: 0xA0001"));
        QVERIFY(TranslationHelper::videoStreamerErrorMessage(Ulx::MultimediaTypes::StreamingErrorOversizedMessage)
                    .startsWith("The camera sent a message on its video connection that is longer"));
        // 8 has no enumerator in StreamingError, so it falls outside the table and returns empty.
        QCOMPARE(TranslationHelper::videoStreamerErrorMessage(Ulx::MultimediaTypes::StreamingError(8)), QString());
        QCOMPARE(TranslationHelper::applicationErrorMessage(ApplicationTypes::NoneError), QString());
        // Each of the eight calls logs one line, the two empty results included.
        QCOMPARE(takeLogLines().size(), 8);
    }

    // Logged-error texts, media storage states and survey texts are plain labels. They get no code
    // suffix and write no log line.
    void plainTextsNeverCarryCodes()
    {
        QCOMPARE(TranslationHelper::loggedErrorText(Ulx::SystemTypes::LoggedErrorPressureLow), QString("Pressure Too Low"));
        QCOMPARE(TranslationHelper::loggedErrorText(Ulx::SystemTypes::LoggedErrorCommunicationUart4),
                 QString("Uart Communication Error 4"));
        QCOMPARE(TranslationHelper::loggedErrorText(Ulx::SystemTypes::LoggedErrorInvalid), QString());
        // Out-of-range values give an empty string, both here and for survey numbers outside 0 to
        // 17 below.
        QCOMPARE(TranslationHelper::loggedErrorText(Ulx::SystemTypes::LoggedError(10)), QString());
        QVERIFY(TranslationHelper::mediaStorageStateMessage(Ulx::RemoteMediaTypes::MediaStorageFull)
                    .startsWith("The SD card of the camera is full.\n\nPlease"));
        QCOMPARE(TranslationHelper::mediaStorageStateMessage(Ulx::RemoteMediaTypes::MediaStorageReady), QString());
        QCOMPARE(TranslationHelper::surveyText(0), QString("Unspecified Survey"));
        QCOMPARE(TranslationHelper::surveyText(1), QString("Section (default)"));
        QCOMPARE(TranslationHelper::surveyText(5), QString("Upstream"));
        QCOMPARE(TranslationHelper::surveyText(17), QString("Remarks"));
        QCOMPARE(TranslationHelper::surveyText(-1), QString());
        QCOMPARE(TranslationHelper::surveyText(18), QString());
        QVERIFY(takeLogLines().isEmpty());
    }

    // With the German translator installed, error texts and the suffix label are both German,
    // while the code digits stay the same.
    void translatedTexts()
    {
        // Destroyed at the end of this function; the next init clears the stale pointers.
        auto translator = germanTranslator();
        QVERIFY(translator);
        CErrorMessageHelper::setTranslator(translator.get());
        TranslationHelper::setSurveyTextTranslator(translator.get());

        QCOMPARE(TranslationHelper::communicationErrorMessage(
                     Ulx::CommunicationTypes::CommunicationErrorNetworkManagerConnectionFailed),
                 QString("WLAN-Verbindung fehlgeschlagen.\n\nFehlercode: 0x20001"));
        // Streaming error 2 and communication error 6 share one key, so one translation.
        QCOMPARE(TranslationHelper::communicationErrorMessage(Ulx::CommunicationTypes::CommunicationErrorVideoStreamerConnection),
                 QString("Kein Videostrom.\n\nFehlercode: 0x20006"));
        QCOMPARE(TranslationHelper::videoStreamerErrorMessage(Ulx::MultimediaTypes::StreamingErrorConnection),
                 QString("Kein Videostrom.\n\nFehlercode: 0x10002"));
        // Survey text 2 uses the Txt.SurveyTypeLateral key.
        QCOMPARE(TranslationHelper::surveyText(2), QString("Zulauf"));
        // The storage message is translated but still has no code.
        QCOMPARE(TranslationHelper::mediaStorageStateMessage(Ulx::RemoteMediaTypes::MediaStorageFull), QString("SD-Karte voll."));
        // Keys the file lacks keep their English defaults.
        QCOMPARE(TranslationHelper::surveyText(3), QString("Manhole"));
        const QStringList lines = takeLogLines();
        // Only the three error messages log; the survey and storage texts do not.
        QCOMPARE(lines.size(), 3);
        // The log line records the translated suffix and message.
        QVERIFY2(lines.first().endsWith("(code: Fehlercode: 0x20001); message: WLAN-Verbindung fehlgeschlagen."),
                 qPrintable(lines.first()));
    }

    // Deleting the installed translator must make the texts fall back to English without a crash
    // or a stale lookup.
    void clearedOrDeletedTranslatorFallsBackToEnglish()
    {
        auto translator = germanTranslator();
        QVERIFY(translator);
        CErrorMessageHelper::setTranslator(translator.get());
        TranslationHelper::setSurveyTextTranslator(translator.get());
        // Proves the German file is in use before it is deleted.
        QCOMPARE(TranslationHelper::surveyText(2), QString("Zulauf"));

        // The engine's teardown deletes the translator; texts asked for afterwards are English.
        translator.reset();
        // The helper reports no translator after the object is destroyed, even though
        // setTranslator was not called again.
        QCOMPARE(CErrorMessageHelper::translator(), nullptr);
        // Survey text 2 now gives its English default.
        QCOMPARE(TranslationHelper::surveyText(2), QString("Lateral"));
        QCOMPARE(TranslationHelper::communicationErrorMessage(Ulx::CommunicationTypes::CommunicationErrorVideoStreamerConnection),
                 QString("Failed to get a video stream from the camera system.\nPlease try reconnecting to it.\n\nError Code: 0x20006"));

        // Explicit clearing also leaves English in place.
        CErrorMessageHelper::setTranslator(nullptr);
        TranslationHelper::setSurveyTextTranslator(nullptr);
        QCOMPARE(TranslationHelper::loggedErrorText(Ulx::SystemTypes::LoggedErrorPressureOK), QString("Pressure OK"));
    }

    // Unlike the other tables, the web table never returns an empty string: a value without a text
    // still yields its suffix.
    void webMessagesAlwaysCarryTheirCode()
    {
        using namespace Tovrin::Web;
        const QString internal = QStringLiteral(
            "An internal error related to the Web occurred which was not supposed to happen.\nPlease notify your service station about this error.");
        QCOMPARE(TranslationHelper::webErrorMessage(ErrorTimeOut),
                 QString("Failed to connect to the Tovrin Web server.\nPlease check your Internet connection.\n\nError Code: 0x50001"));
        QVERIFY(TranslationHelper::webErrorMessage(ErrorFalseCredentials).startsWith("Failed to connect to the Tovrin Web server - either"));
        QVERIFY(TranslationHelper::webErrorMessage(ErrorFalseCredentials).endsWith("Error Code: 0x50003"));
        // A connection refused, reset or cut is the link's, not the program's: the operator is
        // sent to the connection, not to the service station. 2, 9 and 12 share the internal text.
        QCOMPARE(TranslationHelper::webErrorMessage(ErrorNetwork),
                 QString("Failed to connect to the Tovrin Web server.\nPlease check your Internet connection.\n\nError Code: 0x5000E"));
        // Values 2, 9 and 12 share the internal-error text and differ only in their codes.
        QCOMPARE(TranslationHelper::webErrorMessage(ErrorInternalServer), internal + "\n\nError Code: 0x50002");
        QCOMPARE(TranslationHelper::webErrorMessage(static_cast<Error>(9)), internal + "\n\nError Code: 0x50009");
        QVERIFY(TranslationHelper::webErrorMessage(ErrorEmptyMediaDownloadLink).startsWith("Multimedia download file failed"));
        // A file shown cut by its own format arrived incomplete: neither the link nor the service failed.
        QCOMPARE(TranslationHelper::webErrorMessage(ErrorIncompleteDownload),
                 QString("Download from the Web failed - the file arrived incomplete and was not saved.\nPlease try again.\n\nError Code: 0x50010"));
        // Values without a text: the code alone, never an empty message.
        QCOMPARE(TranslationHelper::webErrorMessage(ErrorNone), QString("\n\nError Code: 0x50000"));
        // 17 is written as 0x50011, and 300 below as 0x5012C, since 300 is 0x12C in the low four
        // digits.
        QCOMPARE(TranslationHelper::webErrorMessage(static_cast<Error>(17)), QString("\n\nError Code: 0x50011"));
        QCOMPARE(TranslationHelper::webErrorMessage(static_cast<Error>(300)), QString("\n\nError Code: 0x5012C"));
        // All eleven calls log, including those that give only a code.
        QCOMPARE(takeLogLines().size(), 11);
    }

    // Import errors use category 9 and download errors category 7. The file name goes into the
    // text where it has one, and it can be left out.
    void transferMessagesNameTheFile()
    {
        QCOMPARE(TranslationHelper::mediaImportErrorMessage(5, "IMG_0003.JPG"),
                 QString("Failed to import the file IMG_0003.JPG.\n\nPlease verify that the file import folder is not write-protected and try again.\n\nError Code: 0x90005"));
        QVERIFY(TranslationHelper::mediaImportErrorMessage(3, "a.png").contains("the file a.png on your tablet"));
        // Called without a name; the message still ends with its code.
        QVERIFY(TranslationHelper::mediaImportErrorMessage(2).endsWith("try again.\n\nError Code: 0x90002"));
        // A drive that filled during the transfer is named as full.
        QCOMPARE(TranslationHelper::mediaImportErrorMessage(6, "x.jpg"),
                 QString("Failed to import the file x.jpg - there is not enough free storage space on your tablet.\n\nPlease free up some space and try again.\n\nError Code: 0x90006"));
        QCOMPARE(TranslationHelper::mediaDownloadErrorMessage(9, "v.mp4"),
                 QString("Failed to save the file v.mp4 to your tablet - there is not enough free storage space on your tablet.\n\nPlease free up some space and try again.\n\nError Code: 0x70009"));
        // Import value 7 and download value 0 have no text and give an empty string.
        QCOMPARE(TranslationHelper::mediaImportErrorMessage(7, "x"), QString());
        QCOMPARE(TranslationHelper::mediaDownloadErrorMessage(4, "IMG_0003.JPG"),
                 QString("Failed to download the file IMG_0003.JPG from the camera.\n\nPlease check the Wifi connectivity to the camera and try again.\n\nError Code: 0x70004"));
        QVERIFY(TranslationHelper::mediaDownloadErrorMessage(5, "v.mp4").startsWith("Failed to save the file v.mp4 to your tablet."));
        QCOMPARE(TranslationHelper::mediaDownloadErrorMessage(10, "IMG_0003.JPG"),
                 QString("The file IMG_0003.JPG arrived incomplete from the camera and was not saved.\n\nPlease try again.\n\nError Code: 0x7000A"));
        // Called without a name, download value 1 still ends with 0x70001.
        QVERIFY(TranslationHelper::mediaDownloadErrorMessage(1).endsWith("0x70001"));
        QCOMPARE(TranslationHelper::mediaDownloadErrorMessage(0), QString());
        // A file name that looks like a placeholder is inserted as it is.
        QVERIFY(TranslationHelper::mediaImportErrorMessage(4, "{0}.jpg").contains("the file {0}.jpg."));

        // Only CErrorMessageHelper gets the translator here; the survey translator stays cleared
        // from init.
        auto translator = germanTranslator();
        QVERIFY(translator);
        CErrorMessageHelper::setTranslator(translator.get());
        // The German text has its own {0} placeholder, which is filled with the file name as in
        // English.
        QCOMPARE(TranslationHelper::mediaImportErrorMessage(5, "b.mp4"),
                 QString("Import von b.mp4 fehlgeschlagen.\n\nFehlercode: 0x90005"));
        // With a translator installed, ErrorNone yields only the translated code label.
        QCOMPARE(TranslationHelper::webErrorMessage(Tovrin::Web::ErrorNone), QString("\n\nFehlercode: 0x50000"));
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(tst_CErrorMessageHelper)
#include "tst_CErrorMessageHelper.moc"
