/*
 * Builds the value of an HTTP Digest Authorization field from a WWW-Authenticate challenge.
 * answer() first checks the scheme with isDigest() and splits the parameters with parameters(). It
 * then turns away any algorithm but MD5 or MD5-sess, and any qop list without "auth". It hashes
 * user, realm, password, method and target into the response, and quoted() escapes each value
 * echoed back. isStale() reuses the same two helpers to read the stale flag, and no state is kept
 * between calls.
 */
#include "DigestAuthorization.h"

#include <QCryptographicHash>
#include <QHash>
#include <QRandomGenerator>

namespace Tovrin {
namespace Shared {
namespace DigestAuthorization {

namespace {
bool isDigest(const QByteArray& challenge)
{
    const QByteArray trimmed = challenge.trimmed();
    // The scheme is matched without regard to case and must be followed by a space or tab, so a
    // bare "Digest" or "Digestive x" fails.
    return trimmed.size() > 6 && trimmed.left(6).toLower() == "digest" && (trimmed.at(6) == ' ' || trimmed.at(6) == '\t');
}

// The challenge's parameters by lower-case name: name=token or name="quoted string".
QHash<QByteArray, QByteArray> parameters(const QByteArray& challenge)
{
    QHash<QByteArray, QByteArray> found;
    // mid(7) drops the scheme and the one separator isDigest() checked, so this relies on that
    // check having passed.
    const QByteArray text = challenge.trimmed().mid(7);
    int at = 0;
    while (at < text.size()) {
        // Leading or repeated commas are skipped, so they yield no empty names.
        while (at < text.size() && (text.at(at) == ' ' || text.at(at) == '\t' || text.at(at) == ','))
            ++at;
        const int equals = text.indexOf('=', at);
        // Text with no further '=' ends the parse, and a trailing bare token is dropped.
        if (equals < 0)
            break;
        const QByteArray name = text.mid(at, equals - at).trimmed().toLower();
        at = equals + 1;
        while (at < text.size() && (text.at(at) == ' ' || text.at(at) == '\t'))
            ++at;
        QByteArray value;
        if (at < text.size() && text.at(at) == '"') {
            for (++at; at < text.size() && text.at(at) != '"'; ++at) {
                // A backslash takes the next byte as it is, so \" inside a quoted value keeps the
                // quote.
                if (text.at(at) == '\\' && at + 1 < text.size())
                    ++at;
                value += text.at(at);
            }
            // Steps past the closing quote; an unterminated value leaves at past the end, which
            // ends the outer loop.
            ++at;
        } else {
            int end = text.indexOf(',', at);
            end = end < 0 ? text.size() : end;
            value = text.mid(at, end - at).trimmed();
            at = end;
        }
        // A repeated name keeps its last value, since insert replaces.
        found.insert(name, value);
    }
    return found;
}

QByteArray md5(const QByteArray& text)
{
    return QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex();
}

QByteArray quoted(QByteArray value)
{
    // Backslashes are doubled before quotes are escaped, so the backslashes added for quotes are
    // not doubled again.
    value.replace('\\', "\\\\").replace('"', "\\\"");
    return '"' + value + '"';
}
} // namespace

QByteArray answer(const QByteArray& challenge, const QString& user, const QString& password, const QByteArray& method,
                  const QByteArray& target, quint32 nonceCount)
{
    if (!isDigest(challenge))
        return QByteArray();
    const QHash<QByteArray, QByteArray> given = parameters(challenge);
    // A challenge without an algorithm is taken as MD5; the value is lower-cased only for the
    // comparisons.
    const QByteArray algorithm = given.value("algorithm", "MD5").toLower();
    const QByteArray nonce = given.value("nonce");
    if ((algorithm != "md5" && algorithm != "md5-sess") || nonce.isEmpty())
        return QByteArray();
    bool asksForQop = false;
    bool takesAuth = false;
    if (given.contains("qop")) {
        asksForQop = true;
        // For example, "auth-int, auth" sets takesAuth, while "auth-int" alone returns an empty
        // answer.
        for (const QByteArray& option : given.value("qop").split(','))
            takesAuth = takesAuth || option.trimmed().toLower() == "auth";
        if (!takesAuth)
            return QByteArray();
    }
    const QByteArray realm = given.value("realm");
    // Eight lower-case hex digits: 1 gives "00000001" and 26 gives "0000001a".
    const QByteArray count = QByteArray::number(nonceCount, 16).rightJustified(8, '0');
    // A fresh random client nonce on every call.
    const QByteArray clientNonce = QByteArray::number(QRandomGenerator::system()->generate64(), 16);
    QByteArray secret = md5(user.toUtf8() + ':' + realm + ':' + password.toUtf8());
    if (algorithm == "md5-sess")
        secret = md5(secret + ':' + nonce + ':' + clientNonce);
    const QByteArray request = md5(method + ':' + target);
    // With qop the response also covers the count, the client nonce and "auth"; without it, only
    // the nonce and the request hash.
    const QByteArray response = asksForQop ? md5(secret + ':' + nonce + ':' + count + ':' + clientNonce + ":auth:" + request)
                                           : md5(secret + ':' + nonce + ':' + request);
    QByteArray field = "Digest username=" + quoted(user.toUtf8()) + ", realm=" + quoted(realm) + ", nonce=" + quoted(nonce)
        + ", uri=" + quoted(target) + ", response=" + quoted(response);
    // The algorithm is echoed as the peer spelled it, unquoted.
    if (given.contains("algorithm"))
        field += ", algorithm=" + given.value("algorithm");
    if (given.contains("opaque"))
        field += ", opaque=" + quoted(given.value("opaque"));
    if (asksForQop)
        field += ", qop=auth, nc=" + count + ", cnonce=" + quoted(clientNonce);
    return field;
}

bool isStale(const QByteArray& challenge)
{
    // The flag is compared without regard to case, so "TRUE" counts too.
    return isDigest(challenge) && parameters(challenge).value("stale").toLower() == "true";
}

} // namespace DigestAuthorization
} // namespace Shared
} // namespace Tovrin
