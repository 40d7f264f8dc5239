#pragma once

#include <QImage>
#include <QSize>
#include <QString>

class QImageReader;

// Decoding within a bound: only a PNG or a JPEG is decoded, told by the file's first bytes and
// read by that format's own decoder, and what that decoder will set aside for the size and
// depth it reads from the header is bounded before anything is decoded. A container (an icon,
// a bitmap, a drawing) never gets as far as its own claim: a few bytes of a damaged or hostile
// file may claim 30,000 x 30,000 pixels, gigabytes once decoded.
namespace BoundedImageReader {

// The camera systems' largest photos have 8 megapixels (most take 3, video stills reach
// 1440p); eight times that still leaves room for a phone's or a scanner's photo.
constexpr qint64 MaximumPixels = 64000000;
// What a decode may set aside, with the copy the image is then converted into: a progressive
// 4:2:0 JPEG of MaximumPixels (four bytes a pixel of image, about three of coefficients), a
// grey or palette PNG (one byte, and four of its 32-bit copy); a 16-bit PNG (eight bytes, and
// eight of the scaler's copy) or a progressive JPEG of finer chroma sampling reaches it at
// fewer pixels.
constexpr qint64 MaximumBytes = MaximumPixels * 7;

// What a file's header shows, and whether it may be decoded.
struct Verdict
{
    enum Kind
    {
        Accepted,
        NotAnImage,    // not a PNG or JPEG
        NoSize,        // its header tells no size or depth
        TooManyPixels, // more than MaximumPixels
        TooMuchMemory  // within MaximumPixels, but its decoding sets aside more than MaximumBytes
    };
    Kind kind = Accepted;
    QSize size;       // as the header claims it
    qint64 bytes = 0; // what decoding sets aside, the image's converted copy counted
    QString reason;   // empty when accepted; else for the caller's log line
};

// Readies the reader (from a file or a device, no format set) for its image and tells what its
// header shows. Accepted when it may be decoded (or there is nothing to read).
Verdict check(QImageReader& reader);
Verdict checkFile(const QString& fileName);

// check()'s reason alone: empty when the image may be decoded.
QString refusal(QImageReader& reader);

// The file's image; a null image with the reason in *error when it is refused or decoding fails.
QImage read(const QString& fileName, QString* error = nullptr);

// The reader's image, decoded no larger than bound (a dimension of 0 or less is not bounded)
// and never enlarged, from the same device whose header was checked; a null image with the
// reason in *error when it is refused or decoding fails.
QImage readWithin(QImageReader& reader, const QSize& bound, QString* error = nullptr);

// The size the file claims when it may be decoded; an invalid size when it is refused (the
// reason in *error).
QSize claimedSize(const QString& fileName, QString* error = nullptr);

} // namespace BoundedImageReader
