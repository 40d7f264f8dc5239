#pragma once

#include <QByteArray>
#include <QString>

namespace Tovrin {
namespace Shared {

// An HTTP Digest answer (MD5 or MD5-sess, with qop "auth" or none) made from a challenge the
// peer sent before, so that a later request carries its credentials from the start, as Qt's
// transport sends them. Other schemes and algorithms are left to the peer's own challenge.
namespace DigestAuthorization {

// The value of an Authorization field answering the challenge (a WWW-Authenticate value) for
// the request, the nonce counted as its use number `nonceCount`; empty where the challenge is
// not a Digest one that can be answered here.
QByteArray answer(const QByteArray& challenge, const QString& user, const QString& password, const QByteArray& method,
                  const QByteArray& target, quint32 nonceCount);

// The challenge is a Digest one that says the credentials were right and only the nonce old.
bool isStale(const QByteArray& challenge);

} // namespace DigestAuthorization
} // namespace Shared
} // namespace Tovrin
