#include "catalogue/CatalogueParser.h"

#include "settings/TextCodec.h"

namespace catalogue {
namespace {

struct HeaderKey
{
    QString prefix;  // what the line must begin with
    QString removed; // what is removed everywhere in it
    Event::Kind kind;
};

const std::vector<HeaderKey>& headerKeys()
{
    static const std::vector<HeaderKey> keys = {
        {QStringLiteral("版本号"), QStringLiteral("版本号："), Event::Kind::Version},
        {QStringLiteral("软件更新日期"), QStringLiteral("软件更新日期："),
         Event::Kind::ProgramDate},
        {QStringLiteral("公告"), QStringLiteral("公告："), Event::Kind::Announcement},
        {QStringLiteral("库更新"), QStringLiteral("库更新："), Event::Kind::LibraryDate},
        {QStringLiteral("分享网址"), QStringLiteral("分享网址："), Event::Kind::Site},
        {QStringLiteral("分享示例"), QStringLiteral("分享示例："), Event::Kind::Example},
    };
    return keys;
}

} // namespace

QStringList splitLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        if (text[i] != QLatin1Char('\r'))
            continue;
        lines.append(text.mid(start, i - start));
        if (i + 1 < size && text[i + 1] == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < size)
        lines.append(text.mid(start));
    return lines;
}

void parseLine(QString line, std::vector<Event>& out)
{
    if (line.startsWith(QLatin1Char('['))) {
        line.remove(QLatin1Char('['));
        line.remove(QLatin1Char(']'));
        line.chop(1); // the one character after "]"
        out.push_back({Event::Kind::Library, line});
    }
    for (const HeaderKey& key : headerKeys()) {
        if (!line.startsWith(key.prefix))
            continue;
        line.remove(key.removed);
        out.push_back({key.kind, line});
    }
}

std::vector<Event> parse(const QByteArray& file)
{
    std::vector<Event> events;
    const QStringList lines = splitLines(gbk::decode(file));
    events.reserve(static_cast<std::size_t>(lines.size()) / 4 + 8);
    for (const QString& line : lines)
        parseLine(line, events);
    return events;
}

bool looksLikeCatalogue(const QByteArray& body)
{
    return gbk::decode(body).contains(QStringLiteral("公告"));
}

} // namespace catalogue
