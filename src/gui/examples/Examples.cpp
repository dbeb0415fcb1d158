/*
 * Keeps the site and example lists in step with the catalogue and acts on their entries. On each
 * catalogue change, refill rebuilds both lists from the catalogue's notices and puts back each
 * list's selected text and scroll position. A double click on a site opens its web address. A
 * double click on an example downloads and unpacks it into the examples folder inside a job, then
 * offers to open the example file. Entries are parsed by entrykey::parse into a title and a key.
 */
#include "gui/examples/Examples.h"

#include "gui/catalogue/InstallDialogue.h"
#include "core/archive/SafeName.h"
#include "core/examples/EntryKey.h"
#include "core/examples/SiteAddress.h"
#include "core/host/HostPath.h"
#include "core/jobs/Job.h"
#include "gui/state/WindowState.h"
#include "gui/platform/Launcher.h"
#include "gui/platform/MessageBox.h"

#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QScrollBar>
#include <QSignalBlocker>

#include <memory>

namespace {

// Gives an empty string when nothing is selected, which restore treats as no selection to bring
// back.
QString selectedText(const QListWidget* list)
{
    const QListWidgetItem* item = list->currentItem();
    return item ? item->text() : QString();
}

const QString kBadEntry = QStringLiteral("该条目格式不正确（应为“名称[地址]”），无法打开！");

// What a list shows before a refill: the selected entry and how far it is scrolled.
struct ListView
{
    QString current;
    int scroll = 0;
};

ListView remember(const QListWidget* list)
{
    return {selectedText(list), list->verticalScrollBar()->value()};
}

// Reselects the first item whose text matches exactly, with signals blocked so selection handlers
// do not run. If the entry is gone, nothing is selected. The scroll value is set either way, and
// the scroll bar clamps it to the new range.
void restore(QListWidget* list, const ListView& view)
{
    if (!view.current.isEmpty()) {
        const auto found = list->findItems(view.current, Qt::MatchExactly);
        if (!found.isEmpty()) {
            const QSignalBlocker quiet(list); // not a new choice of the user
            list->setCurrentItem(found.first());
        }
    }
    list->verticalScrollBar()->setValue(view.scroll);
}

} // namespace

Examples::Examples(WindowState& state, QListWidget* List5, QListWidget* List6)
    : m_state(state), m_sites(List5), m_examples(List6)
{
    // The list is the context object, so the connection ends when the list is destroyed.
    QObject::connect(&m_state, &WindowState::catalogueChanged, m_sites, [this] { refill(); });
    QObject::connect(&m_state, &WindowState::examplePanelShown, m_examples,
                     [this] { prepareExamplesFolder(); });
}

void Examples::refill()
{
    const ListView sites = remember(m_sites);
    const ListView examples = remember(m_examples);
    m_sites->clear();
    m_examples->clear();
    // One pass fills both lists in the catalogue's order; notices of any other kind are skipped.
    for (const catalogue::Event& event : m_state.catalogue().notices()) {
        if (event.kind == catalogue::Event::Kind::Site)
            m_sites->addItem(event.text);
        else if (event.kind == catalogue::Event::Kind::Example)
            m_examples->addItem(event.text);
    }
    restore(m_sites, sites);
    restore(m_examples, examples);
}

QString Examples::examplesFolder() const
{
    return m_state.derived(hostpath::examplesFolder());
}

void Examples::List5_DblClick()
{
    const auto entry = entrykey::parse(selectedText(m_sites));
    // A site needs a parsed entry with a non-empty key. The key must then pass
    // siteaddress::webAddress, or nothing is opened.
    if (!entry || entry->key.isEmpty()) {
        platform::notify(m_state.window(), kBadEntry, platform::MsgIcon::Error);
        return;
    }
    const auto address = siteaddress::webAddress(entry->key);
    if (!address) {
        platform::notify(m_state.window(),
                         QStringLiteral("“%1”不是网址（应以 http:// 或 https:// 开头），未打开。")
                             .arg(entry->key),
                         platform::MsgIcon::Error);
        return;
    }
    platform::shellOpen(address->toString(QUrl::FullyEncoded));
}

void Examples::List6_DblClick()
{
    if (!m_examples->currentItem()) {
        platform::notify(m_state.window(), QStringLiteral("请先选择要安装的示例！"),
                         platform::MsgIcon::Error);
        return;
    }
    const auto entry = entrykey::parse(selectedText(m_examples));
    if (!entry) {
        platform::notify(m_state.window(),
                         QStringLiteral("该示例条目格式不正确（应为“名称[文件名]”），无法安装！"),
                         platform::MsgIcon::Error);
        return;
    }
    // Both parts end up in file names: the key in the archive name and the title in the .mix file
    // opened at the end. Each must therefore pass isSafePathComponent.
    if (!isSafePathComponent(entry->key) || !isSafePathComponent(entry->title)) {
        platform::notify(m_state.window(),
                         QStringLiteral("示例名称“%1”或文件名“%2”不能用作文件名，无法安装！")
                             .arg(entry->title, entry->key),
                         platform::MsgIcon::Error);
        return;
    }
    // Checked only after the entry itself is known to be usable.
    if (!m_state.hostValid()) {
        m_state.showPathError();
        return;
    }
    // Downloaded, checked and unpacked as a job, with its own copy of what it needs.
    struct Outcome
    {
        install::Downloaded got;
        unzip::Result unpacked;
    };
    // The job lambda copies place, accepted, name, zip and folder. It shares only the outcome with
    // the completion callback through the shared_ptr, so the running job reads no window state.
    auto outcome = std::make_shared<Outcome>();
    const libraryops::Place place = m_state.session().place();
    const acceptance::Accepted accepted = m_state.accepted();
    const QString name = entry->key;
    const QString title = entry->title;
    const QString zip = m_state.paths().archiveFile(name);
    const QString folder = examplesFolder();
    auto* job = new jobs::Job(
        [=](jobs::Job::Context& context) {
            outcome->got = install::downloadChecked(
                context.network(), place, accepted, name + QStringLiteral(".zip"),
                [&](http::Transfer& transfer) { return context.download(transfer, name); });
            // A failed download skips unpacking, and the callback reports the download failure
            // instead.
            if (!outcome->got.transfer.ok)
                return;
            unzip::Options options;
            options.progress = context.unpacking(name);
            // Unpacks the file at zip into the examples folder, with progress shown under the
            // example's name.
            outcome->unpacked = unzip::unzipFile(zip, folder, options);
        },
        &m_state);
    platform::JobProgress::Headings headings;
    headings.downloading = [](const QString& example) {
        return QStringLiteral("正在下载 %1.zip …").arg(example);
    };
    headings.unpacking = [](const QString&) { return QStringLiteral("正在解压 …"); };
    // On success the user is told first, then asked. A title of Blink opens Blink.mix in the
    // examples folder, joined with the native separator.
    installdialogue::runJob(m_state, job, headings, [this, outcome, name, title, folder] {
        if (!outcome->got.transfer.ok)
            return installdialogue::reportDownloadFailure(m_state, name, outcome->got);
        if (!installdialogue::reportUnzip(m_state, outcome->unpacked))
            return;
        platform::notify(m_state.window(), QStringLiteral("安装成功"));
        if (platform::confirm(m_state.window(), QStringLiteral("是否打开【%1】示例？").arg(title)))
            platform::shellOpen(folder + hostpath::nativeSeparator() + title +
                                QStringLiteral(".mix"));
    });
}

void Examples::Command30_Click()
{
    platform::shellOpen(examplesFolder());
}

void Examples::prepareExamplesFolder()
{
    // Only inside a known installation: a hint text in the path box is not a folder.
    if (!m_state.hostValid())
        return;
    const QString folder = examplesFolder();
    if (!QFileInfo::exists(folder))
        QDir().mkdir(folder); // one level; a failure is ignored
}
