/*
 * Checks the user-facing project texts: survey titles built from manhole names and inspection
 * direction, project error messages by their opening sentence and trailing code, and the messages
 * for a project locked elsewhere, read-only or in use. Each slot builds its inputs, calls
 * surveyTitle or a TranslationHelper function and compares the strings with exact values,
 * prefixes, suffixes or fragments.
 */
#include "surveyprojects/ProjectErrorMessages.h"
#include "surveyprojects/SurveyHelpers.h"

#include <QtTest>

// The user texts that come from the UI engine's translation helpers.
class tst_ProjectTexts : public QObject
{
    Q_OBJECT

private slots:
    // The upstream name stays on the left in all three directions; only the arrow between the
    // names changes.
    void surveyTitles()
    {
        auto survey = std::make_shared<CSurvey>();
        survey->setUpstreamManhole("A");
        survey->setDownstreamManhole("B");
        survey->setInspectionDirection(ProjectTypes::SurveyDirectionAgainstFlow);
        QCOMPARE(surveyTitle(survey), QString("A <- B"));
        survey->setInspectionDirection(ProjectTypes::SurveyDirectionUnknown);
        QCOMPARE(surveyTitle(survey), QString("A <?> B"));
        survey->setInspectionDirection(ProjectTypes::SurveyDirectionInFlow);
        QCOMPARE(surveyTitle(survey), QString("A -> B"));
        // Clearing just the downstream name drops the arrow form, even though the upstream name is
        // still set.
        survey->setDownstreamManhole(QString());
        QCOMPARE(surveyTitle(survey), QString("Unspecified Survey"));
        survey->setType(ProjectTypes::SurveyTypeManhole);
        QCOMPARE(surveyTitle(survey), QString("Unspecified Survey"));
        // A manhole survey shows its manhole name alone, but only once that name is set.
        survey->setManholeName("M7");
        QCOMPARE(surveyTitle(survey), QString("M7"));
        // A null survey pointer gives an empty string, not the fallback text.
        QCOMPARE(surveyTitle(SurveyPtr()), QString());
    }

    void errorMessagesCarryTheProjectCategory()
    {
        const QString open = TranslationHelper::projectErrorMessage(ProjectTypes::ProjectErrorRenameProjectOpen);
        QVERIFY(open.startsWith("An internal error related to the project"));
        QVERIFY2(open.endsWith("0x6000B"), qPrintable(open));
        QVERIFY(TranslationHelper::projectErrorMessage(ProjectTypes::ProjectErrorLoadFileAccess).endsWith("0x60003"));
        const QString manhole = TranslationHelper::projectErrorMessage(ProjectTypes::ProjectErrorLoadManholeFileInvalid);
        QVERIFY(manhole.startsWith("The manhole data file could not be opened because it is either damaged"));
        QVERIFY(manhole.endsWith("0x60011"));
        QVERIFY(TranslationHelper::projectErrorMessage(ProjectTypes::ProjectErrorLoadVersionTooNew)
                    .startsWith("Some of the project's details might be lost"));
    }

    // One message per cause of a project kept from the operator, each saying what can be done.
    void lockMessagesNameTheHolderAndTheWayOut()
    {
        // Fixing the default locale keeps the date and time formatted into the message in one
        // known form.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        const QDateTime since(QDate(2026, 3, 5), QTime(7, 45));
        // The host name carries a newline and braces: the expected text shows the newline as a
        // space and the braces as written.
        const QString named = TranslationHelper::projectLockedElsewhereMessage("tablet-a\n{1}", since);
        QVERIFY2(named.startsWith("The project is locked by the tablet \"tablet-a {1}\" since 3/5/26 7:45 AM."),
                 qPrintable(named));
        QVERIFY(named.contains("you can take it over"));
        QVERIFY(named.endsWith("0x60014"));
        // A lock that names no host still says what can be done.
        const QString unnamed = TranslationHelper::projectLockedElsewhereMessage(QString(), since);
        // With no host name the result is exactly the generic locked-elsewhere text, and the time
        // given is not shown.
        QCOMPARE(unnamed, TranslationHelper::projectErrorMessage(ProjectTypes::ProjectErrorProjectLockedElsewhere));
        QVERIFY(unnamed.contains("take it over from the project list"));
        const QString readOnly = TranslationHelper::projectErrorMessage(ProjectTypes::ProjectErrorProjectReadOnly);
        QVERIFY(readOnly.startsWith("The project was opened for viewing only"));
        QVERIFY(readOnly.contains("make the drive writable"));
        QVERIFY(readOnly.endsWith("0x60015"));
        QVERIFY(TranslationHelper::projectErrorMessage(ProjectTypes::ProjectErrorProjectInUse)
                    .contains("Please close the project there first."));
    }
};

QTEST_GUILESS_MAIN(tst_ProjectTexts)
#include "tst_ProjectTexts.moc"
