#pragma once

#include <QString>

class QAction;
class QPushButton;
class ClickableLabel;

// The controls that open the maker's pages, the chat group and the video tutorial.
// Every address comes from the build's configured addresses.
class Links
{
public:
    struct Controls
    {
        QAction* bangzhu = nullptr;        // 帮助
        QPushButton* Command20 = nullptr;  // 分享
        ClickableLabel* Label14 = nullptr; // help, in the path panel
        ClickableLabel* Label21 = nullptr; // video tutorial
        ClickableLabel* Label19 = nullptr; // chat group, in the path panel
        ClickableLabel* Label11 = nullptr; // chat group, in the about panel
        ClickableLabel* Label17 = nullptr; // chat group, in the footer
        ClickableLabel* Label9 = nullptr;  // home page, in the about panel
        ClickableLabel* Label5 = nullptr;  // home page, in the footer
    };
    // Connects each control to its page.
    explicit Links(const Controls& controls);

    static QString homePage();
    static QString helpPage(); // also the download page for new releases
    static QString sharePage();
    static QString chatLink();
    static QString videoPage();

    static void openHelpPage();
};
