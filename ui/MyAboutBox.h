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
// object names too. They are made when the box is first shown: a program that
// creates its box at start-up pays for reading the version data then, and for
// the controls and their fonts only when the box is first opened.
class TAboutBoxMy : public QDialog {
    Q_OBJECT
public:
    // Reads the version data of `exeName` (the running program's own file
    // when empty) once, now.
    explicit TAboutBoxMy(QWidget* parent = nullptr, const QString& exeName = QString());
    ~TAboutBoxMy() override;

    // Makes the controls unless they exist; showing the box does it first.
    void MakeControls();
    void setVisible(bool visible) override;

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
    // Null until the controls are made.
    std::unique_ptr<Ui::AboutBoxMy> ui;

    // Opens the web site, or says why it cannot.
    void Label4Click();
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // What the controls show, kept until they are made.
    QString product_, version_, description_;
    QString emblem_, host_, email_;
    QUrl webSite_;

    void ShowEmblem();
    void ShowWebSite();
    void ShowEmail();
    // The link's colours, from the palette and the focus.
    void ColourLink();
};
