/*
 * Forwards the recording facade's calls to the recorder logic returned by the systems library's
 * logic provider. The logic is looked up again on every call. When there is no provider or no
 * logic, each call answers with a neutral value: stopped, an empty name, zero duration or not
 * discarded.
 */
#include "multimedia/CVideoRecorder.h"

#include "CUlxSystemsLibraryPrivate.h"
#include "ILogicProvider.h"
#include "multimedia/CRTSPVideoRecorderLogic.h"

namespace Ulx {
namespace Multimedia {

CVideoRecorder::CVideoRecorder(QObject* parent)
    : QObject(parent)
{
    // Signals are wired only here, once. If the logic does not exist yet, this recorder never
    // relays its signals, even though later calls reach the logic through logic().
    CRTSPVideoRecorderLogic* recorderLogic = logic();
    if (!recorderLogic)
        return;
    connect(recorderLogic, &CRTSPVideoRecorderLogic::stateChanged, this, &CVideoRecorder::stateChanged);
    connect(recorderLogic, &CRTSPVideoRecorderLogic::fileNameChanged, this, &CVideoRecorder::fileNameChanged);
    connect(recorderLogic, &CRTSPVideoRecorderLogic::errorOccurred, this, &CVideoRecorder::errorOccurred);
}

CVideoRecorder::~CVideoRecorder() = default;

CRTSPVideoRecorderLogic* CVideoRecorder::logic()
{
    // A null provider gives a null logic, and every caller below checks for that before use.
    ILogicProvider* provider = CUlxSystemsLibraryPrivate::instance();
    return provider ? provider->videoRecorderLogic() : nullptr;
}

Ulx::MultimediaTypes::RecordingState CVideoRecorder::state() const
{
    CRTSPVideoRecorderLogic* recorderLogic = logic();
    // Without a logic the recorder reads as stopped, so no recording ever appears to be in
    // progress.
    return recorderLogic ? recorderLogic->state() : Ulx::MultimediaTypes::RecordingStopped;
}

void CVideoRecorder::start()
{
    if (CRTSPVideoRecorderLogic* recorderLogic = logic())
        recorderLogic->start();
}

void CVideoRecorder::stop()
{
    if (CRTSPVideoRecorderLogic* recorderLogic = logic())
        recorderLogic->stop();
}

void CVideoRecorder::pause()
{
    if (CRTSPVideoRecorderLogic* recorderLogic = logic())
        recorderLogic->pause();
}

void CVideoRecorder::resume()
{
    if (CRTSPVideoRecorderLogic* recorderLogic = logic())
        recorderLogic->resume();
}

QString CVideoRecorder::fileName() const
{
    CRTSPVideoRecorderLogic* recorderLogic = logic();
    return recorderLogic ? recorderLogic->fileName() : QString();
}

void CVideoRecorder::setFileName(const QString& fileName)
{
    if (CRTSPVideoRecorderLogic* recorderLogic = logic())
        recorderLogic->setFileName(fileName);
}

int CVideoRecorder::duration() const
{
    CRTSPVideoRecorderLogic* recorderLogic = logic();
    return recorderLogic ? recorderLogic->duration() : 0;
}

bool CVideoRecorder::isDiscarded() const
{
    CRTSPVideoRecorderLogic* recorderLogic = logic();
    // Without a logic the answer is false, never a stale flag.
    return recorderLogic && recorderLogic->isDiscarded();
}

} // namespace Multimedia
} // namespace Ulx
