#include "MyAboutBox.h"

#include "ui_MyAboutBox.h"

#include "Fonts.h"
#include "Images.h"
#include "Shell.h"
#include "VersionInfo.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QPixmap>

using namespace tarnela;

TAboutBoxMy::TAboutBoxMy(QWidget* parent, const QString& exeName)
    : QDialog(parent), ui(std::make_unique<Ui::AboutBoxMy>())
{
    // The form's font, MS Sans Serif where installed, 11 pixels high; every
    // label takes it, the three captions in bold. Set before the controls
    // exist, so that they are made with it rather than changed to it.
    setFont(FormFont(QStringLiteral("MS Sans Serif"), 11));
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(420, 184);

    // Bevels: a sunken line along one edge of their box.
    ui->Bevel1->setShape(TBevel::Shape::LeftLine);
    ui->Bevel2->setShape(TBevel::Shape::BottomLine);

    QPalette link = ui->Label4->palette();
    link.setColor(QPalette::WindowText, Qt::blue);
    ui->Label4->setPalette(link);
    ui->Label4->installEventFilter(this);
    // Texts from the version data and the build settings are shown as they are.
    for (QLabel* l : {ui->labProduct, ui->labVersion, ui->labDescription, ui->Label4, ui->Label5})
        l->setTextFormat(Qt::PlainText);

    connect(ui->bOK, &QPushButton::clicked, this, &QDialog::accept);

    FormCreate(exeName.isEmpty() ? QCoreApplication::applicationFilePath() : exeName);
    for (QLabel* l : {ui->Label1, ui->Label2, ui->Label3, ui->labProduct, ui->labVersion})
        l->adjustSize();
}

TAboutBoxMy::~TAboutBoxMy() = default;

// Fills the three value labels from the version data; without version data
// they stay empty.
void TAboutBoxMy::FormCreate(const QString& exeName)
{
    ui->labProduct->clear();
    ui->labVersion->clear();
    ui->labDescription->clear();

    fSize = GetFileVersionInfoSize(exeName, &fHandle);
    if (fSize == 0)
        return;
    fBlock.resize(qsizetype(fSize));
    if (!GetFileVersionInfo(exeName, fHandle, fSize, fBlock.data()))
        return;
    std::uint32_t len = 0;
    if (!VerQueryValue(fBlock.constData(), fSize, QStringLiteral("\\VarFileInfo\\Translation"),
                       &fTranslation, &len)
        || len < 4) {
        fTranslation = nullptr;
        return;
    }
    ui->labProduct->setText(QueryString("ProductName"));
    ui->labVersion->setText(QueryString("FileVersion"));
    ui->labDescription->setText(QueryString("FileDescription"));
}

// The string `entry` of the first translation's table; empty when absent.
QString TAboutBoxMy::QueryString(const char* entry)
{
    fQuery = StringFileInfoPath(fTranslation, entry);
    fValue = nullptr;
    fLen = 0;
    if (!VerQueryValue(fBlock.constData(), fSize, fQuery, &fValue, &fLen))
        return QString();
    return VersionString(fValue, fLen);
}

// The emblem comes drawn to the size of its box and, as name@2x.png, to twice
// that; other pixel ratios scale the larger one.
void TAboutBoxMy::SetEmblem(const QString& pngFile)
{
    const qreal dpr = devicePixelRatioF();
    const QSize size = ui->Image1->size() * dpr;
    QImage image;
    if (dpr > 1) {
        QString large = pngFile;
        large.insert(large.endsWith(QLatin1String(".png")) ? large.size() - 4 : large.size(),
                     QLatin1String("@2x"));
        image = ReadPng(large);
    }
    if (image.isNull()) image = ReadPng(pngFile);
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
    ui->Label4->setText(host);
    ui->Label4->adjustSize();
    fWebSite = host.isEmpty() ? QUrl() : QUrl(QStringLiteral("http://%1/").arg(host));
}

void TAboutBoxMy::SetEmail(const QString& address)
{
    ui->Label5->setText(address);
    ui->Label5->adjustSize();
}

void TAboutBoxMy::Label4Click()
{
    if (fWebSite.isValid())
        ShellOpen(fWebSite);
}

bool TAboutBoxMy::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->Label4 && event->type() == QEvent::MouseButtonRelease) {
        const auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() == Qt::LeftButton && ui->Label4->rect().contains(me->position().toPoint())) {
            Label4Click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
