#include "CGstMultimediaLibrary.h"

#include "CLogger.h"
#include "GstDebugLogFile.h"
#include "MultimediaTypes.h"
#include "RemoteMediaTypes.h"

#include <QString>

#include <gst/gst.h>

namespace Ulx {
namespace GStreamer {

bool CGstMultimediaLibrary::initialize(int* argc, char*** argv)
{
    // The file GST_DEBUG_FILE names is written bounded ("-" is GStreamer's standard output).
    const QString logFile = QString::fromUtf8(qgetenv("GST_DEBUG_FILE"));
    if (!logFile.isEmpty() && logFile != QLatin1String("-") && !GstDebugLogFile::install(logFile))
        Tovrin::Logging::CLogger::logMessage(Tovrin::Logging::CLogger::LogLevelWarning, "GstMultimediaLibrary",
                                             "The multimedia log file cannot be opened:", {logFile});
    gst_init(argc, argv);
    Ulx::MultimediaTypes::registerMetaTypes();
    Ulx::RemoteMediaTypes::registerMetaTypes();
    return true;
}

void CGstMultimediaLibrary::finalize()
{
}

void CGstMultimediaLibrary::setAlwaysUseSoftwareDecoding(bool enabled)
{
    GstPluginFeature* feature = gst_registry_lookup_feature(gst_registry_get(), "avdec_h264");
    if (!feature)
        return;
    gst_plugin_feature_set_rank(feature, enabled ? SoftwareDecoderPreferredRank : SoftwareDecoderDefaultRank);
    gst_object_unref(feature);
}

} // namespace GStreamer
} // namespace Ulx
