#include "BGCUtil.h"

namespace bgc {

// Until the reference conversion is in place, lines pass unchanged and no file is
// converted.
QString TBankGiroObject::ConvertAvprickLine(const QString& Line) { return Line; }
QString TBankGiroObject::ConvertBGMAXLine(const QString& Line) { return Line; }
QString TBankGiroObject::ConvertTotalInLine(const QString& Line) { return Line; }
int TBankGiroObject::ConvertReferences(QStringList&) { return 0; }
int TBankGiroObject::ConvertReferencesInAvprickningsfil(QStringList&) { return 0; }
int TBankGiroObject::ConvertReferencesInBGMAXfil(QStringList&) { return 0; }
int TBankGiroObject::ConvertReferencesInTotalIn(QStringList&) { return 0; }

QString TBankGiroObject::DoCleanupHandelsbankenRef(const QString& Line, int) { return Line; }

} // namespace bgc
