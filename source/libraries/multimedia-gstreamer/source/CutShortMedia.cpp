#include "CutShortMedia.h"

#include "CMP4VideoOrientationPatcher.h"

#include <QFile>

namespace Ulx {
namespace Multimedia {

namespace {

enum class JpegEnd
{
    Found,
    Cut,
    Unknown
};

// Walks a JPEG's segments from its start marker to its end marker: headers by their lengths,
// each scan's coded data up to the marker that follows it. The data ending before the end
// marker shows the file cut; bytes after the end marker (padding a camera may add) are no part
// of the picture. A layout the walk does not know is left to the decoder.
JpegEnd jpegEnd(const uchar* data, qint64 size)
{
    qint64 at = 2;
    bool inScan = false;
    while (true) {
        if (inScan) {
            // Coded data holds 0xFF only before 0x00 (a stuffed byte) or a restart marker.
            while (at + 1 < size && !(data[at] == 0xFF && data[at + 1] != 0x00 && (data[at + 1] & 0xF8) != 0xD0))
                ++at;
            inScan = false;
        }
        // Fill bytes may stand before a marker.
        while (at + 1 < size && data[at] == 0xFF && data[at + 1] == 0xFF)
            ++at;
        if (at + 1 >= size)
            return JpegEnd::Cut;
        if (data[at] != 0xFF)
            return JpegEnd::Unknown;
        const uchar marker = data[at + 1];
        at += 2;
        if (marker == 0xD9)
            return JpegEnd::Found;
        if ((marker & 0xF8) == 0xD0 || marker == 0xD8 || marker == 0x01)
            continue; // markers without a length
        if (at + 2 > size)
            return JpegEnd::Cut;
        const qint64 length = (qint64(data[at]) << 8) | data[at + 1];
        if (length < 2)
            return JpegEnd::Unknown;
        at += length;
        if (at > size)
            return JpegEnd::Cut;
        inScan = marker == 0xDA;
    }
}

} // namespace

QString cutShortMedia(QFile& file)
{
    if (!file.seek(0))
        return QString();
    const QByteArray head = file.read(8);
    if (head.startsWith("\xFF\xD8")) {
        // Mapped, not read: a photo of many megabytes is walked without a copy in memory.
        const qint64 size = file.size();
        const uchar* data = file.map(0, size);
        if (!data)
            return QString();
        const JpegEnd end = jpegEnd(data, size);
        file.unmap(const_cast<uchar*>(data));
        if (end == JpegEnd::Cut)
            return QStringLiteral("the JPEG has no end-of-image marker after its last scan");
    } else if (head.mid(4) == "ftyp" && !CMP4VideoOrientationPatcher::atomsReachEnd(file)) {
        return QStringLiteral("the MP4's boxes do not reach its end");
    }
    return QString();
}

} // namespace Multimedia
} // namespace Ulx
