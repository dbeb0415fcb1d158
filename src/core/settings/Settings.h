#pragma once

#include <QString>

// Names of the settings the program keeps in the one section of its settings file.
namespace keys {
inline const QString kSection = QStringLiteral("Halvik");
inline const QString kVarnoa = QStringLiteral("varnoa");             // path of Varnoa.exe
inline const QString kVarnoaBanben = QStringLiteral("varnoaBanben"); // detected Varnoa release
inline const QString kBanben = QStringLiteral("banben");             // the program's own version
inline const QString kPifu = QStringLiteral("pifu");                 // chosen skin file name
inline const QString kKuliebiao = QStringLiteral("Kuliebiao");       // chosen board
inline const QString kCheck1 = QStringLiteral("Check1");       // helper: copy after converting
inline const QString kCheck2 = QStringLiteral("Check2");       // helper: auto paste
inline const QString kKuDizhi = QStringLiteral("kuDizhi");     // optional library server override
inline const QString kKuGongyao = QStringLiteral("kuGongyao"); // optional signing key override
} // namespace keys

namespace MK {
// The value of `key` in `section` of the profile file `file`; empty when missing.
// The file is read afresh on every call.
QString GetIniString(const QString& section, const QString& key, const QString& file);
} // namespace MK

// Sets `key` in `section` of the profile file `file` at once. Creates the file and the
// section when needed, never the folder. The file is replaced atomically. Returns false
// when nothing was written, with the reason in `error`: a value with a line break or a
// character GBK cannot hold is refused whole.
bool WriteIniString(const QString& section, const QString& key, const QString& value,
                    const QString& file, QString* error = nullptr);

// The program's settings file, section "Halvik".
class Settings
{
public:
    explicit Settings(QString file) : m_file(std::move(file)) {}

    QString read(const QString& key) const { return MK::GetIniString(keys::kSection, key, m_file); }
    bool write(const QString& key, const QString& value, QString* error = nullptr) const
    {
        return WriteIniString(keys::kSection, key, value, m_file, error);
    }
    const QString& file() const { return m_file; }

private:
    QString m_file;
};
