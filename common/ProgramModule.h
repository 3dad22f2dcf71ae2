#pragma once

#include <QtGlobal>

// Modules of the application folder: shared libraries the program loads when
// a feature first needs them (text recognition, the preview's sound), so that
// they and the libraries they pull in stay out of every start.
namespace ProgramModule {

// The address of `symbol` in the module `fileName`, looked for beside the
// executable and then in HALCREST_APP_DIR (the build's application folder,
// for the tests); null, with the reason logged, when either is missing. A
// module stays loaded for the rest of the run. Any thread may call it.
QFunctionPointer resolve(const char *fileName, const char *symbol);

} // namespace ProgramModule
