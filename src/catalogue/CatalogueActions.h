#pragma once

#include <QString>

class Form1;

// Fetching, caching and reading the library catalogue, and the announcement marquee.
class CatalogueActions
{
public:
    explicit CatalogueActions(Form1& form) : m_form(form) {}

    void Command9_Click();  // start-up fetch and retry
    void Command10_Click(); // refresh from the menu
    void Label2_Click() { Command9_Click(); }
    void wangluoku_Click() { Command10_Click(); }

    // Reads the cached catalogue into the lists and labels. False when the cache
    // cannot be read (the callers report it).
    bool Command3_Click();

    void Timer1_Timer();
    // Puts the announcement at the right end of its bar.
    void placeMarqueeAtRight();

private:
    enum class Mode
    {
        Startup,
        Refresh
    };
    void fetch(Mode mode);
    bool applyEvents(const QByteArray& file);
    void failed(const QString& text);

    Form1& m_form;
};
