/*
 * Parses a corvalen-cli command line and hands it to the verb that verbs() lists under that name.
 * run registers one Qt option per distinct option name, rejects value options that lack a value,
 * parses, and fills an Options. It answers --help or --version before any verb. It then joins
 * "set" with its next word, matches the verb by name and checks the count of library names against
 * the verb's Names rule. Usage errors go to err, end with a pointer to --help and return kUsage;
 * the help text is built from the same verb tables.
 */
#include "Cli.h"

#include "Verb.h"
#include "config/Addresses.h"

#include <QCommandLineParser>
#include <QHash>

namespace cli {
namespace {

// The last line of every usage error.
const char* const kSeeHelp = "见 corvalen-cli --help\n";

// The column where verb and verb-option descriptions start in help; the common options use column
// 19.
constexpr int kDescriptionColumn = 33;

// Columns a text takes in a terminal: Chinese characters take two.
int displayWidth(const QString& text)
{
    int width = 0;
    for (const QChar c : text)
        width += c.unicode() >= 0x2E80 && !c.isLowSurrogate() ? 2 : 1;
    return width;
}

// A help line: the words, then the description in its column (on the next line when the
// words reach it), each further line of the description under it.
QString helpLines(const QString& words, const QString& description, int column)
{
    QString text = QStringLiteral("  ") + words;
    const QStringList lines = description.split(QLatin1Char('\n'));
    const int width = displayWidth(text);
    // With column 33, "  list [--board 板卡]" is 21 wide and gets 12 spaces; words 33 or wider get a
    // line break and 33 spaces instead, so the description starts in the column either way.
    text += width < column ? QString(column - width, QLatin1Char(' '))
                           : QLatin1Char('\n') + QString(column, QLatin1Char(' '));
    text += lines.join(QLatin1Char('\n') + QString(column, QLatin1Char(' ')));
    return text + QLatin1Char('\n');
}

QString optionWords(const VerbOption& option)
{
    return QStringLiteral("--") + option.name +
           (option.valueName.isEmpty() ? QString() : QLatin1Char(' ') + option.valueName);
}

// Made from the verbs and their options, so that it always says what the program does.
QString help()
{
    QString text = QStringLiteral("用法：corvalen-cli 命令 [选项]\n");
    // Verbs appear in the order verbs() returns them, each followed by its own options, indented
    // two more spaces.
    for (const Verb& verb : verbs()) {
        text += helpLines(verb.usage, verb.description, kDescriptionColumn);
        for (const VerbOption& option : verb.options)
            text += helpLines(QStringLiteral("  ") + optionWords(option), option.description,
                              kDescriptionColumn);
    }
    text += QStringLiteral("所有命令的选项：\n");
    for (const VerbOption& option : commonOptions())
        text += helpLines(optionWords(option), option.description, 19);
    text += QStringLiteral(
        "结果每个库一行写到标准输出（--json 时为一个 JSON 数组），进度写到标准错误。\n"
        "退出码：0 全部成功，1 有库失败，2 用法错误或 Varnoa、库服务器、板卡不可用，\n"
        "        3 没有写入库文件夹或下载文件夹的权限\n");
    return text;
}

// None needs no names, One exactly one and Some at least one; Any, and any value not listed,
// accepts every count.
bool namesFit(Verb::Names names, qsizetype count)
{
    switch (names) {
    case Verb::Names::None:
        return count == 0;
    case Verb::Names::One:
        return count == 1;
    case Verb::Names::Some:
        return count >= 1;
    case Verb::Names::Any:
        break;
    }
    return true;
}

} // namespace

QList<VerbOption> commonOptions()
{
    return {{QStringLiteral("board"), QStringLiteral("板卡"), QStringLiteral("板卡（list 默认用设置文件中的板卡）")},
            {QStringLiteral("host"), QStringLiteral("路径"),
             QStringLiteral("Varnoa.exe 的路径（默认用设置文件中的路径）")},
            {QStringLiteral("server"), QStringLiteral("地址"),
             QStringLiteral("库服务器地址或文件夹（默认用设置文件或程序中的地址）")},
            {QStringLiteral("json"), {},
             QStringLiteral("结果以 JSON 数组写到标准输出（name、board、status、installed、\n"
                            "catalogue、held、versions、withdrawn、result、reason、\n"
                            "code、dependencies）")},
            {QStringLiteral("help"), {}, QStringLiteral("显示本说明")},
            {QStringLiteral("version"), {}, QStringLiteral("显示版本")}};
}

QList<Verb> verbs()
{
    // This order sets the order of the help text, and run takes the first verb whose name matches.
    QList<Verb> all{listVerb()};
    all << installVerbs() << holdVerbs() << removeVerb() << rollbackVerb() << mirrorVerb()
        << boardsVerb() << setVerbs();
    return all;
}

int run(const QStringList& arguments, const QString& programFolder, QTextStream& out,
        QTextStream& err)
{
    const QList<Verb> known = verbs();
    // Every option of every verb, once; every word is read first, so a mistake is named
    // even when --help comes after it.
    QList<QCommandLineOption> options;
    QHash<QString, qsizetype> byName; // index into options
    // Options are keyed by name and the first definition wins, so an option shared by several
    // verbs, such as force or no-deps, is registered once; help also answers to -h.
    const auto add = [&](const VerbOption& option) {
        if (byName.contains(option.name))
            return;
        QStringList names{option.name};
        if (option.name == QLatin1String("help"))
            names.prepend(QStringLiteral("h"));
        byName.insert(option.name, options.size());
        options << (option.valueName.isEmpty() ? QCommandLineOption(names)
                                               : QCommandLineOption(names, {}, option.valueName));
    };
    for (const VerbOption& option : commonOptions())
        add(option);
    for (const Verb& verb : known) {
        for (const VerbOption& option : verb.options)
            add(option);
    }
    QCommandLineParser parser;
    // Single-dash words are read as long options, so -board works like --board.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOptions(options);
    // An option's value may not be the next option: "--board --force" lacks its board.
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        // Only words written exactly as --name of an option with a value are checked; "install x
        // --board" stops here because no word follows --board.
        const qsizetype option = byName.value(a.mid(2), -1);
        const bool takesValue = a.startsWith(QLatin1String("--")) && option >= 0 &&
                                !options[option].valueName().isEmpty();
        if (takesValue &&
            (i + 1 >= arguments.size() || arguments[i + 1].startsWith(QLatin1String("--")))) {
            err << "选项缺少值：" << a << '\n' << kSeeHelp;
            return kUsage;
        }
    }
    // QCommandLineParser expects the program name as the first word, so one is put in front.
    if (!parser.parse(QStringList{QStringLiteral("corvalen-cli")} + arguments)) {
        const QStringList unknown = parser.unknownOptionNames();
        QStringList named;
        for (const QString& name : unknown)
            named << (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
        err << "无法识别的参数："
            << (named.isEmpty() ? parser.errorText() : named.join(QLatin1Char(' '))) << '\n'
            << kSeeHelp;
        return kUsage;
    }
    // Each name passed to these lambdas must be registered by commonOptions or some verb;
    // otherwise byName.value yields index 0, the first common option.
    const auto isSet = [&](const char* name) {
        return parser.isSet(options[byName.value(QLatin1String(name))]);
    };
    const auto value = [&](const char* name) {
        return parser.value(options[byName.value(QLatin1String(name))]);
    };
    Options given;
    given.help = isSet("help");
    given.version = isSet("version");
    given.force = isSet("force");
    given.noDeps = isSet("no-deps");
    given.json = isSet("json");
    given.board = value("board");
    given.host = value("host");
    given.server = value("server");
    given.to = value("to");
    given.from = value("from");
    given.prune = isSet("prune");
    given.dryRun = isSet("dry-run");
    const QStringList words = parser.positionalArguments();
    // The first positional word is the command and the rest are library names; value(0) is empty
    // when there are no positional words.
    given.command = words.value(0);
    given.names = words.mid(1);
    // --help is answered before --version and before the command is looked up, so "corvalen-cli
    // nosuch --help" still prints help.
    if (given.help) {
        out << help();
        return kOk;
    }
    if (given.version) {
        out << "corvalen-cli " << config::kVersionText << '\n';
        return kOk;
    }
    // "set check FILE": the verb is "set check", its names what follows.
    QString verbName = given.command;
    QStringList names = given.names;
    if (verbName == QLatin1String("set") && !names.isEmpty())
        verbName += QLatin1Char(' ') + names.takeFirst();
    for (const Verb& verb : known) {
        if (verb.name != verbName)
            continue;
        // "list foo" fails the None rule; list has no missingNames, so the line saying it takes no
        // library names is written. A set verb, or a verb of another rule without missingNames,
        // breaks out to the generic message below.
        if (namesFit(verb.names, names.size())) {
            // The Context is built only for a matched verb whose names fit, so the settings, paths
            // and library session are set up only then.
            Context context(programFolder, given, out, err);
            return verb.run(context, names);
        }
        // One line that says what is wrong, and where the rest is.
        if (!verb.missingNames.isEmpty())
            err << verb.missingNames << '\n';
        else if (verb.names == Verb::Names::None && !verbName.startsWith(QLatin1String("set")))
            err << verb.name << " 不接受库名：" << names.join(QLatin1Char(' ')) << '\n';
        else
            break;
        err << kSeeHelp;
        return kUsage;
    }
    // "set" alone, or a set word with no matching verb, gets the list of set forms; an empty or
    // unknown command gets its own line.
    if (given.command == QLatin1String("set"))
        err << "set 的用法：set export --board 板卡 [--to 文件]、set check 清单、set sync 清单\n";
    else
        err << (given.command.isEmpty() ? QStringLiteral("缺少命令。")
                                          : QStringLiteral("无法识别的命令：") + given.command)
            << '\n';
    err << kSeeHelp;
    return kUsage;
}

} // namespace cli
