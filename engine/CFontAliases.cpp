#include "engine/CFontAliases.h"

#include <fontconfig/fontconfig.h>

#include <atomic>
#include <mutex>

namespace VESDKManager {

namespace {

// "Arial" already resolves to Liberation Sans through fontconfig's own metric
// aliases; the Chinese profile fonts fall to DejaVu Sans without these.
const char kAliases[] = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <alias binding="same">
    <family>Arial</family>
    <prefer><family>Liberation Sans</family></prefer>
  </alias>
  <alias binding="same">
    <family>Microsoft YaHei</family>
    <prefer><family>Noto Sans CJK SC</family></prefer>
  </alias>
  <alias binding="same">
    <family>Noto Sans SC</family>
    <prefer><family>Noto Sans CJK SC</family></prefer>
  </alias>
</fontconfig>
)";

std::once_flag g_installOnce;
std::atomic<bool> g_installed{false};

} // namespace

void CFontAliases::install()
{
    std::call_once(g_installOnce, [] {
        FcConfig *config = FcConfigGetCurrent();
        if (config && FcConfigParseAndLoadFromMemory(
                          config, reinterpret_cast<const FcChar8 *>(kAliases), FcTrue))
            g_installed = true;
    });
}

bool CFontAliases::installed()
{
    return g_installed;
}

} // namespace VESDKManager
