/*
 * Wraps zlib inflate for an HTTP body that arrives in chunks: the constructor sets up the stream,
 * feed decodes each chunk and records in m_finished when the stream's end is reached, and the
 * destructor frees zlib's state only when setup succeeded.
 */
#include "core/net/GzipStream.h"

#include <zlib.h>

struct GzipStream::State
{
    z_stream stream{};
    bool ready = false;
};

GzipStream::GzipStream() : m_state(std::make_unique<State>())
{
    // 15 + 32: a gzip or a zlib header, whichever the server sent.
    m_state->ready = inflateInit2(&m_state->stream, 15 + 32) == Z_OK;
}

GzipStream::~GzipStream()
{
    if (m_state->ready)
        inflateEnd(&m_state->stream);
}

QByteArray GzipStream::feed(const QByteArray& chunk, bool* ok)
{
    *ok = m_state->ready;
    QByteArray out;
    if (!*ok || chunk.isEmpty())
        return out;
    if (m_finished) {
        *ok = false; // bytes after the end of the stream
        return out;
    }
    z_stream& z = m_state->stream;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(chunk.constData()));
    z.avail_in = static_cast<uInt>(chunk.size());
    char buffer[64 * 1024];
    while (z.avail_in > 0 && !m_finished) {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        // Z_BUF_ERROR only means no progress was possible this round, not damaged data, so it does
        // not fail the stream.
        const int status = inflate(&z, Z_NO_FLUSH);
        if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) {
            *ok = false;
            return out;
        }
        out.append(buffer, static_cast<qsizetype>(sizeof buffer - z.avail_out));
        m_finished = status == Z_STREAM_END;
        if (status == Z_BUF_ERROR && z.avail_out == sizeof buffer)
            break; // needs more input
    }
    // Input left after the end of the stream is reported as damage rather than silently dropped.
    if (m_finished && z.avail_in > 0)
        *ok = false;
    return out;
}
