#include "platform/MessageBox.h"

#include <QMessageBox>

namespace platform {
namespace {

MessageHandler& handler()
{
    static MessageHandler instance;
    return instance;
}

QMessageBox::Icon toQt(MsgIcon icon)
{
    switch (icon) {
    case MsgIcon::Information:
        return QMessageBox::Information;
    case MsgIcon::Warning:
        return QMessageBox::Warning;
    case MsgIcon::Error:
        return QMessageBox::Critical;
    case MsgIcon::Question:
        return QMessageBox::Question;
    case MsgIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButton toQt(MsgAnswer answer)
{
    switch (answer) {
    case MsgAnswer::Ok:
        return QMessageBox::Ok;
    case MsgAnswer::Cancel:
        return QMessageBox::Cancel;
    case MsgAnswer::Yes:
        return QMessageBox::Yes;
    case MsgAnswer::No:
        return QMessageBox::No;
    }
    return QMessageBox::Ok;
}

MsgAnswer runRealBox(QWidget* owner, const Message& message)
{
    QMessageBox box(toQt(message.icon), kAppTitle, message.text, QMessageBox::NoButton, owner);
    switch (message.buttons) {
    case MsgButtons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case MsgButtons::OkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box.setEscapeButton(QMessageBox::Cancel);
        break;
    case MsgButtons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setEscapeButton(QMessageBox::No);
        break;
    }
    box.setDefaultButton(toQt(message.defaultButton));
    switch (box.exec()) {
    case QMessageBox::Ok:
        return MsgAnswer::Ok;
    case QMessageBox::Yes:
        return MsgAnswer::Yes;
    case QMessageBox::No:
        return MsgAnswer::No;
    default:
        return message.buttons == MsgButtons::YesNo ? MsgAnswer::No : MsgAnswer::Cancel;
    }
}

} // namespace

MsgAnswer showMessage(QWidget* owner, const Message& message)
{
    if (handler())
        return handler()(message);
    return runRealBox(owner, message);
}

void notify(QWidget* owner, const QString& text, MsgIcon icon)
{
    showMessage(owner, Message{text, icon, MsgButtons::Ok, MsgAnswer::Ok});
}

bool confirm(QWidget* owner, const QString& question)
{
    const Message message{question, MsgIcon::Question, MsgButtons::OkCancel, MsgAnswer::Cancel};
    return showMessage(owner, message) == MsgAnswer::Ok;
}

void setMessageHandler(MessageHandler newHandler)
{
    handler() = std::move(newHandler);
}

} // namespace platform
