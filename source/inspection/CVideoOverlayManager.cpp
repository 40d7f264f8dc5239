/*
 * Keeps the text rows and the logo that the system's overlay control draws over the camera video,
 * filled from the settings, the current project and survey, the system readouts and the geo
 * position. The overlay becomes available when the caps support it and the session is online. It
 * then sets the script, lays out the items, fills the changing texts and draws everything with the
 * logo. After that, a timer refreshes the changing texts and redraws without the logo. Layout
 * decides each item's visibility, row and column; it runs again when settings, system caps,
 * project or survey change, and shows at the next draw. Geo texts are cached from the position
 * signals and copied into their items on each refresh.
 */
#include "inspection/CVideoOverlayManager.h"

#include "application/CAppRuntimeData.h"
#include "application/CSettings.h"
#include "helpers/BoundedImageReader.h"
#include "helpers/DistanceUnits.h"
#include "helpers/FormattingHelpers.h"
#include "managers/CGeoPositionSourceManager.h"
#include "startup/CApplication.h"
#include "surveyprojects/CSurvey.h"
#include "surveyprojects/CSurveyProject.h"

#include "CLogger.h"
#include "CUlxSystemsLibrary.h"
#include "communication/CSessionManager.h"
#include "systemcontrol/CSystemCaps.h"
#include "systemcontrol/CSystemControl.h"
#include "systemcontrol/CSystemReadouts.h"
#include "videooverlay/CVideoOverlayCaps.h"
#include "videooverlay/CVideoOverlayControl.h"
#include "videooverlay/CVideoOverlayImage.h"
#include "videooverlay/CVideoOverlayText.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QImageReader>
#include <QFile>
#include <QLocale>
#include <QTimerEvent>

#include <algorithm>
#include <cmath>

using Ulx::VideoOverlay::CVideoOverlayImage;
using Ulx::VideoOverlay::CVideoOverlayText;

namespace {

// Takes the services from the running CApplication; if the instance is not one, the Services
// fields stay as default-constructed, and each use below checks them before calling through.
CVideoOverlayManager::Services applicationServices()
{
    CVideoOverlayManager::Services services;
    if (CApplication* application = qobject_cast<CApplication*>(QCoreApplication::instance())) {
        services.settings = application->settings();
        services.runtimeData = application->appRuntimeData();
        services.positionManager = application->geoPositionSourceManager();
    }
    return services;
}

// Shown in place of a distance or a position when no reading is available.
const QString kNotAvailableDistance = QStringLiteral("Dist N/A");
const QString kNotAvailablePosition = QStringLiteral("Geo-Pos N/A");

} // namespace

CVideoOverlayManager::CVideoOverlayManager(Ulx::Communication::CSessionManager* sessionManager,
                                           Ulx::VideoOverlay::CVideoOverlayControl* videoOverlayControl,
                                           Ulx::VideoOverlay::CVideoOverlayCaps* videoOverlayCaps)
    : CVideoOverlayManager(sessionManager, videoOverlayControl, videoOverlayCaps, applicationServices())
{
}

// All items are allocated here and owned by this object, which has no QObject parent.
CVideoOverlayManager::CVideoOverlayManager(Ulx::Communication::CSessionManager* sessionManager,
                                           Ulx::VideoOverlay::CVideoOverlayControl* videoOverlayControl,
                                           Ulx::VideoOverlay::CVideoOverlayCaps* videoOverlayCaps,
                                           const Services& services)
    : QObject(nullptr)
    , m_sessionManager(sessionManager)
    , m_videoOverlayControl(videoOverlayControl)
    , m_videoOverlayCaps(videoOverlayCaps)
    , m_services(services)
    , m_headline1(new CVideoOverlayText)
    , m_headline2(new CVideoOverlayText)
    , m_headline3(new CVideoOverlayText)
    , m_projectName(new CVideoOverlayText)
    , m_surveyName(new CVideoOverlayText)
    , m_dateTime(new CVideoOverlayText)
    , m_inclination(new CVideoOverlayText)
    , m_lightIntensity(new CVideoOverlayText)
    , m_zoomFactor(new CVideoOverlayText)
    , m_geoPosition1(new CVideoOverlayText)
    , m_geoPosition2(new CVideoOverlayText)
    , m_geoPosition3(new CVideoOverlayText)
    , m_distance(new CVideoOverlayText)
    , m_distanceCounter(new CVideoOverlayText)
    , m_logo(new CVideoOverlayImage)
{
    // Signals are connected before the logo is loaded, so m_logo has its data and placement before
    // any draw; the change flag returned here is not needed.
    connectSignals();
    applyLogoSettings();
}

CVideoOverlayManager::~CVideoOverlayManager()
{
    // Stopped first, so no refresh runs while the items are deleted.
    m_refreshTimer.stop();
    // The items are plain values the overlay logics know by address; nothing is sent here.
    for (CVideoOverlayText* item : {m_headline1, m_headline2, m_headline3, m_projectName, m_surveyName, m_dateTime,
                                    m_inclination, m_lightIntensity, m_zoomFactor, m_geoPosition1, m_geoPosition2,
                                    m_geoPosition3, m_distance, m_distanceCounter})
        delete item;
    delete m_logo;
}

void CVideoOverlayManager::connectSignals()
{
    // Every source is optional; a null one leaves its signals unconnected.
    if (m_sessionManager)
        connect(m_sessionManager, &Ulx::Communication::CSessionManager::stateChanged, this,
                &CVideoOverlayManager::onSessionManagerStateChanged);
    if (m_videoOverlayCaps) {
        connect(m_videoOverlayCaps, &Ulx::VideoOverlay::CVideoOverlayCaps::overlaySupportedChanged, this,
                &CVideoOverlayManager::onOverlaySupportedChanged);
        // These caps signals are forwarded unchanged as this object's own signals.
        connect(m_videoOverlayCaps, &Ulx::VideoOverlay::CVideoOverlayCaps::textBackgroundColorSupportedChanged, this,
                &CVideoOverlayManager::textBackgroundColorSupportedChanged);
        connect(m_videoOverlayCaps, &Ulx::VideoOverlay::CVideoOverlayCaps::graphicsSupportedChanged, this,
                &CVideoOverlayManager::graphicsSupportedChanged);
    }
    if (m_videoOverlayControl)
        connect(m_videoOverlayControl, &Ulx::VideoOverlay::CVideoOverlayControl::videoOverlayEnabledChanged, this,
                &CVideoOverlayManager::videoOverlayEnabledChanged);
    if (m_services.positionManager) {
        connect(m_services.positionManager, &CGeoPositionSourceManager::geoPositionUpdated, this,
                &CVideoOverlayManager::onGeoPositionUpdated);
        connect(m_services.positionManager, &CGeoPositionSourceManager::geoPositionUpdateTimeout, this,
                &CVideoOverlayManager::onGeoPositionUpdateTimeout);
    }
    if (m_services.settings) {
        // Coordinate settings rebuild the cached geo texts; the items receive them at the next
        // refresh.
        connect(m_services.settings, &CSettings::showGeoCoordinatesChanged, this,
                &CVideoOverlayManager::updateGeoPositionTexts);
        connect(m_services.settings, &CSettings::coordinateFormatChanged, this,
                &CVideoOverlayManager::updateGeoPositionTexts);
    }
    if (m_services.runtimeData) {
        connect(m_services.runtimeData, &CAppRuntimeData::currentProjectChanged, this,
                &CVideoOverlayManager::onCurrentProjectChanged);
        connect(m_services.runtimeData, &CAppRuntimeData::currentSurveyChanged, this,
                &CVideoOverlayManager::onCurrentSurveyChanged);
    }
    // A change in any of these capabilities can change which items show, so each one triggers a
    // relayout.
    if (Ulx::SystemControl::CSystemCaps* caps = Ulx::CUlxSystemsLibrary::systemCaps()) {
        using Caps = Ulx::SystemControl::CSystemCaps;
        connect(caps, &Caps::cameraLightControlTypeChanged, this, &CVideoOverlayManager::onSystemCapsChanged);
        connect(caps, &Caps::inclinationSensorAvailableChanged, this, &CVideoOverlayManager::onSystemCapsChanged);
        connect(caps, &Caps::distanceCounterAvailableChanged, this, &CVideoOverlayManager::onSystemCapsChanged);
        connect(caps, &Caps::distanceLaserAvailableChanged, this, &CVideoOverlayManager::onSystemCapsChanged);
        connect(caps, &Caps::cameraDistanceMeasurementAvailableChanged, this,
                &CVideoOverlayManager::onSystemCapsChanged);
    }
}

bool CVideoOverlayManager::videoOverlayAvailable() const
{
    // Both the caps' support and an online session are needed; a missing caps or session object
    // counts as unavailable.
    return m_videoOverlayCaps && m_videoOverlayCaps->overlaySupported() && m_sessionManager
           && m_sessionManager->state() == Ulx::CommunicationTypes::ConnectionOnline;
}

bool CVideoOverlayManager::videoOverlayEnabled() const
{
    return m_videoOverlayControl && m_videoOverlayControl->videoOverlayEnabled();
}

// Without a control the request is dropped.
void CVideoOverlayManager::setVideoOverlayEnabled(bool enabled)
{
    if (m_videoOverlayControl)
        m_videoOverlayControl->setVideoOverlayEnabled(enabled);
}

bool CVideoOverlayManager::textBackgroundColorSupported() const
{
    return m_videoOverlayCaps && m_videoOverlayCaps->textBackgroundColorSupported();
}

bool CVideoOverlayManager::graphicsSupported() const
{
    return m_videoOverlayCaps && m_videoOverlayCaps->graphicsSupported();
}

void CVideoOverlayManager::applySettings()
{
    // The logo is drawn only when applyLogoSettings reports that its file, visibility or alignment
    // changed.
    const bool changed = applyLogoSettings();
    layoutItems();
    drawOverlay(changed);
}

void CVideoOverlayManager::onSystemCapsChanged()
{
    // Capability changes only alter the text layout, so the logo is not redrawn.
    layoutItems();
    drawOverlay(false);
}

void CVideoOverlayManager::onOverlaySupportedChanged()
{
    updateOverlayActivity();
}

void CVideoOverlayManager::onSessionManagerStateChanged()
{
    updateOverlayActivity();
}

void CVideoOverlayManager::updateOverlayActivity()
{
    if (videoOverlayAvailable()) {
        // The order matters: the geo texts and layout set texts and visibility first, because
        // updateDynamicTexts fills only visible items, and the first draw carries the logo.
        applyScript();
        updateGeoPositionTexts();
        layoutItems();
        updateDynamicTexts();
        drawOverlay(true);
        // A running timer is left alone, so repeated calls do not restart its interval.
        if (!m_refreshTimer.isActive())
            m_refreshTimer.start(RefreshIntervalMs, this);
    } else {
        m_refreshTimer.stop();
    }
    // Emitted on every call, whether or not availability actually changed.
    emit videoOverlayAvailableChanged();
}

void CVideoOverlayManager::timerEvent(QTimerEvent* event)
{
    // Other timers go to the base.
    if (event->timerId() != m_refreshTimer.timerId()) {
        QObject::timerEvent(event);
        return;
    }
    // Each tick refreshes the changing texts and redraws them; the logo is not sent again.
    updateDynamicTexts();
    drawOverlay(false);
}

void CVideoOverlayManager::onCurrentProjectChanged()
{
    const SurveyProjectPtr project = m_services.runtimeData ? m_services.runtimeData->currentProject() : nullptr;
    // Only relaid out; the new name appears at the next draw.
    m_projectNameText = project ? project->name() : QString();
    layoutItems();
}

void CVideoOverlayManager::onCurrentSurveyChanged()
{
    const SurveyPtr survey = m_services.runtimeData ? m_services.runtimeData->currentSurvey() : nullptr;
    // No survey clears the name, which hides the survey row. Otherwise, for example, upstream A12,
    // in flow and downstream B7 give "A12 -> B7" on a unicode overlay and "A12 - B7" otherwise.
    if (!survey)
        m_surveyNameText.clear();
    else
        m_surveyNameText = survey->upstreamManhole() + directionMark(survey->inspectionDirection())
                           + survey->downstreamManhole();
    layoutItems();
}

QString CVideoOverlayManager::directionMark(int direction) const
{
    const bool unicode = m_videoOverlayCaps && m_videoOverlayCaps->unicodeTextSupported();
    switch (direction) {
    case ProjectTypes::SurveyDirectionInFlow:
        return unicode ? QStringLiteral(" -> ") : QStringLiteral(" - ");
    case ProjectTypes::SurveyDirectionAgainstFlow:
        return unicode ? QStringLiteral(" <- ") : QStringLiteral(" - ");
    default:
        // Any direction other than the two known ones shows a question mark.
        return unicode ? QStringLiteral(" <?> ") : QStringLiteral(" ? ");
    }
}

void CVideoOverlayManager::applyScript()
{
    if (!m_videoOverlayControl || !m_services.settings)
        return;
    const QLocale locale(m_services.settings->localeName());
    // A Cyrillic locale selects the Cyrillic script; every other locale selects Latin.
    m_videoOverlayControl->setScript(locale.script() == QLocale::CyrillicScript ? Ulx::VideoOverlayTypes::ScriptCyrillic
                                                                                : Ulx::VideoOverlayTypes::ScriptLatin);
}

void CVideoOverlayManager::alignColumn(CVideoOverlayText* item) const
{
    const bool right = m_services.settings && m_services.settings->textAlignment() == CSettings::TextAlignmentRight;
    // Left alignment, or no caps to measure against, puts the item in column 0.
    if (!right || !m_videoOverlayCaps) {
        item->setColumn(0);
        return;
    }
    // Right alignment ends the text at the last column: with 40 columns, a 12-character text
    // starts at column 28. A text longer than the maximum length counts as that length.
    const int length = std::min(item->text().length(), m_videoOverlayCaps->maximumTextLength());
    item->setColumn(m_videoOverlayCaps->maximumColumnCount() - length);
}

void CVideoOverlayManager::layoutItems()
{
    CSettings* settings = m_services.settings;
    if (!settings)
        return;
    const Ulx::SystemControl::CSystemCaps* systemCaps = Ulx::CUlxSystemsLibrary::systemCaps();

    // Static texts are refreshed here, since layout runs on every settings change.
    m_headline1->setText(settings->headline1Text());
    m_headline2->setText(settings->headline2Text());
    m_headline3->setText(settings->headline3Text());
    m_projectName->setText(m_projectNameText);
    m_surveyName->setText(m_surveyNameText);

    const QList<CVideoOverlayText*> all = {m_headline1, m_headline2, m_headline3, m_projectName, m_surveyName,
                                           m_dateTime, m_inclination, m_lightIntensity, m_zoomFactor, m_geoPosition1,
                                           m_geoPosition2, m_geoPosition3, m_distance, m_distanceCounter};
    for (CVideoOverlayText* item : all) {
        item->setTextColor(settings->overlayTextColor());
        item->setBackgroundColor(settings->overlayBackgroundColor());
    }

    const bool hasCaps = systemCaps != nullptr;
    // An item shows only when its setting is on and, for the text-bound items, when its text is
    // not empty.
    m_headline1->setVisible(settings->showHeadline1Text() && !m_headline1->text().isEmpty());
    m_headline2->setVisible(settings->showHeadline2Text() && !m_headline2->text().isEmpty());
    m_headline3->setVisible(settings->showHeadline3Text() && !m_headline3->text().isEmpty());
    m_projectName->setVisible(settings->showProjectName() && !m_projectName->text().isEmpty());
    m_surveyName->setVisible(settings->showSurveyName() && !m_surveyName->text().isEmpty());
    m_dateTime->setVisible(settings->showDateTime());
    // Readout items also need the system to report the matching capability; without system caps,
    // every one of them is hidden.
    m_zoomFactor->setVisible(settings->showZoomFactor() && hasCaps && systemCaps->cameraZoomAvailable());
    m_lightIntensity->setVisible(settings->showLightIntensity() && hasCaps
                                 && systemCaps->cameraLightControlType() == Ulx::SystemTypes::LightControlTypeRange);
    m_inclination->setVisible(settings->showInclination() && hasCaps && systemCaps->inclinationSensorAvailable());
    m_distance->setVisible(settings->showDistanceMeasurement() && hasCaps
                           && (systemCaps->distanceLaserAvailable() || systemCaps->cameraDistanceMeasurementAvailable()));
    m_distanceCounter->setVisible(settings->showDistanceCounter() && hasCaps && systemCaps->distanceCounterAvailable());
    m_geoPosition1->setVisible(settings->showGeoCoordinates());
    m_geoPosition2->setVisible(settings->showGeoCoordinates());
    m_geoPosition3->setVisible(settings->showGeoCoordinates());

    // At the bottom the rows count upwards from the last one in the same sense of order, so the
    // block mirrors the top one: headline 3 takes the last row and headline 1 sits above it.
    const bool top = settings->textPlacement() == CSettings::TextPlacementTop;
    // Hidden items take no row and keep whatever row they had.
    const QList<CVideoOverlayText*> walk =
        top ? QList<CVideoOverlayText*>{m_headline1, m_headline2, m_headline3, m_projectName, m_surveyName,
                                        m_dateTime, m_zoomFactor, m_lightIntensity, m_inclination, m_distance,
                                        m_distanceCounter, m_geoPosition1, m_geoPosition2, m_geoPosition3}
            : QList<CVideoOverlayText*>{m_headline3, m_headline2, m_headline1, m_projectName, m_surveyName,
                                        m_dateTime, m_zoomFactor, m_lightIntensity, m_inclination, m_distance,
                                        m_distanceCounter, m_geoPosition1, m_geoPosition2, m_geoPosition3};
    // For example, with 12 rows, bottom placement, and only headline 1, headline 3 and the date
    // shown: headline 3 gets row 11, headline 1 row 10 and the date row 9. Without overlay caps,
    // the bottom start is row -1.
    int row = top ? 0 : (m_videoOverlayCaps ? m_videoOverlayCaps->maximumRowCount() : 0) - 1;
    for (CVideoOverlayText* item : walk) {
        if (!item->visible())
            continue;
        item->setRow(row);
        row += top ? 1 : -1;
    }

    // Columns are set after the texts, since right alignment depends on their length.
    for (CVideoOverlayText* item : all)
        alignColumn(item);
}

void CVideoOverlayManager::updateDynamicTexts()
{
    CSettings* settings = m_services.settings;
    if (!settings)
        return;
    const Ulx::SystemControl::CSystemControl* control = Ulx::CUlxSystemsLibrary::systemControl();
    const Ulx::SystemControl::CSystemReadouts* readouts = Ulx::CUlxSystemsLibrary::systemReadouts();
    const bool unicode = m_videoOverlayCaps && m_videoOverlayCaps->unicodeTextSupported();
    const bool imperial = settings->useImperialUnits();

    // Hidden items are not updated and keep their last text.
    auto update = [this](CVideoOverlayText* item, const QString& text) {
        if (!item->visible())
            return;
        item->setText(text);
        alignColumn(item);
    };

    if (m_dateTime->visible()) {
        const QDateTime now = QDateTime::currentDateTime();
        // The date in the settings' format, a space, then the time in 12- or 24-hour form.
        update(m_dateTime, now.date().toString(settings->dateFormat()) + QLatin1Char(' ')
                               + formatTime(now.time(), settings->use24hTime()));
    }
    if (m_zoomFactor->visible() && readouts)
        update(m_zoomFactor, formatZoomFactorValue(readouts->zoomFactor()));
    if (m_lightIntensity->visible() && control)
        update(m_lightIntensity,
               formatLightIntensityValue(control->lightIntensity(), control->lightBoosterEnabled(), unicode));
    if (m_inclination->visible() && readouts)
        update(m_inclination, formatInclinationValue(readouts->inclination(), unicode));
    // The cached geo texts are copied in on each tick; update skips them while hidden.
    update(m_geoPosition1, m_geoPositionText1);
    update(m_geoPosition2, m_geoPositionText2);
    update(m_geoPosition3, m_geoPositionText3);
    if (m_distance->visible()) {
        // The distance text is recomputed only while its item shows.
        updateDistanceText();
        update(m_distance, m_distanceText);
    }
    if (m_distanceCounter->visible() && control) {
        // The counter is multiplied by MetersToFeetFactor for imperial units and taken as is
        // otherwise.
        const double counter = control->distanceCounter() * (imperial ? MetersToFeetFactor : 1.0);
        update(m_distanceCounter, formatDistanceValue(counter, imperial));
    }
}

void CVideoOverlayManager::updateDistanceText()
{
    CSettings* settings = m_services.settings;
    if (!settings)
        return;
    if (!settings->showDistanceMeasurement()) {
        // Cleared when the setting is off, so no stale reading remains.
        m_distanceText.clear();
        return;
    }
    const Ulx::SystemControl::CSystemReadouts* readouts = Ulx::CUlxSystemsLibrary::systemReadouts();
    const bool imperial = settings->useImperialUnits();
    switch (settings->distanceMeasurement()) {
    case CSettings::DistanceMeasurementLaser:
        // The laser reading is used only while the laser is on; otherwise the not-available text
        // is shown.
        if (readouts && readouts->distanceLaserState() == Ulx::SystemTypes::DistanceLaserStateOn) {
            // Converted to feet by MetersToFeetFactor when imperial units are set.
            const double distance = readouts->laserDistance() * (imperial ? MetersToFeetFactor : 1.0);
            m_distanceText = QStringLiteral("Dist ") + formatDistanceValue(distance, imperial);
        } else {
            m_distanceText = kNotAvailableDistance;
        }
        break;
    case CSettings::DistanceMeasurementCamera:
        if (readouts && readouts->cameraDistanceRangesValid()) {
            double lower = readouts->cameraLowerDistanceRange();
            double upper = readouts->cameraUpperDistanceRange();
            if (imperial) {
                lower = convertMetersToDisplayFeet(lower);
                upper = convertMetersToDisplayFeet(upper);
            }
            // Both ends are truncated toward zero: a range of 1.8 to 3.4 m reads "Dist 1..3m".
            // Imperial values go through convertMetersToDisplayFeet rather than the plain factor.
            m_distanceText = QStringLiteral("Dist %1..%2%3")
                                 .arg(qint64(std::trunc(lower)))
                                 .arg(qint64(std::trunc(upper)))
                                 .arg(imperial ? QStringLiteral("ft") : QStringLiteral("m"));
        } else {
            m_distanceText = kNotAvailableDistance;
        }
        break;
    // Any other measurement mode leaves the previous text unchanged.
    default:
        break;
    }
}

void CVideoOverlayManager::updateGeoPositionTexts()
{
    CSettings* settings = m_services.settings;
    // When coordinates are hidden or there are no settings, all three lines are cleared.
    if (!settings || !settings->showGeoCoordinates()) {
        m_geoPositionText1.clear();
        m_geoPositionText2.clear();
        m_geoPositionText3.clear();
        return;
    }
    const QGeoPositionInfo last =
        m_services.positionManager ? m_services.positionManager->lastKnownPosition() : QGeoPositionInfo();
    // The last known position fills the texts at once; without a valid one they read as after a
    // timeout.
    if (last.isValid())
        onGeoPositionUpdated(last);
    else
        onGeoPositionUpdateTimeout();
}

void CVideoOverlayManager::onGeoPositionUpdated(QGeoPositionInfo info)
{
    CSettings* settings = m_services.settings;
    if (!settings)
        return;
    const bool unicode = m_videoOverlayCaps && m_videoOverlayCaps->unicodeTextSupported();
    const bool imperial = settings->useImperialUnits();
    const QGeoCoordinate coordinate = info.coordinate();
    // Longitude, latitude and altitude each take one line, in that order, with the coordinates in
    // the chosen format.
    m_geoPositionText1 = formatLongitudeValue(coordinate.longitude(), unicode, settings->coordinateFormat());
    m_geoPositionText2 = formatLatitudeValue(coordinate.latitude(), unicode, settings->coordinateFormat());
    // Altitude is converted to feet when imperial units are set.
    m_geoPositionText3 = formatAltitudeValue(coordinate.altitude() * (imperial ? MetersToFeetFactor : 1.0), imperial);
}

void CVideoOverlayManager::onGeoPositionUpdateTimeout()
{
    // A timeout leaves one not-available line and blanks the other two.
    m_geoPositionText1 = kNotAvailablePosition;
    m_geoPositionText2.clear();
    m_geoPositionText3.clear();
}

void CVideoOverlayManager::drawOverlay(bool withLogo)
{
    if (!m_videoOverlayControl)
        return;
    // One begin/end bracket covers all texts and the logo. Every item is passed, visible or not,
    // and carries its own visibility.
    m_videoOverlayControl->beginUpdate();
    for (CVideoOverlayText* item : {m_headline1, m_headline2, m_headline3, m_projectName, m_surveyName, m_dateTime,
                                    m_zoomFactor, m_lightIntensity, m_inclination, m_geoPosition1, m_geoPosition2,
                                    m_geoPosition3, m_distance, m_distanceCounter})
        m_videoOverlayControl->drawText(*item);
    if (withLogo)
        m_videoOverlayControl->drawImage(*m_logo);
    m_videoOverlayControl->endUpdate();
}

bool CVideoOverlayManager::applyLogoSettings()
{
    CSettings* settings = m_services.settings;
    if (!settings)
        return false;
    const QString fileName = settings->overlayLogoFileName();
    const bool bottom = settings->logoPlacement() == CSettings::LogoPlacementBottom;
    const bool right = settings->logoAlignment() == CSettings::LogoAlignmentRight;
    const Ulx::VideoOverlayTypes::ImageAlignment alignment =
        bottom ? (right ? Ulx::VideoOverlayTypes::ImageAlignmentBottomRight : Ulx::VideoOverlayTypes::ImageAlignmentBottomLeft)
               : (right ? Ulx::VideoOverlayTypes::ImageAlignmentTopRight : Ulx::VideoOverlayTypes::ImageAlignmentTopLeft);
    // Changes are measured before the new values are set.
    const bool visibilityChanged = m_logo->visible() != settings->showOverlayLogo();
    const bool alignmentChanged = m_logo->alignment() != alignment;
    m_logo->setAlignment(alignment);
    m_logo->setVisible(settings->showOverlayLogo());

    // Same file: a change is reported only for visibility or alignment.
    if (fileName == m_logoFileName)
        return visibilityChanged || alignmentChanged;
    m_logoFileName = fileName;
    // A new file name is always reported as a change, even when the load gives a null image.
    m_logo->setData(loadLogo(fileName));
    return true;
}

QImage CVideoOverlayManager::loadLogo(const QString& fileName)
{
    // No file name means no logo.
    if (fileName.isEmpty())
        return QImage();
    QFile file(fileName);
    // A file that cannot be opened, or one above MaximumLogoFileSize, is logged and gives no logo;
    // whether the file is open tells the size refusal apart from an open failure.
    if (!file.open(QIODevice::ReadOnly) || file.size() > MaximumLogoFileSize) {
        Tovrin::Logging::CLogger::logMessage(
            Tovrin::Logging::CLogger::LogLevelWarning, QStringLiteral("CulvertixApplication"),
            QStringLiteral("Not using the overlay logo %1: %2")
                .arg(Tovrin::Logging::CLogger::quoted(fileName),
                     file.isOpen() ? QStringLiteral("its file is larger than %1 bytes").arg(MaximumLogoFileSize)
                                   : file.errorString()));
        return QImage();
    }
    QBuffer buffer;
    // At most MaximumLogoFileSize bytes are read, matching the size check above.
    buffer.setData(file.read(MaximumLogoFileSize));
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // A few kilobytes may claim gigabytes of pixels: the claim is looked at before decoding.
    const QString refusal = BoundedImageReader::refusal(reader);
    // A non-empty refusal from BoundedImageReader means the image is not decoded; the reason is
    // logged and no logo is used.
    if (!refusal.isEmpty()) {
        Tovrin::Logging::CLogger::logMessage(Tovrin::Logging::CLogger::LogLevelWarning,
                                             QStringLiteral("CulvertixApplication"),
                                             QStringLiteral("Not using the overlay logo %1: %2")
                                                 .arg(Tovrin::Logging::CLogger::quoted(fileName), refusal));
        return QImage();
    }
    QImage image = reader.read();
    // An image that cannot be decoded gives no logo, without a log entry.
    if (image.isNull())
        return QImage();
    // Larger images are scaled down keeping their aspect ratio: with limits of 200 by 100, a 400
    // by 100 image becomes 200 by 50.
    if (image.width() > MaximumLogoWidth || image.height() > MaximumLogoHeight)
        image = image.scaled(MaximumLogoWidth, MaximumLogoHeight, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}
