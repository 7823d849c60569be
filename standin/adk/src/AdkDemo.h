#pragma once
// Builds a demo installation of the accounting program for the stand-in library: the
// installation folder with the library, the common-files folder, one company with
// customers, Autogiro payment terms and invoices, and the files and registry entries
// through which the application finds them.
//
// <target>/Program/Adk.dll                        the library
// <target>/Gemensamma filer/SPCSAdm.ini, company.db (currencies)
// <target>/Företag/Demoföretaget/Ftg.ini, prm.dbf, company.db
// <target>/Register/HKEY_LOCAL_MACHINE.ini         the App Paths entry (registry store)
// <target>/Adk.ini                                 the override file for the program folder
#include <cstdint>
#include <string>

namespace adkstandin {

struct DemoOptions {
    std::string target;
    std::string library; // the built Adk.dll to copy
    int invoices = 200;
    int customers = 50;
    std::uint32_t seed = 4711;
    std::int32_t today = 0; // yyyymmdd the dates are built around; 0 = today
};

struct DemoInstallation {
    std::string installation; // holds Adk.dll
    std::string commonFiles;
    std::string companies; // the default folder of companies
    std::string company;
    std::string registryFolder; // for AGX_REGISTRY_DIR
    std::string overrideIni;    // Adk.ini, to lie beside the application's executable
};

// Throws std::runtime_error with a Swedish message; a company that exists is never
// replaced.
DemoInstallation BuildDemoInstallation(const DemoOptions& options);

} // namespace adkstandin
