#include "platform/widgets/QtTranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <utility>

namespace platform {

namespace {

// Texts of Qt's file dialog that Debian's Swedish catalogue (written for an older Qt)
// does not hold.
struct SupplementText {
    const char* context;
    const char* source;
    const char* swedish;
};
const SupplementText kSupplement[] = {
    {"QFileDialog", "Look in:", "Leta i:"},
    {"QFileDialog", "&Choose", "&Välj"},
    {"QFileDialog", "&New Folder", "&Ny mapp"},
    {"QFileDialog", "Go back", "Gå bakåt"},
    {"QFileDialog", "Go forward", "Gå framåt"},
    {"QFileDialog", "Go to the parent directory", "Gå till överordnad mapp"},
    {"QFileDialog", "Create a New Folder", "Skapa en ny mapp"},
    {"QFileDialog", "Change to list view mode", "Visa som lista"},
    {"QFileDialog", "Change to detail view mode", "Visa med detaljer"},
    {"QFileDialog", "Sidebar", "Sidopanel"},
    {"QFileDialog", "List of places and bookmarks", "Platser och bokmärken"},
    {"QFileDialog", "Files", "Filer"},
    {"QFileSystemModel", "Computer", "Dator"},
    {"QAbstractFileIconProvider", "Folder", "Mapp"},
    {"QAbstractFileIconProvider", "Drive", "Enhet"},
    {"QAbstractFileIconProvider", "Shortcut", "Genväg"},
    {"QAbstractFileIconProvider", "Unknown", "Okänd"},
};

// Contexts today's Qt asks under whose texts the older catalogue holds under another
// name: the standard buttons, and the context menu of multi-line text fields.
const std::pair<const char*, const char*> kRenamedContexts[] = {
    {"QPlatformTheme", "QDialogButtonBox"},
    {"QWidgetTextControl", "QTextControl"},
};

// Asked after the catalogue.
class SwedishSupplement : public QTranslator {
public:
    SwedishSupplement(const QTranslator* Catalogue, QObject* Parent) : QTranslator(Parent), m_catalogue(Catalogue) {}

    QString translate(const char* context, const char* sourceText, const char* disambiguation, int n) const override
    {
        if (!context || !sourceText)
            return {};
        if (m_catalogue)
            for (const auto& [asked, held] : kRenamedContexts)
                if (qstrcmp(context, asked) == 0)
                    if (QString t = m_catalogue->translate(held, sourceText, disambiguation, n); !t.isEmpty())
                        return t;
        for (const SupplementText& s : kSupplement)
            if (qstrcmp(context, s.context) == 0 && qstrcmp(sourceText, s.source) == 0)
                return QString::fromUtf8(s.swedish);
        return {};
    }
    bool isEmpty() const override { return false; }

private:
    const QTranslator* m_catalogue;
};

} // namespace

bool InstallSwedishQtTranslation(QCoreApplication& Application, const QString& Folder)
{
    const QString folder = Folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : Folder;
    auto* catalogue = new QTranslator(&Application);
    const bool loaded = catalogue->load(QStringLiteral("qt_sv"), folder);
    if (!loaded) {
        delete catalogue;
        catalogue = nullptr;
    }
    // The translator installed last is asked first: the catalogue, then the supplement.
    Application.installTranslator(new SwedishSupplement(catalogue, &Application));
    if (catalogue)
        Application.installTranslator(catalogue);
    return loaded;
}

} // namespace platform
