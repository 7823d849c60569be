#pragma once
// An installation folder holding a copy of one fake API library variant under the name
// "Adk.dll", stamped with the version a case needs, and the fake's test hooks once the
// binding has loaded it.
#include "adklink/AdkLib.h"
#include "platform/FileVersion.h"

#include <QFile>
#include <QTemporaryDir>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <optional>

class FakeAdkInstall {
public:
    FakeAdkInstall(const char* variant, std::optional<platform::FileVersion> version)
    {
        const QString source = QStringLiteral(AGX_FAKE_ADK_DIR "/%1/Adk.dll").arg(QLatin1String(variant));
        const QString target = m_dir.filePath(QStringLiteral("Adk.dll"));
        EXPECT_TRUE(QFile::copy(source, target)) << source.toStdString();
        if (version) {
            EXPECT_TRUE(platform::WriteFileVersion(target, *version));
        }
    }
    QString folder() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

// The hooks of the library the binding has loaded (same file, same handle).
class FakeAdkHooks {
public:
    explicit FakeAdkHooks(const QString& folder)
    {
        m_handle = dlopen(QFile::encodeName(folder + QStringLiteral("/Adk.dll")).constData(),
                          RTLD_NOW | RTLD_NOLOAD);
        EXPECT_NE(m_handle, nullptr);
        m_reset = reinterpret_cast<void (*)()>(symbol("FakeAdkReset"));
        m_script = reinterpret_cast<void (*)(const char*, int32_t, int32_t, const char*)>(symbol("FakeAdkScript"));
        m_fail = reinterpret_cast<void (*)(const char*)>(symbol("FakeAdkFail"));
        m_log = reinterpret_cast<const char* (*)()>(symbol("FakeAdkLog"));
        m_clearLog = reinterpret_cast<void (*)()>(symbol("FakeAdkClearLog"));
        if (m_reset)
            m_reset();
    }
    ~FakeAdkHooks()
    {
        if (m_handle)
            dlclose(m_handle);
    }
    FakeAdkHooks(const FakeAdkHooks&) = delete;
    FakeAdkHooks& operator=(const FakeAdkHooks&) = delete;

    // The next call of fn answers code rc, the number and (when given) the text.
    void script(const char* fn, int32_t rc, int32_t number = 0, const char* text = nullptr)
    {
        m_script(fn, rc, number, text);
    }
    // The next call of fn throws std::runtime_error.
    void fail(const char* fn) { m_fail(fn); }
    // The calls so far, "name(arguments);" each, as raw (ANSI) bytes.
    QByteArray log() const { return QByteArray(m_log()); }
    void clearLog() { m_clearLog(); }

private:
    void* symbol(const char* name)
    {
        void* p = m_handle ? dlsym(m_handle, name) : nullptr;
        EXPECT_NE(p, nullptr) << name;
        return p;
    }
    void* m_handle = nullptr;
    void (*m_reset)() = nullptr;
    void (*m_script)(const char*, int32_t, int32_t, const char*) = nullptr;
    void (*m_fail)(const char*) = nullptr;
    const char* (*m_log)() = nullptr;
    void (*m_clearLog)() = nullptr;
};
