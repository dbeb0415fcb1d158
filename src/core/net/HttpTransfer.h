#pragma once

#include "core/platform/Sha256.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QFile>
#include <QLockFile>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>

class GzipStream;
class QNetworkAccessManager;
class QNetworkReply;

// One GET from the library server, either into memory (the catalogue) or into a file
// (archives). Redirects are followed, the system proxy is used, and an attempt that stays
// silent for the timeout is aborted. Transient failures (a dropped or refused connection,
// a timeout, 5xx, 408, 429) are tried again after growing waits. A file download goes to
// "<target>.part" beside the target and continues there after a break or a cancel (a
// ranged request tied to the first answer's ETag or Last-Modified); only a complete file
// that passes the check replaces the target.
namespace http {

// 1 s, 3 s, 9 s; CORVALEN_RETRY_DELAYS_MS="20,20,20" sets others (the tests).
QList<int> defaultRetryDelays();

struct Options
{
    int timeoutMs = 60000;                    // per attempt
    qint64 maxBodyBytes = 64LL * 1024 * 1024; // a longer answer fails with kTooLargeError
    // The wait before each retry; as many retries as entries (1 s, 3 s, 9 s).
    QList<int> retryDelaysMs = defaultRetryDelays();
    int maxRetryAfterMs = 60000; // a server's Retry-After is honoured up to this
    // When the whole transfer must be over, tries and waits included (a catalogue fetch
    // with a cached list to fall back on): no try outlasts it and no retry starts past it.
    QDeadlineTimer deadline{QDeadlineTimer::Forever};
    // Checks a finished file download before it replaces the target, by the SHA-256 of
    // its bytes (taken as they arrived: the file is not read again): empty when it passes,
    // otherwise why (the download is then deleted: kVerifyError).
    std::function<QString(const QString& path, const QByteArray& sha256)> verify;
    // Extra request headers (a conditional request's If-None-Match, for example).
    QList<QPair<QByteArray, QByteArray>> headers;
};

// The program's own codes lie far below minus any network error (those end at -499), so
// a user's cancel never looks like a failure and no failure like a cancel.
inline constexpr int kCancelled = -1000;     // the user's own cancel, not an error of the server
inline constexpr int kWriteError = -1001;    // the file could not be written
inline constexpr int kTooLargeError = -1002; // the answer is longer than allowed
inline constexpr int kNotAFile = -1003;      // a folder server's entry is no regular file
inline constexpr int kVerifyError = -1004;   // the finished file failed Options::verify

struct Result
{
    bool ok = false;
    // 0 on success; the HTTP status when the server answered with an error; otherwise a
    // negative number: minus the network error, or one of the program's codes above.
    int code = 0;
    QByteArray body; // memory transfers
    QString errorText;
    bool notModified = false; // 304 to a conditional request: no body
    QByteArray etag;          // of the answer, for a later conditional request
    QByteArray lastModified;
    int retries = 0;         // attempts after the first
    qint64 bytesFetched = 0; // what this transfer received over the wire, all attempts
    qint64 keptBytes = 0;    // a file download that failed or was cancelled: the part kept
                             // for the next try to continue
    QByteArray sha256;       // a completed file download: of its bytes, lower-case hex
    QByteArray fileIdentity; // a completed file download: platform::fileIdentity of it
    bool cancelled() const { return code == kCancelled; }
};

class Transfer : public QObject
{
    Q_OBJECT
public:
    Transfer(QNetworkAccessManager& manager, QUrl url, Options options, QObject* parent = nullptr);
    Transfer(QNetworkAccessManager& manager, QUrl url, QString filePath, Options options,
             QObject* parent = nullptr);
    ~Transfer() override;

    void start();
    void abort();
    bool isFinished() const { return m_finished; }
    // The bytes of a part an earlier run left that this one continues (after start()).
    qint64 continuedFrom() const { return m_offset; }
    const Result& result() const { return m_result; }
    const QUrl& url() const { return m_url; }

    // Where a file download collects its bytes until complete (one run at a time; another
    // run at the same time uses a part of its own).
    static QString partPath(const QString& filePath) { return filePath + QStringLiteral(".part"); }

signals:
    // `received` of `total` (-1: unknown), a resumed part included.
    void progress(qint64 received, qint64 total);
    // Retry `retry` of `of` starts in `waitMs` milliseconds, after a failure with `code`.
    void retrying(int retry, int of, int waitMs, int code);
    void finished();

private:
    void attempt();
    void onHeaders();
    void onReadyRead();
    void onFinished();
    void fail(int code, const QString& text);
    void finish();
    void finishLater();
    void completeFile();
    bool endedEarly() const;
    bool retryLater(int httpStatus);
    void openPart();
    void restartPart();
    void restartOnce(const QString& why);
    bool partIsComplete() const;
    void replaceTarget(const QString& part);
    void keepValidators();

    QNetworkAccessManager& m_manager;
    QUrl m_url;
    QString m_filePath;
    Options m_options;
    // What is read from the network before it is written to the file: the memory a
    // download of any size needs.
    static constexpr qint64 kReadBufferBytes = 1024 * 1024;
    QPointer<QNetworkReply> m_reply;
    std::unique_ptr<QFile> m_part; // file downloads
    std::unique_ptr<platform::Sha256> m_hash; // of the part's bytes, as they are written
    // The shared part of a target is locked while a run writes it; a second run at the same
    // time writes a part of its own, which is never continued.
    std::unique_ptr<QLockFile> m_partLock;
    bool m_privatePart = false;
    bool m_restarted = false;                // the part was started over once already
    // The answer is an error page (416, 404, 503…): its body is no part of the file.
    bool m_discardBody = false;
    std::unique_ptr<GzipStream> m_decoder;   // a compressed answer, decoded as it arrives
    qint64 m_offset = 0;           // bytes of the part before this attempt
    qint64 m_received = 0;         // bytes of this attempt, as they came over the wire
    qint64 m_decoded = 0;          // bytes of this attempt after decoding
    bool m_restart = false;        // the answer does not continue the part: start over
    QByteArray m_validator;        // ETag or Last-Modified the part belongs to
    QTimer* m_wait = nullptr;
    Result m_result;
    bool m_finished = false;
};

// A line for the user when the transfer ended because the server's certificate could not
// be verified (HTTPS); empty otherwise. Certificate errors are never ignored.
QString certificateProblem(const Result& result);

// True for failures worth another attempt: a dropped, refused or silent connection,
// 5xx, 408 and 429.
bool isTransient(int code);

// What a retry is for people, by the failure before it: "服务器繁忙，12 秒后重试（2/3）…",
// "无响应，正在重试（2/3）…", "连接中断，正在重试（2/3）…".
QString retryText(int retry, int of, int waitMs = 0, int code = 0);

// The code and its meaning for a message: "错误代码：-3（无法解析服务器地址）".
QString errorLine(const Result& result);
// The meaning of a code in a few words.
QString reason(int code);

// Runs the transfer to its end in a local event loop that ignores user input.
Result runBlocking(Transfer& transfer);

} // namespace http
