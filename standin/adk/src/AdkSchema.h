#pragma once
// The SQL tables of a company database: one per SQL table the catalogue names, with an
// "id" key, the document type where tables share one, and the owner and position of a
// document's rows; indexes for every sort order and the unique key.
#include "standin/adk/src/AdkCatalogue.h"

#include <functional>
#include <string>
#include <vector>

namespace adkstandin {

// The database file of every company folder (the application opens the same file).
inline constexpr const char* kCompanyDatabase = "company.db";

// "CREATE ... IF NOT EXISTS" statements; `wanted` picks SQL tables (all when empty).
std::vector<std::string> SchemaStatements(const Catalogue& cat,
                                          const std::function<bool(const std::string& sqlTable)>& wanted = {});

// The column declaration of a field in CREATE TABLE.
std::string ColumnDeclaration(const FieldDef& f);

} // namespace adkstandin
