#include "GstErrorMapping.h"

#include <gst/gst.h>

namespace Ulx {
namespace GStreamer {

namespace {

bool isOpenError(int code)
{
    return code == GST_RESOURCE_ERROR_OPEN_READ || code == GST_RESOURCE_ERROR_OPEN_WRITE
           || code == GST_RESOURCE_ERROR_OPEN_READ_WRITE;
}

// A failed write (a file grown past what the file system allows, a drive gone bad) is the
// file's fault as much as one that cannot be opened.
bool isFileError(int code)
{
    return isOpenError(code) || code == GST_RESOURCE_ERROR_WRITE;
}

} // namespace

Ulx::MultimediaTypes::RecordingError recordingErrorFromGstError(uint domain, int code)
{
    // The file sink tells a full drive (ENOSPC) apart from other failed writes.
    if (domain == GST_RESOURCE_ERROR && code == GST_RESOURCE_ERROR_NO_SPACE_LEFT)
        return Ulx::MultimediaTypes::RecordingErrorDiskFull;
    if (domain == GST_RESOURCE_ERROR && isFileError(code))
        return Ulx::MultimediaTypes::RecordingErrorFileAccess;
    return Ulx::MultimediaTypes::RecordingErrorInternal;
}

Ulx::MultimediaTypes::StreamingError streamingErrorFromGstError(uint domain, int code)
{
    if (domain == OwnErrorDomain && code == OversizedMessageErrorCode)
        return Ulx::MultimediaTypes::StreamingErrorOversizedMessage;
    // A connection that breaks off while streaming is the camera link's fault, not an unknown one.
    if (domain == GST_RESOURCE_ERROR)
        return isOpenError(code) || code == GST_RESOURCE_ERROR_READ || code == GST_RESOURCE_ERROR_WRITE
            ? Ulx::MultimediaTypes::StreamingErrorConnection
            : Ulx::MultimediaTypes::StreamingErrorInternal;
    if (domain == GST_STREAM_ERROR) {
        if (code == GST_STREAM_ERROR_WRONG_TYPE || code == GST_STREAM_ERROR_FORMAT)
            return Ulx::MultimediaTypes::StreamingErrorInvalidStreamFormat;
        if (code == GST_STREAM_ERROR_DECODE || code == GST_STREAM_ERROR_DEMUX)
            return Ulx::MultimediaTypes::StreamingErrorCorruptedStreamData;
    }
    return Ulx::MultimediaTypes::StreamingErrorInternal;
}

} // namespace GStreamer
} // namespace Ulx
