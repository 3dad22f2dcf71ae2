#include "helper/TranslationResult.h"

#include <cjson/cJSON.h>

#include <cstdlib>

QByteArray TranslationResult::toJson(const SubtitleBlockList &blocks,
                                     const QStringList &translations)
{
    // cJSON keeps members in insertion order, which the readers rely on.
    cJSON *root = cJSON_CreateObject();
    for (int i = 0; i < blocks.size(); ++i) {
        const SubtitleBlock &block = blocks.at(i);
        cJSON *member = cJSON_CreateObject();
        // Whole numbers as they print; cJSON would print each through a
        // floating-point format and read it back to check it.
        cJSON_AddRawToObject(member, "start_time", QByteArray::number(block.startMs).constData());
        cJSON_AddRawToObject(member, "end_time", QByteArray::number(block.endMs).constData());
        cJSON_AddStringToObject(member, "original_subtitle", block.text.toUtf8().constData());
        const QString translated = i < translations.size() ? translations.at(i) : QString();
        cJSON_AddStringToObject(member, "translated_subtitle", translated.toUtf8().constData());
        cJSON_AddItemToObject(root, QByteArray::number(block.number).constData(), member);
    }
    char *printed = cJSON_Print(root);
    const QByteArray json(printed);
    std::free(printed);
    cJSON_Delete(root);
    return json;
}
