#pragma once

#include "core/verify/CatalogueAcceptance.h"
#include "core/net/HttpTransfer.h"

#include <QString>

#include <memory>

class WindowState;
class ClickableLabel;
class QGroupBox;
class QLabel;
class QPushButton;
class QTimer;

// Fetching, caching and reading the library catalogue, and the announcement marquee.
// Fetches run in the background: the window shows what the cache holds at once and stays
// usable; the lists are refilled when the fresh catalogue arrives.
class CatalogueActions
{
public:
    struct Controls
    {
        QGroupBox* Frame12 = nullptr;       // the announcement bar
        ClickableLabel* Label18 = nullptr;  // the announcement; opens the help page
        QTimer* Timer1 = nullptr;           // moves it
        ClickableLabel* Label1 = nullptr;   // "最新版本为…版,点击下载"
        ClickableLabel* Label2 = nullptr;   // the retry link after a failed fetch
        QLabel* Label20 = nullptr;          // "库更新时间:…"
        QLabel* FetchState = nullptr;       // "正在更新库列表…" while a fetch runs
        QPushButton* FetchCancel = nullptr; // ends that fetch
        int versionRowEnd = 0;              // where the version frame's links must end
    };
    CatalogueActions(WindowState& state, const Controls& controls);
    ~CatalogueActions();

    void fetchAtStartup();
    void refreshCatalogue(); // 刷新网络库
    void Label2_Click();     // retry after a failed fetch
    void wangluoku_Click() { refreshCatalogue(); }

    // At start-up, before any network traffic: fills the lists from a cached catalogue
    // when there is a valid one. The version question waits for the fetch.
    void showCache();

    bool isFetching() const;
    // Ends a running fetch; the lists and the cache stay as they were.
    void cancelFetch();

    // Reads the cached catalogue into the window (every list keeps its selected entry
    // and scroll position). False when the cache cannot be read (the callers report it).
    bool reloadFromCache();

    // KU.txt of the library server, set by the start-up fetch (Command9).
    QString catalogueUrl() const { return m_catalogueUrl; }
    void setCatalogueUrl(const QString& url) { m_catalogueUrl = url; }
    QString latestVersion() const { return m_latestVersion; } // from the catalogue
    int marqueeLeft() const { return m_marqueeLeft; }         // Label18's left edge, in twips

    void Timer1_Timer();
    // Puts the announcement at the right end of its bar.
    void placeMarqueeAtRight();
    // Runs the announcement only while it moves something: a text that fits stands still
    // at the left, and a hidden or minimised window has no timer running.
    void updateMarquee();

private:
    enum class Mode
    {
        Startup, // at start: with a cache, a failure is shown in the version frame only
        Retry,   // the user clicked Label2
        Refresh
    };
    void fetch(Mode mode);
    void fetched();
    void showFetching(bool running);
    // A catalogue into the window: its head into this handler's labels, the rest to
    // the handlers that show it (WindowState::catalogueChanged). False when it is not
    // shown (over the library limit).
    bool show(const acceptance::Accepted& accepted);
    void showHead(const catalogue::Catalogue& catalogue);
    // The cache, read; false (with a message) when it is over a budget.
    bool readCache(acceptance::Accepted& accepted);
    void askVersionQuestion(const QString& latest);
    void failed(const QString& text);
    // A fetch at start that failed while the cache is shown: no box, the retry link and
    // the reason in the version frame.
    void failedQuietly(const http::Result& result);
    // Places the visible labels of the version frame side by side.
    void layoutVersionFrame();

    WindowState& m_state;
    Controls m_controls;
    Mode m_mode = Mode::Startup; // of the fetch under way
    QString m_catalogueUrl; // base + "KU.txt"
    QString m_latestVersion;
    int m_marqueeLeft = 0;
    bool m_versionAsked = false;    // at most once per start
    bool m_mayAsk = false;          // while reading a catalogue the question may come from
    bool m_offerNewVersion = false; // the catalogue names a newer version: Label1 is wanted
};
