#pragma once

#include <QByteArray>

#include <memory>

// Decodes a gzip or zlib ("deflate") HTTP body as it arrives, and tells whether the stream
// reached its end: a body cut short is never taken for a whole one.
class GzipStream
{
public:
    GzipStream();
    ~GzipStream();
    GzipStream(const GzipStream&) = delete;
    GzipStream& operator=(const GzipStream&) = delete;

    // The decoded bytes of `chunk`; false in `ok` when the data is damaged (or follows the
    // end of the stream).
    QByteArray feed(const QByteArray& chunk, bool* ok);
    bool finished() const { return m_finished; }

private:
    struct State;
    std::unique_ptr<State> m_state;
    bool m_finished = false;
};
