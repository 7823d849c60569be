#pragma once
// Pictures kept among the program's raw-data resources: files compiled into the program
// as Qt resources under the prefix "/rcdata", each under its resource name as alias
// (":/rcdata/SPLASH").
#include "platform/SysUtils.h"

#include <QImage>
#include <QString>
#include <memory>

namespace foundation {

inline constexpr char kRcDataPrefix[] = ":/rcdata/";

// The picture decoder's failure.
class EJPEG : public platform::Exception {
public:
    using Exception::Exception;
};

// The JPEG picture held by the raw-data resource ResourceName, owned by the caller;
// nullptr when there is no such resource. Raises EJPEG when the resource is no JPEG.
std::unique_ptr<QImage> LoadJpegResource(const QString& ResourceName);

} // namespace foundation
