/*
 * Loads a JPEG image from the resource path built from kRcDataPrefix and the name. An empty name
 * or missing resource gives nullptr; data that fails to decode raises EJPEG with the reader's
 * error and the name.
 */
#include "foundation/widgets/JpegResource.h"

#include <QFile>
#include <QImageReader>

namespace foundation {

std::unique_ptr<QImage> LoadJpegResource(const QString& ResourceName)
{
    QFile file(QString::fromLatin1(kRcDataPrefix) + ResourceName);
    if (ResourceName.isEmpty() || !file.exists())
        return nullptr;
    QImageReader reader(&file, "jpeg");
    reader.setAutoDetectImageFormat(false);
    auto image = std::make_unique<QImage>();
    if (!reader.read(image.get()))
        throw EJPEG(QStringLiteral("JPEG error: %1 [%2]").arg(reader.errorString(), ResourceName));
    return image;
}

} // namespace foundation
