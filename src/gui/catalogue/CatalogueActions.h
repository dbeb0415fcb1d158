#pragma once

#include "catalogue/HttpTransfer.h"

#include <QString>

#include <memory>

class WindowState;
class CatalogueFetch;

// Fetching, caching and reading the library catalogue, and the announcement marquee.
// Fetches run in the background: the window shows what the cache holds at once and stays
// usable; the lists are refilled when the fresh catalogue arrives.
class CatalogueActions
{
public:
    explicit CatalogueActions(WindowState& form);
    ~CatalogueActions();

    void Command9_Click();  // start-up fetch
    void Command10_Click(); // refresh from the menu
    void Label2_Click();    // retry after a failed fetch
    void wangluoku_Click() { Command10_Click(); }

    // At start-up, before any network traffic: fills the lists from a cached catalogue
    // when there is a valid one. The version question waits for the fetch.
    void showCache();

    bool isFetching() const { return m_transfer != nullptr; }
    // Ends a running fetch; the lists and the cache stay as they were.
    void cancelFetch();

    // Reads the cached catalogue into the lists and labels, keeping the selected entries
    // and the scroll positions. False when the cache cannot be read (the callers report it).
    bool Command3_Click();
    // The same for the catalogue the window accepted last (WindowState::accepted).
    bool showAccepted();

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
    void fetched(Mode mode);
    void showFetching(bool running);
    bool applyEvents(const QByteArray& file);
    // The cache into WindowState::accepted; false (with a message) when it is over a budget.
    bool readCache();
    void askVersionQuestion(const QString& latest);
    void failed(const QString& text);
    // A fetch at start that failed while the cache is shown: no box, the retry link and
    // the reason in the version frame.
    void failedQuietly(const http::Result& result);
    // Places the visible labels of the version frame side by side.
    void layoutVersionFrame();

    WindowState& m_form;
    std::unique_ptr<CatalogueFetch> m_transfer;
    bool m_versionAsked = false;    // at most once per start
    bool m_mayAsk = false;          // while reading a catalogue the question may come from
    bool m_offerNewVersion = false; // the catalogue names a newer version: Label1 is wanted
};
