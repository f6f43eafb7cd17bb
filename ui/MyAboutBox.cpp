#include "MyAboutBox.h"

#include "ui_MyAboutBox.h"

#include "Fonts.h"
#include "Images.h"
#include "Shell.h"
#include "VersionInfo.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPalette>

#include <QPixmap>
#include <QShowEvent>

#include <algorithm>
#include <cmath>
#include <cstdint>

using namespace tarnela;

namespace {

// The product name, version and description from the version data of
// `exeName`; all three empty without version data.
struct VersionTexts {
    QString product, version, description;
};

VersionTexts ReadVersionTexts(const QString& exeName)
{
    std::uint32_t handle = 0;
    const std::uint32_t size = GetFileVersionInfoSize(exeName, &handle);
    if (size == 0) return {};
    QByteArray block(qsizetype(size), '\0');
    if (!GetFileVersionInfo(exeName, handle, size, block.data())) return {};
    const void* translation = nullptr;  // the first (language, code page) pair
    std::uint32_t len = 0;
    if (!VerQueryValue(block.constData(), size, QStringLiteral("\\VarFileInfo\\Translation"), &translation,
                       &len) ||
        len < 4)
        return {};
    // The string `entry` of the first translation's table; empty when absent.
    auto query = [&](const char* entry) {
        const void* value = nullptr;
        std::uint32_t valueLen = 0;
        if (!VerQueryValue(block.constData(), size, StringFileInfoPath(translation, entry), &value,
                           &valueLen))
            return QString();
        return VersionString(value, valueLen);
    };
    return {query("ProductName"), query("FileVersion"), query("FileDescription")};
}

}  // namespace

TAboutBoxMy::TAboutBoxMy(QWidget* parent, const QString& exeName) : QDialog(parent)
{
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(420, 184);
    const VersionTexts texts =
        ReadVersionTexts(exeName.isEmpty() ? QCoreApplication::applicationFilePath() : exeName);
    product_ = texts.product;
    version_ = texts.version;
    description_ = texts.description;
}

TAboutBoxMy::~TAboutBoxMy() = default;

void TAboutBoxMy::setVisible(bool visible)
{
    if (visible) MakeControls();
    QDialog::setVisible(visible);
}

void TAboutBoxMy::MakeControls()
{
    if (ui) return;
    // The form's font, MS Sans Serif where installed, 11 pixels high; every
    // label takes it, the three captions in bold. Set before the controls
    // exist, so that they are made with it rather than changed to it.
    setFont(FormFont(QStringLiteral("MS Sans Serif"), 11));
    ui = std::make_unique<Ui::AboutBoxMy>();
    ui->setupUi(this);

    // Bevels: a sunken line along one edge of their box.
    ui->Bevel1->setShape(TBevel::Shape::LeftLine);
    ui->Bevel2->setShape(TBevel::Shape::BottomLine);

    ColourLink();
    // The link is reached by Tab after OK and opened by Enter or Space.
    ui->Label4->setFocusPolicy(Qt::TabFocus);
    setTabOrder(ui->bOK, ui->Label4);
    ui->Label4->installEventFilter(this);
    // Texts from the version data and the build settings are shown as they are.
    for (QLabel* l : {ui->labProduct, ui->labVersion, ui->labDescription, ui->Label4, ui->Label5})
        l->setTextFormat(Qt::PlainText);

    connect(ui->bOK, &QPushButton::clicked, this, &QDialog::accept);

    ui->labProduct->setText(product_);
    ui->labVersion->setText(version_);
    ui->labDescription->setText(description_);
    for (QLabel* l : {ui->Label1, ui->Label2, ui->Label3, ui->labProduct, ui->labVersion}) l->adjustSize();
    ShowEmblem();
    ShowWebSite();
    ShowEmail();
}

void TAboutBoxMy::SetEmblem(const QString& pngFile)
{
    emblem_ = pngFile;
    if (ui) ShowEmblem();
}

// The emblem comes drawn to the size of its box and, as name@2x.png, to twice
// that; other pixel ratios scale the larger one.
void TAboutBoxMy::ShowEmblem()
{
    const qreal dpr = devicePixelRatioF();
    const QSize size = ui->Image1->size() * dpr;
    QImage image;
    if (dpr > 1) {
        QString large = emblem_;
        large.insert(large.endsWith(QLatin1String(".png")) ? large.size() - 4 : large.size(),
                     QLatin1String("@2x"));
        image = ReadPng(large);
    }
    if (image.isNull()) image = ReadPng(emblem_);
    if (image.isNull()) {
        image = QImage(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
    } else if (image.size() != size) {
        image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    QPixmap pm = QPixmap::fromImage(image);
    pm.setDevicePixelRatio(dpr);
    ui->Image1->setPixmap(pm);
}

void TAboutBoxMy::SetWebSite(const QString& host)
{
    host_ = host;
    webSite_ = host.isEmpty() ? QUrl() : QUrl(QStringLiteral("http://%1/").arg(host));
    if (ui) ShowWebSite();
}

void TAboutBoxMy::ShowWebSite()
{
    ui->Label4->setText(host_);
    ui->Label4->adjustSize();
}

void TAboutBoxMy::SetEmail(const QString& address)
{
    email_ = address;
    if (ui) ShowEmail();
}

void TAboutBoxMy::ShowEmail()
{
    ui->Label5->setText(email_);
    ui->Label5->adjustSize();
}

void TAboutBoxMy::Label4Click()
{
    if (!webSite_.isValid() || ShellOpen(webSite_)) return;
    QMessageBox::warning(this, windowTitle(),
                         QStringLiteral("Не удалось открыть страницу %1: не найдена программа для просмотра "
                                        "веб-страниц.")
                             .arg(webSite_.toString()));
}

namespace {

double Luminance(QColor c)
{
    auto linear = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

}  // namespace

double ContrastRatio(QColor a, QColor b)
{
    const double x = Luminance(a), y = Luminance(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

QColor ReadableLinkColour(const QPalette& palette)
{
    const QColor background = palette.color(QPalette::Window);
    QColor link = palette.color(QPalette::Link);
    // Some themes pair a dark link with a dark window: the link is taken
    // toward white (or black, on a light window) until it reads.
    const bool darkWindow = Luminance(background) < 0.18;
    for (int step = 0; step < 20 && ContrastRatio(link, background) < kLinkContrast; ++step)
        link = darkWindow ? link.lighter(115) : link.darker(115);
    if (ContrastRatio(link, background) < kLinkContrast)
        link = darkWindow ? QColor(Qt::white) : QColor(Qt::black);
    return link;
}

void TAboutBoxMy::ColourLink()
{
    QPalette link = palette();
    const bool focused = ui->Label4->hasFocus();
    // With the focus, the link shows in the selection's colours, as a
    // focused item of a list does.
    link.setColor(QPalette::Window,
                  focused ? palette().color(QPalette::Highlight) : palette().color(QPalette::Window));
    link.setColor(QPalette::WindowText,
                  focused ? palette().color(QPalette::HighlightedText) : ReadableLinkColour(palette()));
    ui->Label4->setAutoFillBackground(focused);
    ui->Label4->setPalette(link);
}

void TAboutBoxMy::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Each showing starts at OK, wherever the focus was when it last closed.
    if (!event->spontaneous()) ui->bOK->setFocus(Qt::OtherFocusReason);
}

void TAboutBoxMy::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && ui) ColourLink();
}

bool TAboutBoxMy::eventFilter(QObject* watched, QEvent* event)
{
    if (ui && watched == ui->Label4) {
        switch (event->type()) {
        case QEvent::MouseButtonRelease: {
            const auto* me = static_cast<QMouseEvent*>(event);
            if (me->button() == Qt::LeftButton && ui->Label4->rect().contains(me->position().toPoint())) {
                Label4Click();
                return true;
            }
            break;
        }
        case QEvent::KeyPress: {
            // Only from the box on show: a platform may leave a closed
            // window's focus widget the target of keys.
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (isVisible() && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
                Label4Click();
                return true;
            }
            break;
        }
        case QEvent::FocusIn:
        case QEvent::FocusOut: ColourLink(); break;
        default: break;
        }
    }
    return QDialog::eventFilter(watched, event);
}
