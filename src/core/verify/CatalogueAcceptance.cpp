#include "core/verify/CatalogueAcceptance.h"

#include "core/catalogue/Versions.h"

#include "core/catalogue/CatalogueParser.h"
#include "core/catalogue/LibraryOps.h"
#include "core/catalogue/Limits.h"
#include "core/settings/AtomicWrite.h"
#include "core/settings/ProfileFile.h"
#include "core/settings/ReadFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QDate>
#include <QRegularExpression>

namespace acceptance {
namespace {

// Beside the cache: the 库更新 date and the versions of the last signed catalogue
// accepted here, one "key=value" line each, UTF-8.
QString stateFile(const DataPaths& paths)
{
    return QFileInfo(paths.catalogueCache()).dir().filePath(QStringLiteral("KU.accepted"));
}

// Beside the cache: the signature as fetched, and "name<TAB>etag<TAB>last-modified" lines.
QString signatureCache(const DataPaths& paths)
{
    return QFileInfo(paths.catalogueCache()).dir().filePath(checksums::kSignatureName);
}

QString validatorFile(const DataPaths& paths)
{
    return QFileInfo(paths.catalogueCache()).dir().filePath(QStringLiteral("KU.validators"));
}

QByteArray readRegular(const QString& path)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return {};
    return readUpTo(file, limits::kMaxCatalogueBytes + 2);
}

// True when the file is a regular file that ends with CR LF, as the cache the program
// writes does (read from its end: the file may be large).
bool endsWithLineEnd(const QString& path)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly) || file.size() < 2)
        return false;
    return file.seek(file.size() - 2) && file.read(2) == "\r\n";
}

// Keeps what a later fetch may ask about conditionally; a failure only costs a full fetch.
void storeConditional(const DataPaths& paths, const CatalogueFetch::Result& fetched)
{
    if (fetched.signatureText.isEmpty())
        QFile::remove(signatureCache(paths));
    else
        writeFileAtomically(signatureCache(paths), fetched.signatureText);
    // The first line names the KU.txt the validators came from.
    QByteArray lines = "@from\t" + fetched.url.toEncoded() + '\n';
    for (auto it = fetched.validators.begin(); it != fetched.validators.end(); ++it) {
        if (it.value().first.contains('\n') || it.value().second.contains('\n'))
            continue;
        lines += it.key().toUtf8() + '\t' + it.value().first + '\t' + it.value().second + '\n';
    }
    writeFileAtomically(validatorFile(paths), lines);
}

struct SignedState
{
    QList<int> date;                  // a real date, or empty
    qint64 publication = 0;           // 发布序号: orders catalogues of one date
    QString key;                      // the public key the catalogue was checked with
    QHash<QString, QString> versions; // by lower-case name
};

// Year, month and day when they make a real date; empty otherwise ("20261210", "2026年13月").
QList<int> realDate(const QList<int>& numbers)
{
    if (numbers.size() != 3 || !QDate(numbers[0], numbers[1], numbers[2]).isValid() ||
        numbers[0] < 1900)
        return {};
    return numbers;
}

SignedState stateOf(const QByteArray& catalogue, const QString& key)
{
    SignedState state;
    state.date = libraryDate(catalogue);
    state.publication = versions::publicationNumber(catalogue);
    state.key = key;
    const auto sections = profile::readSections(catalogue, {QStringLiteral("库版本")});
    for (auto it = sections.begin(); it != sections.end(); ++it)
        state.versions.insert(it.key(), it.value().value(0));
    return state;
}

QString dateText(const QList<int>& date)
{
    QStringList parts;
    for (const int part : date)
        parts << QString::number(part);
    return parts.isEmpty() ? QStringLiteral("（无）") : parts.join(QLatin1Char('-'));
}

std::optional<SignedState> readState(const DataPaths& paths)
{
    QFile file(stateFile(paths));
    if (!QFileInfo(file.fileName()).isFile() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    SignedState state;
    for (const QByteArray& raw : readUpTo(file, limits::kMaxCatalogueBytes).split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString key = line.left(eq), value = line.mid(eq + 1);
        if (key == QLatin1String("date")) {
            QList<int> numbers;
            for (const QString& part : value.split(QLatin1Char('-'), Qt::SkipEmptyParts))
                numbers << part.toInt();
            state.date = realDate(numbers); // a date stored by an older program may be none
        } else if (key == QLatin1String("key")) {
            state.key = value;
        } else if (key == QLatin1String("publication")) {
            state.publication = qMax<qint64>(0, value.toLongLong());
        } else if (key.startsWith(QLatin1String("v:"))) {
            state.versions.insert(key.mid(2), value);
        }
    }
    return state;
}

bool writeState(const DataPaths& paths, const SignedState& state)
{
    QByteArray text = "date=" + dateText(state.date).toUtf8() + '\n';
    if (state.date.isEmpty())
        text = "date=\n";
    text += "key=" + state.key.toUtf8() + '\n';
    if (state.publication > 0)
        text += "publication=" + QByteArray::number(state.publication) + '\n';
    for (auto it = state.versions.begin(); it != state.versions.end(); ++it)
        text += "v:" + it.key().toUtf8() + '=' + it.value().toUtf8() + '\n';
    return writeFileAtomically(stateFile(paths), text);
}

// Why `fresh` looks like an older signed catalogue than `last`, or empty. The state belongs
// to the key it was signed with: a new publisher key starts afresh.
QString replayProblem(const SignedState& last, const SignedState& fresh)
{
    if (last.key != fresh.key)
        return {};
    if (!last.date.isEmpty() && fresh.date.isEmpty())
        return QStringLiteral("库列表没有有效的“库更新”日期，无法确认它不是旧的库列表，已拒绝");
    if (!last.date.isEmpty() && fresh.date < last.date)
        return QStringLiteral("库列表的更新日期（%1）早于上次接受的库列表（%2），"
                              "可能是旧的库列表被重新发送，已拒绝")
            .arg(dateText(fresh.date), dateText(last.date));
    if (fresh.date != last.date)
        return {};
    // The same date: the publication number orders them (a withdrawal published the day
    // of the release it withdraws is newer, and may bring an older version back as current).
    if (fresh.publication < last.publication)
        return QStringLiteral("库列表的发布序号（%1）小于上次接受的库列表（%2），"
                              "可能是旧的库列表被重新发送，已拒绝")
            .arg(fresh.publication)
            .arg(last.publication);
    if (fresh.publication > last.publication)
        return {};
    // The same date and number: a library may not go back to an older version.
    for (auto it = fresh.versions.begin(); it != fresh.versions.end(); ++it) {
        const auto order = libraryops::compareVersions(it.value(), last.versions.value(it.key()));
        if (order && *order < 0)
            return QStringLiteral("库列表中“%1”的版本（%2）比上次接受的（%3）旧，已拒绝")
                .arg(it.key(), it.value(), last.versions.value(it.key()));
    }
    return {};
}

Verdict refuse(Refusal why, const QString& reason)
{
    return Verdict{why, reason};
}

} // namespace

QList<int> libraryDate(const QByteArray& catalogue)
{
    for (const catalogue::Event& event : catalogue::parse(catalogue)) {
        if (event.kind != catalogue::Event::Kind::LibraryDate)
            continue;
        return parseLibraryDate(event.text);
    }
    return {};
}

QList<int> parseLibraryDate(const QString& text)
{
    QList<int> numbers;
    static const QRegularExpression digits(QStringLiteral("\\d+"));
    for (auto it = digits.globalMatch(text); it.hasNext();)
        numbers << it.next().captured().left(9).toInt();
    return realDate(numbers);
}

QString budgetProblem(const QByteArray& catalogue)
{
    if (catalogue.size() > limits::kMaxCatalogueBytes)
        return QStringLiteral("库列表超过 %1 MB").arg(limits::kMaxCatalogueBytes / (1024 * 1024));
    // Counted on the bytes, before anything is decoded: GBK never uses CR, LF or "[" inside
    // a character.
    qsizetype lines = 0, sections = 0;
    bool lineStart = true;
    for (const char c : catalogue) {
        if (c == '\r' || c == '\n') {
            lines += c == '\r';
            lineStart = true;
            continue;
        }
        if (lineStart && c == '[')
            ++sections;
        lineStart = false;
    }
    if (lines > limits::kMaxCatalogueLines)
        return QStringLiteral("库列表超过 %1 行").arg(limits::kMaxCatalogueLines);
    if (sections > limits::kMaxLibraries)
        return QStringLiteral("库列表中有 %1 个库，超过了 %2 个的上限")
            .arg(sections)
            .arg(limits::kMaxLibraries);
    return {};
}

Verdict judge(const DataPaths& paths, const CatalogueFetch::Result& fetched, bool signatureRequired)
{
    const QByteArray& body = fetched.catalogue.body;
    const QString budget = budgetProblem(body);
    if (!budget.isEmpty())
        return refuse(Refusal::TooLarge, budget);
    if (body.trimmed().isEmpty())
        return refuse(Refusal::NotCatalogue, QStringLiteral("库服务器返回了空的库列表"));
    if (!catalogue::looksLikeCatalogue(body))
        return refuse(Refusal::NotCatalogue, QStringLiteral("库服务器返回的不是库列表"));
    if (!fetched.refused.isEmpty())
        return refuse(Refusal::Unverified, fetched.refused);
    if (signatureRequired && fetched.sums) {
        if (const auto last = readState(paths)) {
            const QString replay = replayProblem(*last, stateOf(body, fetched.publicKey));
            if (!replay.isEmpty())
                return refuse(Refusal::Replayed,
                              replay + QStringLiteral("。如确认这是库服务器新发布的库列表，"
                                                      "请删除 %1 后重试")
                                           .arg(QDir::toNativeSeparators(stateFile(paths))));
        }
    }
    return {};
}

Verdict accept(const DataPaths& paths, const CatalogueFetch::Result& fetched,
               bool signatureRequired, Accepted& accepted)
{
    const Verdict verdict = judge(paths, fetched, signatureRequired);
    if (!verdict.ok())
        return verdict;
    const QByteArray& body = fetched.catalogue.body;
    std::optional<SignedState> fresh;
    if (signatureRequired && fetched.sums)
        fresh = stateOf(body, fetched.publicKey);
    accepted = Accepted{};
    accepted.catalogue = body;
    accepted.sums = fetched.sums;
    accepted.signatureRequired = signatureRequired;
    accepted.sumsText = fetched.sumsText;
    accepted.signatureText = fetched.signatureText;
    if (!libraryops::storeCatalogue(paths, fetched) || (fresh && !writeState(paths, *fresh)))
        return refuse(Refusal::NotStored,
                      QStringLiteral("无法保存库列表缓存【%1】：请检查该文件夹的写入权限和磁盘"
                                     "空间，下次启动时将显示原有的库列表")
                          .arg(QDir::toNativeSeparators(paths.catalogueCache())));
    storeConditional(paths, fetched);
    return {};
}

CatalogueFetch::Conditional conditional(const DataPaths& paths)
{
    CatalogueFetch::Conditional known;
    for (const QByteArray& line : readRegular(validatorFile(paths)).split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() == 2 && fields[0] == "@from")
            known.from = QUrl::fromEncoded(fields[1]);
        else if (fields.size() == 3)
            known.validators.insert(QString::fromUtf8(fields[0]), {fields[1], fields[2]});
    }
    if (!endsWithLineEnd(paths.catalogueCache()))
        return {}; // not a cache the program wrote: fetch in full
    known.cached.insert(QStringLiteral("KU.txt"));
    if (QFileInfo(paths.checksumCache()).size() > 0)
        known.cached.insert(checksums::kFileName);
    if (QFileInfo(signatureCache(paths)).size() > 0)
        known.cached.insert(checksums::kSignatureName);
    known.read = [paths](const QString& file) {
        if (file == checksums::kFileName)
            return readRegular(paths.checksumCache());
        if (file == checksums::kSignatureName)
            return readRegular(signatureCache(paths));
        QByteArray catalogue = readRegular(paths.catalogueCache());
        if (catalogue.endsWith("\r\n"))
            catalogue.chop(2); // the line end the cache adds to the catalogue as fetched
        return catalogue;
    };
    return known;
}

Accepted fromCache(const DataPaths& paths, bool signatureRequired, QString* problem)
{
    Accepted accepted;
    accepted.signatureRequired = signatureRequired;
    QFile cache(paths.catalogueCache());
    if (!QFileInfo(cache.fileName()).isFile() || !cache.open(QIODevice::ReadOnly))
        return accepted;
    const QByteArray bytes = readUpTo(cache, limits::kMaxCatalogueBytes + 2);
    const QString budget = budgetProblem(bytes);
    if (problem)
        *problem = budget;
    if (!budget.isEmpty() || !catalogue::looksLikeCatalogue(bytes))
        return accepted;
    accepted.catalogue = bytes;
    accepted.fromCache = true;
    QFile sums(paths.checksumCache());
    if (QFileInfo(sums.fileName()).isFile() && sums.open(QIODevice::ReadOnly)) {
        accepted.sumsText = readUpTo(sums, limits::kMaxCatalogueBytes);
        accepted.sums = checksums::parse(accepted.sumsText);
        accepted.signatureText = readRegular(signatureCache(paths));
    }
    return accepted;
}

const catalogue::Catalogue& Accepted::contents() const
{
    const bool same = readContents && readFrom.constData() == catalogue.constData() &&
                      readFrom.size() == catalogue.size();
    if (!same) {
        readContents = std::make_shared<const catalogue::Catalogue>(catalogue);
        readFrom = catalogue;
    }
    return *readContents;
}

QByteArray publishedCatalogue(const Accepted& accepted)
{
    // The cache adds one line end to the catalogue as fetched.
    return accepted.fromCache && accepted.catalogue.endsWith("\r\n") ? accepted.catalogue.chopped(2)
                                                                     : accepted.catalogue;
}

namespace {

// Why an archive cannot be checked at all; empty when it can (or need not be).
QString uncheckable(const Accepted& accepted, const QString& fileName)
{
    return !accepted.sums && accepted.signatureRequired
               ? QStringLiteral("没有经过签名校验的 KU.sha256，无法确认 %1").arg(fileName)
               : QString();
}

} // namespace

QString checkArchive(const Accepted& accepted, const QString& fileName, const QString& path)
{
    if (!accepted.sums)
        return uncheckable(accepted, fileName);
    return checksums::mismatch(*accepted.sums, fileName, checksums::sha256OfFile(path));
}

QString checkArchive(const Accepted& accepted, const QString& fileName, QIODevice& file)
{
    if (!accepted.sums)
        return uncheckable(accepted, fileName);
    return checksums::mismatch(*accepted.sums, fileName, checksums::sha256Of(file));
}

QString checkDigest(const Accepted& accepted, const QString& fileName, const QByteArray& sha256)
{
    if (!accepted.sums)
        return uncheckable(accepted, fileName);
    return checksums::mismatch(*accepted.sums, fileName, sha256);
}

} // namespace acceptance
