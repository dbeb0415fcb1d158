#include "core/net/ProgressMeter.h"

#include "core/net/SizeText.h"

QString ProgressMeter::lineAt(qint64 received, qint64 total, qint64 ms)
{
    if (m_first < 0 || received < m_first)
        m_first = received; // where this run started (a continued part, or a restart)
    QString text = QStringLiteral("已接收 ") + sizetext::of(received);
    if (total > 0)
        text += QStringLiteral(" / ") + sizetext::of(total);
    const qint64 fetched = received - m_first;
    if (ms < 500 || fetched <= 0)
        return text;
    const qint64 perSecond = fetched * 1000 / ms;
    text += QStringLiteral("，%1/秒").arg(sizetext::of(perSecond));
    if (total > received && perSecond > 0) {
        const qint64 seconds = (total - received + perSecond - 1) / perSecond;
        // Whole minutes, rounded to the nearest: 63 s is about one minute, not two.
        text += seconds < 60 ? QStringLiteral("，约剩 %1 秒").arg(seconds)
                             : QStringLiteral("，约剩 %1 分钟").arg((seconds + 30) / 60);
    }
    return text;
}
