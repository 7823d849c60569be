#pragma once
// The in-memory records of the settings and lookup tables are declared as tables of
// fields: name, type, size and display label, all UTF-8.
#include "platform/DataSet.h"

#include <initializer_list>

namespace app {

struct TFieldDecl {
    const char* name;
    platform::TFieldType type;
    int size;
    const char* label;  // null: none
};

// Names the dataset and adds the fields; the caller creates it once it has all of them.
inline void DefineFields(platform::TClientDataSet& ds, const char* name, std::initializer_list<TFieldDecl> fields)
{
    ds.SetName(QString::fromLatin1(name));
    for (const TFieldDecl& d : fields) {
        platform::TField* f = ds.AddField(QString::fromUtf8(d.name), d.type, d.size);
        if (d.label)
            f->SetDisplayLabel(QString::fromUtf8(d.label));
    }
}

} // namespace app
