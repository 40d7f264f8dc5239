/*
 * Takes photos from the live video stream and records videos from it through the process-wide
 * streamer and recorder, and files both into the current survey through the base class. A photo's
 * metadata is made when the photo is asked for, and is paired with the file when the streamer
 * reports it written. The recording's path, project and survey are taken when the recorder reports
 * it starting, and the base later hands its survey record to surveyVideoRecorded. The stop and the
 * arrival of that record can come in either order, and whichever comes second checks the file. If
 * the recording was discarded or left no file, the record is removed again through a change set,
 * whose result is matched by task id.
 */
#include "inspection/CRVQInspectionScreenController.h"

#include "application/CAppRuntimeData.h"
#include "application/PathHelpers.h"
#include "messages/TranslationHelper.h"
#include "surveyprojects/CProjectService.h"
#include "surveyprojects/CSurvey.h"
#include "surveyprojects/CSurveyMediaChangeSet.h"
#include "surveyprojects/ProjectErrorMessages.h"
#include "surveyprojects/SurveyHelpers.h"

#include "CUlxSystemsLibrary.h"
#include "multimedia/CVideoRecorder.h"
#include "multimedia/CVideoStreamer.h"

#include <QFile>

using Ulx::CUlxSystemsLibrary;
using Ulx::Multimedia::CVideoRecorder;
using Ulx::Multimedia::CVideoStreamer;
using Ulx::MultimediaTypes;

CRVQInspectionScreenController::CRVQInspectionScreenController(QObject* parent)
    : CBaseInspectionScreenController(parent)
{
    // Both constructors connect through initialize; a facade or service that is null at this point
    // stays unconnected for the controller's whole life.
    initialize();
}

CRVQInspectionScreenController::CRVQInspectionScreenController(const Services& services, QObject* parent)
    : CBaseInspectionScreenController(services, parent)
{
    initialize();
}

void CRVQInspectionScreenController::initialize()
{
    if (CVideoRecorder* recorder = CUlxSystemsLibrary::videoRecorder()) {
        connect(recorder, &CVideoRecorder::stateChanged, this,
            &CRVQInspectionScreenController::onVideoRecorderStateChanged);
        connect(recorder, &CVideoRecorder::errorOccurred, this,
            &CRVQInspectionScreenController::onVideoRecorderErrorOccurred);
    }
    if (CVideoStreamer* streamer = CUlxSystemsLibrary::videoStreamer()) {
        connect(streamer, &CVideoStreamer::imageCaptured, this, &CRVQInspectionScreenController::onImageCaptured);
        connect(streamer, &CVideoStreamer::errorOccurred, this,
            &CRVQInspectionScreenController::onVideoStreamerErrorOccurred);
    }
    if (CProjectService* projects = services().projectService) {
        connect(projects, &CProjectService::changeSetApplied, this,
            &CRVQInspectionScreenController::onChangeSetApplied);
    }
}

void CRVQInspectionScreenController::takePhoto(QString fileName)
{
    // Kept in a member because the capture result comes back later through onImageCaptured; only
    // the latest request's metadata is held.
    m_imageMetaData = createImageMetaData();
    if (CVideoStreamer* streamer = CUlxSystemsLibrary::videoStreamer())
        streamer->captureImage(fileName, m_imageMetaData);
}

void CRVQInspectionScreenController::startVideoRecording(QString fileName)
{
    CVideoRecorder* recorder = CUlxSystemsLibrary::videoRecorder();
    if (!recorder)
        return;
    // The name is set before start, since the RecordingStarting case reads it back from the
    // recorder.
    recorder->setFileName(fileName);
    recorder->start();
}

void CRVQInspectionScreenController::stopVideoRecording()
{
    if (CVideoRecorder* recorder = CUlxSystemsLibrary::videoRecorder())
        recorder->stop();
}

void CRVQInspectionScreenController::onVideoRecorderStateChanged()
{
    CVideoRecorder* recorder = CUlxSystemsLibrary::videoRecorder();
    if (!recorder)
        return;
    switch (recorder->state()) {
    case MultimediaTypes::RecordingStopped:
        // Marks the stop so that a record arriving later in surveyVideoRecorded runs the drop
        // itself.
        m_recordingEnded = true;
        // Taken now: the file of a discarded recording may still be on disk until the recorder's
        // worker removes it, after the project has long had its record.
        m_recordingDiscarded = recorder->isDiscarded();
        // Acts now only if the record has already arrived; otherwise surveyVideoRecorded does it.
        dropRecordOfMissingVideo();
        emit videoRecordingStopped();
        break;
    case MultimediaTypes::RecordingStarting: {
        const CAppRuntimeData* runtime = services().appRuntimeData;
        m_recordingFilePath = recorder->fileName();
        // Project and survey are fixed at the start, so a later change of the current ones does
        // not redirect the removal.
        m_recordingProject = runtime ? runtime->currentProject() : SurveyProjectPtr();
        m_recordingSurvey = runtime ? runtime->currentSurvey() : SurveyPtr();
        // Reset for each recording, so the state of an earlier recording cannot cause a drop for
        // this one.
        m_recordingVideo.reset();
        m_recordingEnded = false;
        m_recordingDiscarded = false;
        handleVideoRecordingStarted(m_recordingFilePath);
        break;
    }
    case MultimediaTypes::RecordingRunning:
    case MultimediaTypes::RecordingPaused:
    case MultimediaTypes::RecordingEnding:
        break;
    }
}

void CRVQInspectionScreenController::onVideoRecorderErrorOccurred(MultimediaTypes::RecordingError error)
{
    emit errorOccurred(TranslationHelper::videoRecorderErrorMessage(error));
}

void CRVQInspectionScreenController::onImageCaptured(QString fileName)
{
    addPhotoToCurrentSurvey(fileName, m_imageMetaData);
}

void CRVQInspectionScreenController::onVideoStreamerErrorOccurred(MultimediaTypes::StreamingError error)
{
    // The base tells the stream's own errors.
    if (error == MultimediaTypes::StreamingErrorImageCaptureFileAccess || error == MultimediaTypes::StreamingErrorImageCaptureInternal)
        emit errorOccurred(TranslationHelper::videoStreamerErrorMessage(error));
}

void CRVQInspectionScreenController::surveyVideoRecorded(const QString& fileName, const SurveyVideoPtr& video)
{
    // Only the recording this controller saw start is handled: an empty path means none has, and
    // otherwise fileName must equal what fileNameFromPath gives for the stored path.
    if (m_recordingFilePath.isEmpty() || fileNameFromPath(m_recordingFilePath) != fileName)
        return;
    m_recordingVideo = video;
    // The recording may have failed before the project had its record.
    if (m_recordingEnded)
        dropRecordOfMissingVideo();
}

void CRVQInspectionScreenController::dropRecordOfMissingVideo()
{
    if (!m_recordingVideo || !m_recordingProject || !m_recordingSurvey)
        return;
    // Clearing the member makes the drop happen at most once per record, whether it is reached
    // from the stop or from the record's arrival.
    const SurveyVideoPtr video = std::exchange(m_recordingVideo, SurveyVideoPtr());
    // A recording that ended before its first picture leaves no file: its survey record would
    // point at nothing.
    if (!m_recordingDiscarded && QFile::exists(m_recordingFilePath))
        return;
    CProjectService* projects = services().projectService;
    // Without a project service the record stays, and it is not tried again because the member was
    // already cleared.
    if (!projects)
        return;
    auto changeSet = std::make_shared<CSurveyMediaChangeSet>(m_recordingProject);
    changeSet->removeVideo(m_recordingSurvey, video);
    m_removalTaskId = projects->applyChangeSet(changeSet);
}

void CRVQInspectionScreenController::onChangeSetApplied(
    uint taskId, AbstractChangeSetPtr changeSet, ProjectTypes::ProjectError error)
{
    // Goes on only when claimTaskResult accepts taskId against m_removalTaskId; results of other
    // change sets end here.
    Q_UNUSED(changeSet)
    if (!claimTaskResult(m_removalTaskId, taskId))
        return;
    // A successful removal is silent; only a failure is reported.
    if (error != ProjectTypes::ProjectErrorNone)
        emit errorOccurred(TranslationHelper::projectErrorMessage(error));
}
