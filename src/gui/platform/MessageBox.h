#pragma once

#include <QString>

#include <functional>
#include <memory>

class QMessageBox;
class QWidget;

// Every message box of the program goes through here. All boxes carry the title
// "Corvalen"; tests install a handler that records the boxes and answers them.
namespace platform {

enum class MsgIcon
{
    None,
    Information,
    Warning,
    Error,
    Question
};
enum class MsgButtons
{
    Ok,
    OkCancel,
    YesNo
};
enum class MsgAnswer
{
    Ok,
    Cancel,
    Yes,
    No
};

struct Message
{
    QString text;
    MsgIcon icon = MsgIcon::None;
    MsgButtons buttons = MsgButtons::Ok;
    MsgAnswer defaultButton = MsgAnswer::Ok;
};

inline const QString kAppTitle = QStringLiteral("Corvalen");

// Shows the box modally and returns the answer; closing the box counts as Cancel (or No).
MsgAnswer showMessage(QWidget* owner, const Message& message);

// The real box a message is shown in, not yet shown (the tests look at it). Never
// narrower than kMinimumBoxWidth pixels, so the title is not cut.
inline constexpr int kMinimumBoxWidth = 280;
std::unique_ptr<QMessageBox> buildBox(QWidget* owner, const Message& message);

// A box with only OK.
void notify(QWidget* owner, const QString& text, MsgIcon icon = MsgIcon::None);

// OK and Cancel with the question icon, Cancel as default; true only for OK.
bool confirm(QWidget* owner, const QString& question);

using MessageHandler = std::function<MsgAnswer(const Message&)>;
// Replaces the real boxes (tests); an empty handler restores them.
void setMessageHandler(MessageHandler handler);

} // namespace platform
