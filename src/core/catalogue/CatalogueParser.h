#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

// The line reader of the catalogue "KU.txt". The file is GBK; CR LF or a lone CR ends
// a line, a lone LF stays inside it. Each line is tested against the section header
// and the six header keys (with the full-width colon) in a fixed order, each test on
// the line as the earlier ones left it; a removal takes out every occurrence.
namespace catalogue {

struct Event
{
    enum class Kind
    {
        Library,      // "[name]x": a library section header, name without its last character
        Version,      // "版本号：": the newest program version
        ProgramDate,  // "软件更新日期："
        Announcement, // "公告："
        LibraryDate,  // "库更新："
        Site,         // "分享网址：" TITLE[ADDRESS]
        Example       // "分享示例：" TITLE[KEY]
    };
    Kind kind;
    QString text;

    bool operator==(const Event& other) const { return kind == other.kind && text == other.text; }
};

// The lines of a decoded catalogue.
QStringList splitLines(const QString& text);

// What one line contributes, in the order the tests run.
void parseLine(QString line, std::vector<Event>& out);

// Every event of the whole file, in file order.
std::vector<Event> parse(const QByteArray& file);

// The validity test of a fetched body: it holds "公告" somewhere.
bool looksLikeCatalogue(const QByteArray& body);

} // namespace catalogue
