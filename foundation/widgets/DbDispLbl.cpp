/*
 * Keeps a label's text equal to the display label of one named field. Every link event and every
 * change of field or dataset recomputes the caption through updateCaption.
 */
#include "foundation/widgets/DbDispLbl.h"

namespace foundation {

void TDisplayDataLink::ActiveChanged()
{
    TDataLink::ActiveChanged();
    changed();
}

void TDisplayDataLink::DataSetChanged()
{
    TDataLink::DataSetChanged();
    changed();
}

void TDisplayDataLink::LayoutChanged()
{
    TDataLink::LayoutChanged();
    changed();
}

void TDisplayDataLink::changed()
{
    if (OnChange)
        OnChange(*this);
}

TDBDisplayLabel::TDBDisplayLabel(QWidget* parent)
    : QLabel(parent)
{
    // A label's text could read as markup ("<Invalid data link>" does).
    setTextFormat(Qt::PlainText);
    FDataLink.OnChange = [this](TDisplayDataLink&) { updateCaption(); };
    updateCaption();
}

TDBDisplayLabel::~TDBDisplayLabel()
{
    // Stops link events from calling into the label while it is destroyed.
    FDataLink.OnChange = nullptr;
}

void TDBDisplayLabel::SetDataField(const QString& FieldName)
{
    FDataField = FieldName;
    updateCaption();
}

void TDBDisplayLabel::SetDataSource(platform::TDataSet* DataSet)
{
    FDataLink.SetDataSet(DataSet);
    updateCaption();
}

void TDBDisplayLabel::updateCaption()
{
    // Stays the invalid text when there is no dataset or no field of that name.
    QString caption = QString::fromLatin1(kInvalidDataLink);
    if (platform::TDataSet* ds = FDataLink.DataSet())
        if (platform::TField* field = ds->FindField(FDataField))
            caption = field->DisplayLabel();
    if (caption != text())
        setText(caption);
}

} // namespace foundation
