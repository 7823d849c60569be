// The INI reader over any file: every value of every key can be read in every type, and a
// value written and saved reads back while the other keys keep theirs.
#include "FuzzCommon.h"

#include "platform/IniFile.h"

#include <vector>

namespace {

struct Entry {
    QString section, key, value;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = agxfuzz::Bytes(data, size);
    const QString file = agxfuzz::ScratchFile(bytes, ".ini");
    std::vector<Entry> entries;
    {
        platform::IniFile ini(file, platform::IniFile::Mode::Buffered);
        for (const QString& section : ini.ReadSections()) {
            (void)ini.ReadSectionValues(section);
            (void)ini.SectionExists(section);
            for (const QString& key : ini.ReadSection(section)) {
                entries.push_back({section, key, ini.ReadString(section, key, QStringLiteral("\x01"))});
                (void)ini.ReadInteger(section, key, 0);
                (void)ini.ReadBool(section, key, false);
                (void)ini.ReadFloat(section, key, 0);
                (void)ini.ReadDate(section, key, 0);
                (void)ini.ReadDateTime(section, key, 0);
                if (!ini.ValueExists(section, key))
                    agxfuzz::Broken("a key listed in its section does not exist");
            }
        }
        try {
            ini.WriteString(QStringLiteral("Fuzz"), QStringLiteral("Nyckel"), QStringLiteral("Värde = 1"));
            ini.UpdateFile();
        } catch (const platform::Exception&) {
            return 0;
        }
    }
    // Text outside Windows-1252 cannot survive the save; only then may values change.
    const QString text = platform::DecodeText(bytes);
    const bool survives = platform::AnsiToString(platform::StringToAnsi(text)) == text;
    platform::IniFile again(file, platform::IniFile::Mode::Buffered);
    if (again.ReadString(QStringLiteral("Fuzz"), QStringLiteral("Nyckel"), QString()) != QStringLiteral("Värde = 1"))
        agxfuzz::Broken("a saved value does not read back");
    if (survives)
        for (const Entry& e : entries)
            if (e.section.compare(QStringLiteral("Fuzz"), Qt::CaseInsensitive) != 0
                && again.ReadString(e.section, e.key, QStringLiteral("\x01")) != e.value)
                agxfuzz::Broken("saving one key changed the value of another");
    return 0;
}
