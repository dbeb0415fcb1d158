#pragma once

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace platform {

// The window's one open-file dialog. Like the dialog object it stands for, it keeps
// its filter and its file name between uses: a use that sets no filter shows the last
// one set, and a cancelled dialog leaves the file name as it was.
class OpenFileDialog
{
public:
    // Filter in the "description|pattern|description|pattern" form.
    void setFilter(const QString& filter) { m_filter = filter; }
    const QString& filter() const { return m_filter; }
    const QString& fileName() const { return m_fileName; }

    // Shows the dialog, in the folder of the last file chosen or else in `startFolder`;
    // the chosen file becomes the file name. Returns false on cancel.
    bool showOpen(QWidget* owner, const QString& startFolder = {});

    // Asks for a folder, starting in `startFolder` (else the home folder); nothing for a
    // cancel. Tests answer it through the same backend, which then gets an empty filter.
    // `caption` says what to choose.
    static std::optional<QString> chooseFolder(QWidget* owner, const QString& startFolder = {},
                                               const QString& caption = {});

    // The filter in the form Qt's dialogs take ("description (pattern);;...").
    static QString toQtFilter(const QString& filter);

    // Answers the dialog instead of showing it (tests): given the Qt filter, the current
    // file name and the folder it opens in, return the chosen path or nothing for a
    // cancel. Empty restores.
    using Backend = std::function<std::optional<QString>(
        const QString& qtFilter, const QString& fileName, const QString& startFolder)>;
    static void setBackend(Backend backend);

private:
    QString m_filter;
    QString m_fileName;
};

} // namespace platform
