#include "common/SystemName.h"

#include <QFile>

namespace {

NameEncoder encoder = nullptr;
NameDecoder decoder = nullptr;

} // namespace

QByteArray SystemName(const QString& path)
{
    return encoder ? encoder(path) : QFile::encodeName(path);
}

QString NameFromSystem(QByteArrayView name)
{
    return decoder ? decoder(name) : QFile::decodeName(name.toByteArray());
}

void SetSystemNameCharset(NameEncoder encode, NameDecoder decode)
{
    encoder = encode;
    decoder = decode;
}

bool SystemNamesAreQts()
{
    return encoder == nullptr;
}
