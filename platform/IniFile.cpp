/*
 * Loads an INI-style text file into memory as preamble lines and sections, and keeps each line's
 * raw text so that a save rewrites untouched lines exactly. Section and key lookups ignore case
 * through case folding and go through hash indexes in which the first of duplicate names wins. In
 * WriteThrough mode each access compares the file's stat stamp (device, inode, size, nanosecond
 * mtime) and reloads on a difference, and each change saves at once. In Buffered mode changes only
 * mark the object dirty until UpdateFile. Writes reject names and values that would read back
 * differently, and refuse to change a file that exists but could not be opened.
 */
#include "platform/IniFile.h"

#include "platform/Ansi.h"
#include "platform/Format.h"
#include "platform/SysUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace platform {

namespace {

QString fold(const QString& s) { return s.toCaseFolded(); }

bool hasLineBreak(const QString& s)
{
    return s.contains(QLatin1Char('\r')) || s.contains(QLatin1Char('\n'));
}

// A leading decimal number as the profile functions read one: blanks, a sign, digits;
// whatever follows is ignored and no digits at all read as 0.
qint64 leadingInteger(const QString& s)
{
    qsizetype i = 0;
    while (i < s.size() && s[i].unicode() <= 32) ++i;
    bool neg = false;
    if (i < s.size() && (s[i] == QLatin1Char('-') || s[i] == QLatin1Char('+')))
        neg = s[i++] == QLatin1Char('-');
    qint64 v = 0;
    for (; i < s.size() && s[i] >= QLatin1Char('0') && s[i] <= QLatin1Char('9'); ++i) {
        if (v < (qint64(1) << 40))   // enough to tell zero from non-zero without overflow
            v = v * 10 + (s[i].unicode() - '0');
    }
    return neg ? -v : v;
}

} // namespace

// An existing exact path, or an empty name, is returned as is. Otherwise the folder, hidden and
// system entries included, is listed sorted by name and the first case-insensitive match wins.
// With no match the exact path is returned, so a later save creates the file under the given
// spelling.
QString FindFileNoCase(const QString& folder, const QString& name)
{
    const QString prefix = folder.isEmpty() ? QString() : IncludeTrailingPathDelimiter(folder);
    const QString exact = prefix + name;
    if (name.isEmpty() || QFileInfo::exists(exact))
        return exact;
    QDir dir(folder.isEmpty() ? QStringLiteral(".") : folder);
    const QStringList entries = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                              QDir::Name);
    for (const QString& e : entries)
        if (e.compare(name, Qt::CaseInsensitive) == 0)
            return prefix + e;
    return exact;
}

// Maps each folded key to its line index. It must be rerun after any change that shifts line
// positions; QHash::insert replaces, so an earlier line overwrites a later one.
void IniFile::Section::reindex()
{
    keys.clear();
    // From the end, so that the first of duplicate keys is the one found.
    for (qsizetype i = qsizetype(lines.size()) - 1; i >= 0; --i)
        if (!lines[i].key.isEmpty())
            keys.insert(fold(lines[i].key), i);
}

IniFile::IniFile(const QString& fileName, Mode mode, FileAccess access) : m_mode(mode), m_access(access)
{
    const QFileInfo fi(fileName);
    const bool bare = !fileName.contains(QLatin1Char('/'));
    // A name without '/' is searched with an empty folder, so the stored name gets no "./" prefix.
    m_fileName = fi.exists() ? fileName : FindFileNoCase(bare ? QString() : fi.path(), fi.fileName());
    load();
}

IniFile::Stamp IniFile::stampOf(const QString& fileName)
{
    Stamp s;
    struct stat st {};
    // When stat fails the stamp keeps its default and reads as not existing.
    if (::stat(QFile::encodeName(fileName).constData(), &st) != 0)
        return s;
    s.exists = true;
    s.dev = quint64(st.st_dev);
    s.ino = quint64(st.st_ino);
    s.size = qint64(st.st_size);
    s.mtimeNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return s;
}

void IniFile::load() const
{
    // Everything is cleared first, so a missing or unopenable file leaves the object empty. A
    // missing file is not unreadable, and writes create it.
    m_preamble.clear();
    m_sections.clear();
    m_sectionIndex.clear();
    m_unreadable = false;
    m_stamp = stampOf(m_fileName);
    if (!m_stamp.exists)
        return;
    QFile f(m_fileName);
    if (!f.open(QIODevice::ReadOnly)) {
        m_unreadable = true;
        return;
    }
    const QStringList lines = SplitLines(DecodeText(f.readAll()));
    for (const QString& raw : lines) {
        const QString t = Trim(raw);
        // A line is a header only if a ']' follows the '['. Text after the last ']' is left out of
        // the name but kept in the header's raw text, so "[a]x" names section "a". A '[' with no
        // ']' is read as an ordinary line.
        if (t.startsWith(QLatin1Char('['))) {
            const qsizetype close = t.lastIndexOf(QLatin1Char(']'));
            if (close > 0) {
                Section s;
                s.name = Trim(t.mid(1, close - 1));
                s.header = raw;
                m_sections.push_back(std::move(s));
                continue;
            }
        }
        Line line{raw, {}, {}};
        const qsizetype eq = t.indexOf(QLatin1Char('='));
        // Requiring eq > 0 means a line starting with '=' has no key, and ';' lines are comments.
        // Keyless lines keep only their raw text. "a = b" gives key "a" and value "b".
        if (eq > 0 && !t.startsWith(QLatin1Char(';'))) {
            line.key = TrimRight(t.left(eq));
            line.value = TrimLeft(t.mid(eq + 1));
        }
        if (m_sections.empty())
            m_preamble.push_back(std::move(line));
        else
            m_sections.back().lines.push_back(std::move(line));
    }
    // From the end, so that the first section of a name is the one found.
    for (qsizetype i = qsizetype(m_sections.size()) - 1; i >= 0; --i) {
        m_sectionIndex.insert(fold(m_sections[i].name), i);
        m_sections[i].reindex();
    }
}

void IniFile::refresh() const
{
    // Buffered mode never reloads, so another process's edits stay unseen until the object is
    // recreated.
    if (m_mode == Mode::WriteThrough && !(stampOf(m_fileName) == m_stamp))
        load();
}

const IniFile::Section* IniFile::findSection(const QString& section) const
{
    refresh();
    const auto it = m_sectionIndex.constFind(fold(Trim(section)));
    // The pointer stays valid only until the next reload or the next change to the section list.
    return it == m_sectionIndex.cend() ? nullptr : &m_sections[*it];
}

const IniFile::Line* IniFile::findKey(const QString& section, const QString& key) const
{
    const Section* s = findSection(section);
    if (!s)
        return nullptr;
    const auto it = s->keys.constFind(fold(Trim(key)));
    return it == s->keys.cend() ? nullptr : &s->lines[*it];
}

QString IniFile::ReadString(const QString& section, const QString& key, const QString& def) const
{
    const Line* l = findKey(section, key);
    return l ? l->value : def;
}

int IniFile::ReadInteger(const QString& section, const QString& key, int def) const
{
    const QString s = ReadString(section, key, QString());
    // An empty value, such as a key written as "a=", gives def without being parsed.
    return s.isEmpty() ? def : StrToIntDef(s, def);
}

bool IniFile::ReadBool(const QString& section, const QString& key, bool def) const
{
    const QString s = ReadString(section, key, QString());
    // Unlike ReadInteger, only the leading integer matters: "1abc" reads true, while "yes" and
    // "0x1" read false.
    return s.isEmpty() ? def : leadingInteger(s) != 0;
}

double IniFile::ReadFloat(const QString& section, const QString& key, double def) const
{
    const QString s = ReadString(section, key, QString());
    if (s.isEmpty())
        return def;
    // WriteFloat's FloatToStr and this parse both use the process-wide settings, so a value
    // round-trips only while the decimal separator is unchanged.
    return TryStrToFloat(s).value_or(def);
}

TDateTime IniFile::ReadDate(const QString& section, const QString& key, TDateTime def) const
{
    const QString s = ReadString(section, key, QString());
    if (s.isEmpty())
        return def;
    return TryStrToDate(s).value_or(def);
}

TDateTime IniFile::ReadDateTime(const QString& section, const QString& key, TDateTime def) const
{
    const QString s = ReadString(section, key, QString());
    if (s.isEmpty())
        return def;
    return TryStrToDateTime(s).value_or(def);
}

// The effective keys of a section (the first of repeated keys counts), in file order.
QStringList IniFile::sectionKeys(const QString& section, bool withValues) const
{
    QStringList out;
    const Section* s = findSection(section);
    if (!s)
        return out;
    for (qsizetype i = 0; i < qsizetype(s->lines.size()); ++i) {
        const Line& l = s->lines[i];
        // A line counts only if the index stored for its folded key is its own. With "a=1"
        // followed by "A=2", keys holds 0 for "a", so only "a=1" is listed.
        if (!l.key.isEmpty() && s->keys.value(fold(l.key)) == i)
            out.append(withValues ? l.key + QLatin1Char('=') + l.value : l.key);
    }
    return out;
}

QStringList IniFile::ReadSection(const QString& section) const { return sectionKeys(section, false); }

QStringList IniFile::ReadSections() const
{
    refresh();
    QStringList out;
    // The same first-wins rule applies to sections, so repeated headers are listed once, with the
    // first spelling.
    for (qsizetype i = 0; i < qsizetype(m_sections.size()); ++i)
        if (m_sectionIndex.value(fold(m_sections[i].name)) == i)
            out.append(m_sections[i].name);
    return out;
}

QStringList IniFile::ReadSectionValues(const QString& section) const { return sectionKeys(section, true); }

bool IniFile::SectionExists(const QString& section) const
{
    const Section* s = findSection(section);
    // A header with only comments or blank lines is not reported, while HasSectionHeader does
    // report it.
    return s && !s->keys.isEmpty();
}

bool IniFile::ValueExists(const QString& section, const QString& key) const
{
    return findKey(section, key) != nullptr;
}

bool IniFile::HasSectionHeader(const QString& section) const
{
    return findSection(section) != nullptr;
}

IniFile::Section& IniFile::sectionForWrite(const QString& section)
{
    // Refreshing first makes a WriteThrough write land on the file's current content rather than
    // on a stale copy.
    refresh();
    if (m_unreadable)
        throw Exception(QStringLiteral("Kan inte läsa filen %1.").arg(m_fileName));
    const QString name = Trim(section);
    if (name.isEmpty() || hasLineBreak(name))
        throw Exception(QStringLiteral("Ogiltigt avsnittsnamn \"%1\" i %2.").arg(section, m_fileName));
    const QString f = fold(name);
    const auto it = m_sectionIndex.constFind(f);
    if (it != m_sectionIndex.cend())
        return m_sections[*it];
    Section s;
    s.name = name;
    s.header = QLatin1Char('[') + name + QLatin1Char(']');
    // The new section is appended and indexed at its position. A reference returned earlier may be
    // invalidated by this push_back.
    m_sectionIndex.insert(f, qsizetype(m_sections.size()));
    m_sections.push_back(std::move(s));
    return m_sections.back();
}

void IniFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    const QString k = Trim(key);
    // Such a key would read back as something else: '=' would split it, '[' would make a header,
    // ';' a comment, and a line break a new line.
    if (k.isEmpty() || k.contains(QLatin1Char('=')) || k.startsWith(QLatin1Char('['))
        || k.startsWith(QLatin1Char(';')) || hasLineBreak(k))
        throw Exception(QStringLiteral("Ogiltigt nyckelnamn \"%1\" i %2.").arg(key, m_fileName));
    if (hasLineBreak(value))
        throw Exception(QStringLiteral("Värdet för \"%1\" i avsnittet \"%2\" innehåller en radbrytning och kan inte skrivas till %3.")
                            .arg(key, section, m_fileName));
    Section& s = sectionForWrite(section);
    const QString f = fold(k);
    const auto it = s.keys.constFind(f);
    if (it != s.keys.cend()) {
        Line& l = s.lines[*it];
        if (l.value == value)
            return;   // the file already reads so; spare the save
        l.value = value;
        // The line is rebuilt from the stored key spelling, so spacing such as "a = 1" becomes
        // "a=2".
        l.raw = l.key + QLatin1Char('=') + value;
    } else {
        // After the section's last non-blank line, so that blank lines separating it
        // from the next section stay below the new key.
        qsizetype pos = qsizetype(s.lines.size());
        while (pos > 0 && Trim(s.lines[pos - 1].raw).isEmpty())
            --pos;
        // If the lines are "x=1", "", "", pos is 1. Only blank lines shift, so every stored key
        // index stays valid.
        s.lines.insert(s.lines.begin() + pos, Line{k + QLatin1Char('=') + value, k, value});
        s.keys.insert(f, pos);   // only blank lines, no keys, lie after it
    }
    changed();
}

void IniFile::WriteInteger(const QString& section, const QString& key, int value)
{
    WriteString(section, key, QString::number(value));
}

void IniFile::WriteBool(const QString& section, const QString& key, bool value)
{
    // ReadBool reads "1" and "0" back through leadingInteger.
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniFile::WriteFloat(const QString& section, const QString& key, double value)
{
    WriteString(section, key, FloatToStr(value));
}

void IniFile::WriteDate(const QString& section, const QString& key, TDateTime value)
{
    WriteString(section, key, DateToStr(value));
}

void IniFile::WriteDateTime(const QString& section, const QString& key, TDateTime value)
{
    WriteString(section, key, DateTimeToStr(value));
}

void IniFile::AddSection(const QString& section)
{
    const qsizetype before = qsizetype(m_sections.size());
    sectionForWrite(section);
    // An existing section triggers no save.
    if (qsizetype(m_sections.size()) != before)
        changed();
}

void IniFile::EraseSection(const QString& section)
{
    refresh();
    const QString f = fold(Trim(section));
    // A name that is not present returns before the unreadable check, so it never throws.
    if (!m_sectionIndex.contains(f))
        return;
    if (m_unreadable)
        throw Exception(QStringLiteral("Kan inte läsa filen %1.").arg(m_fileName));
    // Removes every section with this name, duplicates included. Each section's own key indexes
    // are unaffected, so only the section index is rebuilt.
    std::erase_if(m_sections, [&](const Section& s) { return fold(s.name) == f; });
    m_sectionIndex.clear();
    for (qsizetype i = qsizetype(m_sections.size()) - 1; i >= 0; --i)
        m_sectionIndex.insert(fold(m_sections[i].name), i);
    changed();
}

void IniFile::DeleteKey(const QString& section, const QString& key)
{
    refresh();
    const auto it = m_sectionIndex.constFind(fold(Trim(section)));
    if (it == m_sectionIndex.cend())
        return;
    Section& s = m_sections[*it];
    const QString f = fold(Trim(key));
    if (!s.keys.contains(f))
        return;
    if (m_unreadable)
        throw Exception(QStringLiteral("Kan inte läsa filen %1.").arg(m_fileName));
    // Removes every line with this key, duplicates included, but only within the first section of
    // that name.
    std::erase_if(s.lines, [&](const Line& l) { return !l.key.isEmpty() && fold(l.key) == f; });
    s.reindex();
    changed();
}

void IniFile::changed()
{
    m_dirty = true;
    if (m_mode == Mode::WriteThrough)
        save();
}

void IniFile::UpdateFile()
{
    // WriteThrough mode has already saved on each change.
    if (m_mode == Mode::Buffered && m_dirty)
        save();
}

void IniFile::save()
{
    QStringList out;
    for (const Line& l : m_preamble)
        out.append(l.raw);
    for (const Section& s : m_sections) {
        out.append(s.header);
        for (const Line& l : s.lines)
            out.append(l.raw);
    }
    try {
        SaveLinesToFile(m_fileName, out, m_access);
    } catch (...) {
        // The memory no longer matches the file: the next read starts from the file.
        m_stamp = Stamp{};
        m_stamp.ino = ~quint64(0);
        throw;
    }
    m_dirty = false;
    // The stamp is taken after the write, so this object's own save is not seen as an outside
    // change.
    m_stamp = stampOf(m_fileName);
}

} // namespace platform
