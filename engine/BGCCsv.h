#pragma once
// What the converters and the readers of the Dibs, Klarna and Handelsbanken exports share:
// fields split at one delimiter without quoting, and an amount in kronor read as whole öre.
#include "engine/BGCMoney.h"
#include "engine/BGCTypes.h"

#include <QChar>
#include <QString>
#include <QStringView>
#include <optional>
#include <vector>

namespace bgc {

// The fields of a line split at one delimiter, without quoting; a closing delimiter opens
// no empty field.
void SplitCsvFields(QStringView line, QChar delimiter, std::vector<QStringView>& fields);

// Field `index` of the split line; empty when the line has none (a column the header
// lacks has index -1).
QStringView CsvField(const std::vector<QStringView>& fields, int index);

// An amount of an export in kronor, times aRate, as whole öre. aDecimalPoint: the export
// writes a decimal point whatever the locale. Blanks and the locale's thousand separator
// are ignored. An empty field is 0; a field that holds something else than a number
// raises platform::Exception naming aReference, rather than go on as 0.
TOre CsvAmountToOre(const QString& aAmount, bool aDecimalPoint, const QString& aReference, double aRate);
// The same amount; nothing when the field is empty or holds something else than a number.
std::optional<TOre> TryCsvAmount(const QString& aAmount, bool aDecimalPoint, double aRate);

} // namespace bgc
