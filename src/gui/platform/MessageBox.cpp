/*
 * Builds and runs every message box. showMessage hands the message to the installed handler when
 * one is set; otherwise it builds a real QMessageBox with buildBox and maps the button pressed
 * back to a MsgAnswer. notify and confirm are fixed shapes of a message passed to showMessage. The
 * handler is a function-local static shared by all calls.
 */
#include "gui/platform/MessageBox.h"

#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>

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
    // MsgIcon::None, and any value outside the enum, gives a box without an icon.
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
    // A value outside the enum becomes Ok.
    return QMessageBox::Ok;
}

// First shows the owner's top-level window, but only when it is hidden and has never been
// explicitly shown or hidden (WA_WState_ExplicitShowHide unset), so a window the program hid on
// purpose stays hidden. Then it runs the box modally and maps its result.
MsgAnswer runRealBox(QWidget* owner, const Message& message)
{
    // A box asked for while the program starts, before its window was ever shown: the window
    // comes first, so the box stands centred over it instead of somewhere on the screen.
    if (QWidget* window = owner ? owner->window() : nullptr;
        window && !window->isVisible() && !window->testAttribute(Qt::WA_WState_ExplicitShowHide))
        window->show();
    const std::unique_ptr<QMessageBox> box = buildBox(owner, message);
    switch (box->exec()) {
    case QMessageBox::Ok:
        return MsgAnswer::Ok;
    case QMessageBox::Yes:
        return MsgAnswer::Yes;
    case QMessageBox::No:
        return MsgAnswer::No;
    default:
        // Escape, the title bar's close, or any other result counts as No for a Yes/No box and as
        // Cancel otherwise.
        return message.buttons == MsgButtons::YesNo ? MsgAnswer::No : MsgAnswer::Cancel;
    }
}

} // namespace

std::unique_ptr<QMessageBox> buildBox(QWidget* owner, const Message& message)
{
    auto box = std::make_unique<QMessageBox>(toQt(message.icon), kAppTitle, message.text,
                                             QMessageBox::NoButton, owner);
    switch (message.buttons) {
    case MsgButtons::Ok:
        box->setStandardButtons(QMessageBox::Ok);
        break;
    case MsgButtons::OkCancel:
        box->setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box->setEscapeButton(QMessageBox::Cancel);
        break;
    case MsgButtons::YesNo:
        box->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box->setEscapeButton(QMessageBox::No);
        break;
    }
    box->setDefaultButton(toQt(message.defaultButton));
    // A short message would make a box too narrow for its own title: "安装成功" showed "…".
    if (auto* grid = qobject_cast<QGridLayout*>(box->layout()))
        grid->addItem(
            new QSpacerItem(kMinimumBoxWidth, 0, QSizePolicy::Minimum, QSizePolicy::Expanding),
            grid->rowCount(), 0, 1, grid->columnCount());
    // The spacer added above fills a new bottom row across every column, and its width hint of
    // kMinimumBoxWidth keeps the box at least that wide.
    return box;
}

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
