#pragma once

#include <QString>

// What Corvalen keeps about one board of one Varnoa installation lives with that board, in
// "<board>/libraries/.corvalen" beside the library folder (ThirdParty), not in the program
// folder: a program folder copied to another PC must not bring this PC's facts along.
namespace boarddata {

// "<board>/libraries/.corvalen" for the board's library folder "<board>/libraries/ThirdParty".
QString folder(const QString& thirdParty);

// The board's identity: a random name written once into its data folder. With `create`
// it is made when missing; empty when it is missing (or could not be made).
QString identity(const QString& thirdParty, bool create);

} // namespace boarddata
