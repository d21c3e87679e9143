#pragma once
// Errors are exceptions carrying a user-facing message; the application's one catch
// point shows them in the standard error box.
#include <QString>
#include <stdexcept>

class EError : public std::runtime_error {
public:
    explicit EError(const QString &message) : std::runtime_error(message.toStdString()), FMessage(message) {}
    const QString &message() const { return FMessage; }

private:
    QString FMessage;
};

// A file could not be read or written; the message names the full path and the system's reason.
class EFileError : public EError {
public:
    EFileError(const QString &message, const QString &path) : EError(message), FPath(path) {}
    const QString &path() const { return FPath; }

private:
    QString FPath;
};

// A serial port operation failed: the port component's message ("COM Port Error: Unable to
// open com port on COM4") for a box, and the same without the component's name, for a status
// line that has room for no more.
class EPortError : public EError {
public:
    explicit EPortError(const QString &detail)
        : EError(QStringLiteral("COM Port Error: ") + detail), FDetail(detail) {}
    const QString &detail() const { return FDetail; }

private:
    QString FDetail;
};
