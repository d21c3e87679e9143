#pragma once
// The head of one HTTP/1.x request read from a peer that may be hostile, a byte budget at a
// time: the request line and each header line at most MaxLineBytes, at most MaxHeaders
// headers. Only what the status server needs is kept (method, path, version, whether the
// connection ends after the answer, whether a body follows), so a long header costs no more
// memory than one line. A body is never read: the caller answers and closes.
#include <QByteArray>

namespace Cardwyn {

class THttpRequestHead {
public:
    static constexpr int MaxLineBytes = 8 * 1024;
    static constexpr int MaxHeaders = 64;

    enum class TState { Reading, Complete, Rejected };

    // Takes bytes from the front of `input` up to the end of the head (the rest stays there for
    // the next request) or until the head is rejected.
    TState feed(QByteArray &input);
    TState state() const { return FState; }
    // Ready for the next request on the same connection.
    void reset() { *this = THttpRequestHead(); }
    // True once any byte of this request arrived.
    bool started() const { return FStarted; }

    // After Complete:
    const QByteArray &method() const { return FMethod; }
    const QByteArray &path() const { return FPath; }
    bool head() const { return FMethod == "HEAD"; }
    // HTTP/1.0 without "Connection: keep-alive", or "Connection: close".
    bool closeAfter() const { return FClose; }
    // Content-Length above 0 or any Transfer-Encoding: a body follows that is not read.
    bool body() const { return FBody; }

    // After Rejected: the status to answer (400, 414, 431) and why.
    int rejectStatus() const { return FRejectStatus; }
    const char *rejectReason() const { return FRejectReason; }

private:
    TState reject(int status, const char *reason);
    TState takeLine(const QByteArray &line);

    TState FState = TState::Reading;
    QByteArray FLine; // the unfinished line, at most MaxLineBytes
    bool FStarted = false;
    bool FRequestLineRead = false;
    int FHeaders = 0;
    QByteArray FMethod;
    QByteArray FPath;
    bool FHttp10 = false;
    bool FClose = false;
    bool FKeepAlive = false;
    bool FBody = false;
    int FRejectStatus = 0;
    const char *FRejectReason = "";
};

} // namespace Cardwyn
