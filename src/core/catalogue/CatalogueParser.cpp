#include "core/catalogue/CatalogueParser.h"

#include "core/settings/TextCodec.h"

#include <algorithm>
#include <cstring>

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
    // Only a line that begins with "[" or with a head key says something; the others
    // (most of a catalogue: the keys of library sections) are passed over undecoded. A
    // line begins with a key's characters exactly when its bytes begin with the key's
    // GBK bytes, and CR is never part of a double-byte character, so splitting the bytes
    // at CR gives the lines the decoded text would have.
    static const std::vector<QByteArray> prefixes = [] {
        std::vector<QByteArray> encoded;
        for (const HeaderKey& key : headerKeys())
            encoded.push_back(gbk::encode(key.prefix));
        return encoded;
    }();
    const auto saysSomething = [](QByteArrayView line) {
        if (line.startsWith('['))
            return true;
        return std::any_of(prefixes.begin(), prefixes.end(),
                           [&](const QByteArray& prefix) { return line.startsWith(prefix); });
    };
    std::vector<Event> events;
    const qsizetype size = file.size();
    const char* data = file.constData();
    qsizetype start = 0;
    while (start < size) {
        const char* cr = static_cast<const char*>(std::memchr(data + start, '\r', size - start));
        const qsizetype end = cr ? cr - data : size;
        const QByteArrayView line(data + start, end - start);
        if (saysSomething(line)) {
            // Decoded with its CR: a lead byte cut off by the line break then decodes as
            // it does when the whole text is decoded at once.
            const qsizetype length = cr ? end - start + 1 : end - start;
            QString text = gbk::decode(QByteArray(data + start, length));
            if (cr && text.endsWith(QLatin1Char('\r')))
                text.chop(1);
            parseLine(std::move(text), events);
        }
        start = end + 1;
        if (cr && start < size && data[start] == '\n')
            ++start;
    }
    return events;
}

bool looksLikeCatalogue(const QByteArray& body)
{
    // Found in the bytes, then checked to start a character: walked from the start of its
    // line (CR and LF are never part of a double-byte character), a lead byte taking the
    // next byte with it when that can follow it.
    static const QByteArray word = gbk::encode(QStringLiteral("公告"));
    const auto isLead = [](char c) { return uchar(c) >= 0x81 && uchar(c) <= 0xFE; };
    const auto isTrail = [](char c) { return uchar(c) >= 0x40 && uchar(c) <= 0xFE && c != 0x7F; };
    for (qsizetype at = body.indexOf(word); at >= 0; at = body.indexOf(word, at + 1)) {
        qsizetype pos = at;
        while (pos > 0 && body[pos - 1] != '\r' && body[pos - 1] != '\n')
            --pos;
        while (pos < at)
            pos += isLead(body[pos]) && pos + 1 < body.size() && isTrail(body[pos + 1]) ? 2 : 1;
        if (pos == at)
            return true;
    }
    return false;
}

} // namespace catalogue
