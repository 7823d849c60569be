// Builds a demo installation of the accounting program for the stand-in library.
//
//   adk_demo <target folder> [--invoices N] [--customers N] [--dll <Adk.dll>]
//
// The library defaults to the Adk.dll built beside this program.
#include "standin/adk/src/AdkDemo.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace {

// Exit status 2 marks a command line that could not be used, kept apart from 1 for a build that
// failed.
int usage()
{
    std::fprintf(stderr, "Användning: adk_demo <målmapp> [--invoices N] [--customers N] [--dll <Adk.dll>]\n");
    return 2;
}

// Accepts only a whole decimal number from 0 to 100000000 with nothing after it: "12x" fails
// because end stops at 'x', and an empty text fails even though strtol answers 0 for it.
bool count(const char* text, int& out)
{
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (!*text || *end || v < 0 || v > 100000000)
        return false;
    out = int(v);
    return true;
}

std::string besideProgram(const char* name)
{
    // readlink adds no terminating zero, so one byte is kept free for it; on failure the bare name
    // is used, resolved against the working folder.
    char buf[4096];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return name;
    buf[n] = '\0';
    return (std::filesystem::path(buf).parent_path() / name).string();
}

} // namespace

int main(int argc, char** argv)
{
    adkstandin::DemoOptions o;
    o.library = besideProgram("Adk.dll");
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // An option given last, with no value after it, falls through to the usage answer.
        if ((a == "--invoices" || a == "--customers" || a == "--dll") && i + 1 < argc) {
            const char* v = argv[++i];
            if (a == "--dll")
                o.library = v;
            else if (!count(v, a == "--invoices" ? o.invoices : o.customers)) {
                std::fprintf(stderr, "Ogiltigt antal: %s\n", v);
                return usage();
            }
        } else if (!a.empty() && a[0] != '-' && o.target.empty()) {
            // Only the first argument not starting with a dash becomes the target; a second one is
            // refused.
            o.target = a;
        } else {
            return usage();
        }
    }
    if (o.target.empty())
        return usage();
    try {
        // The time measured covers only the build, not argument parsing.
        const auto started = std::chrono::steady_clock::now();
        const auto d = adkstandin::BuildDemoInstallation(o);
        const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        std::printf("Demoinstallationen är klar (%d kunder, %d fakturor, %.1f s).\n", o.customers, o.invoices, secs);
        std::printf("  Program:           %s\n", d.installation.c_str());
        std::printf("  Gemensamma filer:  %s\n", d.commonFiles.c_str());
        std::printf("  Företag:           %s\n", d.company.c_str());
        std::printf("  Adk.ini:           %s (läggs i programmets mapp)\n", d.overrideIni.c_str());
        std::printf("  Registret:         export AGX_REGISTRY_DIR=\"%s\"\n", d.registryFolder.c_str());
        return 0;
    } catch (const std::exception& e) {
        // Any exception from the build ends the program with status 1 and its message on stderr.
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
