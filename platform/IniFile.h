#pragma once
// INI files as the Windows profile functions read and write them. Sections and keys
// are found without regard to letter case; a value is the raw text after the first
// "=" with the blanks on both sides of it trimmed (no quotes removed, no escapes);
// lines that are no key (comments, blank lines, stray text) stay where they are when
// the file is rewritten. Files are read as Windows-1252 unless a byte-order mark says
// otherwise, and written as Windows-1252 with CR LF, replaced atomically.
//
// Two ways of writing:
// - WriteThrough (the default): every write, DeleteKey and EraseSection saves the file
//   at once, and every operation first rereads the file when someone else replaced it,
//   so two IniFile objects on one file see each other's writes as they would on Windows.
// - Buffered: the file is read once; writes stay in memory until UpdateFile(). Nothing
//   is written by the destructor, so a failed save always reaches the caller. Meant for
//   writing many keys at once (a whole settings record) in one save.
#include "platform/DateTime.h"
#include "platform/SaveFile.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

namespace platform {

// The path of the entry called `name` in `folder` in whatever letter case it is
// spelled on disk: the exact spelling when that exists, else the first (in sorted
// order) that differs only in case. When there is none, folder + name as given, so
// the caller can create it. An empty folder means the current directory (the result
// then has no folder part either).
QString FindFileNoCase(const QString& folder, const QString& name);

class IniFile {
public:
    enum class Mode { WriteThrough, Buffered };

    // A missing file reads as empty and is created by the first save. When the name
    // does not exist as spelled, a file of the same name in another letter case in
    // the same folder is used instead. `access` says who may read the file once this
    // object has saved it.
    explicit IniFile(const QString& fileName, Mode mode = Mode::WriteThrough, FileAccess access = FileAccess::Default);

    const QString& FileName() const { return m_fileName; }
    Mode mode() const { return m_mode; }

    // The value, also when it is empty; `def` only when the key is missing.
    QString ReadString(const QString& section, const QString& key, const QString& def) const;
    // An empty or missing value, or one that is no integer, gives `def`. Hex with "0x"
    // or "$" is accepted.
    int ReadInteger(const QString& section, const QString& key, int def) const;
    // A missing or empty value gives `def`; otherwise the leading decimal number (after
    // blanks, with an optional sign; no digits count as 0) is True when it is not 0.
    bool ReadBool(const QString& section, const QString& key, bool def) const;
    // In the run's FormatSettings; a text that does not convert gives `def`.
    double ReadFloat(const QString& section, const QString& key, double def) const;
    TDateTime ReadDate(const QString& section, const QString& key, TDateTime def) const;
    TDateTime ReadDateTime(const QString& section, const QString& key, TDateTime def) const;

    // Raise platform::Exception when the file cannot be saved (WriteThrough), or when
    // the section, key or value would break the file's lines (a line break, "=" in a
    // key, an empty name).
    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteInteger(const QString& section, const QString& key, int value);
    void WriteBool(const QString& section, const QString& key, bool value);   // "1" / "0"
    void WriteFloat(const QString& section, const QString& key, double value);
    void WriteDate(const QString& section, const QString& key, TDateTime value);
    void WriteDateTime(const QString& section, const QString& key, TDateTime value);

    // Key names of a section in file order (each once, first spelling).
    QStringList ReadSection(const QString& section) const;
    // Every section header in file order, empty sections included (each name once).
    QStringList ReadSections() const;
    // "key=value" for every key of the section.
    QStringList ReadSectionValues(const QString& section) const;
    // True when the section holds at least one key; an empty header does not count.
    bool SectionExists(const QString& section) const;
    // True when the key is present, whatever its value (an empty one too).
    bool ValueExists(const QString& section, const QString& key) const;
    // True when a header of that name is in the file, even with no keys under it.
    bool HasSectionHeader(const QString& section) const;

    // Adds an empty section at the end unless the file has one of that name.
    void AddSection(const QString& section);
    // Removes every section of that name with all its lines (comments included).
    void EraseSection(const QString& section);
    // Removes the key's lines from the section; a missing key is no error.
    void DeleteKey(const QString& section, const QString& key);

    // Buffered: saves the file when anything was changed. WriteThrough: nothing to do.
    void UpdateFile();

private:
    struct Line {
        QString raw;      // the line as read or last written
        QString key;      // empty for a line that is no key
        QString value;
    };
    struct Section {
        QString name;
        QString header;   // raw header line
        std::vector<Line> lines;
        QHash<QString, qsizetype> keys;   // folded key -> first line holding it
        void reindex();
    };
    struct Stamp {
        bool exists = false;
        quint64 dev = 0, ino = 0;
        qint64 size = 0, mtimeNs = 0;
        bool operator==(const Stamp&) const = default;
    };

    static Stamp stampOf(const QString& fileName);
    void load() const;
    void refresh() const;
    void changed();
    void save();
    const Section* findSection(const QString& section) const;
    QStringList sectionKeys(const QString& section, bool withValues) const;
    const Line* findKey(const QString& section, const QString& key) const;
    Section& sectionForWrite(const QString& section);

    QString m_fileName;
    Mode m_mode;
    FileAccess m_access;
    // The parsed file; reloaded lazily by const readers in WriteThrough mode.
    mutable std::vector<Line> m_preamble;   // lines before the first section
    mutable std::vector<Section> m_sections;
    mutable QHash<QString, qsizetype> m_sectionIndex;   // folded name -> first section
    mutable Stamp m_stamp;
    mutable bool m_unreadable = false;
    bool m_dirty = false;
};

} // namespace platform
