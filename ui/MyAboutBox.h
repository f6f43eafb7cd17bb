// A reusable About box: an emblem, the product name, version and description
// read from the executable's own version data, a contact e-mail address and a
// web site link.  It knows nothing of the program that uses it: the owner
// hands it the emblem and the maker's addresses.
#pragma once

#include <QColor>
#include <QDialog>
#include <QPalette>
#include <QString>
#include <QUrl>
#include <cstdint>
#include <memory>

namespace Ui {
class AboutBoxMy;
}

// The least contrast of the link against the window's background (the
// accessibility guidelines' figure for normal text).
inline constexpr double kLinkContrast = 4.5;
// The contrast ratio of two colours, 1 to 21.
double ContrastRatio(QColor a, QColor b);
// The palette's link colour, made lighter or darker as far as it takes to
// stand kLinkContrast against the palette's window colour.
QColor ReadableLinkColour(const QPalette& palette);

// The controls carry the form's names (labProduct, Label4, bOK, ...) as
// object names too.
class TAboutBoxMy : public QDialog {
    Q_OBJECT
public:
    // Reads the version data of `exeName` (the running program's own file
    // when empty) once, now.
    explicit TAboutBoxMy(QWidget* parent = nullptr, const QString& exeName = QString());
    ~TAboutBoxMy() override;

    // Shows the box modally; returns QDialog::Accepted for OK, Rejected for
    // Escape or the close button.
    int ShowModal() { return exec(); }

    // A PNG file drawn to the emblem's size (name@2x.png beside it, twice
    // that, for screens with a higher pixel ratio).
    void SetEmblem(const QString& pngFile);
    // `host` is a host name alone ("www.example.org"); the link opens the
    // site's root page over plain HTTP.
    void SetWebSite(const QString& host);
    void SetEmail(const QString& address);

protected:
    std::unique_ptr<Ui::AboutBoxMy> ui;

    void FormCreate(const QString& exeName);
    // Opens the web site, or says why it cannot.
    void Label4Click();
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // The version data, kept for the box's whole life.
    const void* fTranslation = nullptr;  // first (language, code page) pair
    std::uint32_t fHandle = 0;
    std::uint32_t fSize = 0;
    QByteArray fBlock;
    const void* fValue = nullptr;  // result of the last query
    std::uint32_t fLen = 0;
    QString fQuery;  // the last query path

    QUrl fWebSite;

    QString QueryString(const char* entry);
    // The link's colours, from the palette and the focus.
    void ColourLink();
};
