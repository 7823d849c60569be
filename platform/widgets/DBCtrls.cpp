/*
 * Binds data-aware widgets (line edit, check box, lookup list, memo) to one named field each
 * through a TFieldDataLink. The link shows the field through OnDataChange, which each control sets
 * to its showField. It writes the widget's value back through OnUpdateData once the user has
 * changed it: UserChanged puts the dataset into editing and marks the change pending, and
 * UpdateRecord writes it now or on focus-out or Enter. m_writing mutes the notice caused by the
 * control's own write. SetDataSourceOfControls binds the controls under a widget to a dataset.
 */
#include "platform/widgets/DBCtrls.h"

#include "platform/DialogService.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QScopedValueRollback>

namespace platform {

// ---- The field link -----------------------------------------------------------------

TField* TFieldDataLink::Field() const
{
    TDataSet* ds = DataSet();
    // Null means unbound: no dataset, an inactive one, no field name, or a field the dataset
    // lacks.
    return ds && ds->Active() && !FieldName.isEmpty() ? ds->FindField(FieldName) : nullptr;
}

bool TFieldDataLink::Edit()
{
    if (!Field())
        return false;
    TDataSet& ds = *DataSet();
    if (ds.State() == dsBrowse)
        ds.Edit();
    // True only when the dataset really ends up editing or inserting; any other state gives false.
    return ds.State() == dsEdit || ds.State() == dsInsert;
}

void TFieldDataLink::UpdateRecord()
{
    // A pending change stays marked when Edit fails or OnUpdateData throws, so a later call tries
    // again.
    if (!m_modified || !Field() || !OnUpdateData)
        return;
    if (!Edit())
        return;
    // While the handler writes, RecordChanged returns early, so the widget is not refilled from
    // the field in the middle of the write.
    const QScopedValueRollback<bool> writing(m_writing, true);
    OnUpdateData();
    m_modified = false;
}

void TFieldDataLink::UserChanged(bool TakeNow)
{
    if (!Edit()) {
        // A change the dataset cannot take is dropped and the field's value is shown again.
        Reset();
        return;
    }
    m_modified = true;
    // With TakeNow the value is written at once; otherwise it waits for focus-out or Enter.
    if (TakeNow)
        UpdateRecord();
}

void TFieldDataLink::Reset()
{
    m_modified = false;
    if (OnDataChange)
        OnDataChange();
}

void TFieldDataLink::RecordChanged(TField* field)
{
    // What the control itself writes is already shown.
    if (m_writing)
        return;
    // A null field (the whole record) or this link's own field refreshes the control and drops any
    // unsaved typing; changes to other fields are ignored.
    if (!field || field == Field())
        Reset();
}

void TFieldDataLink::UpdateData()
{
    UpdateRecord();
}

namespace {

QString fieldText(const TField* f)
{
    return f ? f->AsString() : QString();
}

void showConversionError(const Exception& e)
{
    MessageRequest r;
    r.text = e.message();
    r.type = MsgDlgType::mtError;
    dialogService().message(r);
}

} // namespace

// ---- Edit ---------------------------------------------------------------------------

TDBEdit::TDBEdit(QWidget* parent)
    : TDBControl(parent)
{
    FDataLink.OnDataChange = [this] { showField(); };
    // Field() is non-null here because UpdateRecord checks it before calling.
    FDataLink.OnUpdateData = [this] { FDataLink.Field()->SetAsString(text()); };
    connect(this, &QLineEdit::textEdited, this, &TDBEdit::typed);
    showField();
}



void TDBEdit::showField()
{
    const TField* f = FDataLink.Field();
    // A string field with a positive size limits the input length; every other case allows 32767
    // characters.
    setMaxLength(f && IsStringType(f->DataType()) && f->Size() > 0 ? f->Size() : 32767);
    const QString t = fieldText(f);
    // Comparing first avoids resetting the cursor needlessly; setText does not emit textEdited, so
    // this does not loop back into typed.
    if (t != text())
        setText(t);
}

void TDBEdit::typed()
{
    const TField* f = FDataLink.Field();
    // String fields are written on each keystroke; other types wait until focus-out or Enter,
    // because partial text may not convert.
    FDataLink.UserChanged(f && IsStringType(f->DataType()));
}

void TDBEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    try {
        FDataLink.UpdateRecord();
    } catch (const Exception& e) {
        // The text is selected and focus is taken back so the user can correct it; the change
        // stays pending.
        showConversionError(e);
        selectAll();
        setFocus();
    }
}

void TDBEdit::keyPressEvent(QKeyEvent* event)
{
    // Enter writes the value first; if that fails, the key is not passed on.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        try {
            FDataLink.UpdateRecord();
        } catch (const Exception& e) {
            showConversionError(e);
            selectAll();
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

// ---- Check box ----------------------------------------------------------------------

TDBCheckBox::TDBCheckBox(QWidget* parent)
    : TDBControl(parent)
{
    FDataLink.OnDataChange = [this] { showField(); };
    FDataLink.OnUpdateData = [this] {
        TField* f = FDataLink.Field();
        // Boolean fields take a bool; other fields take the checked or unchecked text.
        if (f->DataType() == ftBoolean)
            f->SetAsBoolean(isChecked());
        else
            f->SetAsString(isChecked() ? FValueChecked : FValueUnchecked);
    };
    // clicked comes only from the user, not from setChecked, so showField never triggers a write.
    connect(this, &QCheckBox::clicked, this, [this] { FDataLink.UserChanged(true); });
    showField();
}



void TDBCheckBox::SetValueChecked(const QString& v)
{
    FValueChecked = v;
    // Redraws the tick against the new checked value.
    FDataLink.Reset();
}

void TDBCheckBox::showField()
{
    const TField* f = FDataLink.Field();
    bool ticked = false;
    if (f && !f->IsNull())
        ticked = f->DataType() == ftBoolean ? f->AsBoolean()
                                            : f->AsString().compare(FValueChecked, Qt::CaseInsensitive) == 0;
    setChecked(ticked);
}


// ---- Lookup list --------------------------------------------------------------------

TDBLookupComboBox::TDBLookupComboBox(QWidget* parent)
    : TDBControl(parent)
{
    setEditable(false);
    FDataLink.OnDataChange = [this] { showField(); };
    FDataLink.OnUpdateData = [this] {
        // With no item chosen, a null variant is written.
        const QVariant key = currentIndex() < 0 ? QVariant() : itemData(currentIndex());
        FDataLink.Field()->SetAsVariant(key);
    };
    // Changes in the list dataset rebuild the items.
    FListLink.OnDataChange = [this] { fillList(); };
    connect(this, &QComboBox::activated, this, [this] { FDataLink.UserChanged(true); });
}



void TDBLookupComboBox::SetKeyField(const QString& v)
{
    FKeyField = v;
    fillList();
}

void TDBLookupComboBox::SetListField(const QString& v)
{
    FListField = v;
    FListLink.FieldName = v;
    fillList();
}

void TDBLookupComboBox::SetListSource(TDataSet* dataSet)
{
    FListLink.SetDataSet(dataSet);
    fillList();
}

void TDBLookupComboBox::fillList()
{
    // Blocking signals keeps clear, addItem and setCurrentIndex from emitting index-change signals
    // while the list is rebuilt.
    const QSignalBlocker quiet(this);
    clear();
    TDataSet* list = FListLink.DataSet();
    const TField* key = list && list->Active() ? list->FindField(FKeyField) : nullptr;
    const TField* text = list && list->Active() ? list->FindField(FListField) : nullptr;
    // Both fields must exist: each row adds its display text with the key value as item data.
    if (key && text)
        for (int row = 0; row < list->RecordCount(); ++row)
            addItem(list->DisplayTextAt(row, text->Index()), list->ValueAt(row, key->Index()));
    // Reselects the item for the current field value after a refill.
    showField();
}

void TDBLookupComboBox::showField()
{
    const QSignalBlocker quiet(this);
    const TField* f = FDataLink.Field();
    int index = -1;
    if (f && !f->IsNull())
        for (int i = 0; i < count(); ++i)
            if (itemData(i).isValid() && itemData(i).toString() == f->AsString()) {
                index = i;
                break;
            }
    setCurrentIndex(index);
}


// ---- Memo ---------------------------------------------------------------------------

TDBMemo::TDBMemo(QWidget* parent)
    : TDBControl(parent)
{
    FDataLink.OnDataChange = [this] { showField(); };
    FDataLink.OnUpdateData = [this] { FDataLink.Field()->SetAsString(toPlainText()); };
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        // textChanged also fires for setPlainText, so FShowing separates the program's own refills
        // from the user's typing.
        if (!FShowing)
            FDataLink.UserChanged(true);
    });
}



void TDBMemo::showField()
{
    const QString t = fieldText(FDataLink.Field());
    if (t != toPlainText()) {
        const QScopedValueRollback<bool> showing(FShowing, true);
        setPlainText(t);
    }
}


// ---- Forms --------------------------------------------------------------------------

namespace {

template <class Control>
void bindAll(QWidget* root, TDataSet* dataSet)
{
    // findChildren searches the whole tree. A control is bound only when the dataset has its
    // DataField, so a null dataset binds none, and unmatched controls keep their current source.
    for (Control* c : root->findChildren<Control*>())
        if (dataSet && dataSet->FindField(c->DataField()))
            c->SetDataSource(dataSet);
}

} // namespace

void SetDataSourceOfControls(QWidget* Root, TDataSet* DataSet)
{
    bindAll<TDBEdit>(Root, DataSet);
    bindAll<TDBCheckBox>(Root, DataSet);
    bindAll<TDBLookupComboBox>(Root, DataSet);
    bindAll<TDBMemo>(Root, DataSet);
}

} // namespace platform
