#pragma once

#include <QtGlobal>

namespace Ulx {
namespace GStreamer {

// The longest body GStreamer's RTSP connections in this process take: a message whose head
// announces more is refused by the connection itself (GST_RTSP_ENOMEM) before a byte of its body
// is read, however fast the camera sends. The RTSP source keeps its connection to itself, so the
// limit is set where the library creates each connection (see the source file).
namespace RtspContentLengthLimit {

// Raised to the largest limit any pipeline has asked for; a pipeline's lower one is its
// connection watch's to keep.
void allowAtLeast(qint64 bytes);
qint64 bytes();

// Whether the connections the RTSP source creates get the limit: false where the library's own
// creation is found first.
bool isApplied();

// Whether an RTSP source's error (its debug text) is a connection's refusal of a message's
// announced length.
bool isRefusal(const char* debugText);

} // namespace RtspContentLengthLimit
} // namespace GStreamer
} // namespace Ulx
