#pragma once

#include "Context.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// One verb of corvalen-cli: its words, what it does and the options it reads, from which
// the help is made, and the work. Each lives in a file of its own (<Name>Verb.cpp).
namespace cli {

struct VerbOption
{
    QString name;      // "force": given as --force
    QString valueName; // "板卡" for --board 板卡; empty for a switch
    QString description;
};

struct Verb
{
    enum class Names
    {
        None, // the verb takes no library names
        One,
        Some, // one or more
        Any
    };
    QString name;        // "install", "set export"
    QString usage;       // what follows "corvalen-cli ": "install 库名... --board 板卡"
    QString description; // lines joined by "\n"
    Names names = Names::None;
    QString missingNames; // what to say when the names are missing or too many
    QList<VerbOption> options;
    std::function<int(Context&, const QStringList& names)> run;
};

// Every verb, in the order the help lists them.
QList<Verb> verbs();
// The options every verb understands.
QList<VerbOption> commonOptions();

Verb boardsVerb();
Verb listVerb();
QList<Verb> installVerbs(); // install, update
Verb removeVerb();
Verb rollbackVerb();
QList<Verb> holdVerbs(); // hold, unhold
Verb mirrorVerb();
QList<Verb> setVerbs(); // set export, set check, set sync

} // namespace cli
