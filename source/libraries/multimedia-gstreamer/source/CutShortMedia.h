#pragma once

#include <QString>

class QFile;

namespace Ulx {
namespace Multimedia {

// Why a photo or video whose size nobody gave (its end being the sender's close) is not whole,
// as far as its own format shows: a JPEG's end-of-image marker follows its last scan (bytes
// after it are padding), an MP4's top-level boxes reach its end, so that fewer bytes than a
// box header after the last box are a box cut short (CMP4VideoOrientationPatcher::atomsReachEnd).
// Empty when whole, of another format, or of a layout it cannot follow. Reads the file, so it
// runs where waiting on the disk does no harm.
QString cutShortMedia(QFile& file);

} // namespace Multimedia
} // namespace Ulx
