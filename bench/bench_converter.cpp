// The code converter on a 1 MB, 30,000-line source.
#include "BenchUtil.h"
#include "core/converter/CodeConversion.h"

#include <QStringList>

int main()
{
    // 30,000 lines of about 31 characters: 1 MB of source with its line breaks.
    QStringList lines;
    for (int i = 0; i < 30000; ++i)
        lines << QStringLiteral("  analogWrite(pin%1, v%1 >> 2);")
                     .arg(i % 1000, 3, 10, QLatin1Char('0'));
    const QString source = lines.join(QStringLiteral("\r\n"));
    std::printf("converter: %lld characters, %lld lines\n", static_cast<long long>(source.size()),
                static_cast<long long>(source.count(QStringLiteral("\r\n")) + 1));
    qsizetype sink = 0;
    const double ms = bench::medianMs(21, [&] { sink += conversion::convertLines(source).size(); });
    bench::report("line conversion (median of 21)", ms, "< 20 ms");
    return sink > 0 ? 0 : 1;
}
