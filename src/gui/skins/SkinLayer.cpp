#include "gui/skins/SkinLayer.h"

#include "core/settings/TextCodec.h"

#include <QApplication>
#include <QStringDecoder>
#include <QFile>
#include <QFileInfo>
#include <QWidget>

namespace skin {
namespace {

bool g_parseFailed = false;
QtMessageHandler g_previous = nullptr;

void watchForParseErrors(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.contains(QLatin1String("Could not parse")))
        g_parseFailed = true;
    else if (g_previous)
        g_previous(type, context, message);
}

} // namespace

QString decodeSkin(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(bytes);
    // A skin saved by a Chinese Windows editor is GBK.
    return utf8.hasError() && gbk::isValid(bytes) ? gbk::decode(bytes) : text;
}

bool isStyleSheet(const QString& text)
{
    if (text.trimmed().isEmpty() || text.contains(QChar::ReplacementCharacter) ||
        text.contains(QChar::Null))
        return false;
    // Qt reports a style sheet it cannot parse only as a warning when it is used: try it
    // on a widget of our own and listen for that warning.
    g_parseFailed = false;
    g_previous = qInstallMessageHandler(watchForParseErrors);
    {
        QWidget probe;
        probe.setStyleSheet(text);
        probe.ensurePolished();
    }
    qInstallMessageHandler(g_previous);
    return !g_parseFailed;
}

void SkinH_Attach()
{
    qApp->setStyleSheet(QString());
}

void SkinH_AttachEx(const QString& path, const QString& password)
{
    Q_UNUSED(password);
    QFile file(path);
    if (QFileInfo(path).isDir() || file.size() > 1024 * 1024 || !file.open(QIODevice::ReadOnly))
        return;
    const QString text = decodeSkin(file.readAll());
    if (isStyleSheet(text))
        qApp->setStyleSheet(text);
}

} // namespace skin
