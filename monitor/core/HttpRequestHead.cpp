/*
 * Parses one HTTP request head from bytes that arrive in pieces of any size. feed() gathers a line
 * in FLine, strips its line end and hands it to takeLine(), which reads the request line first and
 * headers after it, until an empty line completes the head. reject() ends the parse for good:
 * feed() takes no more bytes until reset().
 */
#include "HttpRequestHead.h"

#include <QList>

namespace Cardwyn {

namespace {
bool isToken(const QByteArray &word) {
    if (word.isEmpty())
        return false;
    // Capitals only, so "get" or "M-SEARCH" is no method here.
    for (const char c : word)
        if (c < 'A' || c > 'Z')
            return false;
    return true;
}

// "keep-alive, Upgrade" holds `option`, in any case.
bool listHas(const QByteArray &value, const QByteArray &option) {
    for (const QByteArray &item : value.split(','))
        if (item.trimmed().compare(option, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}
} // namespace

THttpRequestHead::TState THttpRequestHead::reject(int status, const char *reason) {
    FRejectStatus = status;
    FRejectReason = reason;
    FLine.clear();
    return FState = TState::Rejected;
}

THttpRequestHead::TState THttpRequestHead::feed(QByteArray &input) {
    while (FState == TState::Reading && !input.isEmpty()) {
        // Empty lines before a request are allowed (a client's stray CRLF after a body).
        const qsizetype end = input.indexOf('\n');
        const qsizetype take = end < 0 ? input.size() : end + 1;
        // Checked before the bytes are copied, so FLine never outgrows the limit, even when no
        // line end ever comes. The 2 leaves room for CR LF.
        if (FLine.size() + take > MaxLineBytes + 2)
            return reject(FRequestLineRead ? 431 : 414,
                          FRequestLineRead ? "a header line too long" : "the request line too long");
        FLine += input.left(take);
        input.remove(0, take);
        FStarted = true;
        if (end < 0)
            break;
        QByteArray line = FLine;
        FLine.clear();
        line.chop(1);
        // A bare LF ends a line too.
        if (line.endsWith('\r'))
            line.chop(1);
        takeLine(line);
    }
    return FState;
}

THttpRequestHead::TState THttpRequestHead::takeLine(const QByteArray &line) {
    if (!FRequestLineRead) {
        if (line.isEmpty())
            return FState;
        const QList<QByteArray> words = line.split(' ');
        // Two spaces in a row make an empty fourth word, so such a line is refused as well.
        if (words.size() != 3 || !isToken(words[0]) || !words[1].startsWith('/') ||
            (words[2] != "HTTP/1.1" && words[2] != "HTTP/1.0"))
            return reject(400, "no request line of the form METHOD /path HTTP/1.x");
        FMethod = words[0];
        const qsizetype query = words[1].indexOf('?');
        FPath = query < 0 ? words[1] : words[1].left(query);
        FHttp10 = words[2] == "HTTP/1.0";
        FRequestLineRead = true;
        return FState;
    }
    if (line.isEmpty()) {
        // Settled only at the end, since the headers may come in any order. An unread body forces
        // a close: its bytes would otherwise be parsed as the next request.
        FClose = FClose || (FHttp10 && !FKeepAlive) || FBody;
        return FState = TState::Complete;
    }
    if (++FHeaders > MaxHeaders)
        return reject(431, "too many header lines");
    const qsizetype colon = line.indexOf(':');
    // A colon at 0 means an empty name; a leading blank marks a folded continuation line, which is
    // not supported.
    if (colon <= 0 || line.at(0) == ' ' || line.at(0) == '\t')
        return reject(400, "a header line without a name");
    const QByteArray name = line.left(colon).trimmed().toLower();
    const QByteArray value = line.mid(colon + 1).trimmed();
    if (name == "connection") {
        FClose = FClose || listHas(value, "close");
        FKeepAlive = FKeepAlive || listHas(value, "keep-alive");
    } else if (name == "transfer-encoding") {
        FBody = true;
    } else if (name == "content-length") {
        bool number = false;
        const qint64 length = value.toLongLong(&number);
        // "-5" parses as a number, hence the second test; an empty value fails the first.
        if (!number || length < 0)
            return reject(400, "a Content-Length that is no number");
        FBody = FBody || length > 0;
    }
    return FState;
}

} // namespace Cardwyn
