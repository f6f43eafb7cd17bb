// Holds the X clipboard with given data under given MIME types, as an
// application that copied them would, until another client takes it over or
// the process is ended. Prints "ready" once the clipboard is ours.
//   clipboard_owner TYPE=FILE [TYPE=FILE ...]
// A word processor offers a table both as text/plain and as text/html; xclip
// can offer only one type at a time.
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    auto* mime = new QMimeData;
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) {
        std::fprintf(stderr, "usage: clipboard_owner TYPE=FILE ...\n");
        return 2;
    }
    for (const QString& arg : args) {
        const qsizetype eq = arg.indexOf(u'=');
        QFile file(arg.mid(eq + 1));
        if (eq <= 0 || !file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "clipboard_owner: cannot read %s\n", qPrintable(arg));
            return 2;
        }
        mime->setData(arg.left(eq), file.readAll());
    }
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setMimeData(mime);
    // Ours until another client copies something.
    QObject::connect(clipboard, &QClipboard::changed, &app, [&](QClipboard::Mode mode) {
        if (mode == QClipboard::Clipboard && !clipboard->ownsClipboard()) app.quit();
    });
    QTimer::singleShot(0, [] {
        std::printf("ready\n");
        std::fflush(stdout);
    });
    return app.exec();
}
