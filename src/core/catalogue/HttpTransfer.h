#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QSaveFile>
#include <QString>
#include <QUrl>

#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

// One plain GET from the library server, either into memory (the catalogue) or into a
// file (archives). Redirects are followed, the system proxy is used, and a transfer
// that stays silent for the timeout is aborted. A file download goes to a temporary
// file beside the target and replaces the target only when it is complete and the
// server answered with success.
namespace http {

struct Options
{
    int timeoutMs = 60000;
    qint64 maxBodyBytes = 64LL * 1024 * 1024; // a longer answer fails with kTooLargeError
};

// The program's own codes lie far below minus any network error (those end at -499), so
// a user's cancel never looks like a failure and no failure like a cancel.
inline constexpr int kCancelled = -1000;     // the user's own cancel, not an error of the server
inline constexpr int kWriteError = -1001;    // the file could not be written
inline constexpr int kTooLargeError = -1002; // the answer is longer than allowed
inline constexpr int kNotAFile = -1003;      // a folder server's entry is no regular file

struct Result
{
    bool ok = false;
    // 0 on success; the HTTP status when the server answered with an error; otherwise a
    // negative number: minus the network error, or one of the program's codes above.
    int code = 0;
    QByteArray body; // memory transfers
    QString errorText;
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
    const Result& result() const { return m_result; }
    const QUrl& url() const { return m_url; }

signals:
    void progress(qint64 received, qint64 total);
    void finished();

private:
    void onReadyRead();
    void onFinished();
    void fail(int code, const QString& text);
    void finish();
    void finishLater();

    QNetworkAccessManager& m_manager;
    QUrl m_url;
    QString m_filePath;
    Options m_options;
    // What is read from the network before it is written to the file: the memory a
    // download of any size needs.
    static constexpr qint64 kReadBufferBytes = 1024 * 1024;
    QPointer<QNetworkReply> m_reply;
    std::unique_ptr<QSaveFile> m_file;
    Result m_result;
    bool m_finished = false;
    qint64 m_received = 0;
};

// A line for the user when the transfer ended because the server's certificate could not
// be verified (HTTPS); empty otherwise. Certificate errors are never ignored.
QString certificateProblem(const Result& result);

// The code and its meaning for a message: "错误代码：-3（无法解析服务器地址）".
QString errorLine(const Result& result);
// The meaning of a code in a few words.
QString reason(int code);

// Runs the transfer to its end in a local event loop that ignores user input.
Result runBlocking(Transfer& transfer);

} // namespace http
