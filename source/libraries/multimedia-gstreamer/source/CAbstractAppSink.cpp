#include "CAbstractAppSink.h"

#include <mutex>

namespace Ulx {
namespace GStreamer {

// Held by a callback while it runs: replacing an element's callbacks does not wait for one that
// has already begun, so a detach takes this to let that one finish and none reach this object
// after it.
struct CAbstractAppSink::Link {
    std::mutex mutex;
    CAbstractAppSink* sink = nullptr;
};

void CAbstractAppSink::releaseLink(gpointer userData)
{
    delete static_cast<SharedLink*>(userData);
}

CAbstractAppSink::CAbstractAppSink(QObject* parent)
    : QObject(parent)
{
}

CAbstractAppSink::~CAbstractAppSink()
{
    setAppSinkElement(nullptr);
}

void CAbstractAppSink::notifyEndOfStream()
{
}

GstFlowReturn CAbstractAppSink::newPreroll()
{
    return GST_FLOW_OK;
}

GstFlowReturn CAbstractAppSink::newSample()
{
    return GST_FLOW_OK;
}

void CAbstractAppSink::setAppSinkElement(GstAppSink* element)
{
    if (m_link) {
        std::lock_guard<std::mutex> lock(m_link->mutex);
        m_link->sink = nullptr;
    }
    m_link.reset();
    if (GstAppSink* previous = m_appSink.exchange(element)) {
        GstAppSinkCallbacks empty = {};
        gst_app_sink_set_callbacks(previous, &empty, nullptr, nullptr);
    }
    if (element) {
        m_link = std::make_shared<Link>();
        m_link->sink = this;
        GstAppSinkCallbacks callbacks = {};
        callbacks.eos = &CAbstractAppSink::callbackEOS;
        callbacks.new_preroll = &CAbstractAppSink::callbackNewPreroll;
        callbacks.new_sample = &CAbstractAppSink::callbackNewSample;
        gst_app_sink_set_callbacks(element, &callbacks, new SharedLink(m_link), &releaseLink);
    }
}

void CAbstractAppSink::callbackEOS(GstAppSink* sink, gpointer userData)
{
    Q_UNUSED(sink)
    Link& link = **static_cast<SharedLink*>(userData);
    std::lock_guard<std::mutex> lock(link.mutex);
    if (link.sink && link.sink->handlesEndOfStream())
        link.sink->notifyEndOfStream();
}

GstFlowReturn CAbstractAppSink::callbackNewPreroll(GstAppSink* sink, gpointer userData)
{
    Q_UNUSED(sink)
    Link& link = **static_cast<SharedLink*>(userData);
    std::lock_guard<std::mutex> lock(link.mutex);
    return link.sink ? link.sink->newPreroll() : GST_FLOW_OK;
}

GstFlowReturn CAbstractAppSink::callbackNewSample(GstAppSink* sink, gpointer userData)
{
    Q_UNUSED(sink)
    Link& link = **static_cast<SharedLink*>(userData);
    std::lock_guard<std::mutex> lock(link.mutex);
    return link.sink ? link.sink->newSample() : GST_FLOW_OK;
}

} // namespace GStreamer
} // namespace Ulx
