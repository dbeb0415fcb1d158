// The code converter on a 1 MB, 30,000-line source.
#include "BenchUtil.h"
#include "converter/CodeConversion.h"

#include <QStringList>

int main()
{
    QStringList lines;
    for (int i = 0; lines.join(QStringLiteral("\r\n")).size() < 1000000 || i < 30000; ++i) {
        lines << QStringLiteral("  digitalWrite(LED_%1, value_%1 > threshold ? HIGH : LOW); // 第%1行").arg(i);
        if (lines.size() >= 30000)
            break;
    }
    QString source = lines.join(QStringLiteral("\r\n"));
    while (source.size() < 1000000)
        source += QStringLiteral("\r\n  delay(10);");
    std::printf("converter: %lld characters, %lld lines\n", static_cast<long long>(source.size()),
                static_cast<long long>(source.count(QStringLiteral("\r\n")) + 1));
    qsizetype sink = 0;
    const double ms = bench::medianMs(21, [&] { sink += conversion::convertLines(source).size(); });
    bench::report("line conversion (median of 21)", ms, "< 20 ms");
    return sink > 0 ? 0 : 1;
}
