#include "support/StateOnly.h"

#include <QLineEdit>

namespace testing {

StateOnly::StateOnly(const QString& programFolder) : WindowState(programFolder)
{
    Text8 = new QLineEdit(this);
}

} // namespace testing
