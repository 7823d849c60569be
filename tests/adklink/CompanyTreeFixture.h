#pragma once
// A folder tree of accounting-program companies for the company search: companies of
// both kinds, a bureau, hidden entries, broken company files and a link back up the
// tree. An empty registry store and current folder, so that the search's installation
// lookup finds nothing unless a test writes it.
#include "foundation/AppStartup.h"
#include "foundation/WinUtil.h"
#include "platform/Ansi.h"
#include "standin/adk/src/AdkDbf.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <ostream>
#include <string>

// Readable failures: texts as texts.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os)
{
    *os << "{\n";
    for (const QString& s : l)
        *os << "  \"" << s.toStdString() << "\"\n";
    *os << "}";
}

class CompanyTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        for (const char* sub : {"app", "reg", "cwd", "root"})
            QDir().mkpath(m_dir.filePath(sub));
        m_oldCurrent = QDir::currentPath();
        QDir::setCurrent(m_dir.filePath("cwd"));
        qputenv("AGX_REGISTRY_DIR", QFile::encodeName(m_dir.filePath("reg")));
        foundation::SetCommandLine({m_dir.filePath("app/autogiro")});
    }
    void TearDown() override
    {
        QDir::setCurrent(m_oldCurrent);
        qunsetenv("AGX_REGISTRY_DIR");
        foundation::SetCommandLine({});
        foundation::ClearEnvInfo();
    }

    QString root() const { return m_dir.filePath("root"); }
    QString at(const QString& rel) const { return root() + QLatin1Char('/') + rel; }

    QString folder(const QString& rel)
    {
        EXPECT_TRUE(QDir().mkpath(at(rel))) << rel.toStdString();
        return at(rel);
    }
    void dbf(const QString& rel, const char* name, const char* version = "19.00", bool opened = true,
             const char* fileName = "prm.dbf")
    {
        adkstandin::PrmDbfValues v;
        v.name = name;
        v.version = version;
        v.opened = opened;
        adkstandin::WritePrmDbf(QFile::encodeName(folder(rel) + "/" + fileName).toStdString(), v);
    }
    // Lines joined with CR LF, stored as Windows-1252.
    void file(const QString& rel, const QString& text)
    {
        QFile f(at(rel));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << rel.toStdString();
        f.write(platform::StringToAnsi(QString(text).replace(QStringLiteral("\n"), QStringLiteral("\r\n"))));
    }
    void ftgIni(const QString& rel, const QString& name, const QString& version, const QString& variant = "S")
    {
        folder(rel);
        file(rel + "/Ftg.ini", "[DataSource]\nDisplayName=" + name + "\nDisplayVersion=" + version
                                   + "\nDisplayVariant=" + variant + "\n");
    }
    void link(const QString& rel, const QString& target)
    {
        ASSERT_TRUE(QFile::link(target, at(rel))) << rel.toStdString();
    }

    // The tree most cases use. Without sub-folders: Alfa, Beta, Both (both company files,
    // one company), PRM
    // (upper-case file name), the root's own company; with them also Deep/Sub and the
    // bureau 1234. The link Deep/Sub/up leads back to the root.
    void standardTree()
    {
        ftgIni(".", "Roten AB", "19.0");
        dbf("Alfa", "Alfa AB");
        ftgIni("Beta", "Beta AB", "2016.1");
        dbf("Both", "Båda AB (dbf)");
        ftgIni("Both", "Båda AB (ini)", "19.0");
        dbf("PRM", "Versaler AB", "19.00", false, "PRM.DBF");
        dbf(".Dold", "Dold AB");
        dbf("Gömd", "Gömd fil AB", "19.00", true, ".prm.dbf");
        ftgIni("Deep/Sub", "Djup AB", "19.0");
        ftgIni("1234/bokf/FtgA", "Byrå A", "19.0");
        ftgIni("1234/bokf/admin/FtgB", "Byrå B", "19.0");
        link("Deep/Sub/up", root());
    }

    QTemporaryDir m_dir;
    QString m_oldCurrent;
};
