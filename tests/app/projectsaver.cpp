// Saves a project of many subtitle items over and over, then saves it as
// another when asked, for the tests that kill a save half-way:
//   projectsaver <parent folder> <name> <items> <rounds> [<folder> <name> | <chosen file>]
// A folder and a name are the place itself; a chosen file is what the user
// answered the Save As dialog with. Prints "saved <round>" after each save,
// and the reason when something failed; exits 0 when everything succeeded.
// With PROJECTSAVER_HOLD_AFTER=<folder> in its environment it says "held"
// once it has made that folder, and waits for a line on its input: another
// copy of the program caught between two steps of its Save As.
#include "app/project/ProjectConfig.h"
#include "common/QCommonUtils.h"
#include "engine/CItemlistInterface.h"
#include "engine/CMediaManagerInterface.h"
#include "engine/CSubTitleItem.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <iostream>
#include <string>
#include <sys/stat.h>

extern "C" int mkdir(const char *path, mode_t mode) __THROW
{
    static const auto real =
        reinterpret_cast<int (*)(const char *, mode_t)>(::dlsym(RTLD_NEXT, "mkdir"));
    const int result = real(path, mode);
    const char *held = std::getenv("PROJECTSAVER_HOLD_AFTER");
    if (result == 0 && held && std::strcmp(held, path) == 0) {
        std::cout << "held" << std::endl;
        std::string line;
        std::getline(std::cin, line);
    }
    return result;
}

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    if (argc < 5 || argc > 7)
        return 2;
    MyQtCustom::QCommonUtils::InitName("Velmorin", "Halcrest");
    auto *manager = VESDKManager::CMediaManagerInterface::getInstance();
    VESDKManager::CItemlistInterface *video = manager->addTimeLine();
    video->setListID(100);
    VESDKManager::CItemlistInterface *subtitles = manager->addTimeLine();
    subtitles->setListID(10001);
    // In order of start: each item then goes in at the end of the sorted list
    // at once, and building a large project stays quick.
    const int items = QString(argv[3]).toInt();
    for (int i = 0; i < items; ++i) {
        auto *item = new VESDKManager::CSubTitleItem(0);
        item->text = "Line " + std::to_string(i);
        item->TimeLineStartPos = i * 2000000LL;
        item->TimeLineEndPos = i * 2000000LL + 1500000LL;
        subtitles->AddItem(item);
    }

    ProjectConfig project;
    const auto failed = [&project] {
        std::printf("%s\n", qPrintable(project.lastError()));
        return 1;
    };
    if (!project.NewProject(argv[1], argv[2]))
        return failed();
    const int rounds = QString(argv[4]).toInt();
    for (int round = 1; round <= rounds; ++round) {
        if (!project.SaveProject(false))
            return failed();
        std::printf("saved %d\n", round);
        std::fflush(stdout);
    }
    if (argc == 6 && !project.SaveProjectAs(QString::fromLocal8Bit(argv[5])))
        return failed();
    if (argc == 7 && !project.SaveProjectTo(argv[5], argv[6]))
        return failed();
    return 0;
}
