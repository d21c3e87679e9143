// The comma-list split: bytes and their UTF-16 text give the same items, splitCommaList
// gives as many, and an unquoted item never holds a separator.
#include "FuzzCheck.h"
#include "ReceiverLines.h"

#include <QString>
#include <QStringList>
#include <vector>

using namespace ReceiverLines;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const auto *bytes = reinterpret_cast<const uchar *>(data);
    const QString text = QString::fromLatin1(reinterpret_cast<const char *>(data), qsizetype(size));

    std::vector<QString> fromBytes;
    forEachCommaItem(bytes, qsizetype(size), [&](const uchar *item, qsizetype n) {
        FUZZ_CHECK(n >= 0);
        fromBytes.push_back(QString::fromLatin1(reinterpret_cast<const char *>(item), n));
    });
    std::vector<QString> fromText;
    forEachCommaItem(QStringView(text), [&](QStringView item) { fromText.push_back(item.toString()); });
    FUZZ_CHECK(fromBytes == fromText);

    const QStringList list = splitCommaList(text);
    FUZZ_CHECK(qsizetype(fromText.size()) == list.size());
    for (qsizetype i = 0; i < list.size(); ++i)
        FUZZ_CHECK(list[i] == fromText[size_t(i)]);

    // Without quotes, no item holds a comma, a blank or a NUL, and the items are the text's
    // words in order.
    if (!text.contains(u'"')) {
        QString joined;
        for (const QString &item : fromText) {
            for (const QChar c : item)
                FUZZ_CHECK(c != u',' && !isBlank(c) && c != QChar(0));
            joined += item;
        }
        QString words = text.left(text.indexOf(QChar(0)) < 0 ? text.size() : text.indexOf(QChar(0)));
        words.removeIf([](QChar c) { return c == u',' || isBlank(c); });
        FUZZ_CHECK(joined == words);
    }
    return 0;
}
