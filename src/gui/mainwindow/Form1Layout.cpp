// Builds the main window's controls at their places. Positions and sizes are in twips
// (1/1440 inch) as the window was designed; tw() turns them into pixels.
#include "gui/mainwindow/Form1.h"

#include "gui/catalogue/LibraryListModel.h"

#include "config/Addresses.h"
#include "gui/platform/ClickableLabel.h"
#include "gui/platform/MarqueeLabel.h"
#include "gui/platform/StillGroupBox.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// The client area in twips. At 15 twips to a pixel (96 dpi) this is 703×597 pixels.
constexpr int kClientWidth = 10545;
constexpr int kClientHeight = 8955;
// Each full-width panel starts 120 twips in and is 10335 wide. It ends at 10455, leaving 90 twips
// at the right of the 10545-wide client.
constexpr int kPanelLeft = 120;
constexpr int kPanelWidth = 10335;

// Creates a group box of type Box as a child of parent, placed in twips. Box is StillGroupBox
// unless another type is given.
template <class Box = StillGroupBox>
Box* frame(QWidget* parent, const QString& caption, int left, int top, int width, int height)
{
    // The parent owns the box, so nothing here deletes it.
    auto* box = new Box(caption, parent);
    place(box, left, top, width, height);
    return box;
}

// A pop-up panel: drawn over the window, opaque, hidden at first.
QGroupBox* popup(QWidget* parent, const QString& caption, int width, int height)
{
    // Every pop-up is built at the client's origin. Startup moves the five small ones to the
    // window's centre, and the path panel gets its own geometry when it is shown.
    auto* box = frame(parent, caption, 0, 0, width, height);
    box->setAutoFillBackground(true);
    box->hide();
    return box;
}

// Buttons default to 1455×450 twips, about 97×30 pixels at 15 twips a pixel. Narrower rows pass
// their own sizes.
QPushButton* button(QWidget* parent, const QString& caption, int left, int top, int width = 1455,
                    int height = 450)
{
    auto* b = new QPushButton(caption, parent);
    place(b, left, top, width, height);
    return b;
}

// A width of 0, the default, lets the label size itself to its text and ignores height. Any
// positive width gives a fixed box of that width and height, 255 twips high unless given.
QLabel* label(QWidget* parent, const QString& text, int left, int top, int width = 0,
              int height = 255)
{
    auto* l = new QLabel(text, parent);
    if (width > 0)
        place(l, left, top, width, height);
    else {
        // Only the corner goes through tw(); adjustSize then takes the text's own pixel size in
        // the current font.
        l->move(tw(left), tw(top));
        l->adjustSize();
    }
    return l;
}

// Label is ClickableLabel unless another type is given; the announcement passes MarqueeLabel.
template <class Label = ClickableLabel>
Label* link(QWidget* parent, const QString& text, int left, int top, const QString& colour)
{
    auto* l = new Label(text, parent);
    // The colour goes into the palette, not a style sheet of its own, so a skin can give
    // links colours that read well on its background (QLabel[link="red"] { ... }).
    l->setProperty("link", colour);
    // WindowText is the role a label paints its text with, so this colours the link without a
    // style sheet of its own.
    QPalette palette = l->palette();
    palette.setColor(QPalette::WindowText, QColor(colour));
    l->setPalette(palette);
    l->move(tw(left), tw(top));
    l->adjustSize();
    l->resize(l->width() + 24, l->height()); // room for a skin's wider metrics
    return l;
}

QListWidget* list(QWidget* parent, int left, int top, int width, int height)
{
    auto* l = new QListWidget(parent);
    place(l, left, top, width, height);
    return l;
}

// A clear button inside a line edit, shown while it holds text. It draws its own "×":
// the style's clear icon is looked up in the icon theme, thousands of file lookups at
// start-up.
void addClearButton(QLineEdit* edit)
{
    // A transparent 32×32 canvas holds a grey disc 24 across, centred at (16,16). Two white
    // strokes run from 11 to 21 and cross at that centre.
    QPixmap cross(32, 32);
    cross.fill(Qt::transparent);
    {
        QPainter painter(&cross);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0x90, 0x90, 0x90));
        painter.drawEllipse(QRectF(4, 4, 24, 24));
        painter.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(11, 11), QPointF(21, 21));
        painter.drawLine(QPointF(21, 11), QPointF(11, 21));
    }
    // The action sits at the trailing end of the edit, after the text.
    QAction* clear = edit->addAction(QIcon(cross), QLineEdit::TrailingPosition);
    clear->setText(QStringLiteral("清除"));
    clear->setToolTip(QStringLiteral("清除搜索内容"));
    // Hidden at first, as the edit starts empty; the connection below keeps it in step with the
    // text.
    clear->setVisible(false);
    // textChanged fires for typed and programmatic changes alike, so the cross also appears when
    // code fills the box.
    QObject::connect(edit, &QLineEdit::textChanged, clear,
                     [clear](const QString& text) { clear->setVisible(!text.isEmpty()); });
    // Clearing emits textChanged with empty text, which hides the cross again.
    QObject::connect(clear, &QAction::triggered, edit, &QLineEdit::clear);
}

// The picture beside the donation letter: a drawn cup of tea, our own.
QPixmap donationPicture(int width, int height)
{
    // Shapes are placed by fractions of width and height, so any size works. For 169×240 pixels
    // the cup is an 84.5×84 rectangle at (33.8, 108).
    QPixmap pixmap(width, height);
    pixmap.fill(QColor(0xfd, 0xf6, 0xe3));
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF cup(width * 0.2, height * 0.45, width * 0.5, height * 0.35);
    p.setPen(QPen(QColor(0x8b, 0x5a, 0x2b), 3));
    p.setBrush(QColor(0xff, 0xff, 0xff));
    p.drawRoundedRect(cup, 10, 10);
    p.setBrush(QColor(0xc8, 0x8a, 0x4a));
    // The tea surface is an ellipse 16 high, centred on the cup's top edge and inset 6 pixels on
    // each side.
    p.drawEllipse(QRectF(cup.left() + 6, cup.top() - 8, cup.width() - 12, 16));
    p.setBrush(Qt::NoBrush);
    // Angles are in sixteenths of a degree, so the handle is the right half of an ellipse, from
    // six o'clock through three to twelve. It starts 12 pixels inside the cup's right edge.
    p.drawArc(QRectF(cup.right() - 12, cup.top() + cup.height() * 0.2, cup.width() * 0.35,
                     cup.height() * 0.45),
              -90 * 16, 180 * 16);
    p.setPen(QPen(QColor(0xb0, 0xb0, 0xb0), 2));
    // Three wisps at 30%, 50% and 70% of the cup's width. Each is an S-curve rising from 14 to 66
    // pixels above the cup's top.
    for (int i = 0; i < 3; ++i) {
        const qreal x = cup.left() + cup.width() * (0.3 + 0.2 * i);
        QPainterPath steam(QPointF(x, cup.top() - 14));
        steam.cubicTo(x - 10, cup.top() - 34, x + 10, cup.top() - 48, x, cup.top() - 66);
        p.drawPath(steam);
    }
    p.setPen(QColor(0x8b, 0x5a, 0x2b));
    // The caption fills a band from 84% to 98% of the height, just below the cup, which ends at
    // 80%.
    p.drawText(QRectF(0, height * 0.84, width, height * 0.14), Qt::AlignCenter,
               QStringLiteral("谢谢支持"));
    return pixmap;
}

// UTF-8 text, decoded with QString::fromUtf8 when Label24 is built. Blank lines part the
// paragraphs and leading spaces indent them.
const char* kDonationLetter =
    "亲爱的物联网爱好者们：\n\n"
    "    你们好！感谢大家一直以来对 Corvalen 的支持。从第一个库上线到现在，"
    "我们看到越来越多的朋友在这里分享自己做的库和示例，让更多人能少走弯路，"
    "把灵感更快地变成会动、会亮、会联网的作品，这是我们最开心的事。\n\n"
    "    Corvalen 是免费软件，今后也会一直免费。不过，库列表和每一个库文件的下载"
    "都要经过服务器，流量费用每个月都在增加，目前一直由作者一个人承担。\n\n"
    "    如果这个小工具帮到了你，欢迎捐赠任意金额，哪怕只是一杯奶茶钱，"
    "也能让服务器多撑一段时间。你的每一份心意，都会用在流量费用上。\n\n"
    "    再次感谢！祝大家创作愉快，作品一次编译通过！";

} // namespace

void Form1::buildLayout()
{
    // Every control below is placed in twips relative to this client. Its fixed size keeps those
    // places valid, since nothing is laid out again.
    auto* client = new QWidget(this);
    client->setFixedSize(tw(kClientWidth), tw(kClientHeight));
    setCentralWidget(client);

    // Under the moving announcement: painted from an image of itself.
    Frame12 = frame<StillGroupBox>(client, QStringLiteral("公告"), kPanelLeft, 0, kPanelWidth, 615);
    // Moves all the time: drawn from an image of its text.
    // Empty until a catalogue brings its announcement.
    Label18 = link<MarqueeLabel>(Frame12, QString(), 0, 280, QStringLiteral("red"));

    // The tools panel: the path and board fields on the left, and on the right two rows of three
    // buttons and a third row of two.
    Frame4 = frame(client, QString(), kPanelLeft, 720, kPanelWidth, 1815);
    Label16 = label(Frame4, QStringLiteral("Varnoa路径："), 120, 300);
    // The prompt is real text, not a placeholder, so it stays in the box as its content until a
    // path replaces it.
    Text8 = new QLineEdit(QStringLiteral("获取Varnoa路径"), Frame4);
    Text8->setAccessibleName(QStringLiteral("Varnoa路径"));
    // Each caption label is made the buddy of its field, so assistive tools pair the two.
    Label16->setBuddy(Text8);
    place(Text8, 1320, 240, 3135, 375);
    Label12 = label(Frame4, QStringLiteral("板卡："), 680, 840);
    Combo2 = new QComboBox(Frame4);
    Combo2->setAccessibleName(QStringLiteral("板卡"));
    Label12->setBuddy(Combo2);
    place(Combo2, 1320, 780, 3135, 375);
    // Columns at 4680, 6360 and 8160 twips, each 1455 wide, leave gaps of 225 and 345 twips.
    Command16 = button(Frame4, QStringLiteral("获取Varnoa路径"), 4680, 240);
    Command17 = button(Frame4, QStringLiteral("运行Varnoa"), 6360, 240);
    Command20 = button(Frame4, QStringLiteral("我要分享库"), 8160, 240);
    Command21 = button(Frame4, QStringLiteral("打开库文件夹"), 4680, 720);
    Command14 = button(Frame4, QStringLiteral("安装本地库"), 6360, 720);
    Command25 = button(Frame4, QStringLiteral("制库助手"), 8160, 720);
    Command28 = button(Frame4, QStringLiteral("推荐网站"), 6360, 1200);
    Command29 = button(Frame4, QStringLiteral("示例收集"), 8160, 1200);

    // The version row: retry link, fetch state with its cancel button, update-all button with its
    // count, and the catalogue date.
    Frame10 = frame(client, QStringLiteral("版本及库信息"), kPanelLeft, 2760, kPanelWidth, 615);
    // Label2 and Label1 share one spot; Label1 starts hidden, so the retry link is the one seen.
    Label2 = link(Frame10, QStringLiteral("库文件更新失败！点击重试！"), 1800, 280,
                  QStringLiteral("red"));
    Label1 = link(Frame10, QStringLiteral("点击获取"), 1800, 280, QStringLiteral("red"));
    Label1->hide();
    // Empty until a catalogue brings its date.
    Label20 = label(Frame10, QString(), 7800, 280);
    // The state of a catalogue fetch running in the background.
    FetchState = label(Frame10, QStringLiteral("正在更新库列表…"), 120, 280);
    FetchState->setAccessibleDescription(QStringLiteral("库列表更新状态"));
    FetchState->hide();
    // Cancel starts hidden together with the fetch state it goes with.
    FetchCancel = button(Frame10, QStringLiteral("取消"), 6960, 210, 780, 345);
    UpdateAll = button(Frame10, QStringLiteral("全部更新"), 5880, 210, 1020, 345);
    UpdateAll->setAccessibleDescription(QStringLiteral("更新所有可更新的库"));
    UpdatableCount = label(Frame10, QStringLiteral("0 个库可更新"), 4500, 280);
    UpdatableCount->setAccessibleDescription(QStringLiteral("可更新的库的数目"));
    FetchCancel->setAccessibleName(QStringLiteral("取消更新库列表"));
    FetchCancel->hide();

    // The library area: three columns inside Frame3 for the local list, the online list with its
    // search and filter, and the information box.
    Frame3 = frame(client, QString(), kPanelLeft, 3480, kPanelWidth, 4695);
    Frame1 = frame(Frame3, QStringLiteral("本地库"), 120, 240, 2175, 4335);
    List3 = new LibraryListView(Frame1);
    place(List3, 120, 300, 1935, 3915);
    // The accessible name reuses the frame's caption, so the two always match.
    List3->setAccessibleName(Frame1->title());
    Frame6 = frame(Frame3, QStringLiteral("网络库"), 2520, 240, 2175, 4335);
    SearchBox = new QLineEdit(Frame6);
    place(SearchBox, 120, 300, 1935, 330);
    // Short enough to fit the narrow box at any scale; the tooltip says the rest.
    SearchBox->setPlaceholderText(QStringLiteral("搜索库名、简介"));
    SearchBox->setToolTip(QStringLiteral("按库名（也可用拼音或拼音首字母）、作者、简介或适用板卡搜索"));
    SearchBox->setAccessibleName(QStringLiteral("搜索库"));
    addClearButton(SearchBox);
    // The filter sits between the search box, which ends at 630 twips, and the list, which starts
    // at 990.
    OnlyUpdatable = new QCheckBox(QStringLiteral("只看可更新"), Frame6);
    place(OnlyUpdatable, 120, 660, 1935, 285);
    OnlyUpdatable->setAccessibleName(QStringLiteral("只看可更新的库"));
    List2 = new LibraryListView(Frame6);
    place(List2, 120, 990, 1935, 3225);
    List2->setAccessibleName(Frame6->title());
    // Shown inside the list when the search leaves nothing.
    NoMatch = new QLabel(QStringLiteral("没有找到匹配的库"), List2->viewport());
    NoMatch->setAlignment(Qt::AlignCenter);
    NoMatch->setWordWrap(true);
    // The width is read from the viewport now; the geometry does not follow later viewport changes
    // by itself.
    NoMatch->setGeometry(0, 8, List2->viewport()->width(), 40);
    NoMatch->hide();
    Frame7 = frame(Frame3, QStringLiteral("库信息"), 4920, 240, 5295, 4335);
    Text11 = new QPlainTextEdit(Frame7);
    place(Text11, 120, 360, 5055, 2775);
    Text11->setReadOnly(true);
    // The scroll bar is always shown, so the text does not reflow when it grows past one page.
    Text11->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Text11->setBackgroundRole(QPalette::Button);
    // Command6 and Command19 share one place, as do Command13 and Command101. Each pair overlaps
    // when both are shown.
    Command6 = button(Frame7, QStringLiteral("重新安装"), 840, 3240, 1095, 495);
    Command19 = button(Frame7, QStringLiteral("更新库"), 840, 3240, 1095, 495);
    Command13 = button(Frame7, QStringLiteral("安装库"), 1920, 3240, 1095, 495);
    Command101 = button(Frame7, QStringLiteral("打开示例"), 1920, 3240, 1095, 495);
    Command102 = button(Frame7, QStringLiteral("打开库夹"), 3000, 3240, 1095, 495);
    Command200 = button(Frame7, QStringLiteral("打开.xml"), 840, 3720, 1095, 495);
    Command201 = button(Frame7, QStringLiteral("打开block"), 1920, 3720, 1095, 495);
    // The longest caption of the row gets the room it needs, in the same font.
    Command202 = button(Frame7, QStringLiteral("打开generator"), 3000, 3720, 1695, 495);
    // Uninstall ends at 5175, level with the text box's right edge at 120 + 5055.
    Uninstall = button(Frame7, QStringLiteral("卸载"), 4080, 3240, 1095, 495);
    Uninstall->setAccessibleName(QStringLiteral("卸载这个库"));
    // Below the text, which gives it room while it is shown (see LibraryInfoPanel).
    Rollback = button(Frame7, QStringLiteral("回退"), 120, 2655, 1695, 495);
    // Beside it, in the same row: the version choice and the hold.
    VersionLabel = label(Frame7, QStringLiteral("版本："), 1875, 2775);
    VersionChoice = new QComboBox(Frame7);
    place(VersionChoice, 2520, 2700, 1140, 375);
    VersionChoice->setAccessibleName(QStringLiteral("版本"));
    VersionLabel->setBuddy(VersionChoice);
    Hold = button(Frame7, QStringLiteral("锁定此版本"), 3720, 2655, 1455, 495);
    // The version label, choice and hold start hidden, while Rollback is left visible.
    for (QWidget* w : std::initializer_list<QWidget*>{VersionLabel, VersionChoice, Hold})
        w->hide();

    // Built once and shared by the footer and the path panel.
    const QString chat = QStringLiteral("QQ交流群：") + QLatin1String(config::kChatGroup);
    // The footer: name, chat link, donation link and website link, left to right.
    Frame2 = frame(client, QString(), kPanelLeft, 8280, kPanelWidth, 615);
    Label4 = label(Frame2, QStringLiteral("Corvalen"), 360, 240);
    Label17 = link(Frame2, chat, 3000, 240, QStringLiteral("red"));
    Label7 = link(Frame2, QStringLiteral("捐赠流量"), 5880, 240, QStringLiteral("blue"));
    Label5 = link(Frame2, QLatin1String(config::kWebsiteHost), 7800, 240, QStringLiteral("red"));

    // Startup centres each pop-up from the size given here.
    Frame11 = popup(client, QStringLiteral("皮肤选择"), 4215, 5655);
    List4 = list(Frame11, 120, 360, 3975, 4560);
    List4->setAccessibleName(Frame11->title());
    Command24 = button(Frame11, QStringLiteral("关闭"), 1380, 5040, 1455, 450);

    Frame8 = popup(client, QStringLiteral("版本信息"), 4695, 4815);
    Label3 = label(Frame8, QStringLiteral("Corvalen"), 240, 300, 4215, 420);
    // The title alone is enlarged, through a style sheet on this one label.
    Label3->setStyleSheet(QStringLiteral("font-size: 14pt; font-weight: bold;"));
    Label53 = label(Frame8,
                    QStringLiteral("软件简介：Corvalen是一款收集分享Varnoa库文件的一个小软件。欢迎"
                                   "大家积极分享自己制作的库。"),
                    240, 840, 4215, 735);
    Label53->setWordWrap(true);
    // These start as bare captions. Startup fills in the current version, and catalogue changes
    // fill in the newest version and its date.
    Label50 = label(Frame8, QStringLiteral("当前版本"), 240, 1680, 4215);
    Label51 = label(Frame8, QStringLiteral("最新版本"), 240, 2040, 4215);
    Label52 = label(Frame8, QStringLiteral("更新时间"), 240, 2400, 4215);
    Label10 = label(Frame8, QStringLiteral("作者：Corvalen 开发组"), 240, 2760, 4215);
    Label9 = link(Frame8, QStringLiteral("官网网站：") + QLatin1String(config::kWebsiteHost), 240,
                  3120, QStringLiteral("red"));
    Label11 = link(Frame8,
                   QStringLiteral("QQ群：") + QLatin1String(config::kChatGroup) +
                       QStringLiteral(" [点击加入]"),
                   240, 3480, QStringLiteral("red"));
    Command4 = button(Frame8, QStringLiteral("确定"), 1620, 4080, 1455, 450);

    Frame15 = popup(client, QString(), 7695, 6135);
    // The letter takes 240 to 4695 twips, and the picture starts at 4920, leaving 225 twips
    // between them.
    Label24 = label(Frame15, QString::fromUtf8(kDonationLetter), 240, 240, 4455, 5160);
    Label24->setWordWrap(true);
    Label24->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Image1 = new QLabel(Frame15);
    place(Image1, 4920, 600, 2535, 3600);
    // The pixmap is drawn at the label's own pixel size, so it is shown unscaled.
    Image1->setPixmap(donationPicture(tw(2535), tw(3600)));
    Command31 = button(Frame15, QStringLiteral("关闭"), 5460, 5400, 1455, 450);

    Frame14 = popup(client, QString(), 5295, 6495);
    // The group box has no title, so this label heads the panel; the run of spaces sets the hint
    // apart.
    Label22 = label(Frame14, QStringLiteral("示例分享     双击安装"), 240, 240);
    List6 = list(Frame14, 120, 600, 5055, 5040);
    List6->setAccessibleName(QStringLiteral("示例分享"));
    Command30 = button(Frame14, QStringLiteral("打开实例库"), 600, 5820, 1695, 450);
    Command27 = button(Frame14, QStringLiteral("关闭"), 3000, 5820, 1695, 450);

    Frame13 = popup(client, QString(), 5295, 6615);
    Label23 = label(Frame13, QStringLiteral("推荐网站     双击打开"), 240, 240);
    List5 = list(Frame13, 120, 600, 5055, 5160);
    List5->setAccessibleName(QStringLiteral("推荐网站"));
    Command26 = button(Frame13, QStringLiteral("关闭"), 1800, 5940, 1695, 450);

    // Sized to the whole client here; showPathPanel replaces this geometry when the panel is
    // needed.
    Frame9 = popup(client, QStringLiteral("路径设置"), kClientWidth, kClientHeight);
    Text1 = new QLineEdit(QStringLiteral("点击右侧按钮获取Varnoa主程序目录地址→"), Frame9);
    place(Text1, 2040, 2520, 4575, 425);
    QPalette hint = Text1->palette();
    hint.setColor(QPalette::Text, QColor(112, 112, 112)); // a hint, until a path is chosen
    Text1->setPalette(hint);
    Command5 = button(Frame9, QStringLiteral("获取Varnoa路径"), 6960, 2520);
    Command7 = button(Frame9, QStringLiteral("确定"), 8760, 2520, 1215, 450);
    Label15 = label(Frame9, QStringLiteral("地址示例：D:\\Varnoa\\Varnoa.exe"), 2040, 3000);
    Label13 = label(Frame9, QStringLiteral("温馨提示：本程序适用于Varnoa2.0_RC4以及Varnoa3.0"),
                    2040, 3360);
    // Label21, Label14 and Label19 are connected to their pages by Links.
    Label21 = link(Frame9, QStringLiteral("→点击查看软件使用视频教程←"), 2040, 4080,
                   QStringLiteral("red"));
    Label14 = link(Frame9, QStringLiteral("→点击查看软件详情←"), 4080, 4920, QStringLiteral("red"));
    Label19 = link(Frame9, chat, 4080, 5280, QStringLiteral("red"));
}

void Form1::buildMenus()
{
    // Two menus and two bare actions. Help and About go straight on the menu bar, so a click fires
    // them without opening a menu.
    shezhi = menuBar()->addMenu(QStringLiteral("设置"));
    pifu = shezhi->addAction(QStringLiteral("皮肤"));
    kuDizhi = shezhi->addAction(QStringLiteral("库服务器地址…"));
    gongneng = menuBar()->addMenu(QStringLiteral("功能"));
    bendiku = gongneng->addAction(QStringLiteral("刷新本地库"));
    wangluoku = gongneng->addAction(QStringLiteral("刷新网络库"));
    lixianbao = gongneng->addAction(QStringLiteral("制作离线库包…"));
    daochuQingdan = gongneng->addAction(QStringLiteral("导出课堂清单…"));
    jianchaQingdan = gongneng->addAction(QStringLiteral("按课堂清单检查…"));
    bangzhu = menuBar()->addAction(QStringLiteral("帮助"));
    guanyu = menuBar()->addAction(QStringLiteral("关于"));
}

QSize Form1::outerSizeTwips() const
{
    // Window frame and title bar as on the desktop the window was designed for
    // (4 px borders, 30 px title bar), plus the menu bar.
    const int menu = menuBar()->sizeHint().height() * 15;
    // The menu bar's pixel height becomes twips at 15 a pixel (96 dpi). The side borders add 8
    // pixels across, and the title bar with top and bottom borders adds 38 down. For a 20-pixel
    // menu bar the result is 10545 + 120 = 10665 by 8955 + 300 + 570 = 9825 twips.
    return {kClientWidth + 8 * 15, kClientHeight + menu + 38 * 15};
}
