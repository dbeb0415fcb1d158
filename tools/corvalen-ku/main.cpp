// corvalen-ku: builds and checks the library server's files.
#include "KuBuild.h"
#include "KuCheck.h"
#include "KuWithdraw.h"

#include "config/Addresses.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace {

// Exit codes: 0 means no problem, 1 means problems found or the command failed, 2 means unusable
// input or wrong usage.
const char* kUsage =
    "用法：\n"
    "  corvalen-ku build SOURCE OUT [--keep N]\n"
    "                                      从库源文件夹生成库服务器文件夹（KU.txt 和各个 .zip）；\n"
    "                                      生成到以前生成的 OUT 时，被替换的版本保留为\n"
    "                                      库名@版本.zip（每个库保留最新的 N 个，默认 5）\n"
    "  corvalen-ku withdraw OUT 库名 版本 --reason 原因\n"
    "                                      撤回一个已发布的版本：各台电脑上的 Corvalen 会显示\n"
    "                                      原因，并在全部更新时替换它\n"
    "  corvalen-ku check KU.txt [ARCHIVE_DIR]  检查库列表（以及压缩包）是否会被 Corvalen 正确读取\n"
    "  corvalen-ku check OUT                   检查库服务器文件夹（KU.txt 和其中的压缩包）\n"
    "  corvalen-ku --help | --version\n"
    "退出码：0 无问题，1 发现问题，2 无法使用的输入或用法错误\n";

// args holds SOURCE and OUT once "build" is stripped; errors and then warnings go to stderr, and a
// failed build returns 1.
int build(const QStringList& args, const ku::BuildOptions& options, QTextStream& out,
          QTextStream& err)
{
    const ku::BuildResult result = ku::build(args[0], args[1], options);
    for (const QString& e : result.errors)
        err << "错误：" << e << '\n';
    for (const QString& w : result.warnings)
        err << "提醒：" << w << '\n';
    if (!result.ok) {
        err << "未生成任何文件。\n";
        return 1;
    }
    if (result.hadSignature)
        out << "注意：原有的签名 KU.sha256.minisig 与新的 KU.sha256 不符，已去掉，请重新签名。\n";
    out << "已生成 " << args[1] << "：" << result.libraries << " 个库，" << result.examples
        << " 个示例";
    if (result.keptVersions > 0)
        out << "，保留了 " << result.keptVersions << " 个旧版本的压缩包";
    out << '\n';
    return 0;
}

// args holds OUT, the library and the version; a missing --reason arrives as an empty string,
// which ku::withdraw refuses.
int withdraw(const QStringList& args, const QString& reason, QTextStream& out, QTextStream& err)
{
    const ku::WithdrawResult result = ku::withdraw(args[0], args[1], args[2], reason);
    for (const QString& e : result.errors)
        err << "错误：" << e << '\n';
    if (!result.ok) {
        err << "未改动任何文件。\n";
        return 1;
    }
    out << "已撤回 " << args[1] << " " << args[2] << "，当前版本：" << result.current << '\n';
    if (result.hadSignature)
        out << "注意：原有的签名 KU.sha256.minisig 与新的 KU.sha256 不符，已去掉，请重新签名。\n";
    return 0;
}

// Example: "check OUT" becomes OUT/KU.txt plus OUT as the archive folder, while "check OUT DIR"
// checks OUT/KU.txt against the archives in DIR.
int check(QStringList args, QTextStream& out, QTextStream& err)
{
    // The server folder stands for its KU.txt and its archives.
    if (QFileInfo(args[0]).isDir()) {
        if (args.size() == 1)
            args << args[0];
        args[0] = QDir(args[0]).filePath(QStringLiteral("KU.txt"));
    }
    QFile file(args[0]);
    // An unreadable catalogue is unusable input, so it returns 2, not 1.
    if (!file.open(QIODevice::ReadOnly)) {
        err << "无法读取 " << args[0] << "：" << file.errorString() << '\n';
        return 2;
    }
    const QByteArray catalogue = file.readAll();
    ku::CheckResult result = ku::checkCatalogue(catalogue);
    if (args.size() > 1) {
        const ku::CheckResult archives = ku::checkArchives(catalogue, args[1]);
        // When the archive folder cannot be used, the check stops with exit code 2 and reports to
        // stderr.
        if (!archives.usable) {
            for (const QString& line : ku::describe(archives))
                err << line << '\n';
            return 2;
        }
        result.problems += archives.problems;
    }
    for (const QString& line : ku::describe(result))
        out << line << '\n';
    if (result.problems.isEmpty())
        out << "没有发现问题。\n";
    // Warnings alone still give exit code 0; only errors give 1.
    return ku::hasErrors(result) ? 1 : 0;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    QCommandLineParser parser;
    // Single-dash words parse as long options, so -keep and --keep mean the same.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption helpOption(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption versionOption(QStringLiteral("version"));
    const QCommandLineOption keepOption(QStringLiteral("keep"), {}, QStringLiteral("N"));
    const QCommandLineOption reasonOption(QStringLiteral("reason"), {}, QStringLiteral("原因"));
    parser.addOptions({helpOption, versionOption, keepOption, reasonOption});
    // Parsing fails on unknown options; they are listed with '-' or '--' by name length, and any
    // other parse error is shown as the parser's text.
    if (!parser.parse(app.arguments())) {
        QStringList named;
        for (const QString& name : parser.unknownOptionNames())
            named << (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
        err << "无法识别的参数：" << (named.isEmpty() ? parser.errorText() : named.join(' '))
            << "\n\n"
            << kUsage;
        return 2;
    }
    if (parser.isSet(helpOption)) {
        out << kUsage;
        return 0;
    }
    if (parser.isSet(versionOption)) {
        out << "corvalen-ku " << config::kVersionText << '\n';
        return 0;
    }
    const QStringList args = parser.positionalArguments();
    // Each command needs an exact count of positional arguments; --keep must parse as an integer
    // from 0 to 1000.
    if (args.size() == 3 && args[0] == QLatin1String("build")) {
        ku::BuildOptions options;
        if (parser.isSet(keepOption)) {
            bool ok = false;
            options.keep = parser.value(keepOption).toInt(&ok);
            if (!ok || options.keep < 0 || options.keep > 1000) {
                err << "--keep 应为 0 到 1000 之间的整数：" << parser.value(keepOption) << '\n';
                return 2;
            }
        }
        return build(args.mid(1), options, out, err);
    }
    // Options are parsed for every command, so --keep given with withdraw or check is accepted and
    // ignored.
    if (args.size() == 4 && args[0] == QLatin1String("withdraw"))
        return withdraw(args.mid(1), parser.value(reasonOption), out, err);
    if ((args.size() == 2 || args.size() == 3) && args[0] == QLatin1String("check"))
        return check(args.mid(1), out, err);
    // Any other combination prints the usage to stderr with exit code 2.
    err << kUsage;
    return 2;
}
