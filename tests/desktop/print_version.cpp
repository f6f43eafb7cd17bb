// Prints the product name, file version and description stored in the
// version data of the file given as the only argument, one per line, the way
// the About box finds them; exit status 1 if the file has no version data.
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdio>

#include "VersionInfo.h"

using namespace tarnela;

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <executable>\n", argv[0]);
        return 2;
    }
    const QString file = QString::fromLocal8Bit(argv[1]);
    std::uint32_t handle = 0;
    const std::uint32_t size = GetFileVersionInfoSize(file, &handle);
    if (size == 0) return 1;
    QByteArray block(qsizetype(size), '\0');
    if (!GetFileVersionInfo(file, handle, size, block.data())) return 1;
    const void* value = nullptr;
    std::uint32_t len = 0;
    if (!VerQueryValue(block.constData(), size, QStringLiteral("\\VarFileInfo\\Translation"), &value, &len) ||
        len < 4)
        return 1;
    const void* translation = value;
    for (const char* entry : {"ProductName", "FileVersion", "FileDescription"}) {
        QString text;
        if (VerQueryValue(block.constData(), size, StringFileInfoPath(translation, entry), &value, &len))
            text = VersionString(value, len);
        std::printf("%s\n", text.toUtf8().constData());
    }
    return 0;
}
