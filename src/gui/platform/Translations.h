#pragma once

class QCoreApplication;

namespace platform {

// Loads Qt's own Chinese translations, so standard buttons and menus read "确定", "取消",
// "复制"... They are looked for in the portable data folder (Halvik/translations), beside
// the program (translations/), and where the system's Qt keeps them.
void installChineseTranslations(QCoreApplication& app);

} // namespace platform
