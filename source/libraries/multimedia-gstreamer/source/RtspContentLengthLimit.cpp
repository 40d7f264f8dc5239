#include "RtspContentLengthLimit.h"

// Before Qt's headers, which take "signals" for a keyword.
#include <gst/rtsp/gstrtspconnection.h>

#include "CH264StreamingPipeline.h"

#include <dlfcn.h>

#include <atomic>

namespace Ulx {
namespace GStreamer {
namespace RtspContentLengthLimit {

namespace {

std::atomic<guint> limitBytes { guint(CH264StreamingPipeline::DefaultAnswerLimitBytes) };

using Create = GstRTSPResult (*)(const GstRTSPUrl*, GstRTSPConnection**);

Create libraryCreate()
{
    static const Create create = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "gst_rtsp_connection_create"));
    return create;
}

} // namespace

void allowAtLeast(qint64 bytes)
{
    const guint wanted = guint(qBound<qint64>(0, bytes, G_MAXUINT));
    guint current = limitBytes.load();
    while (wanted > current && !limitBytes.compare_exchange_weak(current, wanted)) {
    }
}

qint64 bytes()
{
    return limitBytes.load();
}

bool isApplied()
{
    // The definition found first, in the file that holds this one: an address of this function
    // taken here would itself be looked up, and name whichever comes first.
    Dl_info found {};
    Dl_info own {};
    void* const first = dlsym(RTLD_DEFAULT, "gst_rtsp_connection_create");
    return first && dladdr(first, &found) && dladdr(reinterpret_cast<void*>(&libraryCreate), &own)
        && found.dli_fbase == own.dli_fbase;
}

bool isRefusal(const char* debugText)
{
    if (!debugText)
        return false;
    gchar* reason = gst_rtsp_strresult(GST_RTSP_ENOMEM);
    gchar* suffix = g_strdup_printf("(%s)", reason);
    const bool refused = g_str_has_suffix(debugText, suffix);
    g_free(suffix);
    g_free(reason);
    return refused;
}

} // namespace RtspContentLengthLimit
} // namespace GStreamer
} // namespace Ulx

// The RTSP source creates its connection through the dynamic linker, which finds this definition
// before the library's: each connection is created by the library and given the limit before the
// source connects it, so no body past the limit is ever read into memory.
extern "C" __attribute__((visibility("default"))) GstRTSPResult gst_rtsp_connection_create(const GstRTSPUrl* url,
                                                                                          GstRTSPConnection** conn)
{
    const auto create = Ulx::GStreamer::RtspContentLengthLimit::libraryCreate();
    if (!create)
        return GST_RTSP_ERROR;
    const GstRTSPResult result = create(url, conn);
    if (result == GST_RTSP_OK && conn && *conn)
        gst_rtsp_connection_set_content_length_limit(*conn, Ulx::GStreamer::RtspContentLengthLimit::limitBytes.load());
    return result;
}
