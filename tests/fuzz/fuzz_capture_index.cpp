// The capture's sparse index, over the input as a file: every line it counts is found,
// whether read in order (scan) or one at a time (tryLine, after a jump), and the undecoded
// prefix test agrees with the decoded line. A small index step is not to be had, so inputs
// of more than IndexStep lines come from the corpus's larger files.
#include "Capture.h"
#include "FuzzCheck.h"

#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <algorithm>
#include <vector>

using Corvaine::TCapture;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static QTemporaryDir folder;
    FUZZ_CHECK(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("capture.txt"));
    {
        QFile file(path);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        FUZZ_CHECK(file.write(reinterpret_cast<const char *>(data), qint64(size)) == qint64(size));
    }
    TCapture capture;
    FUZZ_CHECK(capture.load(path));
    FUZZ_CHECK(!capture.changedOnDisk());
    FUZZ_CHECK(capture.size() <= qsizetype(size) + 1);

    std::vector<QString> scanned;
    capture.scan(0, [&](qsizetype index, const QString &line) {
        FUZZ_CHECK(index == qsizetype(scanned.size()));
        FUZZ_CHECK(line.size() <= TCapture::MaxLineLength);
        scanned.push_back(line);
        return true;
    });
    FUZZ_CHECK(qsizetype(scanned.size()) == capture.size());

    // Backwards, so that each line is found from its index entry rather than the cursor: every
    // line of a small capture; of a large one, some 200 spread over it and those around the
    // index steps (each found by reading up to IndexStep lines).
    std::vector<qsizetype> picked;
    const qsizetype stride = std::max<qsizetype>(1, capture.size() / 200);
    for (qsizetype i = capture.size() - 1; i >= 0; i -= stride)
        picked.push_back(i);
    for (qsizetype step = TCapture::IndexStep; step <= capture.size(); step += TCapture::IndexStep)
        for (const qsizetype i : {step - 1, step, step + 1})
            if (i < capture.size())
                picked.push_back(i);
    if (capture.size() > 0)
        picked.push_back(0);
    for (const qsizetype i : picked) {
        const std::optional<QString> line = capture.tryLine(i);
        FUZZ_CHECK(line && *line == scanned[size_t(i)]);
        FUZZ_CHECK(capture.startsWithUtc(i) == line->startsWith(u"UTC"));
    }
    FUZZ_CHECK(!capture.tryLine(capture.size()));

    std::optional<qsizetype> first;
    for (qsizetype i = 0; i < capture.size() && !first; ++i)
        if (scanned[size_t(i)].startsWith(u"UTC"))
            first = i;
    FUZZ_CHECK(capture.firstStartingWith(u"UTC", 0, capture.size()) == first);
    return 0;
}
